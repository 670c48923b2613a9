/*
 * Builds the system, processor, platform and host strings. On macOS it reads SystemVersion.plist
 * and sysctl; elsewhere it reads os-release, uname and /proc/cpuinfo. The text parsers are free
 * functions that take the file text, so they work on any string, and file reads are capped at one
 * mebibyte.
 */
#include "platform/SystemInfo.h"

#include <juce_audio_processors/juce_audio_processors.h>

#if JUCE_MAC
 #include <sys/sysctl.h>
 #include <sys/types.h>
#else
 #include <sys/utsname.h>
#endif

namespace Vexoran::Platform
{
namespace
{
// os-release and cpuinfo are a few kilobytes; anything far larger is not what we expect to read.
constexpr juce::int64 maxSystemFileBytes = 1 << 20;

juce::String readSmallTextFile (const juce::File& file)
{
    // A missing file, or one over the cap, gives an empty string, the same as an empty file.
    if (! file.existsAsFile() || file.getSize() > maxSystemFileBytes)
        return {};

    return file.loadFileAsString();
}

// os-release values follow shell quoting: one pair of quotes around the value and
// backslash escapes inside double quotes.
juce::String unquoteShellValue (const juce::String& value)
{
    // Single quotes are stripped as they stand; inside double quotes each backslash is also
    // dropped and the character after it kept. Example: "A \"B\"" becomes A "B". A final lone
    // backslash is kept, and unmatched quotes leave just the trimmed text.
    const auto v = value.trim();
    if (v.length() >= 2 && v[0] == '\'' && v.getLastCharacter() == '\'')
        return v.substring (1, v.length() - 1);

    if (v.length() >= 2 && v[0] == '"' && v.getLastCharacter() == '"')
    {
        const auto inner = v.substring (1, v.length() - 1);
        juce::String result;
        for (int i = 0; i < inner.length(); ++i)
        {
            if (inner[i] == '\\' && i + 1 < inner.length())
                ++i;
            result += juce::String::charToString (inner[i]);
        }
        return result;
    }

    return v;
}
} // namespace

juce::String prettyNameFromOsRelease (const juce::String& osReleaseText)
{
    for (const auto& line : juce::StringArray::fromLines (osReleaseText))
    {
        // Leading whitespace is allowed; the first PRETTY_NAME line wins, and its value starts
        // after the first "=".
        const auto trimmed = line.trimStart();
        if (trimmed.startsWith ("PRETTY_NAME="))
            return unquoteShellValue (trimmed.fromFirstOccurrenceOf ("=", false, false));
    }

    return {};
}

juce::String modelNameFromCpuInfo (const juce::String& cpuInfoText)
{
    // The containsChar test matters because upToFirstOccurrenceOf returns the whole line when
    // there is no colon, so a bare "model name" line would otherwise match and end the search with
    // nothing.
    for (const auto& line : juce::StringArray::fromLines (cpuInfoText))
        if (line.upToFirstOccurrenceOf (":", false, false).trim() == "model name" && line.containsChar (':'))
            return line.fromFirstOccurrenceOf (":", false, false).trim();

    return {};
}

#if JUCE_MAC
juce::String systemDescription()
{
    juce::String version;
    // Walks each key of the top dict; the element right after a ProductVersion key must be a
    // string, and a later match overwrites an earlier one. An unreadable file leaves "Mac OSX "
    // alone.
    if (auto plist = juce::parseXML (juce::File ("/System/Library/CoreServices/SystemVersion.plist")))
        if (auto* dict = plist->getChildByName ("dict"))
            for (auto* key = dict->getChildByName ("key"); key != nullptr; key = key->getNextElementWithTagName ("key"))
                if (key->getAllSubText() == "ProductVersion")
                    if (auto* value = key->getNextElement(); value != nullptr && value->hasTagName ("string"))
                        version = value->getAllSubText().trim();

    return "Mac OSX " + version;
}

juce::String cpuDescription()
{
    char brand[64] = {};
    auto size = sizeof (brand);
    if (sysctlbyname ("machdep.cpu.brand_string", brand, &size, nullptr, 0) != 0)
        return {};

    brand[sizeof (brand) - 1] = 0;
    return juce::String (juce::CharPointer_UTF8 (brand)).trim();
}
#else
juce::String systemDescription()
{
    // Without a PRETTY_NAME, the kernel release from uname is used instead; when both fail, the
    // result is "Linux " alone.
    auto name = prettyNameFromOsRelease (readSmallTextFile (juce::File ("/etc/os-release")));

    if (name.isEmpty())
    {
        utsname system {};
        if (uname (&system) == 0)
            name = juce::String (juce::CharPointer_UTF8 (system.release));
    }

    return "Linux " + name;
}

juce::String cpuDescription()
{
    // /proc files report a size of 0, so the size gate cannot apply to them.
    juce::FileInputStream stream (juce::File ("/proc/cpuinfo"));
    if (! stream.openedOk())
        return {};

    juce::MemoryOutputStream text;
    // Reads at most the cap's worth of bytes from the stream.
    text.writeFromInputStream (stream, maxSystemFileBytes);
    return modelNameFromCpuInfo (text.toString());
}
#endif

const char* platformName() noexcept
{
#if JUCE_MAC
    return "macos";
#elif JUCE_WINDOWS
    return "windows";
#else
    return "linux";
#endif
}

juce::String hostDescription()
{
    const juce::String description (juce::PluginHostType().getHostDescription());
    return description.isNotEmpty() ? description : juce::String ("Unknown");
}
} // namespace Vexoran::Platform
