#pragma once

#include <juce_core/juce_core.h>

namespace Vexoran::Platform
{
/** The operating system as the activity log and the reports name it: "Linux " and the
    distribution's name (the kernel release when the system does not name itself), or
    "Mac OSX " and the product version on macOS.
*/
juce::String systemDescription();

/** The processor's model name; empty when the system does not tell. */
juce::String cpuDescription();

/** The host application as the framework recognises it, "Unknown" when it does not. */
juce::String hostDescription();

/** The platform the product runs on, as the backend knows them: "linux", "macos" or "windows". */
const char* platformName() noexcept;

/** The PRETTY_NAME value of an os-release document, unquoted; empty when absent. */
juce::String prettyNameFromOsRelease (const juce::String& osReleaseText);

/** The first "model name" value of a /proc/cpuinfo document; empty when absent. */
juce::String modelNameFromCpuInfo (const juce::String& cpuInfoText);
} // namespace Vexoran::Platform
