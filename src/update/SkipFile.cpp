#include "update/SkipFile.h"

namespace Vexoran::Update
{
namespace
{
constexpr juce::int64 maxSkipFileBytes = 65;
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
    if (file == juce::File() || ! file.existsAsFile() || file.getSize() >= maxSkipFileBytes)
        return {};

    // At most one byte past the limit, in case the file grew since it was measured.
    juce::FileInputStream stream (file);
    if (! stream.openedOk())
        return {};
    juce::MemoryBlock bytes;
    stream.readIntoMemoryBlock (bytes, maxSkipFileBytes);
    if ((juce::int64) bytes.getSize() >= maxSkipFileBytes)
        return {};

    const auto text = bytes.toString().trim();
    if (text.isEmpty() || text.length() >= maxSkipTextLength || ! isSkippableVersion (text))
        return {};
    return text;
}

bool writeSkippedVersion (const juce::File& file, const juce::String& version)
{
    const auto text = version.trim();
    if (file == juce::File() || text.isEmpty())
        return false;
    return file.replaceWithText (text, false, false, nullptr);
}
} // namespace Vexoran::Update
