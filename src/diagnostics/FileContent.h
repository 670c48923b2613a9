#pragma once

#include <juce_core/juce_core.h>

#include <string>

namespace Vexoran::Diagnostics
{
/** Replaces the file's content whole through a temporary file in the same folder, so a
    reader never sees it half written.
*/
bool replaceFileContent (const juce::File& file, const std::string& content);

/** The newest bytes of a regular file, at most `maxBytes`, starting after the first line break
    of the tail when the file is longer (so no line or character is cut in half). The file is
    opened without following a final link and without blocking: a link, a pipe, a device or a
    folder reads as empty. */
std::string readFileTail (const juce::File& file, size_t maxBytes);

/** The whole file as bytes; empty when it is missing, a folder or unreadable. */
std::string readFileBytes (const juce::File& file);
} // namespace Vexoran::Diagnostics
