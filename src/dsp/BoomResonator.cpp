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
    setFrequency (frequency);
}

void BoomResonator::reset() noexcept
{
    state1.fill (0.0f);
    state2.fill (0.0f);
}

void BoomResonator::setFrequency (float hz) noexcept
{
    frequency = hz;
    g = static_cast<float> (std::tan (juce::MathConstants<double>::pi * static_cast<double> (hz) / sampleRate));
    updateNormaliser();
}

void BoomResonator::setDecay (float decay) noexcept
{
    k = 1.5f - 1.45f * decay / 100.0f;
    updateNormaliser();
}
} // namespace Vexoran
