/*
 * Tests of EQModule, which has a low side (a second-order high-pass in cut mode, or a shelf) and a
 * high side (a low-pass in cut mode, or a shelf), each set by a corner and a mode. They check that
 * neutral settings pass audio bit-exact, which corner and mode combinations skip a side, that
 * measured gains match pre-warped analogue prototypes with Q 0.707, the raw coefficients, how high
 * corners are limited at low sample rates, that sweeps and returning sides are smooth and start
 * clean, and that output does not depend on block size. preparedEQ sets both sides before prepare.
 * measuredGainDb resets the EQ and reads the steady second half of a one-second sine.
 */
#include "dsp/EQModule.h"
#include "support/AudioTestUtils.h"

#include <complex>
#include <gtest/gtest.h>

using namespace Vexoran;
using Vexoran::Testing::rms;
using Vexoran::Testing::toDecibels;

namespace
{
constexpr double fs = 48000.0;

EQModule preparedEQ (float lowCorner, int lowMode, float highCorner, int highMode, double sampleRate = fs)
{
    EQModule eq;
    // Both sides are set before prepare, so the first coefficients already reflect these corners.
    eq.setLowSide (lowCorner, lowMode);
    eq.setHighSide (highCorner, highMode);
    eq.prepare ({ sampleRate, 4096, 2 });
    return eq;
}

// Steady-state gain of a sine through the EQ, in dB.
double measuredGainDb (EQModule& eq, double frequency, double sampleRate = fs)
{
    const auto length = static_cast<int> (sampleRate);
    juce::AudioBuffer<float> buffer (1, length);
    Vexoran::Testing::fillSine (buffer, frequency, sampleRate, 0.5f);
    // Reset because one EQ is measured at several frequencies in turn, and the previous sine's
    // state would otherwise leak in.
    eq.reset();
    eq.process (juce::dsp::AudioBlock<float> (buffer));
    const auto tail = length / 2;
    // The second half is steady state. 0.5/√2 ≈ 0.354 is the RMS of the 0.5 sine, so unity gain
    // reads 0 dB.
    return toDecibels (rms (buffer.getReadPointer (0, length - tail), tail) / (0.5 / std::sqrt (2.0)));
}

// The analogue prototypes: the bilinear transform with pre-warping maps tan(pi f / fs)
// ratios onto them exactly, so these give the digital responses independently of the code.
double warped (double f, double corner, double sampleRate = fs)
{
    // The ratio is 1 at the corner, so the prototypes put their corner at w = 1.
    return std::tan (juce::MathConstants<double>::pi * f / sampleRate) / std::tan (juce::MathConstants<double>::pi * corner / sampleRate);
}

double highPassDb (double w)
{
    const std::complex<double> s (0.0, w);
    // With Q 0.707 at w = 1: numerator −1 and denominator j·1.414, giving magnitude 0.707, or −3
    // dB.
    return toDecibels (std::abs (s * s / (s * s + s / 0.707 + 1.0)));
}

double lowPassDb (double w)
{
    const std::complex<double> s (0.0, w);
    // The same denominator as the high-pass, so the corner is also −3 dB.
    return toDecibels (std::abs (1.0 / (s * s + s / 0.707 + 1.0)));
}
} // namespace

TEST (EQModule, NeutralSettingsLeaveTheSignalBitExact)
{
    // 20 Hz cut and 20 kHz cut are the neutral ends of the two sides.
    auto eq = preparedEQ (20.0f, EQModule::cut, 20000.0f, EQModule::cut);
    juce::AudioBuffer<float> buffer (2, 1024), original (2, 1024);
    Vexoran::Testing::fillNoise (buffer, 0.9f, 7);
    original.makeCopyOf (buffer);

    eq.process (juce::dsp::AudioBlock<float> (buffer));

    for (int ch = 0; ch < 2; ++ch)
        EXPECT_EQ (std::memcmp (buffer.getReadPointer (ch), original.getReadPointer (ch), sizeof (float) * 1024), 0);
}

TEST (EQModule, CornerAndModeDecideWhichSidesRun)
{
    const struct
    {
        float lowCorner;
        int lowMode;
        float highCorner;
        int highMode;
        bool lowSkipped, highSkipped;
    } cases[] = {
        { 21.0f, EQModule::cut, 20000.0f, EQModule::cut, true, true },
        { 21.5f, EQModule::cut, 20000.0f, EQModule::cut, false, true },
        { 20.0f, EQModule::shelf, 20000.0f, EQModule::cut, false, true },
        { 20.0f, EQModule::cut, 19500.0f, EQModule::cut, true, true },
        { 20.0f, EQModule::cut, 19000.0f, EQModule::cut, true, false },
        { 20.0f, EQModule::cut, 20000.0f, EQModule::shelf, true, false },
    };

    // From these cases, a low cut is skipped at 21 Hz but not at 21.5 Hz, and a high cut at 19500
    // Hz but not at 19000 Hz. A shelf is not skipped even at the range end.
    for (const auto& c : cases)
    {
        const auto eq = preparedEQ (c.lowCorner, c.lowMode, c.highCorner, c.highMode);
        EXPECT_EQ (eq.isLowSideSkipped(), c.lowSkipped) << c.lowCorner << " mode " << c.lowMode;
        EXPECT_EQ (eq.isHighSideSkipped(), c.highSkipped) << c.highCorner << " mode " << c.highMode;
    }
}

TEST (EQModule, CutSidesFollowTheSecondOrderResponse)
{
    auto low = preparedEQ (200.0f, EQModule::cut, 20000.0f, EQModule::cut);
    for (const double f : { 50.0, 100.0, 200.0, 400.0, 2000.0 })
        EXPECT_NEAR (measuredGainDb (low, f), highPassDb (warped (f, 200.0)), 0.05) << f;

    auto high = preparedEQ (20.0f, EQModule::cut, 4000.0f, EQModule::cut);
    for (const double f : { 500.0, 2000.0, 4000.0, 8000.0, 16000.0 })
        EXPECT_NEAR (measuredGainDb (high, f), lowPassDb (warped (f, 4000.0)), 0.05) << f;

    // 12 dB per octave well below the corner, -3 dB at it.
    EXPECT_NEAR (measuredGainDb (low, 200.0), -3.0, 0.05);
    // 25 and 50 Hz are an octave apart and 8 and 4 times below the 200 Hz corner.
    EXPECT_NEAR (measuredGainDb (low, 25.0) - measuredGainDb (low, 50.0), -12.0, 0.2);
}

TEST (EQModule, ShelvesDipSixDecibelsOnTheirSide)
{
    auto low = preparedEQ (300.0f, EQModule::shelf, 20000.0f, EQModule::cut);
    // A low shelf reads −6 dB far below its corner, −3 dB at it and 0 dB far above.
    EXPECT_NEAR (measuredGainDb (low, 10.0), -6.0, 0.1);
    EXPECT_NEAR (measuredGainDb (low, 300.0), -3.0, 0.05);
    EXPECT_NEAR (measuredGainDb (low, 15000.0), 0.0, 0.05);

    auto high = preparedEQ (20.0f, EQModule::cut, 3000.0f, EQModule::shelf);
    EXPECT_NEAR (measuredGainDb (high, 20.0), 0.0, 0.05);
    EXPECT_NEAR (measuredGainDb (high, 3000.0), -3.0, 0.05);
    // 23 kHz is close to Nyquist at 48 kHz, hence the wider tolerance.
    EXPECT_NEAR (measuredGainDb (high, 23000.0), -6.0, 0.15);
}

TEST (EQModule, CoefficientsUseQOf0707)
{
    const auto eq = preparedEQ (1000.0f, EQModule::cut, 20000.0f, EQModule::cut);
    // k = tan(π fc / fs). The factor 1.4144272 is 1/Q with Q = 0.707, and n normalises a0 to 1.
    const auto k = std::tan (juce::MathConstants<double>::pi * 1000.0 / fs);
    const auto n = 1.0 / (1.0 + k * 1.4144272 + k * k);
    const auto* c = eq.getLowCoefficients()->getRawCoefficients();

    // Checked in the order b0, b1, b2, a1, a2 of a second-order high-pass: n, −2n, n, 2n(k² − 1),
    // n(1 − k/Q + k²).
    EXPECT_FLOAT_EQ (c[0], static_cast<float> (n));
    EXPECT_FLOAT_EQ (c[1], static_cast<float> (-2.0 * n));
    EXPECT_FLOAT_EQ (c[2], static_cast<float> (n));
    EXPECT_FLOAT_EQ (c[3], static_cast<float> (2.0 * n * (k * k - 1.0)));
    EXPECT_FLOAT_EQ (c[4], static_cast<float> (n * (1.0 - k * 1.4144272 + k * k)));
}

TEST (EQModule, CornersAreLimitedBelowNyquist)
{
    // At 44.1 kHz every corner of the range is used as it is; at 32 kHz 20 kHz becomes 15360 Hz.
    const auto atLimit = preparedEQ (20.0f, EQModule::cut, 15360.0f, EQModule::shelf, 32000.0);
    const auto clipped = preparedEQ (20.0f, EQModule::cut, 20000.0f, EQModule::shelf, 32000.0);
    // Equal coefficients show that 20 kHz is used as 15360 Hz, which is 0.48 × 32000.
    for (int i = 0; i < 5; ++i)
        EXPECT_FLOAT_EQ (clipped.getHighCoefficients()->getRawCoefficients()[i], atLimit.getHighCoefficients()->getRawCoefficients()[i]);

    const auto full = preparedEQ (20.0f, EQModule::cut, 20000.0f, EQModule::shelf, 44100.0);
    const auto nearFull = preparedEQ (20.0f, EQModule::cut, 19990.0f, EQModule::shelf, 44100.0);
    // At 44.1 kHz the 20 kHz and 19990 Hz coefficients differ, so 20 kHz is not limited there.
    EXPECT_NE (full.getHighCoefficients()->getRawCoefficients()[0], nearFull.getHighCoefficients()->getRawCoefficients()[0]);
}

namespace
{
using Vexoran::Testing::highPassedPeak;

// A 200 Hz sine at 0.4 through the EQ in 64-sample blocks; highCornerAt gives the low-pass
// corner for the block starting at a sample.
juce::AudioBuffer<float> eqSine (double sampleRate, int length, const std::function<float (int)>& highCornerAt)
{
    // The EQ starts at the corner of the first block, so a held case has no change at all.
    auto eq = preparedEQ (20.0f, EQModule::cut, highCornerAt (0), EQModule::cut, sampleRate);
    juce::AudioBuffer<float> buffer (1, length);
    Vexoran::Testing::fillSine (buffer, 200.0, sampleRate, 0.4f);
    for (int start = 0; start < length; start += 64)
    {
        // The corner is updated before each 64-sample block, always in cut mode.
        eq.setHighSide (highCornerAt (start), EQModule::cut);
        // A sub-block view, processed in place; the last block may be shorter than 64.
        eq.process (juce::dsp::AudioBlock<float> (buffer).getSubBlock (static_cast<size_t> (start), static_cast<size_t> (std::min (64, length - start))));
    }
    return buffer;
}
} // namespace

TEST (EQModule, LowPassSweepsAndASideComingBackAreSmooth)
{
    const struct
    {
        const char* name;
        float from, to;
        std::function<float (double)> cornerAt; // seconds after the move
    } cases[] = {
        { "low-pass swept 18 kHz -> 1 kHz", 18000.0f, 1000.0f, [] (double t) { return static_cast<float> (18000.0 * std::pow (1000.0 / 18000.0, std::min (1.0, t / 0.3))); } },
        { "low-pass swept 1 kHz -> 18 kHz", 1000.0f, 18000.0f, [] (double t) { return static_cast<float> (1000.0 * std::pow (18.0, std::min (1.0, t / 0.3))); } },
        { "low-pass skipped, then back at 1 kHz", 1000.0f, 20000.0f, [] (double t) { return t < 0.2 ? 20000.0f : 1000.0f; } },
    };

    for (const double sampleRate : { 44100.0, 48000.0, 96000.0 })
    {
        const auto length = static_cast<int> (sampleRate);
        // The move is set at 0.4 s, but the new corner takes effect at the first block starting at
        // or after it; at 44.1 kHz that is sample 17664, not 17640. Measurement of the held
        // renders starts after 0.1 s.
        const auto move = static_cast<int> (0.4 * sampleRate);
        const auto settled = static_cast<int> (0.1 * sampleRate);

        for (const auto& c : cases)
        {
            const auto moved = eqSine (sampleRate, length, [&] (int start) { return start < move ? c.from : c.cornerAt ((start - move) / sampleRate); });
            const auto heldOld = eqSine (sampleRate, length, [&] (int) { return c.from; });
            const auto heldNew = eqSine (sampleRate, length, [&] (int) { return c.to; });
            // The reference is the larger highPassedPeak of the two renders that never move.
            const auto held = std::max (highPassedPeak (heldOld.getReadPointer (0), length, sampleRate, settled, length),
                                        highPassedPeak (heldNew.getReadPointer (0), length, sampleRate, settled, length));

            const auto* x = moved.getReadPointer (0);
            double secondDifference = 0.0;
            // Starts one block before the move, and i − 1 stays in range.
            for (int i = move - 64; i < length - 1; ++i)
                secondDifference = std::max (secondDifference, std::abs (static_cast<double> (x[i + 1]) - 2.0 * x[i] + x[i - 1]));

            EXPECT_LT (secondDifference, 0.01) << c.name << " at " << sampleRate;
            EXPECT_LE (toDecibels (highPassedPeak (x, length, sampleRate, move - 64, length) / held), 6.0) << c.name << " at " << sampleRate;
        }
    }
}

TEST (EQModule, ASideComingBackStartsFromTheSignalNotFromOldState)
{
    auto eq = preparedEQ (500.0f, EQModule::cut, 20000.0f, EQModule::cut);
    juce::AudioBuffer<float> buffer (1, 4800);
    buffer.clear();
    buffer.setSample (0, 0, 1.0f);
    // A 500 Hz high-pass excited by an impulse.
    eq.process (juce::dsp::AudioBlock<float> (buffer).getSubBlock (0, 64)); // leaves a ringing state

    // 20 Hz cut is a setting where the low side is skipped.
    eq.setLowSide (20.0f, EQModule::cut);
    buffer.clear();
    eq.process (juce::dsp::AudioBlock<float> (buffer)); // fades out over 20 ms
    eq.process (juce::dsp::AudioBlock<float> (buffer).getSubBlock (0, 1)); // and stops

    // The side comes back at 500 Hz on silent input.
    eq.setLowSide (500.0f, EQModule::cut);
    buffer.clear();
    eq.process (juce::dsp::AudioBlock<float> (buffer));
    EXPECT_EQ (buffer.getMagnitude (0, 4800), 0.0f); // nothing of the old ringing comes back
}

TEST (EQModule, OutputDoesNotDependOnTheBlockSize)
{
    const auto render = [] (int blockSize) {
        // 96 kHz with a low shelf at 120 Hz and a high cut at 6000 Hz, so both sides run.
        auto eq = preparedEQ (120.0f, EQModule::shelf, 6000.0f, EQModule::cut, 96000.0);
        juce::AudioBuffer<float> buffer (2, 20000);
        // The same seed for every render, so each block size sees identical input.
        Vexoran::Testing::fillNoise (buffer, 0.8f, 3);
        for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
            eq.process (juce::dsp::AudioBlock<float> (buffer).getSubBlock (static_cast<size_t> (start), static_cast<size_t> (std::min (blockSize, buffer.getNumSamples() - start))));
        return buffer;
    };

    // One-sample blocks are the reference.
    const auto one = render (1);
    for (const int blockSize : { 7, 512, 4096 })
    {
        const auto other = render (blockSize);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < one.getNumSamples(); ++i)
                ASSERT_NEAR (other.getSample (ch, i), one.getSample (ch, i), 1e-6f) << blockSize << " at " << i;
    }
}
