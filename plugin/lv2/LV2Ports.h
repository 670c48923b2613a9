#pragma once

#include "engine/ParameterLayout.h"

#include <VexoranVersion.h>

#include <cstdint>

// The LV2 plug-in's ports, URIs and state keys: shared by the plug-in, its window and the
// description the build writes, so the three never disagree.
namespace Vexoran::Lv2
{
inline constexpr const char* pluginUri = VEXORAN_LV2_URI;
inline constexpr const char* uiUri = VEXORAN_LV2_URI ":UI";
// The key and form (the processor's state block in the framework's base-64 text) under
// which every LV2 session of this plug-in holds its state, from the first LV2 release on.
inline constexpr const char* stateKey = VEXORAN_LV2_URI ":StateString";
// Written by the first LV2 release's only preset, which selected nothing.
inline constexpr const char* programKey = VEXORAN_LV2_URI ":Program";

enum Port : uint32_t
{
    audioIn1,
    audioIn2,
    audioOut1,
    audioOut2,
    latency,
    freeWheeling,
    enabled,
    firstParameter
};

inline constexpr uint32_t numPorts = firstParameter + numParameters;

inline constexpr uint32_t portOfParameter (int parameterIndex) noexcept { return firstParameter + static_cast<uint32_t> (parameterIndex); }
inline constexpr int parameterOfPort (uint32_t port) noexcept
{
    return port >= firstParameter && port < numPorts ? static_cast<int> (port - firstParameter) : -1;
}

/** The value a host holds for a parameter's port when nobody has touched it: what the
    description declares as lv2:default. */
inline float defaultPortValue (const ParameterSpec& spec) noexcept { return spec.defaultValue; }

/** Whether two port values of one parameter are the same setting: equal for switches and
    choices (whole numbers), within a ten-thousandth of the range for continuous ones. */
inline bool isSameSetting (const ParameterSpec& spec, float a, float b) noexcept
{
    const auto tolerance = spec.kind == ParameterSpec::Kind::floating ? (spec.end - spec.start) * 1.0e-4f : 0.25f;
    return a - b <= tolerance && b - a <= tolerance;
}
} // namespace Vexoran::Lv2
