#pragma once

#include "presets/PresetManager.h"

namespace Vexoran::Render
{
/** Loads the library preset with the name (exact, else ignoring case). Returns an error
    naming the closest presets when there is none; nothing is changed then. */
juce::String applyPreset (PresetManager& presets, const juce::String& name);

/** Up to five preset names closest to the typed one, closest first (see closestNames). */
juce::StringArray closePresetNames (const juce::StringArray& names, const juce::String& typed);

/** One line per preset: its name and its group. */
juce::String describePresets (const PresetManager& presets);
} // namespace Vexoran::Render
