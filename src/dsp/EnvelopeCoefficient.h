#pragma once

#include <cmath>

namespace Vexoran
{
/** The per-sample coefficient of a one-pole envelope follower with the given time constant:
    exp (-1 / (seconds * sampleRate)), or 0 (follow at once) for a time of zero or less. */
inline float envelopeCoefficient (double seconds, double sampleRate) noexcept
{
    const auto samples = seconds * sampleRate;
    return samples > 0.0 ? static_cast<float> (std::exp (-1.0 / samples)) : 0.0f;
}

/** Shapes a linear fade position 0..1 into an S-curve with level ends (smoothstep). Two
    paths weighted by it and by one minus it still sum to equal gain, but the fade starts
    and ends without the corner a straight line has, which would be heard as a tick. */
inline float fadeCurve (float position) noexcept
{
    return position * position * (3.0f - 2.0f * position);
}
} // namespace Vexoran
