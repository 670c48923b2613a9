/*
 * Host-facing identifier strings, one constant per parameter. ParameterLayout.cpp pairs each with
 * a display name and a range in its spec table, and wraps it in a juce::ParameterID with version
 * hint 1. The declaration order here follows the Param enum, whose positions the engine uses to
 * read cached raw values.
 */
#pragma once

// The parameter IDs are part of the saved-state and preset formats: never rename one.
namespace Vexoran::ParamID
{
// bypass, the five section switches (compEnabled, boomEnabled, distEnabled, tapeEnabled,
// resEnabled) and compBoomSolo are booleans declared off by default. Every other ID is a percent,
// a ranged float or a choice.
inline constexpr const char* bypass            = "bypass";
inline constexpr const char* magnitude         = "magnitude";
inline constexpr const char* oversampling      = "oversampling";
inline constexpr const char* eqMagnitude       = "eqMagnitude";
inline constexpr const char* drumBussMagnitude = "drumBussMagnitude";
inline constexpr const char* tapeMagnitude     = "tapeMagnitude";
inline constexpr const char* resMagnitude      = "resMagnitude";
inline constexpr const char* outMagnitude      = "outMagnitude";
inline constexpr const char* inputGain         = "inputGain";
inline constexpr const char* eqHpfFreq         = "eqHpfFreq";
inline constexpr const char* eqLpfFreq         = "eqLpfFreq";
inline constexpr const char* eqLowMode         = "eqLowMode";
inline constexpr const char* eqHighMode        = "eqHighMode";
inline constexpr const char* compEnabled       = "compEnabled";
inline constexpr const char* compAmount        = "compAmount";
inline constexpr const char* compTransients    = "compTransients";
inline constexpr const char* compAttack        = "compAttack";
inline constexpr const char* compRelease       = "compRelease";
inline constexpr const char* boomEnabled       = "boomEnabled";
// The boom amount, frequency, decay and solo keep the comp prefix, but their switch is
// boomEnabled. configureDrumBuss honours the solo only while boomEnabled is on.
inline constexpr const char* compBoomAmount    = "compBoomAmount";
inline constexpr const char* compBoomFreq      = "compBoomFreq";
inline constexpr const char* compBoomDecay     = "compBoomDecay";
inline constexpr const char* compBoomSolo      = "compBoomSolo";
inline constexpr const char* distEnabled       = "distEnabled";
inline constexpr const char* distDrive         = "distDrive";
inline constexpr const char* distMode          = "distMode";
inline constexpr const char* distCrunch        = "distCrunch";
inline constexpr const char* distDamp          = "distDamp";
inline constexpr const char* tapeEnabled       = "tapeEnabled";
inline constexpr const char* tapeSat           = "tapeSat";
inline constexpr const char* tapeWow           = "tapeWow";
inline constexpr const char* tapeFlutter       = "tapeFlutter";
inline constexpr const char* tapeWear          = "tapeWear";
inline constexpr const char* tapeFlux          = "tapeFlux";
inline constexpr const char* resEnabled        = "resEnabled";
inline constexpr const char* resSampleRate     = "resSampleRate";
inline constexpr const char* resBitDepth       = "resBitDepth";
inline constexpr const char* resMix            = "resMix";
inline constexpr const char* outputGain        = "outputGain";
inline constexpr const char* masterDryWet      = "masterDryWet";
inline constexpr const char* stereoWidth       = "stereoWidth";
} // namespace Vexoran::ParamID
