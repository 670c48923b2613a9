#include "platform/Processes.h"

#include <cerrno>
#include <csignal>
#include <unistd.h>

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
} // namespace Vexoran::Platform
