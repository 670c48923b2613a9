#include "diagnostics/LogTrim.h"

#include <algorithm>

namespace Vexoran::Diagnostics
{
namespace
{
bool isContinuationByte (char c) noexcept
{
    return (static_cast<unsigned char> (c) & 0xc0) == 0x80;
}

// Byte position where the last `count` characters of the text begin.
size_t startOfLastCharacters (const std::string& text, size_t count)
{
    auto position = text.size();
    size_t found = 0;
    while (position > 0 && found < count)
    {
        --position;
        if (! isContinuationByte (text[position]))
            ++found;
    }
    return position;
}

// Byte position just after the first `count` characters starting at `from`.
size_t skipCharacters (const std::string& text, size_t from, size_t count)
{
    auto position = from;
    for (size_t i = 0; i < count && position < text.size(); ++i)
    {
        ++position;
        while (position < text.size() && isContinuationByte (text[position]))
            ++position;
    }
    return position;
}

size_t countCharacters (const std::string& text, size_t from)
{
    return static_cast<size_t> (std::count_if (text.begin() + static_cast<std::ptrdiff_t> (from), text.end(),
                                               [] (char c) { return ! isContinuationByte (c); }));
}
} // namespace

std::string truncatedLogText (const std::string& text, const juce::String& timeStamp)
{
    size_t start = 0;

    if (text.size() > LogLimits::keepAtMost)
    {
        start = startOfLastCharacters (text, LogLimits::keepAtMost);

        // Multi-byte characters can leave more bytes than allowed: shed an eighth at a time.
        while (text.size() - start > LogLimits::keepAtMost)
        {
            const auto length = countCharacters (text, start);
            if (length < 2)
                break;

            start = skipCharacters (text, start, std::max<size_t> (1, length / 8));
        }
    }

    const auto newline = text.find ('\n', start);
    if (newline != std::string::npos)
        start = newline + 1;

    return "[log truncated " + timeStamp.toStdString() + "]\n" + text.substr (start);
}
} // namespace Vexoran::Diagnostics
