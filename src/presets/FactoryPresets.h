#pragma once

#include <juce_core/juce_core.h>

#include <utility>
#include <vector>

namespace Vexoran
{
/** One factory preset: the parameters it changes, in document order; the rest keep their defaults. */
struct FactoryPreset
{
    const char* name;
    const char* category; // empty for "Init", which belongs to no group
    std::vector<std::pair<const char*, float>> values;
};

/** The 51 factory presets in the order they are listed. */
const std::vector<FactoryPreset>& factoryPresets();

/** The preset document of one factory preset, in the .preset file form. */
juce::String factoryPresetDocument (const FactoryPreset& preset);
} // namespace Vexoran
