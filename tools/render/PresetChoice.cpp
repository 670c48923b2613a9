/*
 * Picks and lists a PresetManager's presets by the names its entries carry. When a typed name
 * matches none, the answer names the nearest ones instead.
 */
#include "PresetChoice.h"

#include "NameMatching.h"

namespace Vexoran::Render
{
namespace
{
constexpr int maximumSuggestions = 5;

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
    return closestNames (names, typed, maximumSuggestions);
}

juce::String applyPreset (PresetManager& presets, const juce::String& name)
{
    const auto names = entryNames (presets);
    // An exact match wins over a case-insensitive one, so of "Warm" and "warm" the one typed
    // exactly is loaded.
    auto index = names.indexOf (name, false);
    if (index < 0)
        index = names.indexOf (name, true);

    if (index < 0)
    {
        const auto close = closePresetNames (names, name);
        return "no preset named '" + name + "'"
             + (close.isEmpty() ? juce::String (" (see --list-presets)") : "; close names: " + close.joinIntoString (", "));
    }

    // loadPreset is reached only with a found index, so an unknown name changes nothing.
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
