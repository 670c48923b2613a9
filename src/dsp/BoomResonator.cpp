#include "dsp/BoomResonator.h"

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
    g = static_cast<float> (std::tan (juce::MathConstants<double>::pi * static_cast<double> (frequency) / sampleRate));
    updateNormaliser();
}

void BoomResonator::setDecay (float decay) noexcept
{
    const auto newK = 1.5f - 1.45f * decay / 100.0f;
    if (newK == k)
        return;
    k = newK;
    updateNormaliser();
}
} // namespace Vexoran
