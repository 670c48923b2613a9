/*
 * Builds the mailto link a user sends to support, and names the plug-in format for it. The subject
 * carries the version. The body leaves blank lines for the problem, then lists version, format,
 * host and system. Subject and body are percent-escaped byte by byte from their UTF-8 form; the
 * address is appended as given.
 */
#include "editor/windows/SupportMail.h"

#include <cstring>

namespace Vexoran
{
namespace
{
namespace Texts
{
inline constexpr const char* scheme = "mailto:";
inline constexpr const char* subjectStart = "Vexoran support (";
inline constexpr const char* subjectEnd = ")";
inline constexpr const char* describe = "Describe the problem here:";
inline constexpr const char* keepLines = "--- please keep the lines below, they save a round trip ---";
inline constexpr const char* version = "Version:   ";
inline constexpr const char* format = "Format:    ";
inline constexpr const char* host = "Host:      ";
inline constexpr const char* system = "System:    ";
inline constexpr const char* unescaped = "_-.~()";
} // namespace Texts

// A byte stays as it is only when it is an ASCII letter or digit or one of Texts::unescaped. The c
// != 0 test matters because strchr also finds the terminating zero of any string.
bool staysAsIs (char c) noexcept
{
    const auto isAsciiAlnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    return isAsciiAlnum || (c != 0 && std::strchr (Texts::unescaped, c) != nullptr);
}

/** Percent-escapes the UTF-8 bytes of a text. Mail programs differ in what they accept
    unescaped, so everything but the plainest characters is escaped, spaces and line breaks
    included. */
juce::String escape (const juce::String& text)
{
    static constexpr char hexDigits[] = "0123456789ABCDEF";
    juce::String result;
    // These are UTF-8 bytes, so a non-ASCII character becomes several escapes, for example 'é' (C3
    // A9) becomes "%C3%A9". A space becomes "%20" and a line break "%0A".
    for (auto* p = text.toRawUTF8(); *p != 0; ++p)
    {
        const auto c = *p;
        if (staysAsIs (c))
        {
            result << c;
            continue;
        }
        // char may be signed, so bytes from 0x80 up are negative until this cast. Without it the
        // shift and mask would index hexDigits wrongly.
        const auto byte = (unsigned char) c;
        result << '%' << hexDigits[byte >> 4] << hexDigits[byte & 0x0F];
    }
    return result;
}
} // namespace

juce::String buildSupportMailLink (const juce::String& email, const juce::String& version, const juce::String& formatName,
                                   const juce::String& host, const juce::String& system)
{
    juce::StringArray body;
    body.add (Texts::describe);
    // Two empty entries give blank lines under the prompt for the user to write in.
    body.add ({});
    body.add ({});
    body.add (Texts::keepLines);
    body.add (Texts::version + version);
    body.add (Texts::format + formatName);
    body.add (Texts::host + host);
    body.add (Texts::system + system);

    const auto subject = Texts::subjectStart + version + Texts::subjectEnd;
    // The body's "\n" joins reach the link as %0A after escaping.
    return Texts::scheme + email + "?subject=" + escape (subject) + "&body=" + escape (body.joinIntoString ("\n"));
}

juce::String pluginFormatName (juce::AudioProcessor::WrapperType wrapperType)
{
    using W = juce::AudioProcessor::WrapperType;
    switch (wrapperType)
    {
        case W::wrapperType_Undefined: return "Undefined";
        case W::wrapperType_VST: return "VST";
        case W::wrapperType_VST3: return "VST3";
        case W::wrapperType_AudioUnit: return "AU";
        case W::wrapperType_AudioUnitv3: return "AUv3";
        case W::wrapperType_AAX: return "AAX";
        case W::wrapperType_Standalone: return "Standalone";
        case W::wrapperType_Unity: return "Unity";
        case W::wrapperType_LV2: return "LV2";
        default: break;
    }
    // Reached for any wrapper type not listed above, giving an empty name.
    return {};
}
} // namespace Vexoran
