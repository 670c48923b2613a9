#include "dsp/DrumBussModule.h"
#include "dsp/DrumBussTestSupport.h"

#include <gtest/gtest.h>

#include <map>

// The drive at the three oversampling factors the host may choose: the latency of each
// (as the framework's own oversampler with integer latency reports it for the same stages),
// the aliasing each leaves, and the way back to 2x.

using namespace Vexoran;
using namespace Vexoran::Testing::DrumBuss;

namespace
{
constexpr int factors[] = { 1, 2, 4 };

// The framework's oversampler built from the same half-band stages: the first stage's design
// for 2x, the first and second stages' for 4x.
int frameworkLatency (int factor)
{
    if (factor == 1)
        return 0;

    using Oversampling = juce::dsp::Oversampling<float>;
    Oversampling reference (2);
    reference.clearOversamplingStages();
    reference.addOversamplingStage (Oversampling::filterHalfBandPolyphaseIIR, 0.05f, -90.0f, 0.06f, -75.0f);
    if (factor == 4)
        reference.addOversamplingStage (Oversampling::filterHalfBandPolyphaseIIR, 0.10f, -80.0f, 0.12f, -65.0f);
    reference.setUsingIntegerLatency (true);
    reference.initProcessing (512);
    return static_cast<int> (reference.getLatencyInSamples());
}

Signal drive (int factor, int mode, float amount, const Signal& input, double fs)
{
    DrumBussModule module;
    module.setOversamplingFactor (factor);
    prepare (module, fs);
    module.driveMode = mode;
    module.setDrive (amount);
    return processStereo (module, input);
}

// The largest component of `s` (from `start`, 2^14 samples, Blackman-Harris window) away from
// `frequency` and from DC, in dB against the component at `frequency`.
double largestAliasDb (const Signal& s, size_t start, double frequency, double fs)
{
    constexpr int order = 14;
    constexpr int size = 1 << order;
    std::vector<float> data (2 * size, 0.0f);
    for (int i = 0; i < size; ++i)
    {
        const auto x = juce::MathConstants<double>::twoPi * i / (size - 1);
        const auto window = 0.35875 - 0.48829 * std::cos (x) + 0.14128 * std::cos (2 * x) - 0.01168 * std::cos (3 * x);
        data[static_cast<size_t> (i)] = static_cast<float> (s[start + static_cast<size_t> (i)] * window);
    }
    juce::dsp::FFT (order).performFrequencyOnlyForwardTransform (data.data());

    const auto toneBin = static_cast<int> (std::round (frequency / fs * size));
    double tone = 0.0, alias = 0.0;
    for (int bin = 8; bin < size / 2; ++bin)
    {
        const auto magnitude = static_cast<double> (data[static_cast<size_t> (bin)]);
        if (std::abs (bin - toneBin) <= 8)
            tone = std::max (tone, magnitude);
        else
            alias = std::max (alias, magnitude);
    }
    return decibels (alias / tone);
}
} // namespace

TEST (DriveOversampling, EachFactorHasTheFrameworksIntegerLatencyAndKeepsIt)
{
    // Noise from 300 Hz to 3 kHz, where the filters' phase is close to their low-frequency delay.
    auto input = noise (0.5f, 9600, 21);
    juce::dsp::LinkwitzRileyFilter<float> highPass, lowPass;
    highPass.setType (juce::dsp::LinkwitzRileyFilterType::highpass);
    highPass.prepare ({ 48000.0, 512, 1 });
    highPass.setCutoffFrequency (300.0f);
    lowPass.prepare ({ 48000.0, 512, 1 });
    lowPass.setCutoffFrequency (3000.0f);
    for (auto& x : input)
        x = lowPass.processSample (0, highPass.processSample (0, x));

    std::map<int, int> latencies;
    for (const auto factor : factors)
    {
        DrumBussModule module;
        module.setOversamplingFactor (factor);
        prepare (module, 48000.0);
        latencies[factor] = module.getOversamplingLatency();
        EXPECT_EQ (module.getOversamplingLatency(), frameworkLatency (factor)) << factor << "x";
        EXPECT_EQ (module.getLatencyInSamples(), frameworkLatency (factor) + DrumBussModule::bandStageDelay) << factor << "x";
        EXPECT_EQ (module.getLatencyInSamples (factor), module.getLatencyInSamples()) << factor << "x";

        // Drive 0 is the plain delay; 0.01 runs the oversampler but stays below the shaping threshold.
        for (const auto amount : { 0.0f, 0.01f })
        {
            double correlation = 0.0;
            EXPECT_EQ (bestLag (drive (factor, DriveStage::soft, amount, input, 48000.0), input, 100, 4800, 4800, &correlation),
                       module.getLatencyInSamples())
                << factor << "x, drive " << amount;
            EXPECT_GT (correlation, 0.99) << factor << "x, drive " << amount;
        }
    }

    RecordProperty ("latencies", std::to_string (latencies[1]) + " / " + std::to_string (latencies[2]) + " / " + std::to_string (latencies[4]));
    EXPECT_EQ (latencies[1], 0);
    EXPECT_LT (latencies[2], latencies[4]);
}

TEST (DriveOversampling, ShelfAndDcBlockerKeepTheirCornersAtEveryFactor)
{
    constexpr double fs = 48000.0;
    const size_t length = 48000;
    for (const auto factor : factors)
    {
        const auto gainDb = [&] (int mode, double frequency) {
            const auto output = drive (factor, mode, 0.01f, sine (frequency, fs, 0.25f, 4800 + length), fs);
            return decibels (amplitudeAt (output, 4800, length, frequency, fs) / 0.25);
        };

        EXPECT_NEAR (gainDb (DriveStage::soft, 40.0), -3.01, 0.1) << factor << "x";
        EXPECT_NEAR (gainDb (DriveStage::soft, 1000.0), 0.0, 0.05) << factor << "x";
        EXPECT_NEAR (gainDb (DriveStage::hard, 30.0) - gainDb (DriveStage::soft, 30.0), 4.0, 0.1) << factor << "x";
        EXPECT_NEAR (gainDb (DriveStage::hard, 200.0) - gainDb (DriveStage::soft, 200.0), 2.0, 0.1) << factor << "x";
    }
}

TEST (DriveOversampling, FourTimesAliasesLessAndOnceMoreThanTwice)
{
    // Full drive on a 20 kHz sine at 44.1 kHz: every harmonic lies above Nyquist, so whatever
    // shows below it apart from the tone itself has folded back.
    constexpr double fs = 44100.0;
    const auto input = sine (20000.0, fs, 0.5f, 8820 + 16384);
    const char* names[] = { "Soft", "Medium", "Hard", "ThickTube" };

    for (int mode = 0; mode < 4; ++mode)
    {
        std::map<int, double> alias;
        for (const auto factor : factors)
            alias[factor] = largestAliasDb (drive (factor, mode, 100.0f, input, fs), 8820, 20000.0, fs);

        RecordProperty (std::string ("aliasDb") + names[mode],
                        std::to_string (alias[1]) + " / " + std::to_string (alias[2]) + " / " + std::to_string (alias[4]));
        std::printf ("alias %-10s 1x %7.1f dB  2x %7.1f dB  4x %7.1f dB\n", names[mode], alias[1], alias[2], alias[4]);

        EXPECT_GT (alias[1], alias[2] + 6.0) << names[mode];
        EXPECT_LT (alias[4], alias[2] - 10.0) << names[mode];
    }

    // The listening test's figure: Thick Tube on a full-scale sine aliased at -19.6 dB at 2x.
    const auto fullScale = sine (20000.0, fs, 1.0f, 8820 + 16384);
    EXPECT_NEAR (largestAliasDb (drive (2, DriveStage::thickTube, 100.0f, fullScale, fs), 8820, 20000.0, fs), -19.6, 0.5);
    EXPECT_LT (largestAliasDb (drive (4, DriveStage::thickTube, 100.0f, fullScale, fs), 8820, 20000.0, fs), -29.6);
}

TEST (DriveOversampling, BackAt2xAfterOtherFactorsItRendersAsAFresh2xStage)
{
    constexpr double fs = 48000.0;
    const auto input = noise (0.7f, 24000, 5);

    DrumBussModule fresh;
    prepare (fresh, fs);

    DrumBussModule travelled;
    prepare (travelled, fs);
    for (const auto factor : { 4, 1, 2 })
        travelled.setOversamplingFactor (factor);

    for (auto* module : { &fresh, &travelled })
    {
        module->driveMode = DriveStage::thickTube;
        module->setDrive (80.0f);
    }

    EXPECT_EQ (fresh.getOversamplingFactor(), 2) << "2x is the default";
    EXPECT_EQ (processStereo (fresh, input), processStereo (travelled, input));
}

TEST (DriveOversampling, TheDriveRampTakes10msAtEveryFactor)
{
    // The ramp steps once per oversampled sample: its steps scale with the factor, so a new
    // drive always arrives 10 ms later. A quiet 2 kHz sine is lifted by sqrt (P), 1.118 at 50.
    constexpr double fs = 48000.0;
    constexpr int period = 24;
    const auto input = sine (2000.0, fs, 0.01f, 9600);

    for (const auto factor : factors)
    {
        DrumBussModule module;
        module.setOversamplingFactor (factor);
        prepare (module, fs);
        module.driveMode = DriveStage::soft;
        module.setDrive (50.0f);
        const auto output = processStereo (module, input);

        // The first whole period whose level is within 1 % of the rise from the final level.
        const auto latency = static_cast<size_t> (module.getLatencyInSamples());
        const auto finalGain = amplitudeAt (output, 4800, 4800, 2000.0, fs) / 0.01;
        size_t arrived = 0;
        for (size_t start = latency; start + period < output.size(); start += period / 4)
            if (std::abs (amplitudeAt (output, start, period, 2000.0, fs) / 0.01 - finalGain) < 0.01 * (finalGain - 1.0))
            {
                arrived = start + period - latency;
                break;
            }

        EXPECT_NEAR (finalGain, std::sqrt (DriveStage::gainForDrive (50.0f)), 0.002) << factor << "x";
        EXPECT_NEAR (arrived / fs, 0.010, 0.0015) << factor << "x";
    }
}
