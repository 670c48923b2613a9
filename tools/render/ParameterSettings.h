#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace Vexoran::Render
{
/** Sets one parameter, its ID in any letter case, from text in its own units: a number for floats, a name or index
    for choices, on/off (or 1/0, true/false) for switches. Returns an error message,
    empty on success, naming the closest IDs for an unknown one. Nothing is changed on error. */
juce::String applySetting (juce::AudioProcessorValueTreeState& parameters, const juce::String& id, const juce::String& valueText);

/** One line per parameter: ID, name, range and "default <value>", in columns as wide as
    their longest entry and two spaces apart. */
juce::String describeParameters();
} // namespace Vexoran::Render
