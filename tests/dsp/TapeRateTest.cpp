#include "dsp/TapeModule.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

// The tape was tuned at 48 kHz: at every other rate it must move the pitch as far and as
// fast, or flux (whose scrape is a smoothed jump of the read position) swings further the
// higher the rate.

using namespace Vexoran;

namespace
{
constexpr double rates[] = { 44100.0, 48000.0, 96000.0, 192000.0 };
constexpr double tone = 1000.0;

struct Swing
{
    double lowest = 0.0, highest = 0.0, rms = 0.0; // cents
};

// A 1 kHz tone as sine and cosine through the tape with flux alone: the two channels share the
// modulated read position, so their angle is the tone's phase as the tape plays it back, and
// its rate of change the played pitch, here averaged over a millisecond.
Swing fluxSwing (double sampleRate, juce::int64 seed, double seconds)
{
    TapeModule tape;
    tape.setRandomSeed (seed);
    tape.prepare ({ sampleRate, 512, 2 });
    tape.flux = 100.0f;

    const auto numSamples = static_cast<int> (seconds * sampleRate);
    const auto settle = static_cast<int> (0.2 * sampleRate);
    const auto window = static_cast<int> (0.001 * sampleRate);
    const auto step = juce::MathConstants<double>::twoPi * tone / sampleRate;

    std::vector<float> left (512), right (512);
    std::vector<double> increments;
    increments.reserve (static_cast<size_t> (numSamples));
    double lastPhase = 0.0;

    for (int start = 0; start < numSamples; start += 512)
    {
        for (int i = 0; i < 512; ++i)
        {
            left[static_cast<size_t> (i)] = static_cast<float> (0.5 * std::sin (step * (start + i)));
            right[static_cast<size_t> (i)] = static_cast<float> (0.5 * std::cos (step * (start + i)));
        }
        float* channels[] = { left.data(), right.data() };
        tape.process (juce::dsp::AudioBlock<float> (channels, 2, 512));

        for (int i = 0; i < 512; ++i)
        {
            const auto phase = std::atan2 (left[static_cast<size_t> (i)], right[static_cast<size_t> (i)]);
            auto increment = phase - lastPhase;
            increment -= juce::MathConstants<double>::twoPi * std::round (increment / juce::MathConstants<double>::twoPi);
            lastPhase = phase;
            if (start + i >= settle)
                increments.push_back (increment);
        }
    }

    Swing swing;
    double sum = 0.0, sumOfSquares = 0.0;
    int count = 0;
    for (size_t i = 0; i + static_cast<size_t> (window) <= increments.size(); i += static_cast<size_t> (window))
    {
        for (size_t j = 0; j < static_cast<size_t> (window); ++j)
            sum += increments[i + j];
        const auto cents = 1200.0 * std::log2 (sum / window / step);
        sum = 0.0;
        swing.lowest = std::min (swing.lowest, cents);
        swing.highest = std::max (swing.highest, cents);
        sumOfSquares += cents * cents;
        ++count;
    }
    swing.rms = std::sqrt (sumOfSquares / std::max (1, count));
    return swing;
}
// The largest swing either way and the RMS swing, each averaged over a few random paths.
Swing averageFluxSwing (double sampleRate)
{
    constexpr juce::int64 seeds[] = { 1, 2, 3 };
    constexpr double seconds = 10.0;
    Swing average;
    for (const auto seed : seeds)
    {
        const auto swing = fluxSwing (sampleRate, seed, seconds);
        average.lowest += swing.lowest / std::size (seeds);
        average.highest += swing.highest / std::size (seeds);
        average.rms += swing.rms / std::size (seeds);
    }
    return average;
}
} // namespace

TEST (TapeRates, FluxSwingsThePitchAsFarAtEveryRateAsAt48k)
{
    // About +-240 cents at 48 kHz; unscaled, 96 kHz reached -430/+350 and 192 kHz -910/+655.
    // Each rate draws its own random path, so the figures agree only within their spread.
    const auto reference = averageFluxSwing (48000.0);
    EXPECT_GT (reference.highest, 150.0);
    EXPECT_LT (reference.lowest, -150.0);

    for (const auto rate : rates)
    {
        const auto swing = rate == 48000.0 ? reference : averageFluxSwing (rate);
        RecordProperty ("swing" + std::to_string (static_cast<int> (rate)),
                        std::to_string (swing.lowest) + " / " + std::to_string (swing.highest) + " rms " + std::to_string (swing.rms));
        EXPECT_NEAR (swing.highest, reference.highest, 0.25 * reference.highest) << rate;
        EXPECT_NEAR (swing.lowest, reference.lowest, 0.25 * -reference.lowest) << rate;
        EXPECT_NEAR (swing.rms, reference.rms, 0.15 * reference.rms) << rate;
    }
}

TEST (TapeRates, RandomModulatorsKeepTheirTimeConstantsAndThe48kSteps)
{
    // The steps as tuned, and their time constants -1 / (fs ln (1 - step)) at 48 kHz.
    struct Row
    {
        const char* name;
        float TapeModule::Smoothing::*step;
        float at48k;
        double seconds;
    };
    const Row rows[] = {
        { "drift", &TapeModule::Smoothing::drift, 0.00006f, 0.347212 },
        { "flutter noise", &TapeModule::Smoothing::flutterNoise, 0.06f, 0.000336698 },
        { "scrape", &TapeModule::Smoothing::scrape, 0.0004f, 0.0520729 },
        { "dropout", &TapeModule::Smoothing::dropout, 0.02f, 0.00103121 },
    };

    for (const auto& row : rows)
    {
        EXPECT_EQ (TapeModule::smoothingAt (48000.0).*row.step, row.at48k) << row.name << ": 48 kHz keeps its step to the bit";

        for (const auto rate : rates)
        {
            const auto step = static_cast<double> (TapeModule::smoothingAt (rate).*row.step);
            const auto timeConstant = -1.0 / (rate * std::log1p (-step));
            EXPECT_NEAR (timeConstant, row.seconds, 1.0e-4 * row.seconds) << row.name << " at " << rate;
        }
    }
}
