#include "dsp/TapeModule.h"
#include "support/AudioTestUtils.h"

#include <gtest/gtest.h>

using Vexoran::TapeModule;
using Vexoran::Testing::rms;

namespace
{
constexpr double fs = 48000.0;

struct Tape
{
    TapeModule module;

    explicit Tape (std::function<void (TapeModule&)> configure = {}, double sampleRate = fs)
    {
        module.setRandomSeed (1234);
        if (configure)
            configure (module);
        module.prepare ({ sampleRate, 512, 2 });
    }

    // Runs wet and dry through the module in 512-sample blocks.
    void run (juce::AudioBuffer<float>& wet, juce::AudioBuffer<float>& dry)
    {
        for (int start = 0; start < wet.getNumSamples(); start += 512)
        {
            const auto n = std::min (512, wet.getNumSamples() - start);
            juce::dsp::AudioBlock<float> w (wet.getArrayOfWritePointers(), 2, static_cast<size_t> (start), static_cast<size_t> (n));
            juce::dsp::AudioBlock<float> d (dry.getArrayOfWritePointers(), 2, static_cast<size_t> (start), static_cast<size_t> (n));
            module.process (w, &d);
        }
    }
};

// On a linear ramp the four-point interpolation is exact, so the output tells the
// delay in force at every sample: d = n - y[n] / slope.
constexpr float slope = 1.0e-4f;

juce::AudioBuffer<float> linearRamp (int length)
{
    juce::AudioBuffer<float> b (2, length);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < length; ++i)
            b.setSample (ch, i, slope * static_cast<float> (i));
    return b;
}

std::pair<double, double> delayRange (const juce::AudioBuffer<float>& out, int from)
{
    double low = 1e9, high = -1e9;
    for (int i = from; i < out.getNumSamples(); ++i)
    {
        const auto d = i - out.getSample (0, i) / slope;
        low = std::min (low, static_cast<double> (d));
        high = std::max (high, static_cast<double> (d));
    }
    return { low, high };
}
} // namespace

TEST (TapeModule, AllSettingsZeroDelayWetAndDryByTheBaseDelay)
{
    for (const auto& [sampleRate, expected] : { std::pair { 48000.0, 1056 }, std::pair { 44100.0, 970 }, std::pair { 96000.0, 2112 } })
    {
        Tape tape ({}, sampleRate);
        ASSERT_EQ (tape.module.getBaseDelay(), expected);

        juce::AudioBuffer<float> wet (2, 4000), dry (2, 4000);
        Vexoran::Testing::fillNoise (wet, 0.8f, 3);
        Vexoran::Testing::fillNoise (dry, 0.8f, 4);
        const auto wetIn = wet, dryIn = dry;
        tape.run (wet, dry);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 4000; ++i)
            {
                const auto source = i - expected;
                ASSERT_EQ (wet.getSample (ch, i), source < 0 ? 0.0f : wetIn.getSample (ch, source));
                ASSERT_EQ (dry.getSample (ch, i), source < 0 ? 0.0f : dryIn.getSample (ch, source));
            }
    }
}

TEST (TapeModule, WowSwingsTheDelayWithinItsLimits)
{
    Tape tape ([] (TapeModule& t) { t.wow = 100.0f; });
    auto wet = linearRamp (4 * 48000), dry = linearRamp (4 * 48000);
    tape.run (wet, dry);

    const auto [low, high] = delayRange (wet, 2000);
    EXPECT_GE (low, 1056.0 - 1048.0 - 0.05);
    EXPECT_LE (high, 1056.0 + 1048.0 + 0.05);
    // Wow 1 alone swings by 576 samples; with wow 2 and drift the swing is larger still.
    EXPECT_GT (high - 1056.0, 576.0);
    EXPECT_LT (low - 1056.0, -576.0);

    // The dry path follows the same delay.
    for (int i = 2000; i < wet.getNumSamples(); i += 997)
        ASSERT_NEAR (dry.getSample (0, i), wet.getSample (0, i), 1e-5f);
}

TEST (TapeModule, DepthScaleZeroRemovesPitchModulation)
{
    Tape tape ([] (TapeModule& t) {
        t.wow = 100.0f;
        t.flutter = 100.0f;
        t.flux = 100.0f;
        t.depthScale = 0.0f;
    });
    auto wet = linearRamp (48000), dry = linearRamp (48000);
    tape.run (wet, dry);

    for (int i = 1056; i < 48000; i += 101)
        ASSERT_EQ (dry.getSample (0, i), slope * static_cast<float> (i - 1056)) << i;
}

TEST (TapeModule, FluxAloneProducesWowAndFlutter)
{
    Tape tape ([] (TapeModule& t) { t.flux = 100.0f; });
    auto wet = linearRamp (3 * 48000), dry = linearRamp (3 * 48000);
    tape.run (wet, dry);

    // Flux adds 0.45 to both depths: the wow alone swings by about 0.45 * 576 samples.
    const auto [low, high] = delayRange (dry, 2000);
    EXPECT_GT (high - low, 200.0);
}

TEST (TapeModule, WearLowPassesAndDipsTheWetPathOnly)
{
    Tape tape ([] (TapeModule& t) { t.wear = 100.0f; });
    const auto length = 2 * 48000;

    juce::AudioBuffer<float> wet (2, length), dry (2, length);
    Vexoran::Testing::fillSine (wet, 10000.0, fs, 0.5f);
    Vexoran::Testing::fillSine (dry, 10000.0, fs, 0.5f);
    tape.run (wet, dry);

    const auto wetDb = Vexoran::Testing::toDecibels (rms (wet.getReadPointer (0, 4000), length - 4000) / rms (dry.getReadPointer (0, 4000), length - 4000));
    EXPECT_LT (wetDb, -9.0); // one pole at 2.5 kHz, two octaves below
    EXPECT_NEAR (rms (dry.getReadPointer (0, 4000), length - 4000), 0.5 / std::sqrt (2.0), 0.005);

    // At a low frequency, the dropouts dip the level by at most 45 %.
    Tape lowTape ([] (TapeModule& t) { t.wear = 100.0f; });
    juce::AudioBuffer<float> low (2, length), lowDry (2, length);
    Vexoran::Testing::fillSine (low, 200.0, fs, 0.5f);
    lowDry.makeCopyOf (low);
    lowTape.run (low, lowDry);

    double smallest = 1.0, largest = 0.0;
    for (int start = 4000; start + 1200 <= length; start += 1200)
    {
        const auto level = rms (low.getReadPointer (0, start), 1200) / (0.5 / std::sqrt (2.0));
        smallest = std::min (smallest, level);
        largest = std::max (largest, level);
    }
    EXPECT_GE (smallest, 0.55 * 0.99);
    EXPECT_LT (smallest, 0.9); // dips happen
    EXPECT_LE (largest, 1.01);
}

TEST (TapeModule, SaturationCompressesLoudSignalsAndResetReturnsToSilence)
{
    Tape tape ([] (TapeModule& t) { t.saturation = 100.0f; });
    juce::AudioBuffer<float> wet (2, 6000), dry (2, 6000);
    Vexoran::Testing::fillSine (wet, 100.0, fs, 1.0f);
    dry.clear();
    tape.run (wet, dry);
    const auto peak = wet.getMagnitude (0, 3000, 3000);
    EXPECT_LT (peak, 1.0f);
    EXPECT_GT (peak, 0.5f);

    tape.module.reset();
    juce::AudioBuffer<float> silentWet (2, 2000), silentDry (2, 2000);
    silentWet.clear();
    silentDry.clear();
    tape.run (silentWet, silentDry);
    EXPECT_LT (silentWet.getMagnitude (0, 2000), 1e-6f);
}

TEST (TapeModule, BypassDelaysByTheBaseDelayAndKeepsTheHistory)
{
    Tape tape;
    juce::AudioBuffer<float> a (2, 1500);
    Vexoran::Testing::fillNoise (a, 0.5f, 9);
    const auto input = a;
    tape.module.processBypass (juce::dsp::AudioBlock<float> (a));
    for (int i = 1056; i < 1500; ++i)
        ASSERT_EQ (a.getSample (1, i), input.getSample (1, i - 1056));

    // Leaving bypass continues from the same history.
    juce::AudioBuffer<float> wet (2, 512), dry (2, 512);
    wet.clear();
    dry.clear();
    tape.run (wet, dry);
    EXPECT_EQ (wet.getSample (0, 0), input.getSample (0, 1500 - 1056));
    EXPECT_EQ (dry.getSample (0, 0), input.getSample (0, 1500 - 1056));
}
