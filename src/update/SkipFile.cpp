/*
 * Reads and writes the one version the user chose to skip, kept as a small text file.
 */
#include "update/SkipFile.h"

#include "diagnostics/FileContent.h"

namespace Vexoran::Update
{
namespace
{
constexpr size_t maxSkipFileBytes = 65;
constexpr int maxSkipTextLength = 33;
constexpr int maxDots = 3;

bool isSkippableVersion (const juce::String& text)
{
    auto core = text;
    if (core.startsWithIgnoreCase ("v"))
        core = core.substring (1);
    if (core.isEmpty() || ! core.containsOnly ("0123456789.") || ! juce::CharacterFunctions::isDigit (core[0]))
        return false;

    int dots = 0;
    for (auto c : core)
        dots += c == '.' ? 1 : 0;
    return dots <= maxDots;
}
} // namespace

juce::String readSkippedVersion (const juce::File& file)
{
    std::string bytes;
    // The limit handed over is 64 bytes, so a file of 65 bytes or more reads as no skipped
    // version.
    if (! Diagnostics::readSmallFile (file, maxSkipFileBytes - 1, bytes))
        return {};

    const auto text = juce::String::fromUTF8 (bytes.data(), static_cast<int> (bytes.size())).trim();
    // For example, "v1.2.3.4.5" has four dots and is refused, giving an empty result.
    if (text.isEmpty() || text.length() >= maxSkipTextLength || ! isSkippableVersion (text))
        return {};
    return text;
}

bool writeSkippedVersion (const juce::File& file, const juce::String& version)
{
    const auto text = version.trim();
    if (file == juce::File() || text.isEmpty())
        return false;
    // Only the trimmed text is written; readSkippedVersion applies the version check when it is
    // read back.
    return Diagnostics::replaceFileContent (file, text.toStdString());
}
} // namespace Vexoran::Update
