/*
 * Declares the plug-in's 41 parameters as a table of specs and turns that table into the JUCE
 * parameter layout. parameterSpecs builds the table once through makeSpecs and keeps it in a
 * function-local static. buildParameterLayout walks the table in order and has makeParameter
 * create an AudioParameterBool, AudioParameterChoice or AudioParameterFloat for each row. Choice
 * rows hold a pointer to one of the name arrays below; these are function-local statics too, so
 * the pointer stays valid for the program's life.
 */
#include "engine/ParameterLayout.h"

#include "engine/ParameterIDs.h"

namespace Vexoran
{
// Item order fixes each mode's index: the distMode default of 3 selects Thick Tube, and
// choiceIndex truncates a raw value back to that position.
const juce::StringArray& driveModeNames()
{
    static const juce::StringArray names { "Soft", "Medium", "Hard", "Thick Tube" };
    return names;
}

const juce::StringArray& eqModeNames()
{
    static const juce::StringArray names { "Cut", "Shelf" };
    return names;
}

// The oversampling default index of 1 selects 2x.
const juce::StringArray& oversamplingNames()
{
    static const juce::StringArray names { "1x", "2x", "4x" };
    return names;
}

namespace
{
using Kind = ParameterSpec::Kind;

// Skews that put the geometric mean of each frequency-like range at mid-travel.
constexpr float eqCornerSkew = 0.19889383f;
// Each value solves 0.5^(1/skew) = (√(start·end) − start)/(end − start), which is JUCE's skew
// mapping at mid-travel. For 30–150 Hz the mean is 67.08 Hz, the fraction is 37.08/120 = 0.309,
// and ln 0.5 / ln 0.309 ≈ 0.590.
constexpr float boomFreqSkew = 0.5902345f;
constexpr float dampSkew = 0.48605669f;
constexpr float resRateSkew = 0.46331263f;

ParameterSpec percent (const char* id, const char* name, float defaultValue)
{
    return { id, name, Kind::floating, 0.0f, 100.0f, 0.01f, 1.0f, defaultValue };
}

ParameterSpec floating (const char* id, const char* name, float start, float end, float interval, float skew, float defaultValue)
{
    return { id, name, Kind::floating, start, end, interval, skew, defaultValue };
}

ParameterSpec choice (const char* id, const char* name, const juce::StringArray& items, int defaultIndex)
{
    // The range runs from 0 to items.size() − 1 in steps of 1, so a raw value is the item index.
    // items is kept by address, so it must outlive the spec.
    return { id, name, Kind::choice, 0.0f, static_cast<float> (items.size() - 1), 1.0f, 1.0f, static_cast<float> (defaultIndex), &items };
}

ParameterSpec boolean (const char* id, const char* name)
{
    // Always declared off; makeParameter turns the 0 default into false.
    return { id, name, Kind::boolean, 0.0f, 1.0f, 1.0f, 1.0f, 0.0f };
}

std::array<ParameterSpec, numParameters> makeSpecs()
{
    namespace P = ParamID;
    // Rows must stay in the order of the Param enum, since the engine looks up raw values by those
    // positions.
    return { {
        boolean (P::bypass, "Bypass"),
        percent (P::magnitude, "Magnitude", 100.0f),
        choice (P::oversampling, "Oversampling", oversamplingNames(), 1),
        percent (P::eqMagnitude, "EQ Amount", 100.0f),
        percent (P::drumBussMagnitude, "Drum Buss Amount", 100.0f),
        percent (P::tapeMagnitude, "Tape Amount", 100.0f),
        percent (P::resMagnitude, "Resampler Amount", 100.0f),
        percent (P::outMagnitude, "Output Amount", 100.0f),
        floating (P::inputGain, "Input Gain", -24.0f, 24.0f, 0.01f, 1.0f, 0.0f),
        floating (P::eqHpfFreq, "EQ Low Cutoff", 20.0f, 20000.0f, 0.01f, eqCornerSkew, 20.0f),
        floating (P::eqLpfFreq, "EQ High Cutoff", 20.0f, 20000.0f, 0.01f, eqCornerSkew, 20000.0f),
        choice (P::eqLowMode, "EQ Low Mode", eqModeNames(), 0),
        choice (P::eqHighMode, "EQ High Mode", eqModeNames(), 0),
        boolean (P::compEnabled, "Comp On"),
        percent (P::compAmount, "Comp Amount", 0.0f),
        floating (P::compTransients, "Transients", -100.0f, 100.0f, 0.01f, 1.0f, 0.0f),
        floating (P::compAttack, "Attack", 0.1f, 50.0f, 0.01f, 0.3f, 1.0f),
        floating (P::compRelease, "Release", 20.0f, 500.0f, 0.1f, 0.4f, 80.0f),
        boolean (P::boomEnabled, "Boom On"),
        percent (P::compBoomAmount, "Boom Amount", 0.0f),
        floating (P::compBoomFreq, "Boom Freq", 30.0f, 150.0f, 0.01f, boomFreqSkew, 60.0f),
        percent (P::compBoomDecay, "Boom Decay", 50.0f),
        boolean (P::compBoomSolo, "Boom Solo"),
        boolean (P::distEnabled, "Dist On"),
        percent (P::distDrive, "Drive", 0.0f),
        choice (P::distMode, "Drive Mode", driveModeNames(), 3),
        percent (P::distCrunch, "Crunch", 0.0f),
        floating (P::distDamp, "Damp", 2000.0f, 20000.0f, 0.01f, dampSkew, 20000.0f),
        boolean (P::tapeEnabled, "Tape On"),
        percent (P::tapeSat, "Tape Sat", 0.0f),
        percent (P::tapeWow, "Wow", 0.0f),
        percent (P::tapeFlutter, "Flutter", 0.0f),
        percent (P::tapeWear, "Wear", 0.0f),
        percent (P::tapeFlux, "Flux", 0.0f),
        boolean (P::resEnabled, "Resampler On"),
        floating (P::resSampleRate, "Sample Rate", 4000.0f, 48000.0f, 0.01f, resRateSkew, 48000.0f),
        floating (P::resBitDepth, "Bit Depth", 4.0f, 16.0f, 0.01f, 1.0f, 16.0f),
        percent (P::resMix, "Resampler Mix", 0.0f),
        floating (P::outputGain, "Output Gain", -24.0f, 24.0f, 0.01f, 1.0f, 0.0f),
        percent (P::masterDryWet, "Dry/Wet", 100.0f),
        floating (P::stereoWidth, "Stereo Width", 0.0f, 200.0f, 0.01f, 1.0f, 100.0f),
    } };
}

std::unique_ptr<juce::RangedAudioParameter> makeParameter (const ParameterSpec& spec)
{
    // Every parameter carries version hint 1 with its ID.
    const juce::ParameterID id { spec.id, 1 };

    switch (spec.kind)
    {
        case Kind::boolean:
            return std::make_unique<juce::AudioParameterBool> (id, spec.name, spec.defaultValue >= 0.5f);
        case Kind::choice:
            return std::make_unique<juce::AudioParameterChoice> (id, spec.name, *spec.choices, static_cast<int> (spec.defaultValue));
        // Floats break out to the return below, so the function returns a parameter for every enum
        // value.
        case Kind::floating:
            break;
    }

    return std::make_unique<juce::AudioParameterFloat> (
        id, spec.name, juce::NormalisableRange<float> (spec.start, spec.end, spec.interval, spec.skew), spec.defaultValue);
}
} // namespace

const std::array<ParameterSpec, numParameters>& parameterSpecs()
{
    // Built on the first call only; C++ runs this static's initialisation once, even with
    // concurrent callers.
    static const auto specs = makeSpecs();
    return specs;
}

juce::AudioProcessorValueTreeState::ParameterLayout buildParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    // Each call makes a fresh set of parameter objects, added in table order.
    for (const auto& spec : parameterSpecs())
        layout.add (makeParameter (spec));

    return layout;
}
} // namespace Vexoran
