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
} // namespace Vexoran::Platform
