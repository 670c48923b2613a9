#pragma once

#include "editor/art/ArtTable.h"
#include "engine/ParameterLayout.h"

#include <array>

namespace Vexoran::Editor
{
/** A switchable module: its title switch, its enable parameter and the controls that belong
    to it. Index i is bit i of the module masks and follows Art::ModuleIndex. */
struct ModuleEntry
{
    const char* titleLayout;
    const char* enableParameter;
    Param enable; // the same parameter, as the window reads it
    std::array<const char*, 5> controls; // null-padded
};

inline constexpr ModuleEntry modules[Art::numModules] = {
    { "drive_title", "distEnabled", Param::distEnabled, { "distDrive", "distMode", "distCrunch", "distDamp", nullptr } },
    { "tape_title", "tapeEnabled", Param::tapeEnabled, { "tapeSat", "tapeWow", "tapeFlutter", "tapeWear", "tapeFlux" } },
    { "boom_title", "boomEnabled", Param::boomEnabled, { "compBoomAmount", "compBoomFreq", "compBoomDecay", "compBoomSolo", nullptr } },
    { "resampler_title", "resEnabled", Param::resEnabled, { "resSampleRate", "resBitDepth", "resMix", nullptr, nullptr } },
    { "compressor_title", "compEnabled", Param::compEnabled, { "compAmount", "compTransients", "compAttack", "compRelease", nullptr } },
};

/** Parameters the editor listens to besides the modules' (after them, in this order). */
inline constexpr const char* otherListenedParameters[] = {
    "inputGain", "outputGain", "masterDryWet", "magnitude", "eqHpfFreq", "eqLpfFreq", "eqLowMode", "eqHighMode",
    "resSampleRate", "resBitDepth", "distMode", "compBoomSolo", "bypass",
};

/** The module whose controls include the parameter, or -1. */
int moduleOfControl (const char* parameterID) noexcept;
} // namespace Vexoran::Editor
