#include "platform/Processes.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#if defined(__APPLE__)
#include <sys/sysctl.h>
#endif

namespace Vexoran::Platform
{
int currentProcessId() noexcept
{
    return static_cast<int> (getpid());
}

bool isProcessAlive (int pid) noexcept
{
    // kill (0, 0) and negative ids address process groups, which would make any
    // malformed id look alive.
    if (pid < 1)
        return false;

    return kill (static_cast<pid_t> (pid), 0) == 0 || errno == EPERM;
}

long long processStartTime (int pid) noexcept
{
    if (pid < 1)
        return 0;

#if defined(__APPLE__)
    int name[] = { CTL_KERN, KERN_PROC, KERN_PROC_PID, pid };
    kinfo_proc info {};
    size_t size = sizeof (info);
    if (sysctl (name, 4, &info, &size, nullptr, 0) != 0 || size == 0)
        return 0;
    const auto& started = info.kp_proc.p_starttime;
    return static_cast<long long> (started.tv_sec) * 1000000 + started.tv_usec;
#else
    char path[64];
    std::snprintf (path, sizeof (path), "/proc/%d/stat", pid);
    auto* file = std::fopen (path, "re");
    if (file == nullptr)
        return 0;
    char text[1024] = {};
    const auto length = std::fread (text, 1, sizeof (text) - 1, file);
    std::fclose (file);
    text[length] = 0;

    // The command name in parentheses may hold spaces and parentheses itself; the fields
    // after its last ')' are plain numbers, the start time the 20th of them (field 22).
    const auto* field = std::strrchr (text, ')');
    if (field == nullptr)
        return 0;
    for (int skipped = 0; skipped < 20; ++skipped)
    {
        field = std::strchr (field + 1, ' ');
        if (field == nullptr)
            return 0;
    }
    return std::strtoll (field + 1, nullptr, 10);
#endif
}
} // namespace Vexoran::Platform
