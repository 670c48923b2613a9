/*
 * Checks the boom resonator by listening to it alone through the module's solo switch: its ringing
 * frequency and decay time, its level when the boom amount is 0, and how saturation limits the
 * ring for large inputs. Each case builds a fresh module with the soloBoom helper, set to 60 Hz,
 * and measures the output with peakBetween or against a reference chain built from a
 * Linkwitz-Riley low band and a BoomResonator.
 */
#include "dsp/DrumBussModule.h"
#include "dsp/DrumBussTestSupport.h"

#include <gtest/gtest.h>

using namespace Vexoran;
using namespace Vexoran::Testing::DrumBuss;

namespace
{
constexpr double fs = 48000.0;

Signal soloBoom (float amount, float decay, const Signal& input)
{
    DrumBussModule module;
    // Setting the amount after prepare would make it ramp up from its start value during the
    // measurement.
    module.boomAmount = amount; // before prepare, so the amount ramp starts settled
    prepare (module, fs);
    module.boomSolo = true;
    module.setBoomFrequency (60.0f);
    module.setBoomDecay (decay);
    return processStereo (module, input);
}

Signal impulse (float height, size_t at, size_t length)
{
    Signal s (length, 0.0f);
    s[at] = height;
    return s;
}

// Fractional times are truncated to sample indices; the end index is excluded.
double peakBetween (const Signal& s, double fromSeconds, double toSeconds)
{
    double peak = 0.0;
    for (auto i = static_cast<size_t> (fromSeconds * fs); i < static_cast<size_t> (toSeconds * fs); ++i)
        peak = std::max (peak, static_cast<double> (std::abs (s[i])));
    return peak;
}
} // namespace

TEST (DrumBussBoom, RingsAtItsFrequencyWithTheExpectedTimeConstant)
{
    // Decay 100: k = 0.05, Q = 20, amplitude time constant 2Q / (2 pi 60 Hz) = 0.106 s.
    const auto ring = soloBoom (100.0f, 100.0f, impulse (0.05f, 0, 48000));

    std::vector<double> crossings;
    // Skips the first 0.1 s so that only the free ring is timed.
    for (size_t i = 4800; i < 19200; ++i)
        if (ring[i - 1] < 0.0f && ring[i] >= 0.0f)
            crossings.push_back (static_cast<double> (i) - ring[i] / (ring[i] - ring[i - 1]));
    ASSERT_GE (crossings.size(), 10u);
    // Counts the cycles between the first and last crossings; at 60 Hz the crossings are 800
    // samples apart.
    EXPECT_NEAR (fs * static_cast<double> (crossings.size() - 1) / (crossings.back() - crossings.front()), 60.0, 0.5);

    const auto early = peakBetween (ring, 0.10, 0.12);
    const auto late = peakBetween (ring, 0.30, 0.32);
    // The two windows start 0.2 s apart, so early / late = exp (0.2 / tau); a tau of 0.106 s gives
    // a ratio of about 6.6.
    EXPECT_NEAR (0.2 / std::log (early / late), 0.106, 0.01);

    // Decay 0 (Q about 0.67): a short, well-damped bump.
    const auto bump = soloBoom (100.0f, 0.0f, impulse (0.05f, 0, 48000));
    // After 50 ms the bump must be 80 dB below its first peak.
    EXPECT_LT (peakBetween (bump, 0.05, 1.0), 1.0e-4 * peakBetween (bump, 0.0, 0.05));
}

TEST (DrumBussBoom, SoloAtAmountZeroPlaysTheResonatorAtTheMinimumLevel)
{
    const auto input = noise (0.5f, 9600, 17);
    const auto quiet = soloBoom (0.0f, 50.0f, input);
    const auto full = soloBoom (100.0f, 50.0f, input);

    // Full: 6 x the resonator on the low band of the delayed input; amount 0: 6 x 0.001 of it.
    juce::dsp::LinkwitzRileyFilter<float> lowBand;
    lowBand.prepare ({ fs, 512, 1 });
    lowBand.setCutoffFrequency (150.0f);
    BoomResonator resonator;
    resonator.prepare (fs);
    resonator.setFrequency (60.0f);
    resonator.setDecay (50.0f);

    // Only used to read the latency, which the reference chain needs to delay its input.
    DrumBussModule reference;
    prepare (reference, fs);
    const auto latency = static_cast<size_t> (reference.getLatencyInSamples());

    double peak = 0.0;
    for (size_t i = 0; i < input.size(); ++i)
    {
        const auto x = i >= latency ? input[i - latency] : 0.0f;
        const auto expected = 6.0f * resonator.processSample (0, lowBand.processSample (0, x));
        ASSERT_NEAR (full[i], expected, 1.0e-5f + 1.0e-4f * std::abs (expected)) << i;
        // The amount-0 output is exactly the full output scaled by 0.001, so it is the minimum
        // level rather than silence.
        ASSERT_NEAR (quiet[i], 0.001f * full[i], 1.0e-8f + 1.0e-5f * std::abs (full[i])) << i;
        peak = std::max (peak, static_cast<double> (std::abs (quiet[i])));
    }
    // Makes sure the quiet output is not simply zero.
    EXPECT_GT (peak, 1.0e-4);
}

TEST (DrumBussBoom, SaturationMakesTheRingGrowLessThanTheInput)
{
    // A half-cycle of 60 Hz excites the ring; compare the ring 0.2 s later.
    const auto ringFor = [] (float height) {
        Signal input (24000, 0.0f);
        // 400 samples at 48 kHz is half of the 800-sample period at 60 Hz.
        for (size_t i = 0; i < 400; ++i)
            input[i] = height * static_cast<float> (std::sin (twoPi * 60.0 * static_cast<double> (i) / fs));
        return peakBetween (soloBoom (100.0f, 100.0f, input), 0.2, 0.25);
    };

    const auto small = ringFor (0.0005f);
    EXPECT_NEAR (ringFor (0.001f) / small, 2.0, 0.02);    // small signals: linear
    // A height of 2 is 4000 times the small one, so a linear ring would give a ratio of 4000; the
    // test requires less than 200.
    EXPECT_LT (ringFor (2.0f) / small, 0.05 * 4000.0);    // large ones: far under proportion
}
