#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

namespace Vexoran::Platform
{
/** Appends the bytes at the end of the file, creating it (readable by the user only) when
    missing, and closes it again. Every write lands at the end even while other processes append
    to the same file. A link, a pipe, a device or a folder in the file's place is left alone.
    Returns false when the file cannot be opened or not everything was written.
*/
bool appendToFile (const juce::File& file, const void* data, size_t numBytes) noexcept;
} // namespace Vexoran::Platform
