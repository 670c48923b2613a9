#pragma once

#include <juce_core/juce_core.h>

#include <string>

namespace Vexoran::Diagnostics
{
/** Replaces the file's content whole through a temporary file in the same folder, so a
    reader never sees it half written. The new file is readable by the user only, and a link in
    the file's place is replaced, never written through.
*/
bool replaceFileContent (const juce::File& file, const std::string& content);

/** The newest bytes of a regular file, at most `maxBytes`, starting after the first line break
    of the tail when the file is longer (so no line or character is cut in half). The file is
    opened without following a final link and without blocking: a link, a pipe, a device or a
    folder reads as empty. */
std::string readFileTail (const juce::File& file, size_t maxBytes);

/** The whole content of a plain file of at most `maxBytes` bytes, opened the same careful way;
    false for anything larger, missing or not a plain file. */
bool readSmallFile (const juce::File& file, size_t maxBytes, std::string& content);
} // namespace Vexoran::Diagnostics
