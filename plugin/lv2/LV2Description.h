#pragma once

#include <juce_core/juce_core.h>

class VexoranAudioProcessor;

// The bundle's description, written at build time from the parameter table and the factory
// presets: what every LV2 host reads before it loads the library.
namespace Vexoran::Lv2
{
struct BundleText
{
    juce::String manifest, dsp, ui, presets;
};

/** The four Turtle files of the bundle. `processor` is used to render each factory preset's
    state and port values; its parameters are left on the last preset. */
BundleText describeBundle (VexoranAudioProcessor& processor, const juce::String& libraryFileName);

/** A number as Turtle reads it, without exponent. */
juce::String turtleNumber (float value);
/** A number Turtle reads as a decimal, never an integer: hosts take preset values as floats. */
juce::String turtleDecimal (float value);
/** A string literal with its quotes and escapes. */
juce::String turtleString (const juce::String& text);
} // namespace Vexoran::Lv2
