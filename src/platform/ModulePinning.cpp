/*
 * Finds the loaded image that holds an address and opens it once more with dlopen, so the loader's
 * reference count keeps it mapped. An address inside the main program is reported as such and not
 * opened, and platforms other than macOS, Linux and BSD always report unknown.
 */
#include "platform/ModulePinning.h"

#include <juce_core/juce_core.h>

#include <dlfcn.h>

#if JUCE_MAC
 #include <mach-o/dyld.h>
#elif JUCE_LINUX || JUCE_BSD
 #include <link.h>
#endif

namespace Vexoran::Platform
{
ModulePin pinModuleContaining (const void* address) noexcept
{
#if JUCE_MAC
    Dl_info info {};
    if (dladdr (address, &info) == 0 || info.dli_fname == nullptr)
        return ModulePin::unknown;

    // Image 0 in dyld's list is the main executable, so a matching base means the address lies in
    // the program.
    if (info.dli_fbase == static_cast<const void*> (_dyld_get_image_header (0)))
        return ModulePin::mainExecutable;
#elif JUCE_LINUX || JUCE_BSD
    Dl_info info {};
    link_map* map = nullptr;
    if (dladdr1 (address, &info, reinterpret_cast<void**> (&map), RTLD_DL_LINKMAP) == 0 || info.dli_fname == nullptr)
        return ModulePin::unknown;

    // The loader names the main program's link map with an empty string.
    if (map == nullptr || map->l_name == nullptr || map->l_name[0] == 0)
        return ModulePin::mainExecutable;
#else
    juce::ignoreUnused (address);
    return ModulePin::unknown;
#endif

#if JUCE_MAC || JUCE_LINUX || JUCE_BSD
    // The returned handle is not kept, so this extra reference is never released; an image that
    // cannot be opened reports unknown.
    return dlopen (info.dli_fname, RTLD_NOW | RTLD_LOCAL) != nullptr ? ModulePin::pinned
                                                                    : ModulePin::unknown;
#endif
}
} // namespace Vexoran::Platform
