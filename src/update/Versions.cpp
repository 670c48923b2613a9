/*
 * Orders and validates version texts. compareVersions drops a leading "v", splits each text at its
 * first dash into a core and a pre-release label, and compares the dot-separated pieces of each
 * numerically through comparePieces. isVersionText is the stricter gate for text from outside.
 */
#include "update/Versions.h"

#include <limits>

namespace Vexoran::Update
{
namespace
{
constexpr int maxVersionLength = 32;

/** A piece read like atoi, leading digits only, but saturating instead of overflowing. */
long long pieceValue (const juce::String& piece)
{
    const auto text = piece.trim();
    long long value = 0;
    // Reading stops at the first non-digit, so "12abc" gives 12 and "abc" gives 0.
    for (auto c : text)
    {
        if (c < '0' || c > '9')
            break;
        const auto digit = (long long) (c - '0');
        // Returns the maximum at once if one more digit would pass it, instead of overflowing.
        if (value > (std::numeric_limits<long long>::max() - digit) / 10)
            return std::numeric_limits<long long>::max();
        value = value * 10 + digit;
    }
    return value;
}

int comparePieces (const juce::String& a, const juce::String& b)
{
    const auto left = juce::StringArray::fromTokens (a, ".", ""), right = juce::StringArray::fromTokens (b, ".", "");
    for (int i = 0; i < juce::jmax (left.size(), right.size()); ++i)
    {
        // A missing piece counts 0, so "1.2" against "1.2.0" compares 2 with 2, then 0 with 0, and
        // is equal.
        const auto x = i < left.size() ? pieceValue (left[i]) : 0;
        const auto y = i < right.size() ? pieceValue (right[i]) : 0;
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

struct Parts
{
    juce::String core, preRelease;
    bool hasPreRelease = false;
};

Parts split (const juce::String& version)
{
    auto text = version.trim();
    if (text.startsWithIgnoreCase ("v"))
        text = text.substring (1);
    // "1.2.0-beta.2" splits into core "1.2.0" and label "beta.2"; only the first dash counts.
    const auto dash = text.indexOfChar ('-');
    if (dash < 0)
        return { text, {}, false };
    return { text.substring (0, dash), text.substring (dash + 1), true };
}
} // namespace

int compareVersions (const juce::String& a, const juce::String& b)
{
    const auto x = split (a), y = split (b);
    if (const auto core = comparePieces (x.core, y.core); core != 0)
        return core;
    if (x.hasPreRelease != y.hasPreRelease)
        return x.hasPreRelease ? -1 : 1;
    // Labels compare piece by piece like cores, so a word counts 0: "beta.2" against "rc.1"
    // compares 0 with 0, then 2 with 1.
    return x.hasPreRelease ? comparePieces (x.preRelease, y.preRelease) : 0;
}

bool isVersionText (const juce::String& text)
{
    if (text.isEmpty() || text.length() > maxVersionLength)
        return false;

    auto core = text;
    juce::String label;
    if (const auto dash = text.indexOfChar ('-'); dash >= 0)
    {
        core = text.substring (0, dash);
        label = text.substring (dash + 1);
        // The label is checked before the "v" is stripped, and the "v" is stripped from the core
        // only.
        if (label.isEmpty() || ! label.containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789."))
            return false;
    }
    if (core.startsWithIgnoreCase ("v"))
        core = core.substring (1);

    // Digits and dots, beginning with a digit, no empty piece.
    return core.isNotEmpty() && core.containsOnly ("0123456789.") && juce::CharacterFunctions::isDigit (core[0])
           && ! core.endsWithChar ('.') && ! core.contains ("..");
}
} // namespace Vexoran::Update
