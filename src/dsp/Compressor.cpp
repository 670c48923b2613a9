#include "dsp/Compressor.h"

#include "dsp/BiquadDesign.h"
#include "dsp/EnvelopeCoefficient.h"

#include <cmath>

namespace Vexoran
{
namespace
{
constexpr double detectorCorner = 80.0;
constexpr double rampSeconds = 0.02;
constexpr float maximumThresholdDb = -24.0f;
constexpr float maximumExtraRatio = 3.0f;
constexpr float maximumMakeUpDb = 6.0f;
constexpr float floorDb = -100.0f;
constexpr float envelopeOffset = 1.0e-9f;

// dB = decibelsPerNeper * ln (amplitude); exp (dB * nepersPerDecibel) = amplitude.
constexpr float decibelsPerNeper = 8.6858896f;
constexpr float nepersPerDecibel = 0.11512925f;

float levelDb (float amplitude) noexcept
{
    const auto x = amplitude + envelopeOffset;
    return x > 0.0f ? std::max (floorDb, decibelsPerNeper * std::log (x)) : floorDb;
}
} // namespace

Compressor::Compressor()
{
    attackCoefficient = timeCoefficient (attackMs);
    releaseCoefficient = timeCoefficient (releaseMs);
    makeUpRamp.setCurrentAndTargetValue (1.0f);
}

void Compressor::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    attackCoefficient = timeCoefficient (attackMs);
    releaseCoefficient = timeCoefficient (releaseMs);
    detectorFilter.coefficients = BiquadDesign::makeCoefficients (BiquadDesign::highPass (detectorCorner, sampleRate));

    makeUpRamp.reset (static_cast<int> (std::floor (rampSeconds * sampleRate)));
    makeUpRamp.setCurrentAndTargetValue (1.0f);
    reset();
}

void Compressor::reset() noexcept
{
    envelope = 0.0f;
    detectorFilter.reset();
}

float Compressor::timeCoefficient (float milliseconds) const noexcept
{
    return envelopeCoefficient (static_cast<double> (milliseconds) * 0.001, sampleRate);
}

void Compressor::setAttack (float milliseconds) noexcept
{
    // Called every block: the exponential is worked out only when the time changes.
    if (milliseconds == attackMs)
        return;
    attackMs = milliseconds;
    attackCoefficient = timeCoefficient (attackMs);
}

void Compressor::setRelease (float milliseconds) noexcept
{
    if (milliseconds == releaseMs)
        return;
    releaseMs = milliseconds;
    releaseCoefficient = timeCoefficient (releaseMs);
}

void Compressor::process (const juce::dsp::AudioBlock<float>& block) noexcept
{
    const auto fraction = juce::jlimit (0.0f, 100.0f, amount) / 100.0f;
    makeUpRamp.setTargetValue (std::pow (10.0f, maximumMakeUpDb * fraction / 20.0f));

    const auto numChannels = block.getNumChannels();
    const auto numSamples = block.getNumSamples();

    if ((amount <= 0.0f && ! makeUpRamp.isSmoothing()) || numChannels == 0 || numSamples == 0)
    {
        gainReductionDb.store (0.0f, std::memory_order_relaxed);
        return;
    }

    const auto threshold = maximumThresholdDb * fraction;
    const auto slope = 1.0f / (1.0f + maximumExtraRatio * fraction) - 1.0f;
    const auto channelScale = 1.0f / static_cast<float> (numChannels);
    auto smallestGain = 1.0f;

    for (size_t i = 0; i < numSamples; ++i)
    {
        auto sum = 0.0f;
        for (size_t ch = 0; ch < numChannels; ++ch)
            sum += block.getSample (static_cast<int> (ch), static_cast<int> (i));

        const auto detected = std::abs (detectorFilter.processSample (sum * channelScale));
        const auto coefficient = detected > envelope ? attackCoefficient : releaseCoefficient;
        envelope = coefficient * envelope + (1.0f - coefficient) * detected;

        auto gain = 1.0f;
        const auto level = levelDb (envelope);

        if (level > threshold)
        {
            const auto reduction = (level - threshold) * slope;
            gain = reduction <= floorDb ? 0.0f : std::exp (reduction * nepersPerDecibel);
        }

        const auto total = makeUpRamp.getNextValue() * gain;
        for (size_t ch = 0; ch < numChannels; ++ch)
            block.getChannelPointer (ch)[i] *= total;

        smallestGain = std::min (smallestGain, gain);
    }

    gainReductionDb.store (std::max (floorDb, 20.0f * std::log10 (smallestGain + envelopeOffset)), std::memory_order_relaxed);
}
} // namespace Vexoran
