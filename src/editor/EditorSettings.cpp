// The settings window's place in the editor: opening and closing it, the model the editor
// pushes into it, and what each of its actions does.

#include "editor/VexoranAudioProcessorEditor.h"

#include "diagnostics/Consent.h"
#include "diagnostics/DiagnosticsTexts.h"
#include "diagnostics/ReportText.h"
#include "editor/windows/SupportMail.h"
#include "engine/VexoranAudioProcessor.h"
#include "platform/SystemInfo.h"

namespace D = Vexoran::Diagnostics;

namespace
{
/** Where the settings window sends the user for help, and whom the About tab credits. */
namespace SupportLinks
{
inline constexpr const char* supportEmail = "support@vexoran.audio";
inline constexpr const char* manualUrl = "https://vexoran.audio/manual";
inline constexpr const char* websiteUrl = "https://vexoran.audio";
inline constexpr const char* aboutUrl = ""; // no beta-tester page yet
inline constexpr const char* creditName = "Vexoran Audio";
} // namespace SupportLinks

constexpr int settingsRefreshEvery = 6; // ticks

// Only https and mailto links leave the editor; for example, `http:` and `file:` links are refused
// here. The preset folder is opened by its own path without this check.
bool isOpenableLink (const juce::String& link)
{
    return link.startsWithIgnoreCase ("https://") || link.startsWithIgnoreCase ("mailto:");
}
} // namespace

void VexoranAudioProcessorEditor::createSettingsWindow()
{
    settingsWindow = std::make_unique<Vexoran::SettingsWindow> (
        art, Vexoran::SettingsWindow::Links { SupportLinks::supportEmail, SupportLinks::manualUrl, SupportLinks::websiteUrl, SupportLinks::aboutUrl });
    auto& window = *settingsWindow;

    window.onClose = [this] { settingsWindow->setVisible (false); };
    // The settings window is refreshed after scaling because its percent comes from the editor's
    // new width.
    window.onScale = [this] (int percent)
    {
        applyScale (percent);
        refreshSettingsWindow (false);
    };
    window.onOpenLink = [this] (const juce::String& link) { openLink (link); };
    // The mail link carries the version, plugin format, host and system. It still goes through
    // `openLink`, so it must start with `mailto:`.
    window.onContactSupport = [this]
    {
        openLink (Vexoran::buildSupportMailLink (SupportLinks::supportEmail, D::Texts::productVersion,
                                                 Vexoran::pluginFormatName (audioProcessor.wrapperType),
                                                 Vexoran::Platform::hostDescription(), Vexoran::Platform::systemDescription()));
    };
    window.onCheckForUpdates = [this] { startUpdateCheck (true); };
    // Turning reports on always writes `ask`, so it also clears an earlier `declined`. Turning
    // them off writes `never`.
    window.onCrashReports = [this] (bool on)
    {
        D::writeConsent (on ? D::ConsentChoice::ask : D::ConsentChoice::never);
        refreshSettingsWindow (false);
    };
    // Copies the same text a manual report would send, without marking it as a crash report.
    window.onCopyLog = []
    { juce::SystemClipboard::copyTextToClipboard (D::buildReportText (D::buildReportInfo (false))); };
    window.onSendToSupport = [this] { openManualReport(); };
    window.onOpenPresetFolder = [this] { openPresetFolder(); };

    addChildComponent (window);
}

void VexoranAudioProcessorEditor::toggleSettingsWindow()
{
    if (isSettingsWindowVisible())
    {
        settingsWindow->setVisible (false);
        return;
    }

    // Opening fills the whole editor, pushes a fresh model, and restarts the counter, so the first
    // timed refresh comes six ticks later.
    settingsWindow->setBounds (getLocalBounds());
    settingsWindow->setModel (settingsModel());
    settingsWindow->open();
    settingsRefreshTicks = 0;
}

Vexoran::SettingsWindow::Model VexoranAudioProcessorEditor::settingsModel() const
{
    Vexoran::SettingsWindow::Model model;
    model.version = D::Texts::productVersion;
    model.scalePercent = Vexoran::SettingsWindow::scalePercentForWidth (getWidth());
    model.updateStatus = getUpdateInfo().status;
    model.downloadUrl = getUpdateInfo().trustedUrl;
    model.knownIssue = getUpdateInfo().knownIssue;
    // Both `ask` and `declined` show as on; only `never` shows as off.
    model.crashReportsOn = D::readConsent() != D::ConsentChoice::never;
    model.creditName = SupportLinks::creditName;
    return model;
}

void VexoranAudioProcessorEditor::refreshSettingsWindow (bool tick)
{
    // A call from an action (`tick` false) pushes the model whenever the window exists, even
    // hidden. A timer call does so only while the window is visible.
    if (settingsWindow == nullptr || (tick && ! settingsWindow->isVisible()))
        return;

    // On the timer only every 6th tick: the consent file may change in another instance.
    if (tick && ++settingsRefreshTicks % settingsRefreshEvery != 0)
        return;

    settingsWindow->setModel (settingsModel());
}

void VexoranAudioProcessorEditor::openPresetFolder()
{
    // The user's own folder, not a link from outside, so it skips the link gate but goes the
    // same way out (and to a test's opener).
    const auto folder = presets.getUserFolder();
    // A missing folder is created first. If creation fails, nothing is opened.
    if (! folder.isDirectory() && ! folder.createDirectory())
        return;

    const auto link = juce::URL (folder).toString (false);
    // A replaced opener receives the folder's file URL, without URL parameters, instead of the
    // system launching it.
    if (linkOpener != nullptr)
        linkOpener (link);
    else
        juce::URL (folder).launchInDefaultBrowser();
}

void VexoranAudioProcessorEditor::openLink (const juce::String& link)
{
    if (! isOpenableLink (link))
        return;

    if (linkOpener != nullptr)
        linkOpener (link);
    else
        juce::URL (link).launchInDefaultBrowser();
}

//==============================================================================
// The crash offer and the update flow are classes of their own; the window gives them their
// place over it, the settings art and the link opener.
void VexoranAudioProcessorEditor::createPrompts()
{
    // The crash offer gets a way to be shown over the editor and the settings art. The update flow
    // also gets the link opener, a refresh callback, and a check that reports the editor busy
    // while the crash offer or the settings window is showing.
    crashOffer = std::make_unique<Vexoran::Editor::CrashOffer> (
        *this, Vexoran::Editor::CrashOffer::Window { [this] (juce::Component& c) { showOverEditor (c); },
                                                     [this] (Vexoran::CrashReportPrompt& p) { giveSettingsArtTo (p); } });
    updateFlow = std::make_unique<Vexoran::Editor::UpdateFlow> (
        *this, Vexoran::Editor::UpdateFlow::Window { [this] (juce::Component& c) { showOverEditor (c); },
                                                     [this] (const juce::String& link) { openLink (link); },
                                                     [this] (bool resultArrived)
                                                     {
                                                         // The settings window is refreshed on every call,
                                                         // but the editor repaints only when a check result
                                                         // has arrived.
                                                         refreshSettingsWindow (false);
                                                         if (resultArrived)
                                                             repaint();
                                                     },
                                                     [this] { return crashOffer->isShowing() || isSettingsWindowVisible(); } });
}

void VexoranAudioProcessorEditor::showOverEditor (juce::Component& overlay)
{
    overlay.setBounds (getLocalBounds());
    overlay.setVisible (true);
    overlay.toFront (true);
}

void VexoranAudioProcessorEditor::giveSettingsArtTo (Vexoran::CrashReportPrompt& prompt)
{
    if (! art.isSettingsArtLoaded())
        art.loadSettingsArt (art.getStackScale() > 0.0f ? art.getStackScale() : Vexoran::Art::artScale ((float) getWidth(), 1.0f));
    prompt.setArt (art.getSettingsImage ("settings_bg.png"), art.getSettingsImage ("closebutton.png"));
}

void VexoranAudioProcessorEditor::openManualReport()
{
    // The settings window is hidden first, because the update flow treats a visible settings
    // window as busy.
    if (settingsWindow != nullptr)
        settingsWindow->setVisible (false);
    crashOffer->openManual();
}
