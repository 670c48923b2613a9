#include "diagnostics/InstanceLifecycle.h"

#include "diagnostics/DiagnosticsTexts.h"
#include "diagnostics/SupportFolder.h"
#include "platform/SystemInfo.h"

namespace Vexoran::Diagnostics
{
std::atomic<int>& liveInstances() noexcept
{
    static std::atomic<int> count { 0 };
    return count;
}

juce::String sessionOpenLine (const juce::String& host, const juce::String& system, const juce::String& cpu)
{
    return juce::String (Texts::sessionOpen) + "  " + pidTag() + "  " + Texts::productName + " " + Texts::productVersion
         + " | host: " + host + " | " + system + " | " + cpu;
}

namespace
{
// The process's session where the markers work, this copy's own where they do not.
ProcessSession* sharedSession (const SessionLog& log, ProcessSession* process)
{
    return log.isEnabled() && process != nullptr && process->isEnabled() ? process : nullptr;
}

void openSession (SessionLog& log, ProcessSession* shared)
{
    // Once per process: each copy judged the log when it first looked, and only the first
    // copy's judgement was made before this process wrote anything.
    if (log.previousSessionUnclean() && log.claimPreviousSessionReport() && (shared == nullptr || shared->claimJudgement()))
        log.logLine (log.previousSessionIdle() ? Texts::previousUncleanIdle : Texts::previousUnclean);

    log.logLine (sessionOpenLine (Platform::hostDescription(), Platform::systemDescription(), Platform::cpuDescription()));
    if (const auto moved = takeFolderMoveNote(); moved.isNotEmpty())
        log.logLine (moved);
}

void createdStep (SessionLog& log, int liveAfter, ProcessSession* shared)
{
    if (liveAfter == 1 && log.isEnabled())
        openSession (log, shared);
    log.logLine ("instance created (" + juce::String (liveAfter) + " live)");
}

void destroyingStep (SessionLog& log, int liveAfter)
{
    if (liveAfter == 0 && log.isEnabled())
    {
        log.drainBreadcrumbs();
        log.logLine (juce::String (Texts::sessionTeardown) + "  " + pidTag());
    }
}
} // namespace

void instanceCreated (SessionLog& log, std::atomic<int>& live, ProcessSession* process)
{
    const auto local = live.fetch_add (1) + 1;
    if (auto* shared = sharedSession (log, process); shared != nullptr)
        if (shared->join ([&log, shared] (int liveAfter) { createdStep (log, liveAfter, shared); }) >= 0)
            return;
    createdStep (log, local, nullptr);
}

void instanceDestroying (SessionLog& log, std::atomic<int>& live, ProcessSession* process)
{
    log.breadcrumb (Texts::instanceDestroyed);

    // Each copy of the code queues its own breadcrumbs: the copy whose last instance goes puts
    // them on record now, as the process's session may be closed by another copy.
    const auto local = live.fetch_sub (1) - 1;
    if (local == 0 && log.isEnabled())
        log.drainBreadcrumbs();
    if (auto* shared = sharedSession (log, process); shared != nullptr)
        if (shared->leave ([&log] (int liveAfter) { destroyingStep (log, liveAfter); }) >= 0)
            return;
    destroyingStep (log, local);
}

void instanceGone (SessionLog& log, const std::atomic<int>& live, ProcessSession* process)
{
    if (auto* shared = sharedSession (log, process); shared != nullptr)
        if (shared->closeIfEmpty ([&log] (int) { log.closeSession(); }) >= 0)
            return;
    if (live.load() == 0)
        log.closeSession();
}

void instanceCreated() { instanceCreated (SessionLog::getInstance(), liveInstances(), &ProcessSession::getInstance()); }
void instanceDestroying() { instanceDestroying (SessionLog::getInstance(), liveInstances(), &ProcessSession::getInstance()); }
void instanceGone() { instanceGone (SessionLog::getInstance(), liveInstances(), &ProcessSession::getInstance()); }

void timedDrain()
{
    SessionLog::getInstance().drainIfDue (juce::Time::getMillisecondCounter());
}
} // namespace Vexoran::Diagnostics
