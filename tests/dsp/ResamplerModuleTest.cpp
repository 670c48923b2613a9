/*
 * Checks the hold-and-quantise effect of ResamplerModule. quantise rounds a sample to a grid set
 * by the bit depth. process holds each taken sample for the ratio of the host rate to targetRate,
 * and the mix blends that held, quantised wet signal with the dry input. Each test sets
 * targetRate, bitDepth and mix before prepare, runs whole blocks and compares samples exactly;
 * reset and restart are checked for what each clears.
 */
#include "dsp/ResamplerModule.h"

#include <gtest/gtest.h>

using Vexoran::ResamplerModule;

namespace
{
ResamplerModule prepared (float targetRate, float bits, float mix, double fs)
{
    ResamplerModule r;
    r.targetRate = targetRate;
    r.bitDepth = bits;
    r.setMix (mix);
    // The mix is set before prepare, so it is already in force at the first sample; the unity test
    // reads it at sample 5 as exactly 50 %.
    r.prepare ({ fs, 4096, 2 });
    return r;
}

juce::AudioBuffer<float> ramp (int channels, int length)
{
    juce::AudioBuffer<float> b (channels, length);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < length; ++i)
            b.setSample (ch, i, 0.001f * static_cast<float> (i + 1) * (ch == 0 ? 1.0f : -1.0f));
    return b;
}
} // namespace

TEST (ResamplerModule, QuantiserRoundsToTheNearestStepWithHalvesTowardZero)
{
    const struct
    {
        float in, bits, out;
    } cases[] = {
        { 1.0f, 4, 1.0f },     { 0.06f, 4, 0.0f },     { 0.07f, 4, 0.125f },   { 0.0625f, 4, 0.0f },
        { -0.0625f, 4, 0.0f }, { -0.07f, 4, -0.125f }, { 0.1875f, 4, 0.125f }, { 0.3f, 16, 9830.0f / 32768.0f },
        { -0.3f, 16, -9830.0f / 32768.0f },
    };

    // At 4 bits the step is 1/8. 0.07 is 0.56 steps and rounds up to 0.125. 0.0625 is exactly half
    // a step and goes to 0. 0.1875 is 1.5 steps and goes to 0.125, toward zero rather than to the
    // even 0.25. At 16 bits, 0.3 is 9830.4 steps of 1/32768.
    for (const auto& c : cases)
        EXPECT_EQ (ResamplerModule::quantise (c.in, c.bits), c.out) << c.in << " at " << c.bits << " bits";
}

TEST (ResamplerModule, HoldsEachTakenSampleForTheRateRatio)
{
    const struct
    {
        float target;
        double fs;
        int hold;
    } cases[] = { { 24000.0f, 48000.0, 2 }, { 11025.0f, 44100.0, 4 }, { 48000.0f, 48000.0, 1 }, { 96000.0f, 48000.0, 1 } };

    for (const auto& c : cases)
    {
        auto r = prepared (c.target, 16.0f, 100.0f, c.fs);
        auto buffer = ramp (1, 64);
        const auto input = buffer;
        r.process (juce::dsp::AudioBlock<float> (buffer));

        // A sample is taken when the phase reaches 1: at index hold - 1, then every hold samples.
        for (int i = 0; i < 64; ++i)
        {
            // For hold 4 (44.1 kHz down to 11025 Hz), outputs 0 to 2 still carry the initial held
            // 0, outputs 3 to 6 carry input 3, and outputs 7 to 10 carry input 7. A target at or
            // above the host rate gives hold 1.
            const auto takenAt = ((i + 1) / c.hold) * c.hold - 1;
            const auto expected = takenAt < 0 ? 0.0f : ResamplerModule::quantise (input.getSample (0, takenAt), 16.0f);
            ASSERT_EQ (buffer.getSample (0, i), expected) << c.target << " Hz, sample " << i;
        }
    }
}

TEST (ResamplerModule, MixZeroLeavesTheBlockBitExact)
{
    auto r = prepared (4000.0f, 4.0f, 0.0f, 48000.0);
    auto buffer = ramp (2, 256);
    const auto input = buffer;
    r.process (juce::dsp::AudioBlock<float> (buffer));
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ (buffer.getSample (ch, i), input.getSample (ch, i));
}

TEST (ResamplerModule, OnlyTheWetPartIsLimitedToUnity)
{
    auto r = prepared (48000.0f, 16.0f, 50.0f, 48000.0);
    juce::AudioBuffer<float> buffer (2, 8);
    for (int i = 0; i < 8; ++i)
    {
        buffer.setSample (0, i, 1.5f);
        buffer.setSample (1, i, -3.0f);
    }
    r.process (juce::dsp::AudioBlock<float> (buffer));
    // 1.5 is limited to 1.0 in the wet half only, while the dry half keeps 1.5: 0.75 + 0.5 = 1.25.
    EXPECT_FLOAT_EQ (buffer.getSample (0, 5), 1.5f * 0.5f + 1.0f * 0.5f);
    EXPECT_FLOAT_EQ (buffer.getSample (1, 5), -3.0f * 0.5f - 1.0f * 0.5f);
}

TEST (ResamplerModule, MixChangesRampOverTwentyMilliseconds)
{
    auto r = prepared (48000.0f, 4.0f, 0.0f, 48000.0);
    r.setMix (100.0f);
    juce::AudioBuffer<float> buffer (1, 2000);
    for (int i = 0; i < 2000; ++i)
        buffer.setSample (0, i, 0.07f); // quantises to 0.125 at 4 bits
    r.process (juce::dsp::AudioBlock<float> (buffer));

    // 20 ms at 48 kHz is 960 samples, so sample 479 is half way through the ramp from 0 to 100 %:
    // 0.07 + 0.055 × 0.5 = 0.0975.
    EXPECT_NEAR (buffer.getSample (0, 479), 0.07f + (0.125f - 0.07f) * 0.5f, 1e-6f);
    EXPECT_FLOAT_EQ (buffer.getSample (0, 1500), 0.125f);
}

TEST (ResamplerModule, ResetClearsPhaseAndHeldValues)
{
    auto r = prepared (12000.0f, 16.0f, 100.0f, 48000.0);
    auto buffer = ramp (2, 10);
    r.process (juce::dsp::AudioBlock<float> (buffer));
    r.reset();

    juce::AudioBuffer<float> silence (2, 3);
    silence.clear();
    silence.setSample (0, 0, 0.5f);
    r.process (juce::dsp::AudioBlock<float> (silence));
    // At 12 kHz the hold is 4, so the first sample taken after reset would be index 3, and all
    // three outputs here carry the zeroed held value.
    EXPECT_EQ (silence.getSample (0, 0), 0.0f); // nothing taken yet: held value is 0 again
    EXPECT_EQ (silence.getSample (1, 2), 0.0f);
}

TEST (ResamplerModule, RestartTakesAFreshSampleAndFadesInFromNoMix)
{
    auto r = prepared (8000.0f, 16.0f, 100.0f, 48000.0);
    auto before = ramp (2, 10);
    r.process (juce::dsp::AudioBlock<float> (before)); // holds a sample from the old signal

    r.restart();
    r.setMix (100.0f);
    juce::AudioBuffer<float> constant (2, 2000);
    for (int i = 0; i < 2000; ++i)
    {
        constant.setSample (0, i, 0.5f);
        constant.setSample (1, i, -0.25f);
    }
    r.process (juce::dsp::AudioBlock<float> (constant));

    // The first sample is taken, not the old hold: a constant passes unchanged all through
    // the fade, which ends after 20 ms with the held values exact.
    for (int i = 0; i < 2000; ++i)
    {
        ASSERT_FLOAT_EQ (constant.getSample (0, i), 0.5f) << i;
        ASSERT_FLOAT_EQ (constant.getSample (1, i), -0.25f) << i;
    }
    EXPECT_FALSE (r.hasFadedOut());

    // The fade itself: half way through, half of a held value against a moving input.
    r.restart();
    r.setMix (100.0f);
    auto moving = ramp (1, 960);
    r.process (juce::dsp::AudioBlock<float> (moving));
    // At 8 kHz the hold is 6 and restart takes index 0, so sample 479 holds input 474 (0.475)
    // against a dry 0.480, with the mix at half.
    EXPECT_NEAR (moving.getSample (0, 479), 0.5f * 0.480f + 0.5f * 0.001f * 475.0f, 0.004f);
}
