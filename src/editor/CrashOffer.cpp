// The crash-report prompt: when it is offered, what its buttons do, and how the window follows
// the send worker behind it on its timer.

#include "editor/CrashOffer.h"

#include "diagnostics/Consent.h"
#include "diagnostics/ProcessSession.h"
#include "diagnostics/SessionLog.h"
#include "editor/PromptFlags.h"

namespace Vexoran::Editor
{
namespace D = Vexoran::Diagnostics;

namespace
{
namespace PromptTexts
{
inline constexpr const char* manualTitle = "SEND DIAGNOSTICS";
inline constexpr const char* manualBody = "This sends Vexoran's activity log, so support can see what happened on this machine. "
                                          "Nothing is sent unless you press SEND.";
} // namespace PromptTexts
} // namespace

CrashOffer::CrashOffer (juce::Component& parent, Window w) : window (std::move (w))
{
    prompt = std::make_unique<CrashReportPrompt>();
    prompt->onSend = [this] (const juce::String& note) { send (note); };
    prompt->onDismiss = [this] { dismiss(); };
    prompt->onNeverAsk = [this]
    {
        // Recorded as `never`; `offerIfDue` checks this before offering again.
        D::writeConsent (D::ConsentChoice::never);
        prompt->setVisible (false);
    };
    parent.addChildComponent (*prompt);
}

void CrashOffer::offerIfDue()
{
    // Set before any check, so each object evaluates the offer at most once, even when it returns
    // early.
    if (decided)
        return;
    decided = true;

    // A process-wide flag must also be claimed; if the claim is refused, nothing is offered.
    if (! PromptFlags::claim (PromptFlags::process().crashOfferConsidered))
        return;

    auto& log = D::SessionLog::getInstance();
    // Values given through `setPreviousSession` take precedence over the activity log.
    const auto unclean = judged.given ? judged.unclean : log.previousSessionUnclean();
    const auto idle = judged.given ? judged.idle : log.previousSessionIdle();
    if (! unclean || idle || D::readConsent() == D::ConsentChoice::never)
        return;

    // A host with both formats loaded holds two copies of this code: one offer per process.
    if (! D::ProcessSession::getInstance().claimCrashOffer())
        return;

    open (true);
    D::logLine ("crash report offered");
}

void CrashOffer::openManual()
{
    open (false);
    D::logLine ("diagnostics report opened from settings");
}

void CrashOffer::open (bool offeredAfterCrash)
{
    afterCrash = offeredAfterCrash;
    // A crash offer clears the overrides so the prompt shows its own texts; a manual open replaces
    // them with the settings texts.
    if (afterCrash)
        prompt->setOverrides ({}, {});
    else
        prompt->setOverrides (PromptTexts::manualTitle, PromptTexts::manualBody);

    window.giveArt (*prompt);
    // The report is kept in `pendingReport`, which is what a later Send uploads.
    pendingReport = D::buildReportInfo (afterCrash);
    prompt->setReportText (D::buildReportText (pendingReport));
    // Returns the prompt to the offer state, for example after it showed "sent" from an earlier
    // report.
    if (prompt->getState() != CrashReportPrompt::State::offer)
        prompt->setState (CrashReportPrompt::State::offer);

    window.showOver (*prompt);
    prompt->grabKeyboardFocus();
}

void CrashOffer::send (const juce::String& note)
{
    // A second Send while one is running starts nothing new; `poll` updates the prompt at once
    // instead of waiting for the timer.
    if (! reporter.isSending())
        reporter.startSend (pendingReport, note, D::backendConfig());
    poll();
}

void CrashOffer::poll()
{
    const auto state = reporter.getState();
    // The prompt is touched only on a change of state, so each log line is written once per
    // transition.
    if (state == shownState)
        return;
    shownState = state;

    using State = CrashReportPrompt::State;
    // The reference is shown only once the report is sent; every other state clears it.
    prompt->setReference (state == D::SendState::sent ? reporter.getReference() : juce::String());
    prompt->setState (state == D::SendState::sent      ? State::sent
                      : state == D::SendState::failed  ? State::failed
                      : state == D::SendState::sending ? State::sending
                                                       : State::offer);

    if (state == D::SendState::sent)
        D::logLine ("crash report sent");
    else if (state == D::SendState::failed)
        D::logLine ("crash report failed to send");
}

void CrashOffer::dismiss()
{
    // Only a crash offer records a decline; dismissing a manual report writes no consent.
    if (afterCrash)
        D::writeConsent (D::ConsentChoice::declined);
    prompt->setVisible (false);
}
} // namespace Vexoran::Editor
