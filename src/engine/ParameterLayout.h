#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

namespace Vexoran
{
/** How a parameter is declared to the host: one row of the table the layout is built from. */
struct ParameterSpec
{
    enum class Kind
    {
        floating,
        choice,
        boolean
    };

    const char* id;
    const char* name;
    Kind kind;
    float start = 0.0f;
    float end = 1.0f;
    float interval = 0.0f;
    float skew = 1.0f;
    float defaultValue = 0.0f; // value for floats, index for choices, 0/1 for booleans
    const juce::StringArray* choices = nullptr;
};

inline constexpr int numParameters = 41;

/** Positions in the table: the engine indexes its cached raw values by these. */
enum class Param : int
{
    bypass, magnitude, oversampling, eqMagnitude, drumBussMagnitude, tapeMagnitude, resMagnitude, outMagnitude,
    inputGain, eqHpfFreq, eqLpfFreq, eqLowMode, eqHighMode,
    compEnabled, compAmount, compTransients, compAttack, compRelease,
    boomEnabled, compBoomAmount, compBoomFreq, compBoomDecay, compBoomSolo,
    distEnabled, distDrive, distMode, distCrunch, distDamp,
    tapeEnabled, tapeSat, tapeWow, tapeFlutter, tapeWear, tapeFlux,
    resEnabled, resSampleRate, resBitDepth, resMix,
    outputGain, masterDryWet, stereoWidth
};
static_assert (static_cast<int> (Param::stereoWidth) + 1 == numParameters);

const juce::StringArray& driveModeNames();
const juce::StringArray& eqModeNames();
const juce::StringArray& oversamplingNames();

/** The 41 parameters in the order the host lists them. */
const std::array<ParameterSpec, numParameters>& parameterSpecs();

/** Builds the layout handed to the parameter tree. */
juce::AudioProcessorValueTreeState::ParameterLayout buildParameterLayout();

/** A switch or on/off reading is on from a raw value of 0.5 upward. */
inline bool isOn (float rawValue) noexcept { return rawValue >= 0.5f; }

/** A choice's raw value truncated to its index. */
inline int choiceIndex (float rawValue) noexcept { return static_cast<int> (rawValue); }
} // namespace Vexoran
