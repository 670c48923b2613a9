#pragma once

namespace Vexoran::Platform
{
enum class ModulePin
{
    pinned,         // the module was opened once more and will stay mapped
    mainExecutable, // the address lies in the program itself, which never unloads
    unknown         // the loader could not name or open the module
};

/** Keeps the code module that contains `address` loaded for the rest of the process,
    so that threads still running its code survive the host unloading it. The handle
    taken here is never closed.
*/
ModulePin pinModuleContaining (const void* address) noexcept;
} // namespace Vexoran::Platform
