#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <map>
#include <optional>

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

/** The plain value a typed text stands for, read in the unit its read-out shows: the unit may be
    left off, spaces and case do not matter, and a frequency takes "k" or "kHz" for thousands
    ("12k", "12 kHz", "-3 dB", "-3", "50%", "80 ms", "8-bit"). Nothing when the text is no
    number, names another unit, or lies outside the parameter's range: a typed value is never
    bent into something else. */
std::optional<float> parseValueText (juce::AudioProcessorValueTreeState& parameters, const juce::String& parameterID,
                                     const juce::String& text);
} // namespace Vexoran::Editor
