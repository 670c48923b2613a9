#include "PresetChoice.h"

#include <algorithm>
#include <vector>

namespace Vexoran::Render
{
namespace
{
constexpr int maximumSuggestions = 5;

int editDistance (const juce::String& a, const juce::String& b)
{
    const auto n = static_cast<size_t> (b.length());
    std::vector<int> row (n + 1);
    for (size_t j = 0; j <= n; ++j)
        row[j] = static_cast<int> (j);

    for (int i = 1; i <= a.length(); ++i)
    {
        auto diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= n; ++j)
        {
            const auto above = row[j];
            const auto cost = a[i - 1] == b[static_cast<int> (j) - 1] ? 0 : 1;
            row[j] = std::min ({ row[j] + 1, row[j - 1] + 1, diagonal + cost });
            diagonal = above;
        }
    }
    return row[n];
}

juce::StringArray entryNames (const PresetManager& presets)
{
    juce::StringArray names;
    for (const auto& entry : presets.getEntries())
        names.add (entry.name);
    return names;
}
} // namespace

juce::StringArray closePresetNames (const juce::StringArray& names, const juce::String& typed)
{
    const auto query = typed.trim().toLowerCase();
    const auto tolerance = std::max (2, query.length() / 3);

    std::vector<std::pair<int, juce::String>> scored;
    for (const auto& name : names)
    {
        const auto lower = name.toLowerCase();
        // Names that begin with the typed text come first, then names that contain it.
        const auto distance = query.isEmpty()                ? editDistance (lower, query)
                            : lower.startsWith (query)       ? 0
                            : lower.contains (query)         ? 1
                                                             : editDistance (lower, query);
        if (distance <= tolerance)
            scored.emplace_back (distance, name);
    }

    std::stable_sort (scored.begin(), scored.end(), [] (const auto& a, const auto& b) { return a.first < b.first; });

    juce::StringArray close;
    for (const auto& [distance, name] : scored)
        if (close.size() < maximumSuggestions)
            close.addIfNotAlreadyThere (name);
    return close;
}

juce::String applyPreset (PresetManager& presets, const juce::String& name)
{
    const auto names = entryNames (presets);
    auto index = names.indexOf (name, false);
    if (index < 0)
        index = names.indexOf (name, true);

    if (index < 0)
    {
        const auto close = closePresetNames (names, name);
        return "no preset named '" + name + "'"
             + (close.isEmpty() ? juce::String (" (see --list-presets)") : "; close names: " + close.joinIntoString (", "));
    }

    if (! presets.loadPreset (index))
        return "the preset '" + names[index] + "' could not be loaded (invalid, too large or unreadable)";

    return {};
}

juce::String describePresets (const PresetManager& presets)
{
    juce::String text;
    for (const auto& entry : presets.getEntries())
        text << entry.name << (entry.group.isNotEmpty() ? "  [" + entry.group + "]" : juce::String()) << "\n";
    return text;
}
} // namespace Vexoran::Render
