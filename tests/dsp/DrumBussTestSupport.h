/*
 * Helpers for DrumBussModule tests. They build test signals (a sine, seeded noise), prepare a
 * module and run whole signals through it in fixed-size blocks, and measure the result (amplitude
 * at one frequency, RMS, decibels, best-matching lag). process takes its channels by value, points
 * an AudioBlock at successive slices of them and returns the processed copies, so the caller's
 * signals stay untouched. The measurement helpers read from start for length samples, so callers
 * must keep windows inside the signal.
 */
#pragma once

#include "dsp/DrumBussModule.h"

#include <cmath>
#include <complex>
#include <vector>

namespace Vexoran::Testing::DrumBuss
{
using Signal = std::vector<float>;

// 2π kept in double so the phase is worked out in double before each sample is cast to float.
inline constexpr double twoPi = 6.283185307179586;

inline Signal sine (double frequency, double sampleRate, float amplitude, size_t length)
{
    Signal s (length);
    for (size_t i = 0; i < length; ++i)
        s[i] = amplitude * static_cast<float> (std::sin (twoPi * frequency * static_cast<double> (i) / sampleRate));
    return s;
}

inline Signal noise (float amplitude, size_t length, juce::int64 seed)
{
    // A fixed seed gives the same sequence every run, so two renders can be compared sample by
    // sample.
    juce::Random random (seed);
    Signal s (length);
    for (auto& x : s)
        x = amplitude * (random.nextFloat() * 2.0f - 1.0f);
    return s;
}

inline void prepare (DrumBussModule& module, double sampleRate, int blockSize = 512, int channels = 2)
{
    module.prepare ({ sampleRate, static_cast<juce::uint32> (blockSize), static_cast<juce::uint32> (channels) });
}

/** Runs the channels through the module in blocks of blockSize (the last one may be shorter). */
inline std::vector<Signal> process (DrumBussModule& module, std::vector<Signal> channels, int blockSize = 512)
{
    // Every channel is taken to be as long as the first.
    const auto length = channels.front().size();
    // These pointers stay valid because channels is not resized after this point.
    std::vector<float*> pointers;
    for (auto& c : channels)
        pointers.push_back (c.data());

    for (size_t start = 0; start < length; start += static_cast<size_t> (blockSize))
    {
        // The last block is whatever is left: 1000 samples in blocks of 512 run as 512 and then
        // 488.
        const auto n = std::min (static_cast<size_t> (blockSize), length - start);
        // A view of samples [start, start + n) of every channel, processed in place.
        juce::dsp::AudioBlock<float> block (pointers.data(), pointers.size(), start, n);
        module.process (block);
    }

    return channels;
}

/** The same signal on both channels of a stereo block; returns channel 0. */
inline Signal processStereo (DrumBussModule& module, const Signal& input, int blockSize = 512)
{
    return process (module, { input, input }, blockSize).front();
}

/** Amplitude of the component at `frequency` over a window holding whole periods of it. */
inline double amplitudeAt (const Signal& s, size_t start, size_t length, double frequency, double sampleRate)
{
    // A single-bin DFT. For a sine of amplitude A over whole periods, |sum| = A·length/2, so
    // 2|sum|/length gives back A. Using start + i as the phase index moves only the phase, not the
    // magnitude.
    std::complex<double> sum;
    for (size_t i = 0; i < length; ++i)
        sum += static_cast<double> (s[start + i]) * std::polar (1.0, -twoPi * frequency * static_cast<double> (start + i) / sampleRate);
    return 2.0 * std::abs (sum) / static_cast<double> (length);
}

inline double rms (const Signal& s, size_t start, size_t length)
{
    double sum = 0.0;
    for (size_t i = 0; i < length; ++i)
        sum += static_cast<double> (s[start + i]) * s[start + i];
    return std::sqrt (sum / static_cast<double> (length));
}

// A ratio of 2 gives about +6.02 dB and 0.5 about −6.02 dB.
inline double decibels (double ratio) { return 20.0 * std::log10 (ratio); }

/** The lag (0..maxLag) at which `output` best matches `input`, by normalised correlation. */
inline int bestLag (const Signal& output, const Signal& input, int maxLag, size_t start, size_t length, double* correlation = nullptr)
{
    // Starting at −1 means the first lag with a correlation above −1 is taken.
    auto best = -1.0;
    auto bestAt = -1;

    for (int lag = 0; lag <= maxLag; ++lag)
    {
        double xy = 0.0, xx = 0.0, yy = 0.0;
        for (size_t i = start; i < start + length; ++i)
        {
            const double y = output[i];
            // Reads input lag samples earlier, so start must be at least maxLag or the unsigned
            // index wraps.
            const double x = input[i - static_cast<size_t> (lag)];
            xy += x * y;
            xx += x * x;
            yy += y * y;
        }

        // The 1e-30 keeps a silent window from dividing 0 by 0; such a window scores 0.
        const auto r = xy / std::sqrt (xx * yy + 1.0e-30);
        // A strict comparison keeps the earliest lag when correlations tie.
        if (r > best)
        {
            best = r;
            bestAt = lag;
        }
    }

    if (correlation != nullptr)
        *correlation = best;
    return bestAt;
}
} // namespace Vexoran::Testing::DrumBuss
