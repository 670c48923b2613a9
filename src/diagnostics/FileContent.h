#pragma once

#include <juce_core/juce_core.h>

#include <string>

namespace Vexoran::Diagnostics
{
/** Replaces the file's content whole through a temporary file in the same folder, so a
    reader never sees it half written.
*/
bool replaceFileContent (const juce::File& file, const std::string& content);

/** The whole file as bytes; empty when it is missing, a folder or unreadable. */
std::string readFileBytes (const juce::File& file);
} // namespace Vexoran::Diagnostics
