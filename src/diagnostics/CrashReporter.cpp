/*
 * Runs one crash-report send at a time on a SendJob thread and shows its progress through a
 * SendContext shared with that job. startSend replaces the previous job and context, and teardown
 * cancels the job and passes it to stopOrOrphan.
 */
#include "diagnostics/CrashReporter.h"

#include "diagnostics/OrphanedThreads.h"

namespace Vexoran::Diagnostics
{
bool CrashReporter::startSend (const ReportInfo& pendingReport, const juce::String& note, const BackendConfig& config)
{
    if (isSending())
        return false;

    // isSending() was false, so the old job's thread has finished and it can be destroyed before
    // the new one starts.
    job.reset();
    context = std::make_shared<SendContext>();
    context->publish (SendState::sending);

    auto report = pendingReport;
    report.note = note;
    job = std::make_unique<SendJob> (std::move (report), context, std::make_unique<BackendClient> (config.baseUrl, config.apiKey));
    job->startThread();
    return true;
}

bool CrashReporter::isSending() const
{
    return job != nullptr && job->isThreadRunning();
}

SendState CrashReporter::getState() const
{
    return context != nullptr ? context->getState() : SendState::idle;
}

juce::String CrashReporter::getReference() const
{
    const auto state = getState();
    // The reference is read only once the send has reached sent or failed.
    return state == SendState::sent || state == SendState::failed ? context->reference : juce::String();
}

void CrashReporter::teardown (int waitMs)
{
    if (job != nullptr)
    {
        // Cancelling first lets the thread leave within waitMs instead of finishing its exchange.
        job->cancel();
        stopOrOrphan (std::move (job), waitMs);
    }
    context.reset();
}
} // namespace Vexoran::Diagnostics
