#pragma once

#include <cmath>

namespace Vexoran::SoftClip
{
inline constexpr float knee = 0.891f;
inline constexpr float width = 0.07500005f;

/** Passes samples below the knee unchanged and bends the rest towards knee + width
    (about 0.966), continuous and with slope 1 at the knee. */
inline float processSample (float x) noexcept
{
    const auto magnitude = std::abs (x);
    if (magnitude < knee)
        return x;

    const auto bent = knee + width * std::tanh ((magnitude - knee) / width);
    return x < 0.0f ? -bent : bent;
}

inline void process (float* samples, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
        samples[i] = processSample (samples[i]);
}
} // namespace Vexoran::SoftClip
