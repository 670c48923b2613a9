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

void instanceCreated (SessionLog& log, std::atomic<int>& live)
{
    if (live.fetch_add (1) == 0 && log.isEnabled())
    {
        if (log.previousSessionUnclean() && log.claimPreviousSessionReport())
            log.logLine (log.previousSessionIdle() ? Texts::previousUncleanIdle : Texts::previousUnclean);

        log.logLine (sessionOpenLine (Platform::hostDescription(), Platform::systemDescription(), Platform::cpuDescription()));
        if (const auto moved = takeFolderMoveNote(); moved.isNotEmpty())
            log.logLine (moved);
    }

    log.logLine ("instance created (" + juce::String (live.load()) + " live)");
}

void instanceDestroying (SessionLog& log, std::atomic<int>& live)
{
    log.breadcrumb (Texts::instanceDestroyed);

    if (live.fetch_sub (1) == 1 && log.isEnabled())
    {
        log.drainBreadcrumbs();
        log.logLine (juce::String (Texts::sessionTeardown) + "  " + pidTag());
    }
}

void instanceGone (SessionLog& log, const std::atomic<int>& live)
{
    if (live.load() == 0)
        log.closeSession();
}

void instanceCreated() { instanceCreated (SessionLog::getInstance(), liveInstances()); }
void instanceDestroying() { instanceDestroying (SessionLog::getInstance(), liveInstances()); }
void instanceGone() { instanceGone (SessionLog::getInstance(), liveInstances()); }

void timedDrain()
{
    SessionLog::getInstance().drainIfDue (juce::Time::getMillisecondCounter());
}
} // namespace Vexoran::Diagnostics
