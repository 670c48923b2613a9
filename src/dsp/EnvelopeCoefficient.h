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
} // namespace Vexoran
