// The settings window, the crash-report prompt and the update prompt in the real editor on a
// virtual display, talking to the real backend service (or a scripted server for the faults the
// real one never makes) on 127.0.0.1.

#include "diagnostics/BackendConfig.h"
#include "diagnostics/Consent.h"
#include "diagnostics/OrphanedThreads.h"
#include "diagnostics/ReportText.h"
#include "diagnostics/SessionLog.h"
#include "diagnostics/SupportFolder.h"
#include "editor/EditorTestSupport.h"
#include "editor/PromptFlags.h"
#include "editor/WindowSize.h"
#include "support/BackendServerProcess.h"
#include "support/FaultServer.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace Vexoran;
using namespace Vexoran::Testing;
using State = Vexoran::CrashReportPrompt::State;
namespace D = Vexoran::Diagnostics;

namespace
{
// The same key is given to the real server and to the editor's backend config, so its requests are
// accepted.
constexpr const char* apiKey = "editor-test-key";
// The notes hold a newline, and the update prompt shows it as a space ("Faster reels.").
constexpr const char* newerRecord = R"({"version":"1.2.0","url":"https://vexoran.audio/download","notes":"Faster\nreels."})";

/** Each test is a fresh process as far as the once-per-process prompts go, with the backend it
    names, no stored consent or skipped version, and a log it can read from its start. */
class EditorPromptsWindowTest : public ::testing::Test
{
protected:
    // Skipping without a display keeps the window tests from failing on machines that cannot show
    // the editor.
    void SetUp() override
    {
        if (! haveDisplay())
            GTEST_SKIP() << "no display";
        // Resetting the once-per-process flags lets each test see the crash and update prompts as
        // if the process had just started.
        Editor::PromptFlags::resetForTesting();
        // Removing the consent and skip files from every candidate support folder stops a stored
        // answer or skipped version from silencing a prompt.
        for (const auto& folder : D::supportCandidates())
            for (const auto* name : { "diagnostics-consent.txt", "update-skip.txt" })
                folder.getChildFile (name).deleteFile();
        // The log's size at the start marks where `newLogText` begins, so lines from earlier tests
        // cannot satisfy a `contains` check.
        logStart = D::SessionLog::getInstance().getFile().getSize();
    }

    // Clearing the backend config keeps the next test from inheriting this test's server address.
    void TearDown() override { D::replaceBackendConfig (std::nullopt); }

    static void useBackend (const std::string& baseUrl) { D::replaceBackendConfig (D::BackendConfig { baseUrl, apiKey, "vexoran.audio" }); }

    /** The log lines written since the test began. */
    juce::String newLogText() const
    {
        const auto text = D::SessionLog::getInstance().getFile().loadFileAsString();
        // The text is cut at the size recorded in `SetUp`, or at the reset one for each case in
        // the link test.
        return text.substring ((int) logStart);
    }

    /** Pumps until the condition holds or five seconds passed. */
    template <typename Condition>
    static bool waitFor (Condition condition)
    {
        // The deadline is five seconds from the first call.
        const auto end = juce::Time::getMillisecondCounterHiRes() + 5000.0;
        while (! condition() && juce::Time::getMillisecondCounterHiRes() < end)
            pumpMessages (10);
        // The condition is checked once more after the loop, so one that became true during the
        // last pump still passes.
        return condition();
    }

    static void press (EditorRig& rig, const juce::KeyPress& key)
    {
        // The key goes to the window's peer as a real keystroke would, then messages are pumped so
        // its handlers run before the test looks.
        rig.editor->getPeer()->handleKeyPress (key);
        pumpMessages (10);
    }

    juce::int64 logStart = 0;
};

juce::Point<float> centreIn (const juce::Component& overlay, juce::Rectangle<int> area)
{
    // The prompt's button rectangles are relative to the overlay, so the overlay's top-left is
    // added to give a click point in the editor's space.
    return overlay.getBounds().getTopLeft().toFloat() + area.toFloat().getCentre();
}

/** The report the prompt previews must be the report text exactly; the log has grown since, so
    the expected text takes as much of it as the preview counts. */
juce::String expectedPreview (const juce::String& preview, bool afterCrash)
{
    auto info = D::buildReportInfo (afterCrash);
    // The number right after "Activity log (" is how many log characters the preview holds.
    const auto counted = preview.fromFirstOccurrenceOf ("Activity log (", false, false).getIntValue();
    // Cutting the current log to that count makes the rebuilt report comparable despite lines
    // logged since.
    info.log = info.log.substring (0, counted);
    return D::buildReportText (info);
}
} // namespace

TEST_F (EditorPromptsWindowTest, AfterACrashTheReportIsOfferedSentAndItsReferenceShown)
{
    // The real backend runs as a separate process and answers update checks with `newerRecord`.
    BackendServerProcess server (apiKey, newerRecord);
    ASSERT_TRUE (server.isListening()) << server.errorOutput();
    useBackend (server.baseUrl());

    EditorRig rig;
    // The first flag marks the previous session as one the editor should offer a crash report for.
    rig.editor->setPreviousSessionForTesting (true, false);
    rig.showOnScreen();
    auto& prompt = rig.editor->getCrashPrompt();
    ASSERT_TRUE (waitFor ([&] { return prompt.isVisible(); }));

    EXPECT_EQ (prompt.getState(), State::offer);
    EXPECT_EQ (prompt.getTitleText(), "UNEXPECTED SHUTDOWN");
    const auto preview = prompt.getReportPreview().getText();
    EXPECT_EQ (preview, expectedPreview (preview, true));
    EXPECT_TRUE (newLogText().contains ("crash report offered"));
    // Both prompts have something to show here, yet the update prompt is held back while the crash
    // prompt is open.
    EXPECT_FALSE (rig.editor->getUpdatePrompt().isVisible()) << "the update prompt waits while the crash prompt shows";
    rig.snapshot();

    // The note has spaces at both ends, and the right button sends the report with it.
    prompt.getReportNote().setText ("  loading a preset  ");
    rig.click (centreIn (prompt, prompt.getLayout().rightButton));
    ASSERT_TRUE (waitFor ([&] { return prompt.getState() == State::sent; })) << (int) prompt.getState();
    EXPECT_FALSE (prompt.getReportNote().isVisible());

    // The reference is whatever follows "Reference: " in the body, and the real server's
    // references start with "VX-".
    const auto reference = prompt.getBodyText().fromFirstOccurrenceOf ("Reference: ", false, false);
    EXPECT_TRUE (reference.startsWith ("VX-")) << prompt.getBodyText();
    EXPECT_TRUE (newLogText().contains ("crash report sent"));
    rig.snapshot();

    // Closing after a successful send still records the dismissal of the offer.
    rig.click (centreIn (prompt, prompt.getLayout().rightButton));
    EXPECT_FALSE (prompt.isVisible());
    // Closing the offer stores a declined answer, even though the report was sent.
    EXPECT_EQ (D::readConsent(), D::ConsentChoice::declined);

    // The update prompt waited for the crash prompt and comes now, once.
    EXPECT_TRUE (waitFor ([&] { return rig.editor->getUpdatePrompt().isVisible(); }));
    rig.snapshot();
}

TEST_F (EditorPromptsWindowTest, AFailedUploadOffersTryAgainAndEscapeAfterACrashStoresDeclined)
{
    // The body carries a reference, but the 500 status must still count as a failure.
    FaultServer server (FaultScript::status500WithJson (R"({"reference":"VX-NOT-SHOWN"})"));
    ASSERT_TRUE (server.isListening());
    useBackend (server.baseUrl());

    EditorRig rig;
    rig.editor->setPreviousSessionForTesting (true, false);
    rig.showOnScreen();
    auto& prompt = rig.editor->getCrashPrompt();
    ASSERT_TRUE (waitFor ([&] { return prompt.isVisible(); }));

    rig.click (centreIn (prompt, prompt.getLayout().rightButton));
    ASSERT_TRUE (waitFor ([&] { return prompt.getState() == State::failed; }));
    // The failed state offers a single button.
    EXPECT_EQ (prompt.getButtonLabels().joinIntoString (","), "TRY AGAIN");
    EXPECT_FALSE (prompt.getBodyText().contains ("VX-NOT-SHOWN"));
    EXPECT_TRUE (newLogText().contains ("crash report failed to send"));
    rig.snapshot();

    // Escape on the failed prompt closes it and stores the same declined answer as closing an
    // offer.
    press (rig, juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_FALSE (prompt.isVisible());
    EXPECT_EQ (D::readConsent(), D::ConsentChoice::declined);
}

TEST_F (EditorPromptsWindowTest, NoOfferAfterAnIdleSessionOrWhenTheUserSaidNever)
{
    useBackend ("http://127.0.0.1:1");
    {
        EditorRig rig;
        // The second flag set here makes the previous session idle, which gives no offer.
        rig.editor->setPreviousSessionForTesting (true, true);
        rig.showOnScreen();
        pumpMessages (200);
        EXPECT_FALSE (rig.editor->getCrashPrompt().isVisible());
    }

    // The first editor used up the once-per-process prompts, so they are reset before testing the
    // stored "never".
    Editor::PromptFlags::resetForTesting();
    ASSERT_TRUE (D::writeConsent (D::ConsentChoice::never));
    EditorRig rig;
    rig.editor->setPreviousSessionForTesting (true, false);
    rig.showOnScreen();
    pumpMessages (200);
    EXPECT_FALSE (rig.editor->getCrashPrompt().isVisible());
}

TEST_F (EditorPromptsWindowTest, ClosingTheEditorWhileTheServerHangsTakesAboutTheTeardownBound)
{
    // This server accepts the connection and never answers, so both the update check and the
    // upload stay pending.
    FaultServer server (FaultScript::hang());
    ASSERT_TRUE (server.isListening());
    useBackend (server.baseUrl());

    EditorRig rig;
    rig.editor->setPreviousSessionForTesting (true, false);
    rig.showOnScreen();
    auto& prompt = rig.editor->getCrashPrompt();
    ASSERT_TRUE (waitFor ([&] { return prompt.isVisible(); }));
    rig.click (centreIn (prompt, prompt.getLayout().rightButton));
    // The update check holds the server's one connection; the upload waits behind it.
    ASSERT_TRUE (waitFor ([&] { return prompt.getState() == State::sending && server.connectionsAccepted() >= 1; }));
    // The extra pumping lets the upload start waiting before the editor is destroyed.
    pumpMessages (100);

    const auto start = std::chrono::steady_clock::now();
    // Destroying the editor is what is timed, since it must end its pending network work.
    rig.editor.reset();
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds> (std::chrono::steady_clock::now() - start);
    // The close time is recorded as a test property, so runs can be compared beyond pass or fail.
    RecordProperty ("closeMs", (int) took.count());
    EXPECT_LT (took.count(), 300) << "the update check and the upload share one 150 ms wait";
}

TEST_F (EditorPromptsWindowTest, TheUpdatePromptComesOnceAndASkippedVersionStaysQuiet)
{
    BackendServerProcess server (apiKey, newerRecord);
    ASSERT_TRUE (server.isListening()) << server.errorOutput();
    useBackend (server.baseUrl());

    {
        EditorRig rig;
        rig.showOnScreen();
        auto& prompt = rig.editor->getUpdatePrompt();
        ASSERT_TRUE (waitFor ([&] { return prompt.isVisible(); }));
        // The status text comes from the version in `newerRecord`.
        EXPECT_EQ (rig.editor->getUpdateInfo().status, "1.2.0 available");
        EXPECT_EQ (prompt.getNotes(), "Faster reels.");
        EXPECT_TRUE (newLogText().contains ("update prompt shown  1.2.0"));
        rig.snapshot();

        // A second editor in the same process never shows it again.
        EditorRig second;
        // The second editor shares this process's prompt flags with the first, so it learns of
        // 1.2.0 but stays silent.
        second.showOnScreen();
        ASSERT_TRUE (waitFor ([&] { return second.editor->getUpdateInfo().status == "1.2.0 available"; }));
        pumpMessages (100);
        EXPECT_FALSE (second.editor->getUpdatePrompt().isVisible());

        // Skipping writes exactly the skipped version to update-skip.txt and logs it.
        prompt.onSkip();
        EXPECT_FALSE (prompt.isVisible());
        EXPECT_EQ (D::resolveSupportFile ("update-skip.txt").loadFileAsString(), "1.2.0");
        EXPECT_TRUE (newLogText().contains ("update skipped  1.2.0"));
    }

    // Resetting the flags removes the once-per-process reason for staying quiet, so only the skip
    // file can keep the third editor silent.
    Editor::PromptFlags::resetForTesting();
    EditorRig rig;
    rig.showOnScreen();
    ASSERT_TRUE (waitFor ([&] { return rig.editor->getUpdateInfo().status == "1.2.0 available"; }));
    pumpMessages (100);
    EXPECT_FALSE (rig.editor->getUpdatePrompt().isVisible()) << "1.2.0 was skipped";
}

TEST_F (EditorPromptsWindowTest, UntrustedLinksAndForgedVersionsNeverReachTheUser)
{
    struct Case
    {
        std::string record;
        const char* status;
        const char* logged;
    };
    // The first five cases keep the version but refuse the link: plain http, an explicit port, a
    // user part, an address literal, and a host that only ends with the expected name. The last
    // has a newline and extra text in the version, so the whole answer is refused.
    const Case cases[] = {
        { R"({"version":"1.2.0","url":"http://vexoran.audio/d"})", "1.2.0 available", "update link refused" },
        { R"({"version":"1.2.0","url":"https://vexoran.audio:8443/d"})", "1.2.0 available", "update link refused" },
        { R"({"version":"1.2.0","url":"https://user@vexoran.audio/d"})", "1.2.0 available", "update link refused" },
        { R"({"version":"1.2.0","url":"https://[::1]/d"})", "1.2.0 available", "update link refused" },
        { R"({"version":"1.2.0","url":"https://evilvexoran.audio/d"})", "1.2.0 available", "update link refused" },
        { R"({"version":"1.2.0\n2026-01-01T00:00:00.000Z  !! forged","url":"https://vexoran.audio/d"})", "Couldn't check", "update check answer refused" },
    };

    for (const auto& c : cases)
    {
        Editor::PromptFlags::resetForTesting();
        // The log start is reset for each case, so one case's lines cannot pass the next.
        logStart = D::SessionLog::getInstance().getFile().getSize();
        // The raw HTTP answer's Content-Length is set from the record's size, and Connection:
        // close ends each exchange after one response.
        const auto answer = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string (c.record.size())
                            + "\r\nConnection: close\r\n\r\n" + c.record;
        FaultServer server (FaultScript::customResponse (answer));
        ASSERT_TRUE (server.isListening());
        useBackend (server.baseUrl());

        EditorRig rig;
        rig.showOnScreen();
        // "Checking..." is the status while a check is pending, so waiting for it to change means
        // the answer was handled.
        ASSERT_TRUE (waitFor ([&] { return rig.editor->getUpdateInfo().status != "Checking..."; })) << c.record;
        // The extra pumping lets log lines from the refusal land before the log is read.
        pumpMessages (50);
        EXPECT_EQ (rig.editor->getUpdateInfo().status, c.status) << c.record;
        // No case leaves a link behind, not even the ones whose version is shown.
        EXPECT_TRUE (rig.editor->getUpdateInfo().trustedUrl.isEmpty()) << c.record;
        EXPECT_FALSE (rig.editor->getUpdatePrompt().isVisible()) << c.record;
        const auto log = newLogText();
        EXPECT_TRUE (log.contains (c.logged)) << c.record;
        // No text from the refused version may reach the log.
        EXPECT_FALSE (log.contains ("forged")) << c.record;
    }
}

TEST_F (EditorPromptsWindowTest, TheSettingsWindowActsThroughTheEditor)
{
    BackendServerProcess server (apiKey, newerRecord);
    ASSERT_TRUE (server.isListening()) << server.errorOutput();
    useBackend (server.baseUrl());

    EditorRig rig;
    juce::StringArray opened;
    // The link opener only records each link, so the test sees which links would have opened
    // without launching anything.
    rig.editor->setLinkOpenerForTesting ([&] (const juce::String& link) { opened.add (link); });
    rig.showOnScreen();
    auto& settings = rig.editor->getSettingsWindow();

    // The update prompt comes first; Escape means later.
    ASSERT_TRUE (waitFor ([&] { return rig.editor->getUpdatePrompt().isVisible(); }));
    // Escape on the update prompt means later; it closes the prompt without storing a skip.
    press (rig, juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_FALSE (rig.editor->getUpdatePrompt().isVisible());

    rig.click (rig.centreOf ("settingsButton"));
    ASSERT_TRUE (settings.isVisible());
    EXPECT_EQ (settings.getTab(), SettingsWindow::Tab::general);
    EXPECT_EQ (settings.getModel().scalePercent, 100);
    EXPECT_EQ (settings.getModel().version, "1.1.4");
    EXPECT_EQ (settings.getModel().updateStatus, "1.2.0 available");
    EXPECT_EQ (settings.getModel().downloadUrl, "https://vexoran.audio/download");
    rig.snapshot();

    // A manual check shows "Checking..." and never opens the prompt.
    settings.onCheckForUpdates();
    EXPECT_EQ (settings.getModel().updateStatus, "Checking...");
    ASSERT_TRUE (waitFor ([&] { return settings.getModel().updateStatus == "1.2.0 available"; }));
    settings.onClose();
    // Pumping after closing gives a late answer time to open the update prompt, which must not
    // happen.
    pumpMessages (200);
    EXPECT_FALSE (rig.editor->getUpdatePrompt().isVisible());

    // Crash reports off writes "never"; on again clears every support folder.
    rig.click (rig.centreOf ("settingsButton"));
    // Turning crash reports off stores "never".
    settings.onCrashReports (false);
    EXPECT_EQ (D::readConsent(), D::ConsentChoice::never);
    EXPECT_FALSE (settings.getModel().crashReportsOn);
    // Turning them on again deletes the consent file from every candidate folder, not only the one
    // in use.
    settings.onCrashReports (true);
    EXPECT_TRUE (settings.getModel().crashReportsOn);
    for (const auto& folder : D::supportCandidates())
        EXPECT_FALSE (folder.getChildFile ("diagnostics-consent.txt").exists());

    // COPY LOG puts on the clipboard what SEND TO SUPPORT previews.
    settings.onCopyLog();
    const auto copied = juce::SystemClipboard::getTextFromClipboard();
    settings.onSendToSupport();
    EXPECT_FALSE (settings.isVisible());
    auto& prompt = rig.editor->getCrashPrompt();
    ASSERT_TRUE (prompt.isVisible());
    EXPECT_EQ (prompt.getTitleText(), "SEND DIAGNOSTICS");
    const auto preview = prompt.getReportPreview().getText();
    // The copied log must be the start of the preview; the two are compared only up to the copied
    // length.
    EXPECT_EQ (copied, preview.substring (0, copied.length()));
    EXPECT_EQ (preview, expectedPreview (preview, false));
    EXPECT_TRUE (preview.contains ("Reason: sent manually by you"));
    rig.snapshot();
    press (rig, juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_FALSE (prompt.isVisible());
    // Escape on a manual report leaves consent at "ask", unlike dismissing an offer.
    EXPECT_EQ (D::readConsent(), D::ConsentChoice::ask) << "a manual report's dismissal is no answer to an offer";

    // Links: only https and mailto are opened; the support mail names this build.
    settings.onOpenLink ("https://vexoran.audio/manual");
    settings.onOpenLink ("file:///etc/passwd");
    settings.onOpenLink ("javascript:alert(1)");
    settings.onContactSupport();
    // Of the four calls only the https link and the support mail reach the opener; the file and
    // javascript links are dropped.
    ASSERT_EQ (opened.size(), 2) << opened.joinIntoString ("\n");
    EXPECT_EQ (opened[0], "https://vexoran.audio/manual");
    EXPECT_TRUE (opened[1].startsWith ("mailto:support@vexoran.audio?subject=Vexoran%20support%20(1.1.4)&body=")) << opened[1];

    // The scale choice sets the width and remembers it.
    settings.onScale (125);
    EXPECT_EQ (rig.editor->getWidth(), 750);
    EXPECT_EQ (rig.editor->getHeight(), 1000);
    EXPECT_EQ (Editor::readPrefsWidth (PresetManager::defaultUserFolder()), 750);
    EXPECT_EQ (settings.getModel().scalePercent, 125);
}

TEST_F (EditorPromptsWindowTest, TheForceSettingsSwitchOpensTheWindowAtOpenAndReloadsItsArt)
{
    useBackend ("http://127.0.0.1:1");
    ::setenv ("VEXORAN_FORCE_SETTINGS", "2", 1);
    EditorRig rig;
    rig.showOnScreen();
    const auto opened = waitFor ([&] { return rig.editor->getSettingsWindow().isVisible(); });
    ::unsetenv ("VEXORAN_FORCE_SETTINGS");

    ASSERT_TRUE (opened);
    // Opening settings this way must also have loaded the settings art.
    EXPECT_TRUE (rig.editor->getArt().isSettingsArtLoaded());
    EXPECT_EQ (rig.editor->getSettingsWindow().getTab(), SettingsWindow::Tab::general);
    // With the unreachable backend, the status the window shows ends as "Couldn't check".
    ASSERT_TRUE (waitFor ([&] { return rig.editor->getSettingsWindow().getModel().updateStatus == "Couldn't check"; }));
}
