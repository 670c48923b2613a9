// The crash-report prompt and the update check with its prompt: when each is offered, what its
// buttons do, and how the editor follows the workers behind them on its timer.

#include "editor/VexoranAudioProcessorEditor.h"

#include "diagnostics/Consent.h"
#include "diagnostics/DiagnosticsTexts.h"
#include "diagnostics/OrphanedThreads.h"
#include "diagnostics/SessionLog.h"
#include "diagnostics/SupportFolder.h"
#include "editor/PromptFlags.h"
#include "update/SkipFile.h"
#include "update/TrustedLinks.h"
#include "update/Versions.h"

namespace D = Vexoran::Diagnostics;
namespace U = Vexoran::Update;
using Vexoran::Editor::PromptFlags;

namespace
{
// Name of the file in the support folder that holds the one version the user chose to skip.
// `openUpdatePromptIfDue` reads it once and `skipUpdate` writes it.
constexpr const char* skipFileName = "update-skip.txt";
// Shown on the update prompt as the installed side, next to the latest version the check reported.
constexpr const char* installedVersion = Vexoran::Diagnostics::Texts::productVersion;

namespace PromptTexts
{
// These replace the prompt's own title and body only when it is opened from settings.
// `openCrashPrompt(true)` clears them again by passing empty overrides.
inline constexpr const char* manualTitle = "SEND DIAGNOSTICS";
inline constexpr const char* manualBody = "This sends Vexoran's activity log, so support can see what happened on this machine. "
                                          "Nothing is sent unless you press SEND.";
} // namespace PromptTexts
} // namespace

//==============================================================================
void VexoranAudioProcessorEditor::createPrompts()
{
    // Both prompts are added hidden with `addChildComponent`. Only `showOverEditor` makes them
    // visible, covering the whole editor.
    crashPrompt = std::make_unique<Vexoran::CrashReportPrompt>();
    crashPrompt->onSend = [this] (const juce::String& note) { sendReport (note); };
    crashPrompt->onDismiss = [this] { dismissCrashPrompt(); };
    // Writing `never` stops every later `offerCrashReportIfDue` here, and the settings model then
    // reads crash reports as off. Declining through dismiss does neither.
    crashPrompt->onNeverAsk = [this]
    {
        D::writeConsent (D::ConsentChoice::never);
        crashPrompt->setVisible (false);
    };
    addChildComponent (*crashPrompt);

    updatePrompt = std::make_unique<Vexoran::UpdatePrompt>();
    updatePrompt->onLater = [this] { updatePrompt->setVisible (false); };
    // The link is checked again against the backend's web domain before it is opened. A link that
    // fails the check only closes the prompt.
    updatePrompt->onDownload = [this] (const juce::String& url)
    {
        if (U::isTrustedLink (url, D::backendConfig().webDomain))
            openLink (url);
        updatePrompt->setVisible (false);
    };
    updatePrompt->onSkip = [this] { skipUpdate(); };
    addChildComponent (*updatePrompt);
}

void VexoranAudioProcessorEditor::showOverEditor (juce::Component& overlay)
{
    overlay.setBounds (getLocalBounds());
    overlay.setVisible (true);
    overlay.toFront (true);
}

// The settings art is loaded on first use at the art stack's scale. While that scale is still 0,
// the scale is worked out from the editor's current width instead.
void VexoranAudioProcessorEditor::giveSettingsArtTo (Vexoran::CrashReportPrompt& prompt)
{
    if (! art.isSettingsArtLoaded())
        art.loadSettingsArt (art.getStackScale() > 0.0f ? art.getStackScale() : Vexoran::Art::artScale ((float) getWidth(), 1.0f));
    prompt.setArt (art.getSettingsImage ("settings_bg.png"), art.getSettingsImage ("closebutton.png"));
}

// The crash offer runs before the update prompt, so an update prompt due on the same tick finds
// the crash prompt visible and waits.
void VexoranAudioProcessorEditor::offerPromptsIfDue()
{
    offerCrashReportIfDue();
    pollSendStatus();
    openUpdatePromptIfDue();
}

//==============================================================================
void VexoranAudioProcessorEditor::offerCrashReportIfDue()
{
    // The decision is made once per editor. The flag is set before the process-wide claim, so an
    // editor that loses the claim never tries again.
    if (crashOfferDecided || crashPrompt == nullptr)
        return;
    crashOfferDecided = true;

    if (! PromptFlags::claim (PromptFlags::process().crashOfferConsidered))
        return;

    auto& log = D::SessionLog::getInstance();
    // A session verdict handed to the editor, when given, replaces the session log's own verdict
    // on the previous session.
    const auto unclean = judgedSession.given ? judgedSession.unclean : log.previousSessionUnclean();
    const auto idle = judgedSession.given ? judgedSession.idle : log.previousSessionIdle();
    // The offer is made only after an unclean, non-idle session. A consent of `declined` still
    // allows it; only `never` blocks it.
    if (! unclean || idle || D::readConsent() == D::ConsentChoice::never)
        return;

    openCrashPrompt (true);
    D::logLine ("crash report offered");
}

void VexoranAudioProcessorEditor::openManualReport()
{
    if (settingsWindow != nullptr)
        settingsWindow->setVisible (false);
    openCrashPrompt (false);
    D::logLine ("diagnostics report opened from settings");
}

// `afterCrash` chooses the texts, which report is built, and whether dismissing counts as
// declining.
void VexoranAudioProcessorEditor::openCrashPrompt (bool afterCrash)
{
    crashPromptAfterCrash = afterCrash;
    if (afterCrash)
        crashPrompt->setOverrides ({}, {});
    else
        crashPrompt->setOverrides (PromptTexts::manualTitle, PromptTexts::manualBody);

    giveSettingsArtTo (*crashPrompt);
    // The built report is kept, so SEND transmits exactly the report whose text the user was
    // shown.
    pendingReport = D::buildReportInfo (afterCrash);
    crashPrompt->setReportText (D::buildReportText (pendingReport));
    // A prompt reopened after an earlier send shows its buttons again instead of the old result.
    if (crashPrompt->getState() != Vexoran::CrashReportPrompt::State::offer)
        crashPrompt->setState (Vexoran::CrashReportPrompt::State::offer);

    showOverEditor (*crashPrompt);
    crashPrompt->grabKeyboardFocus();
}

// A second SEND while one is in flight starts nothing new. The immediate poll shows "sending"
// without waiting for the next tick.
void VexoranAudioProcessorEditor::sendReport (const juce::String& note)
{
    if (! crashReporter.isSending())
        crashReporter.startSend (pendingReport, note, D::backendConfig());
    pollSendStatus();
}

// `shownSendState` remembers the state last put on the prompt. The timer's repeated polls
// therefore change the prompt and write a log line only once per transition. Any state other than
// sent, failed or sending shows as the offer.
void VexoranAudioProcessorEditor::pollSendStatus()
{
    const auto state = crashReporter.getState();
    if (state == shownSendState || crashPrompt == nullptr)
        return;
    shownSendState = state;

    using State = Vexoran::CrashReportPrompt::State;
    // The reference is shown only once a send has succeeded and is cleared in every other state.
    crashPrompt->setReference (state == D::SendState::sent ? crashReporter.getReference() : juce::String());
    crashPrompt->setState (state == D::SendState::sent      ? State::sent
                           : state == D::SendState::failed  ? State::failed
                           : state == D::SendState::sending ? State::sending
                                                            : State::offer);

    if (state == D::SendState::sent)
        D::logLine ("crash report sent");
    else if (state == D::SendState::failed)
        D::logLine ("crash report failed to send");
}

// Only a dismissal after a crash records `declined`. That still lets later crashes be offered,
// while a manual report's dismissal writes nothing.
void VexoranAudioProcessorEditor::dismissCrashPrompt()
{
    if (crashPromptAfterCrash)
        D::writeConsent (D::ConsentChoice::declined);
    crashPrompt->setVisible (false);
}

//==============================================================================
void VexoranAudioProcessorEditor::startUpdateCheck (bool manual)
{
    // A check already running is left alone. A manual request arriving then is ignored entirely,
    // without even marking the prompt as handled.
    if (updateThread != nullptr && updateThread->isThreadRunning())
        return;

    // A manual check marks the prompt as handled, so its result appears only in the settings
    // window and never as the prompt.
    if (manual)
        updatePromptHandled = true;

    // The fields are cleared and the settings window refreshed at once, so it shows the checking
    // status and no stale link.
    updateInfo.status = U::Texts::checking;
    updateInfo.trustedUrl = {};
    updateInfo.latest = {};
    updateInfo.notes = {};
    updateInfo.updateAvailable = false;
    refreshSettingsWindow (false);

    updateThread.reset();
    // Each check gets a fresh context that its thread is built with. `collectUpdateCheckResult`
    // only ever takes from the newest one.
    updateContext = std::make_shared<UpdateCheckContext>();
    updateThread = std::make_unique<U::UpdateCheckThread> (updateContext, D::backendConfig());
    updateThread->startThread();
}

void VexoranAudioProcessorEditor::collectUpdateCheckResult()
{
    U::UpdateCheckResult result;
    // When the context has nothing to hand over, no field changes; this lets the timer call this
    // on every tick.
    if (updateContext == nullptr || ! updateContext->take (result))
        return;

    if (result.answerRefused)
        D::logLine (U::Texts::answerRefused);

    updateInfo.status = result.status;
    updateInfo.latest = result.latest;
    updateInfo.notes = result.notes;
    updateInfo.updateAvailable = result.updateAvailable;
    updateInfo.knownIssue = result.knownIssue;
    // A returned link is kept only if it passes the trusted-link check. A non-empty link that
    // fails is logged and dropped, and an empty link is dropped silently.
    updateInfo.trustedUrl = {};
    if (U::isTrustedLink (result.url, D::backendConfig().webDomain))
        updateInfo.trustedUrl = result.url;
    else if (result.url.isNotEmpty())
        D::logLine (U::Texts::linkRefused);

    refreshSettingsWindow (false);
    repaint();
}

void VexoranAudioProcessorEditor::openUpdatePromptIfDue()
{
    // The prompt needs an unhandled result that reports an update, a known latest version and a
    // kept link starting with https.
    if (updatePromptHandled || updatePrompt == nullptr || ! updateInfo.updateAvailable || updateInfo.latest.isEmpty()
        || ! updateInfo.trustedUrl.startsWithIgnoreCase ("https://"))
        return;

    // While another overlay is up this returns without marking the prompt handled, so a later tick
    // tries again.
    if ((crashPrompt != nullptr && crashPrompt->isVisible()) || isSettingsWindowVisible())
        return;

    if (! skipFileRead)
    {
        skipFileRead = true;
        skippedVersion = U::readSkippedVersion (D::resolveSupportFile (skipFileName));
    }
    // If the latest version is not newer than the skipped one, no prompt is shown. For example,
    // skipped "2.1.0" with latest "2.1.0" compares to 0 and is treated as handled, while latest
    // "2.2.0" goes on to the prompt.
    if (skippedVersion.isNotEmpty() && U::compareVersions (updateInfo.latest, skippedVersion) <= 0)
    {
        updatePromptHandled = true;
        return;
    }

    // Handled is set before the process-wide claim, so an editor that loses the claim never
    // retries it.
    updatePromptHandled = true;
    if (! PromptFlags::claim (PromptFlags::process().updatePromptShown))
        return;

    updatePrompt->setVersions (installedVersion, updateInfo.latest);
    updatePrompt->setDownloadUrl (updateInfo.trustedUrl);
    updatePrompt->setNotes (updateInfo.notes);
    showOverEditor (*updatePrompt);
    updatePrompt->grabKeyboardFocus();
    D::logLine ("update prompt shown  " + updateInfo.latest);
}

void VexoranAudioProcessorEditor::skipUpdate()
{
    // The trimmed version is both written to the file and cached, so this editor's next check
    // honours the skip without reading the file again.
    const auto latest = updateInfo.latest.trim();
    U::writeSkippedVersion (D::resolveSupportFile (skipFileName), latest);
    skippedVersion = latest;
    updatePrompt->setVisible (false);
    D::logLine ("update skipped  " + latest);
}

void VexoranAudioProcessorEditor::stopUpdateCheck (int waitMs)
{
    // The context is cancelled before the thread is stopped, so the worker can see the cancel
    // while it is being waited for. `stopOrOrphan` takes ownership of the thread and either stops
    // it within `waitMs` or gives it up.
    if (updateContext != nullptr)
        updateContext->cancel();
    if (updateThread != nullptr)
        D::stopOrOrphan (std::move (updateThread), waitMs);
}
