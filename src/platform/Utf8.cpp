/*
 * Checks that a byte buffer is well-formed UTF-8. utf8SequenceLength validates one sequence from
 * its lead byte, narrowing the allowed range of the second byte for the leads that could otherwise
 * encode overlong forms, surrogates or values above U+10FFFF. isWellFormedUtf8 walks the buffer by
 * each returned length and fails at the first zero.
 */
#include "platform/Utf8.h"

namespace Vexoran::Platform
{
namespace
{
bool isContinuation (unsigned char c) noexcept { return (c & 0xC0) == 0x80; }
} // namespace

size_t utf8SequenceLength (const unsigned char* bytes, size_t i, size_t end) noexcept
{
    const auto lead = bytes[i];
    if (lead < 0x80)
        return 1;

    size_t length = 0;
    // Special leads narrow this range: for E0, the second byte must be A0-BF, so the overlong E0
    // 80 80 returns 0.
    unsigned char low = 0x80, high = 0xBF; // allowed range of the second byte

    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2;
    else if (lead == 0xE0)
        length = 3, low = 0xA0;            // no overlong three-byte forms
    else if (lead == 0xED)
        length = 3, high = 0x9F;           // no surrogates
    else if (lead >= 0xE1 && lead <= 0xEF)
        length = 3;
    else if (lead == 0xF0)
        length = 4, low = 0x90;            // no overlong four-byte forms
    else if (lead == 0xF4)
        length = 4, high = 0x8F;           // nothing above U+10FFFF
    else if (lead >= 0xF1 && lead <= 0xF3)
        length = 4;
    else
        return 0;                          // 0x80-0xC1 and 0xF5-0xFF never lead

    // Keeps the sequence within `end`; callers must pass i < end, since bytes[i] is read first.
    if (end - i < length)
        return 0;

    if (bytes[i + 1] < low || bytes[i + 1] > high)
        return 0;

    // From the third byte on, only the continuation form 10xxxxxx is required.
    for (size_t k = 2; k < length; ++k)
        if (! isContinuation (bytes[i + k]))
            return 0;

    return length;
}

bool isWellFormedUtf8 (const void* bytes, size_t length) noexcept
{
    const auto* data = static_cast<const unsigned char*> (bytes);
    for (size_t i = 0; i < length;)
    {
        // A zero byte is below 0x80, so it counts as a one-byte sequence.
        const auto n = utf8SequenceLength (data, i, length);
        if (n == 0)
            return false;
        i += n;
    }
    return true;
}
} // namespace Vexoran::Platform
