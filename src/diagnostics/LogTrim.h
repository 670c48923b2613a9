#pragma once

#include <juce_core/juce_core.h>

#include <string>

namespace Vexoran::Diagnostics
{
struct LogLimits
{
    static constexpr juce::int64 trimAbove = 65536; // bytes; a file this size or smaller is left alone
    static constexpr size_t keepAtMost = 32768;     // bytes of old text kept by a trim
};

/** The replacement content of an over-long log: "[log truncated <stamp>]\n" and then the end of
    the old text, cut to at most LogLimits::keepAtMost bytes on a character boundary and then
    to the start of its first complete line.

    Works on the raw bytes, so text that is not valid UTF-8 (or holds NUL bytes) is kept as it is.
*/
std::string truncatedLogText (const std::string& text, const juce::String& timeStamp);
} // namespace Vexoran::Diagnostics
