/*
 * Tests TapeModule, which delays a wet and a dry block by a base delay that scales with the sample
 * rate. Wow, flutter and flux move the read position that both blocks share, and depthScale scales
 * that movement; wear and saturation shape the wet block. The Tape wrapper seeds the random
 * modulators and applies settings before prepare. linearRamp and delayRange turn the output back
 * into the delay in force at each sample. TapeSettings and tapeSine change settings at 64-sample
 * block starts to check that steps and glides stay smooth, and the last test checks that output
 * does not depend on block size.
 */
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
        // The fixed seed comes first, so every Tape draws the same random modulation. configure
        // runs before prepare, so its settings are already set when prepare runs.
        module.setRandomSeed (1234);
        if (configure)
            configure (module);
        module.prepare ({ sampleRate, 512, 2 });
    }

    // Runs wet and dry through the module in 512-sample blocks.
    void run (juce::AudioBuffer<float>& wet, juce::AudioBuffer<float>& dry)
    {
        // Both buffers must have two channels and the same length. The last block takes what
        // remains: for example, 4000 samples run as seven blocks of 512 and one of 416.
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

// Before the base delay has passed, the output is 0 and the formula gives d = i, so callers start
// past that point. As a worked case, at i = 2000 with delay 1056 the output is 944 × 1e-4 =
// 0.0944, which gives d = 1056. With from at or past the end, the ±1e9 sentinels come back
// unchanged.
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
    // 1056 × 44100 / 48000 = 970.2, which gives 970; at 96 kHz the delay doubles to 2112.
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
                // With every setting at zero, the delay is a whole number of samples, so the input
                // comes back bit for bit after expected samples of zeros.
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
    // The margin of 0.05 covers float error in recovering d from the ramp.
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

    // From sample 1056 on, the dry output is the ramp shifted by exactly the base delay: full wow,
    // flutter and flux move nothing when depthScale is 0.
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
    // 0.45 × 576 is about 259 samples, so a range above 200 shows that flux alone drives the wow.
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

    // Levels are measured from 4000 on, past the base delay. A sine of 0.5 has RMS 0.5 / √2 ≈
    // 0.354, which the dry path must keep.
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
    // Each 1200-sample window is five whole 200 Hz periods at 48 kHz, so a steady sine gives a
    // level of exactly 1 there.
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
    // Reading 3000 to 6000 starts after the 1056-sample delay has filled, so this is the peak of
    // the saturated full-scale sine.
    const auto peak = wet.getMagnitude (0, 3000, 3000);
    EXPECT_LT (peak, 1.0f);
    EXPECT_GT (peak, 0.5f);

    // The delay line still holds the sine here; the silent run comes out below 1e-6 only if reset
    // clears it.
    tape.module.reset();
    juce::AudioBuffer<float> silentWet (2, 2000), silentDry (2, 2000);
    silentWet.clear();
    silentDry.clear();
    tape.run (silentWet, silentDry);
    EXPECT_LT (silentWet.getMagnitude (0, 2000), 1e-6f);
}

namespace
{
struct TapeSettings
{
    float saturation = 0.0f, wow = 0.0f, flutter = 0.0f, wear = 0.0f, flux = 0.0f, depth = 1.0f;

    // depth is passed through unscaled, so a tape-amount change such as 100 → 30 % moves only the
    // five effect settings.
    TapeSettings scaled (float amount) const { return { saturation * amount, wow * amount, flutter * amount, wear * amount, flux * amount, depth }; }

    TapeSettings towards (const TapeSettings& other, float t) const
    {
        // Linear per field, depth included: t = 0 gives this, t = 1 gives other.
        const auto mix = [t] (float a, float b) { return a + (b - a) * t; };
        return { mix (saturation, other.saturation), mix (wow, other.wow), mix (flutter, other.flutter), mix (wear, other.wear), mix (flux, other.flux), mix (depth, other.depth) };
    }

    void applyTo (TapeModule& t) const
    {
        t.saturation = saturation;
        t.wow = wow;
        t.flutter = flutter;
        t.wear = wear;
        t.flux = flux;
        t.depthScale = depth;
    }
};

constexpr int renderBlock = 64;

// A 200 Hz sine at 0.4 (from sample sineStart on) through the tape; channel 0 of the result
// is the wet output, channel 1 the dry one. settingsAt gives the settings for the block
// starting at a sample.
juce::AudioBuffer<float> tapeSine (double sampleRate, int length, const std::function<TapeSettings (int)>& settingsAt, int sineStart = 0)
{
    TapeModule tape;
    tape.setRandomSeed (99);
    // The starting settings are applied before prepare as well as at block 0.
    settingsAt (0).applyTo (tape);
    // This is a one-channel prepare; the loop below passes separate one-channel wet and dry views,
    // so the mono path is what gets measured.
    tape.prepare ({ sampleRate, renderBlock, 1 });

    juce::AudioBuffer<float> out (2, length);
    Vexoran::Testing::fillSine (out, 200.0, sampleRate, 0.4f, sineStart);

    for (int start = 0; start < length; start += renderBlock)
    {
        const auto n = static_cast<size_t> (std::min (renderBlock, length - start));
        // Settings are applied only at block starts, so every change lands on a 64-sample
        // boundary.
        settingsAt (start).applyTo (tape);
        juce::dsp::AudioBlock<float> wet (out.getArrayOfWritePointers(), 1, static_cast<size_t> (start), n);
        juce::dsp::AudioBlock<float> dry (out.getArrayOfWritePointers() + 1, 1, static_cast<size_t> (start), n);
        tape.process (wet, &dry);
    }
    return out;
}

double largestSecondDifference (const float* x, int from, int to)
{
    double largest = 0.0;
    // A 0.4 sine at 200 Hz has a second difference of at most 0.4 × (2π·200/fs)², about 0.00033 at
    // 44.1 kHz. That is far below the 0.01 limit, which a step or kink in the output would exceed.
    for (int i = std::max (1, from); i < to - 1; ++i)
        largest = std::max (largest, std::abs (static_cast<double> (x[i + 1]) - 2.0 * x[i] + x[i - 1]));
    return largest;
}

using Vexoran::Testing::highPassedPeak;
} // namespace

TEST (TapeModule, SettingChangesDuringASineAreSmooth)
{
    const TapeSettings none;
    const TapeSettings everything { 60.0f, 60.0f, 60.0f, 60.0f, 60.0f, 1.0f };
    const struct
    {
        const char* name;
        TapeSettings from, to;
        bool sweep;
    } cases[] = {
        { "wow 0 -> 100", none, { 0.0f, 100.0f }, false },
        { "wow swept 0 -> 100", none, { 0.0f, 100.0f }, true },
        { "flutter 0 -> 100", none, { 0.0f, 0.0f, 100.0f }, false },
        { "flux 0 -> 100", none, { 0.0f, 0.0f, 0.0f, 0.0f, 100.0f }, false },
        { "wear 0 -> 100", none, { 0.0f, 0.0f, 0.0f, 100.0f }, false },
        { "wear 100 -> 0", { 0.0f, 0.0f, 0.0f, 100.0f }, none, false },
        { "tape amount 100 -> 30 %", everything, everything.scaled (0.3f), false },
        { "macro 0 -> 100 %", none, everything, false },
        { "macro swept 100 -> 0 %", everything, none, true },
        { "dry/wet 100 -> 30 % with wow on", { 0.0f, 100.0f }, { 0.0f, 100.0f, 0.0f, 0.0f, 0.0f, 0.3f }, false },
    };

    for (const double sampleRate : { 44100.0, 48000.0, 96000.0 })
    {
        const auto length = static_cast<int> (sampleRate);
        const auto move = static_cast<int> (0.5 * sampleRate);
        const auto sweepLength = static_cast<int> (0.3 * sampleRate);
        const auto settled = static_cast<int> (0.3 * sampleRate); // past the base delay and the sine's onset

        for (const auto& c : cases)
        {
            const auto moved = tapeSine (sampleRate, length, [&] (int start) {
                if (start < move)
                    return c.from;
                // A stepped case switches at move. A swept one glides linearly over sweepLength:
                // at 96 kHz, the block at sample 62400 gets t = (62400 − 48000) / 28800 = 0.5.
                if (! c.sweep || start >= move + sweepLength)
                    return c.to;
                return c.from.towards (c.to, static_cast<float> (start - move) / static_cast<float> (sweepLength));
            });
            // Wear's dropouts step every 25 ms, five periods of the sine: the held settings are
            // heard at several sine phases so that their dropouts land on every part of it.
            std::array<double, 2> held {};
            for (const auto& setting : { c.from, c.to })
                for (int quarter = 0; quarter < 4; ++quarter)
                {
                    // sampleRate / 800 is a quarter of the 200 Hz period (60 samples at 48 kHz),
                    // so the four runs start the sine a quarter cycle apart.
                    const auto steady = tapeSine (sampleRate, length, [&] (int) { return setting; }, quarter * static_cast<int> (sampleRate / 800.0));
                    for (int ch = 0; ch < 2; ++ch)
                        held[static_cast<size_t> (ch)] = std::max (held[static_cast<size_t> (ch)], highPassedPeak (steady.getReadPointer (ch), length, sampleRate, settled, length));
                }

            const auto from = move - renderBlock;
            // The checked span opens one block before the change and closes 0.15 s after the
            // change, or after the end of the sweep in swept cases.
            const auto to = move + (c.sweep ? sweepLength : 0) + static_cast<int> (0.15 * sampleRate);
            for (int ch = 0; ch < 2; ++ch)
            {
                const auto* x = moved.getReadPointer (ch);

                EXPECT_LT (largestSecondDifference (x, from, to), 0.01) << c.name << " at " << sampleRate << (ch == 0 ? " wet" : " dry");
                // 6 dB is about a factor of 2, so the high-passed peak during a change may be at
                // most twice the larger steady peak on that channel.
                EXPECT_LE (Vexoran::Testing::toDecibels (highPassedPeak (x, length, sampleRate, from, to) / held[static_cast<size_t> (ch)]), 6.0)
                    << c.name << " at " << sampleRate << (ch == 0 ? " wet" : " dry");
            }
        }
    }
}

TEST (TapeModule, OutputDoesNotDependOnTheBlockSize)
{
    const auto render = [] (int blockSize) {
        // Every render uses the same seed, settings and noise, and prepare allows blocks of up to
        // 4096, so only the block size differs.
        TapeModule tape;
        tape.setRandomSeed (5);
        TapeSettings { 60.0f, 50.0f, 50.0f, 40.0f, 30.0f, 0.7f }.applyTo (tape);
        tape.prepare ({ 48000.0, 4096, 2 });

        juce::AudioBuffer<float> wet (2, 24000), dry (2, 24000);
        Vexoran::Testing::fillNoise (wet, 0.5f, 1);
        Vexoran::Testing::fillNoise (dry, 0.5f, 2);
        for (int start = 0; start < wet.getNumSamples(); start += blockSize)
        {
            const auto n = static_cast<size_t> (std::min (blockSize, wet.getNumSamples() - start));
            juce::dsp::AudioBlock<float> d (dry.getArrayOfWritePointers(), 2, static_cast<size_t> (start), n);
            tape.process (juce::dsp::AudioBlock<float> (wet.getArrayOfWritePointers(), 2, static_cast<size_t> (start), n), &d);
        }
        return std::pair { wet, dry };
    };

    // Blocks of one sample are the reference. Size 7 leaves a short final block (24000 = 7 × 3428
    // + 4), and 4096 is the largest size the prepare allows.
    const auto [wetOne, dryOne] = render (1);
    for (const int blockSize : { 7, 512, 4096 })
    {
        const auto [wet, dry] = render (blockSize);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < wet.getNumSamples(); ++i)
            {
                ASSERT_NEAR (wet.getSample (ch, i), wetOne.getSample (ch, i), 1e-6f) << blockSize << " at " << i;
                ASSERT_NEAR (dry.getSample (ch, i), dryOne.getSample (ch, i), 1e-6f) << blockSize << " at " << i;
            }
    }
}
