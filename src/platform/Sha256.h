#pragma once

#include <cstddef>
#include <string>

namespace Vexoran::Platform
{
/** The SHA-256 digest of the bytes as 64 lowercase hexadecimal digits. */
std::string sha256Hex (const void* data, size_t numBytes);
} // namespace Vexoran::Platform
