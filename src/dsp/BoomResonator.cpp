/*
 * Keeps the resonator's derived values in step with its settings: g is the pre-warped corner for
 * the frequency and sample rate, k comes from the decay, and the normaliser 1 / (1 + g (g + k)) is
 * rebuilt whenever either of them changes. Both setters return early on an unchanged value.
 */
#include "dsp/BoomResonator.h"

#include "dsp/Bilinear.h"

#include <cmath>

namespace Vexoran
{
BoomResonator::BoomResonator()
{
    setFrequency (frequency);
}

void BoomResonator::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    updateGain();
}

void BoomResonator::reset() noexcept
{
    state1.fill (0.0f);
    state2.fill (0.0f);
}

void BoomResonator::setFrequency (float hz) noexcept
{
    // Called every block: the tangent is worked out only when the frequency changes.
    if (hz == frequency)
        return;
    frequency = hz;
    updateGain();
}

void BoomResonator::updateGain() noexcept
{
    g = static_cast<float> (Bilinear::warpedCorner (static_cast<double> (frequency), sampleRate));
    updateNormaliser();
}

double BoomResonator::ringSeconds (float hz, float decay, double dropDb) noexcept
{
    constexpr double decibelsPerNeper = 8.685889638;
    const auto damping = static_cast<double> (dampingForDecay (juce::jlimit (0.0f, 100.0f, decay)));
    // With dropDb 60 at 30 Hz and decay 100, damping is 0.05, the time constant is 2 / (0.05 x 2
    // pi x 30) = 0.212 s, and 60 / 8.686 = 6.91 nepers of it give 1.47 s.
    const auto timeConstant = 2.0 / (damping * juce::MathConstants<double>::twoPi * std::max (1.0f, hz));
    return std::max (0.0, dropDb) / decibelsPerNeper * timeConstant;
}

void BoomResonator::setDecay (float decay) noexcept
{
    const auto newK = dampingForDecay (decay);
    if (newK == k)
        return;
    k = newK;
    updateNormaliser();
}
} // namespace Vexoran
