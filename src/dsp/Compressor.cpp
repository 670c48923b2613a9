/*
 * A mono-linked feed-forward compressor. Each sample averages all channels, clamps the mean to
 * full scale and high-passes it at 80 Hz. It follows the magnitude with a one-pole that rises at
 * the attack rate and falls at the release rate. Above the threshold it turns the level in dB into
 * a gain, multiplies that by the ramped make-up, and applies the product to every channel. One
 * amount sets threshold, slope and make-up. levelsFor() caches the make-up and a linear pre-check
 * for each amount. prepare() sets the rate, the detector and the ramp lengths before process()
 * runs.
 */
#include "dsp/Compressor.h"

#include "dsp/BiquadDesign.h"
#include "dsp/EnvelopeCoefficient.h"
#include "dsp/Quad.h"

#include <array>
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
constexpr float fullScale = 1.0f;

// dB = decibelsPerNeper * ln (amplitude); exp (dB * nepersPerDecibel) = amplitude.
constexpr float decibelsPerNeper = 8.6858896f;
constexpr float nepersPerDecibel = 0.11512925f;

float levelDb (float amplitude) noexcept
{
    // The offset keeps silence finite: an envelope of 0 gives 8.686 x ln (1e-9), about -180 dB,
    // which the floor raises to -100.
    const auto x = amplitude + envelopeOffset;
    return x > 0.0f ? std::max (floorDb, decibelsPerNeper * std::log (x)) : floorDb;
}
} // namespace

Compressor::Compressor()
{
    attackCoefficient = timeCoefficient (attackMs);
    releaseCoefficient = timeCoefficient (releaseMs);
    makeUpRamp.setCurrentAndTargetValue (1.0f);
    amountRamp.setCurrentAndTargetValue (0.0f);
}

void Compressor::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    attackCoefficient = timeCoefficient (attackMs);
    releaseCoefficient = timeCoefficient (releaseMs);
    detectorFilter.c = BiquadDesign::highPass (detectorCorner, sampleRate);

    // Both ramps last floor (0.02 x fs) steps, for example 882 at 44.1 kHz or 960 at 48 kHz.
    const auto steps = static_cast<int> (std::floor (rampSeconds * sampleRate));
    makeUpRamp.reset (steps);
    makeUpRamp.setCurrentAndTargetValue (1.0f);
    amountRamp.reset (steps);
    // The amount ramp starts at the current amount, so no ramp plays out right after prepare().
    amountRamp.setCurrentAndTargetValue (juce::jlimit (0.0f, 100.0f, amount) / 100.0f);
    reset();
}

void Compressor::reset() noexcept
{
    envelope = 0.0f;
    detectorFilter.reset();
    running = false;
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

const Compressor::Levels& Compressor::levelsFor (float fraction) noexcept
{
    // Called every block: the exponentials are worked out only when the amount changes.
    if (fraction != levels.fraction)
    {
        levels.fraction = fraction;
        // At fraction 0.5 the make-up is 10^(3/20), about 1.413 (+3 dB); at fraction 1 it is about
        // 1.995 (+6 dB).
        levels.makeUp = std::pow (10.0f, maximumMakeUpDb * fraction / 20.0f);
        // While the threshold holds, an envelope this far under it (0.0009 dB, far more than
        // the logarithm's rounding) cannot reach it, and its level need not be worked out.
        levels.surelyBelowThreshold = std::exp (maximumThresholdDb * fraction * nepersPerDecibel) * 0.9999f;
    }
    return levels;
}

void Compressor::process (const juce::dsp::AudioBlock<float>& block) noexcept
{
    const auto fraction = juce::jlimit (0.0f, 100.0f, amount) / 100.0f;
    const auto& forAmount = levelsFor (fraction);
    makeUpRamp.setTargetValue (forAmount.makeUp);
    amountRamp.setTargetValue (fraction);

    const auto numChannels = block.getNumChannels();
    const auto numSamples = block.getNumSamples();
    const auto moving = makeUpRamp.isSmoothing() || amountRamp.isSmoothing();

    // Nothing runs when the amount is 0 with both ramps settled, or when the block is empty; the
    // published reduction then reads 0 dB.
    if ((amount <= 0.0f && ! moving) || numChannels == 0 || numSamples == 0)
    {
        // When it next starts, it starts from silence rather than from a level long gone.
        if (running)
        {
            envelope = 0.0f;
            detectorFilter.reset();
            running = false;
        }

        gainReductionDb.store (0.0f, std::memory_order_relaxed);
        return;
    }

    running = true;

    auto threshold = maximumThresholdDb * fraction;
    // The slope is the ratio's dB reduction per dB over the threshold. At fraction 1 it is 1/4 - 1
    // = -0.75, so a level 8 dB over -24 dB loses 6 dB. At fraction 0 it is 0.
    auto slope = 1.0f / (1.0f + maximumExtraRatio * fraction) - 1.0f;
    const auto amountMoving = amountRamp.isSmoothing();
    const auto channelScale = 1.0f / static_cast<float> (numChannels);
    auto smallestGain = 1.0f;

    // Pointers are cached for the first eight channels only; channels beyond that are fetched
    // through the block on every sample.
    std::array<float*, 8> pointers {};
    const auto directChannels = std::min (numChannels, pointers.size());
    for (size_t ch = 0; ch < directChannels; ++ch)
        pointers[ch] = block.getChannelPointer (ch);

    const auto surelyBelowThreshold = forAmount.surelyBelowThreshold;

    // On copies, so the states stay in registers (see CrunchShaper::emphasise).
    auto filter = detectorFilter;
    auto follower = envelope;

    for (size_t i = 0; i < numSamples; ++i)
    {
        auto sum = 0.0f;
        for (size_t ch = 0; ch < numChannels; ++ch)
            sum += ch < directChannels ? pointers[ch][i] : block.getChannelPointer (ch)[i];

        // Written so that a non-finite input also lands on full scale.
        auto input = sum * channelScale;
        input = input < fullScale ? (input > -fullScale ? input : -fullScale) : fullScale;

        auto detected = std::abs (filter.processSample (input));
        detected = detected < fullScale ? detected : fullScale;

        // Rising at the attack rate, falling at the release rate.
        const auto coefficient = selectIfGreater (detected, follower, attackCoefficient, releaseCoefficient);
        follower = coefficient * follower + (1.0f - coefficient) * detected;

        if (amountMoving)
        {
            const auto f = amountRamp.getNextValue();
            threshold = maximumThresholdDb * f;
            slope = 1.0f / (1.0f + maximumExtraRatio * f) - 1.0f;
        }

        auto gain = 1.0f;

        // While the amount ramps, the cached pre-check belongs to the target amount rather than
        // the current threshold, so the level is worked out on every sample.
        if (amountMoving || follower + envelopeOffset > surelyBelowThreshold)
        {
            const auto level = levelDb (follower);

            if (level > threshold)
            {
                const auto reduction = (level - threshold) * slope;
                // A reduction of -100 dB or more gives a gain of exactly 0 instead of a tiny
                // exponential.
                gain = reduction <= floorDb ? 0.0f : std::exp (reduction * nepersPerDecibel);
            }
        }

        // The make-up ramp advances once per sample even where gain stays 1, so it stays in time
        // with the amount ramp.
        const auto total = makeUpRamp.getNextValue() * gain;
        for (size_t ch = 0; ch < numChannels; ++ch)
        {
            auto* data = ch < directChannels ? pointers[ch] : block.getChannelPointer (ch);
            data[i] *= total;
        }

        // Only the compression gain is tracked, so the reported reduction leaves out the make-up.
        smallestGain = std::min (smallestGain, gain);
    }

    // The copies go back into the members only after the loop.
    detectorFilter = filter;
    envelope = follower;

    // A smallest gain of 0.5 reports -6.02 dB; a gain of 0 gives 20 x log10 (1e-9) = -180, which
    // is raised to -100.
    gainReductionDb.store (std::max (floorDb, 20.0f * std::log10 (smallestGain + envelopeOffset)), std::memory_order_relaxed);
}
} // namespace Vexoran
