#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <benchmark/benchmark.h>

namespace Vexoran::Bench
{
/** White noise at -12 dBFS peak into every channel of the buffer. */
inline void fillNoise (juce::AudioBuffer<float>& buffer, juce::Random& random)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (ch, i, random.nextFloat() * 0.5f - 0.25f);
}

/** The per-frame figures every audio benchmark reports: ns per frame and times real time. */
inline void countFrames (benchmark::State& state, double sampleRate, int blockSize)
{
    const auto frames = static_cast<double> (state.iterations()) * blockSize;
    state.counters["ns_per_frame"] = benchmark::Counter (frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["realtime_x"] = benchmark::Counter (frames / sampleRate, benchmark::Counter::kIsRate);
}
} // namespace Vexoran::Bench
