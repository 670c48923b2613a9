#pragma once

#include <juce_core/juce_core.h>

#include <cmath>

namespace Vexoran::Bilinear
{
/** The pre-warped corner of a bilinear design: tan (pi f / fs). An analogue filter with its
    corner at 1 rad/s, mapped by s = (z - 1) / (z + 1) / warpedCorner, has its corner at
    exactly f. Every filter in the engine derives its coefficients from this one value. */
inline double warpedCorner (double hz, double sampleRate) noexcept
{
    return std::tan (juce::MathConstants<double>::pi * hz / sampleRate);
}
} // namespace Vexoran::Bilinear
