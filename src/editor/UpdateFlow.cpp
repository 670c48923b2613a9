// The update check with its prompt: when the prompt is offered, what its buttons do, and how
// the window follows the check's thread on its timer.

#include "editor/UpdateFlow.h"

#include "diagnostics/DiagnosticsTexts.h"
#include "diagnostics/OrphanedThreads.h"
#include "diagnostics/SessionLog.h"
#include "diagnostics/SupportFolder.h"
#include "editor/PromptFlags.h"
#include "update/SkipFile.h"
#include "update/TrustedLinks.h"
#include "update/Versions.h"

namespace Vexoran::Editor
{
namespace D = Vexoran::Diagnostics;
namespace U = Vexoran::Update;

namespace
{
// Name of the support-folder file that holds the version the user chose to skip.
constexpr const char* skipFileName = "update-skip.txt";
constexpr const char* installedVersion = D::Texts::productVersion;
} // namespace

UpdateFlow::UpdateFlow (juce::Component& parent, Window w) : window (std::move (w))
{
    prompt = std::make_unique<UpdatePrompt>();
    prompt->onLater = [this] { prompt->setVisible (false); };
    prompt->onDownload = [this] (const juce::String& url)
    {
        // A download link opens only when it passes isTrustedLink for the backend's web domain;
        // the prompt closes either way.
        if (U::isTrustedLink (url, D::backendConfig().webDomain))
            window.openLink (url);
        prompt->setVisible (false);
    };
    prompt->onSkip = [this] { skip(); };
    parent.addChildComponent (*prompt);
}

void UpdateFlow::start (bool manual)
{
    // While a check runs the call does nothing, even for a manual one, so promptHandled stays as
    // it was.
    if (thread != nullptr && thread->isThreadRunning())
        return;

    // A manual check marks the prompt handled for the rest of this object's life.
    if (manual)
        promptHandled = true;

    info.status = U::Texts::checking;
    info.trustedUrl = {};
    info.latest = {};
    info.notes = {};
    info.updateAvailable = false;
    window.infoChanged (false);

    thread.reset();
    context = std::make_shared<U::UpdateCheckContext>();
    thread = std::make_unique<U::UpdateCheckThread> (context, D::backendConfig());
    thread->startThread();
}

void UpdateFlow::collectResult()
{
    U::UpdateCheckResult result;
    if (context == nullptr || ! context->take (result))
        return;

    if (result.answerRefused)
        D::logLine (U::Texts::answerRefused);

    info.status = result.status;
    info.latest = result.latest;
    info.notes = result.notes;
    info.updateAvailable = result.updateAvailable;
    info.knownIssue = result.knownIssue;
    // Only a link that passes isTrustedLink is kept; a refused non-empty link is logged and leaves
    // trustedUrl empty, which keeps openPromptIfDue from offering the prompt.
    info.trustedUrl = {};
    if (U::isTrustedLink (result.url, D::backendConfig().webDomain))
        info.trustedUrl = result.url;
    else if (result.url.isNotEmpty())
        D::logLine (U::Texts::linkRefused);

    window.infoChanged (true);
}

void UpdateFlow::openPromptIfDue()
{
    if (promptHandled || ! info.updateAvailable || info.latest.isEmpty() || ! info.trustedUrl.startsWithIgnoreCase ("https://"))
        return;

    // Returns without marking the prompt handled, so a later timer tick tries again once the other
    // overlay is gone.
    if (window.isBusy())
        return;

    // The skip file is read once, on the first offer that gets this far.
    if (! skipFileRead)
    {
        skipFileRead = true;
        skippedVersion = U::readSkippedVersion (D::resolveSupportFile (skipFileName));
    }
    // A compareVersions result of zero or less against the skipped version ends the offer for good
    // without showing it.
    if (skippedVersion.isNotEmpty() && U::compareVersions (info.latest, skippedVersion) <= 0)
    {
        promptHandled = true;
        return;
    }

    // Marked handled before the claim, so an editor that loses the claim to another one also stops
    // asking.
    promptHandled = true;
    if (! PromptFlags::claim (PromptFlags::process().updatePromptShown))
        return;

    prompt->setVersions (installedVersion, info.latest);
    prompt->setDownloadUrl (info.trustedUrl);
    prompt->setNotes (info.notes);
    window.showOver (*prompt);
    prompt->grabKeyboardFocus();
    D::logLine ("update prompt shown  " + info.latest);
}

void UpdateFlow::skip()
{
    const auto latest = info.latest.trim();
    // The trimmed version goes to the skip file and into skippedVersion, since the file is read
    // only once.
    U::writeSkippedVersion (D::resolveSupportFile (skipFileName), latest);
    skippedVersion = latest;
    prompt->setVisible (false);
    D::logLine ("update skipped  " + latest);
}

void UpdateFlow::stop (int waitMs)
{
    // The context is cancelled before the thread is handed to stopOrOrphan with waitMs.
    if (context != nullptr)
        context->cancel();
    if (thread != nullptr)
        D::stopOrOrphan (std::move (thread), waitMs);
}
} // namespace Vexoran::Editor
