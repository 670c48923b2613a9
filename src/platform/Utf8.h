#pragma once

#include <cstddef>

namespace Vexoran::Platform
{
/** Length of the well-formed UTF-8 sequence starting at bytes[i] (RFC 3629: no overlong forms,
    no surrogates, nothing above U+10FFFF), or 0 when there is none before `end`. */
size_t utf8SequenceLength (const unsigned char* bytes, size_t i, size_t end) noexcept;

/** True when every one of the bytes belongs to a well-formed sequence (a zero byte counts as one). */
bool isWellFormedUtf8 (const void* bytes, size_t length) noexcept;
} // namespace Vexoran::Platform
