#include "presets/PresetDocument.h"

#include "engine/ParameterLayout.h"
#include "platform/Utf8.h"
#include "presets/PresetConstants.h"

#if JUCE_MAC
 #include <xlocale.h>
#endif

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace Vexoran
{
namespace
{
bool startsWith (const char* text, size_t available, const char* prefix) noexcept
{
    const auto n = std::strlen (prefix);
    return available >= n && std::memcmp (text, prefix, n) == 0;
}

bool isHexDigit (char c) noexcept
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The position behind a character reference starting at text[at] ('&'), or 0 when it is not one
// that JUCE's parser consumes exactly: a predefined entity, or a decimal (up to 12 digits) or
// hexadecimal (up to 8 digits) character number.
size_t referenceEnd (const char* text, size_t length, size_t at) noexcept
{
    const auto matchesIgnoringCase = [&] (const char* name) {
        const auto n = std::strlen (name);
        if (length - at - 1 < n)
            return false;
        for (size_t k = 0; k < n; ++k)
            if (juce::CharacterFunctions::toLowerCase (static_cast<juce::juce_wchar> (static_cast<unsigned char> (text[at + 1 + k]))) != name[k])
                return false;
        return true;
    };

    for (const auto* name : { "amp;", "lt;", "gt;", "quot;", "apos;" })
        if (matchesIgnoringCase (name))
            return at + 1 + std::strlen (name);

    auto p = at + 1;
    if (p >= length || text[p] != '#')
        return 0;
    ++p;

    const auto hex = p < length && (text[p] == 'x' || text[p] == 'X');
    if (hex)
        ++p;

    const auto first = p;
    const auto maxDigits = hex ? size_t { 8 } : size_t { 12 };
    while (p < length && p - first < maxDigits && (hex ? isHexDigit (text[p]) : (text[p] >= '0' && text[p] <= '9')))
        ++p;

    if (p == first || p >= length || text[p] != ';')
        return 0;
    return p + 1;
}

// Position of `needle` in text[from, length), or `length` when absent.
size_t find (const char* text, size_t length, size_t from, const char* needle) noexcept
{
    const auto n = std::strlen (needle);
    for (size_t i = from; i + n <= length; ++i)
        if (std::memcmp (text + i, needle, n) == 0)
            return i;
    return length;
}

} // namespace

bool passesMarkupGate (const char* text, size_t length) noexcept
{
    // JUCE's parser recurses once per element it opens, so the depth limit is what keeps a hostile
    // document from exhausting a host thread's stack. The count below only holds if the parser
    // sees the same tags as this scan, and JUCE's parser is lenient where XML is strict: it ends a
    // processing instruction at the first "?>" whatever the quotes, reads a closing tag up to the
    // first '>', and a malformed entity can make it step over the next character, '<' included.
    // So the scan also refuses what is not well-formed XML anyway and would let the two disagree:
    // a '<' inside a tag, and an '&' that does not begin one of the references JUCE reads exactly.
    int openings = 0;
    int depth = 0;
    size_t i = 0;

    while (i < length)
    {
        if (text[i] == '&')
        {
            const auto end = referenceEnd (text, length, i);
            if (end == 0)
                return false;
            i = end;
            continue;
        }

        if (text[i] != '<')
        {
            ++i;
            continue;
        }

        if (openings >= Presets::maxMarkupOpenings)
            return false;
        ++openings;

        if (startsWith (text + i, length - i, "<!--"))
        {
            const auto end = find (text, length, i + 4, "-->");
            if (end >= length)
                return false;
            i = end + 3;
            continue;
        }

        if (i + 1 < length && text[i + 1] == '!')
            return false; // document type declarations and character data sections

        if (i + 1 < length && text[i + 1] == '?')
        {
            // A processing instruction leaves the depth alone and ends where the parser ends it.
            // Inside an element it is refused: JUCE's parser loops forever on one followed by text.
            const auto end = find (text, length, i + 2, "?>");
            if (depth > 0 || end >= length || find (text, end, i + 1, "<") < end)
                return false;
            i = end + 2;
            continue;
        }

        auto close = i + 1;
        char quote = 0;
        for (; close < length; ++close)
        {
            const auto c = text[close];
            if (c == '<')
                return false;
            if (c == '&')
            {
                const auto end = referenceEnd (text, length, close);
                if (end == 0)
                    return false;
                close = end - 1;
            }
            else if (quote != 0)
            {
                if (c == quote)
                    quote = 0;
            }
            else if (c == '\'' || c == '"')
                quote = c;
            else if (c == '>')
                break;
        }

        if (close >= length)
            return false;

        if (text[i + 1] == '/')
            --depth;
        else if (text[close - 1] != '/' || close - 1 == i)
            ++depth;

        if (depth < 0 || depth > Presets::maxElementDepth)
            return false;

        i = close + 1;
    }

    return depth == 0;
}

namespace
{
bool hasOnlyParamChildren (const juce::XmlElement& root)
{
    for (auto* child : root.getChildIterator())
    {
        if (! child->getTagName().equalsIgnoreCase (Presets::paramTag))
            return false;
        if (child->getFirstChildElement() != nullptr)
            return false;
    }
    return true;
}

// The C library's reader in the C locale: exact, whatever the host's locale, and it saturates
// to infinity or zero on any exponent. JUCE's own reader overflows an int on long exponents.
double parseDecimal (const char* text)
{
   #if JUCE_WINDOWS
    static const auto cLocale = _create_locale (LC_NUMERIC, "C");
    return _strtod_l (text, nullptr, cLocale);
   #else
    static const auto cLocale = newlocale (LC_NUMERIC_MASK, "C", nullptr);
    return strtod_l (text, nullptr, cLocale);
   #endif
}

bool isDigit (juce::juce_wchar c) noexcept { return c >= '0' && c <= '9'; }

// An optional sign, digits with an optional fraction (at least one digit), an optional exponent.
bool isPlainDecimal (const juce::String& text)
{
    auto p = text.getCharPointer();
    if (*p == '+' || *p == '-')
        ++p;

    int digits = 0;
    while (isDigit (*p))
        ++p, ++digits;

    if (*p == '.')
    {
        ++p;
        while (isDigit (*p))
            ++p, ++digits;
    }

    if (digits == 0)
        return false;

    if (*p == 'e' || *p == 'E')
    {
        ++p;
        if (*p == '+' || *p == '-')
            ++p;
        if (! isDigit (*p))
            return false;
        while (isDigit (*p))
            ++p;
    }

    return p.isEmpty();
}
} // namespace

bool isWellFormedUtf8 (const void* data, size_t length, juce::String& text)
{
    if (data == nullptr || length < 1 || length > Presets::maxDocumentBytes)
        return false;

    const auto* bytes = static_cast<const unsigned char*> (data);
    size_t i = 0;
    while (i < length && bytes[i] != 0)
    {
        const auto n = Platform::utf8SequenceLength (bytes, i, length);
        if (n == 0)
            return false;
        i += n;
    }

    if (i < length - 1)
        return false; // a zero byte before the last one

    text = juce::String::fromUTF8 (static_cast<const char*> (data), static_cast<int> (i));
    return true;
}

std::unique_ptr<juce::XmlElement> parseGuardedXml (const juce::String& text)
{
    const auto length = text.getNumBytesAsUTF8();
    if (length == 0 || length > Presets::maxDocumentBytes)
        return {};

    if (! passesMarkupGate (text.toRawUTF8(), length))
        return {};

    juce::XmlDocument document (text);
    auto root = document.getDocumentElement();
    if (root == nullptr)
        return {};

    if (! root->getTagName().equalsIgnoreCase (Presets::rootTag) || ! hasOnlyParamChildren (*root))
        return {};

    return root;
}

bool parsePresetValue (const juce::String& text, float& value)
{
    const auto trimmed = text.trim();
    if (! isPlainDecimal (trimmed))
        return false;

    const auto parsed = static_cast<float> (parseDecimal (trimmed.toRawUTF8()));
    if (! std::isfinite (parsed))
        return false;

    value = parsed;
    return true;
}

juce::ValueTree sanitiseState (const juce::XmlElement& accepted, const juce::AudioProcessorValueTreeState& parameters)
{
    juce::ValueTree tree (parameters.state.getType());

    for (int i = 0; i < accepted.getNumAttributes(); ++i)
        tree.setProperty (accepted.getAttributeName (i), accepted.getAttributeValue (i), nullptr);

    for (const auto& spec : parameterSpecs())
    {
        auto* parameter = parameters.getParameter (spec.id);
        if (parameter == nullptr)
            continue;

        const auto& range = parameter->getNormalisableRange();
        auto candidate = spec.defaultValue;

        for (auto* child : accepted.getChildIterator())
        {
            if (child->getStringAttribute (Presets::idAttribute) != spec.id)
                continue;

            float value = 0.0f;
            candidate = parsePresetValue (child->getStringAttribute (Presets::valueAttribute), value)
                            ? range.snapToLegalValue (value)
                            : spec.defaultValue;
        }

        juce::ValueTree param (Presets::paramTag);
        param.setProperty (Presets::idAttribute, spec.id, nullptr);
        param.setProperty (Presets::valueAttribute, static_cast<double> (candidate), nullptr);
        tree.appendChild (param, nullptr);
    }

    return tree;
}

juce::String toPresetFileText (const juce::XmlElement& document)
{
    return document.toString();
}

juce::String createPresetDocument (const std::vector<std::pair<const char*, float>>& values)
{
    juce::XmlElement root (Presets::rootTag);
    for (const auto& [id, value] : values)
    {
        auto* param = root.createNewChildElement (Presets::paramTag);
        param->setAttribute (Presets::idAttribute, id);
        param->setAttribute (Presets::valueAttribute, juce::var (static_cast<double> (value)).toString());
    }
    return toPresetFileText (root);
}
} // namespace Vexoran
