#pragma once

namespace Vexoran::Platform
{
/** This process's id. */
int currentProcessId() noexcept;

/** True when a process with this id exists, including one that belongs to another
    user (the probe is refused for lack of permission, which still proves it exists).
    Ids below 1 name no single process and are never alive.
*/
bool isProcessAlive (int pid) noexcept;

/** When the process with this id started, in the system's own units (on Linux clock ticks
    after boot, from /proc), or 0 when it cannot be told: with the id, it names one process
    even after the id is handed to another. */
long long processStartTime (int pid) noexcept;
} // namespace Vexoran::Platform
