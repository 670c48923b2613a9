/*
 * Hashes the bytes with the framework's SHA-256 and lowercases the hexadecimal digest.
 */
#include "platform/Sha256.h"

#include <juce_cryptography/juce_cryptography.h>

namespace Vexoran::Platform
{
std::string sha256Hex (const void* data, size_t numBytes)
{
    return juce::SHA256 (data, numBytes).toHexString().toLowerCase().toStdString();
}
} // namespace Vexoran::Platform
