#pragma once

#include <algorithm>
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

/** The rate at which the engine's per-sample steps and counts were tuned. */
inline constexpr double tuningRate = 48000.0;

/** A one-pole smoother's step (y += (target - y) * step) tuned at 48 kHz, for another rate:
    the step that closes the same share of the distance in the same time,
    1 - (1 - step)^(48000 / sampleRate). At 48 kHz it is the given step to the bit. */
inline float stepAtRate (float stepAt48k, double sampleRate) noexcept
{
    if (sampleRate <= 0.0)
        return stepAt48k;
    return static_cast<float> (1.0 - std::pow (1.0 - static_cast<double> (stepAt48k), tuningRate / sampleRate));
}


/** Shapes a linear fade position 0..1 into an S-curve with level ends (smoothstep). Two
    paths weighted by it and by one minus it still sum to equal gain, but the fade starts
    and ends without the corner a straight line has, which would be heard as a tick. */
inline float fadeCurve (float position) noexcept
{
    return position * position * (3.0f - 2.0f * position);
}
} // namespace Vexoran
