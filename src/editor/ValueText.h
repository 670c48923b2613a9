#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <map>

namespace Vexoran::Editor
{
using Formatter = std::function<juce::String (float)>;
using FormatterMap = std::map<juce::String, Formatter>;

/** The read-out formatters by parameter ID: frequencies in Hz or kHz, gains in signed dB,
    times in ms, bit depths, percentages (the transient shaper's signed). */
FormatterMap buildFormatterMap();

/** The read-out text of a plain value: the formatter when there is one, otherwise the
    parameter's own text, otherwise the number with two decimals. */
juce::String valueText (const FormatterMap& formatters, juce::AudioProcessorValueTreeState& parameters,
                        const juce::String& parameterID, float value);
} // namespace Vexoran::Editor
