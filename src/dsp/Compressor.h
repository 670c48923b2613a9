#pragma once

#include "dsp/BiquadDesign.h"

#include <juce_dsp/juce_dsp.h>

#include <atomic>

namespace Vexoran
{
/** The drum buss's feed-forward compressor: one amount sets threshold (0 to -24 dB),
    ratio (1:1 to 4:1) and make-up gain (0 to +6 dB); all three follow a 20 ms ramp of it.

    The detector is mono-linked (the mean of all channels through an 80 Hz high-pass), so
    one gain applies to every channel and low-end content hardly pumps the mix. It treats
    anything beyond full scale as full scale, so a stray huge sample costs no more than a
    full-scale one.
*/
class Compressor
{
public:
    Compressor();

    /** Designs the detector and recomputes the time constants for the sample rate. */
    void prepare (double newSampleRate);

    /** Clears the envelope and the detector filter; the ramps keep their values. */
    void reset() noexcept;

    /** Compresses the block in place and publishes the block's largest gain reduction. */
    void process (const juce::dsp::AudioBlock<float>& block) noexcept;

    /** Amount 0..100, read at the start of each block. */
    float amount = 0.0f;

    void setAttack (float milliseconds) noexcept;
    void setRelease (float milliseconds) noexcept;

    /** The last block's gain reduction in dB (0 or negative, floor -100); safe from any thread. */
    float getGainReductionDb() const noexcept { return gainReductionDb.load (std::memory_order_relaxed); }

private:
    float timeCoefficient (float milliseconds) const noexcept;

    using Ramp = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

    BiquadDesign::Biquad detectorFilter;
    // What an amount sets, kept from block to block.
    struct Levels
    {
        float fraction = -1.0f, makeUp = 1.0f, surelyBelowThreshold = 0.0f;
    };
    const Levels& levelsFor (float fraction) noexcept;
    Levels levels;

    Ramp makeUpRamp, amountRamp;
    std::atomic<float> gainReductionDb { 0.0f };

    double sampleRate = 44100.0;
    float attackMs = 1.0f;
    float releaseMs = 80.0f;
    float attackCoefficient = 0.0f;
    float releaseCoefficient = 0.0f;
    float envelope = 0.0f;
    bool running = false;
};
} // namespace Vexoran
