/*
 * Times three modules one at a time on 512-sample blocks of stereo noise at 44.1, 48 and 96 kHz:
 * the equaliser with both sides set (optionally swept), the tape with a separate dry block, and
 * the resampler with its mix set. Each case refills its buffer with the timer paused, so only
 * processing is counted, and reports per-frame figures through countFrames.
 */
#include "dsp/EQModule.h"
#include "dsp/ResamplerModule.h"
#include "dsp/TapeModule.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>

namespace
{
using Vexoran::Bench::countFrames;
using Vexoran::Bench::fillNoise;

// Both sides in use. Arg 1 = 1 sweeps the low-pass corner every block, as automation would.
void eqBothSides (benchmark::State& state)
{
    const auto sampleRate = static_cast<double> (state.range (0));
    const bool sweep = state.range (1) != 0;
    constexpr int blockSize = 512;

    Vexoran::EQModule eq;
    eq.setLowSide (120.0f, Vexoran::EQModule::cut);
    eq.setHighSide (8000.0f, Vexoran::EQModule::cut);
    eq.prepare ({ sampleRate, blockSize, 2 });

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::Random random (1);
    auto block = 0;

    for (auto _ : state)
    {
        state.PauseTiming();
        fillNoise (buffer, random);
        state.ResumeTiming();

        if (sweep)
        {
            // In sweep mode the high side moves 100 Hz per block, from 2000 Hz at block 0 up to
            // 11900 Hz at block 99, then back to 2000 Hz at block 100.
            eq.setHighSide (2000.0f + 100.0f * static_cast<float> (block++ % 100), Vexoran::EQModule::cut);
        }

        eq.process (juce::dsp::AudioBlock<float> (buffer));
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    countFrames (state, sampleRate, blockSize);
}

// Every tape setting in use with the dry path, wet and dry stereo.
void tapeEverythingOn (benchmark::State& state)
{
    const auto sampleRate = static_cast<double> (state.range (0));
    constexpr int blockSize = 512;

    Vexoran::TapeModule tape;
    // Both the tape and the noise source are seeded with 1, so each run starts from the same
    // random state.
    tape.setRandomSeed (1);
    tape.saturation = 60.0f;
    tape.wow = 50.0f;
    tape.flutter = 50.0f;
    tape.wear = 40.0f;
    tape.flux = 30.0f;
    tape.depthScale = 1.0f;
    tape.prepare ({ sampleRate, blockSize, 2 });

    juce::AudioBuffer<float> wet (2, blockSize), dry (2, blockSize);
    juce::Random random (1);

    for (auto _ : state)
    {
        state.PauseTiming();
        fillNoise (wet, random);
        // The dry buffer is copied from the noise before processing, so the dry block handed to
        // process() holds the unprocessed input.
        dry.makeCopyOf (wet, true);
        state.ResumeTiming();

        const juce::dsp::AudioBlock<float> dryBlock (dry);
        tape.process (juce::dsp::AudioBlock<float> (wet), &dryBlock);
        benchmark::DoNotOptimize (wet.getReadPointer (0));
    }

    countFrames (state, sampleRate, blockSize);
}

// The resampler is set to 11025 Hz at 8 bits with mix 70, and runs at the host rate given as its
// one argument.
void resamplerOn (benchmark::State& state)
{
    const auto sampleRate = static_cast<double> (state.range (0));
    constexpr int blockSize = 512;

    Vexoran::ResamplerModule resampler;
    resampler.targetRate = 11025.0f;
    resampler.bitDepth = 8.0f;
    resampler.setMix (70.0f);
    resampler.prepare ({ sampleRate, blockSize, 2 });

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::Random random (1);

    for (auto _ : state)
    {
        state.PauseTiming();
        fillNoise (buffer, random);
        state.ResumeTiming();

        resampler.process (juce::dsp::AudioBlock<float> (buffer));
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    countFrames (state, sampleRate, blockSize);
}
} // namespace

// The EQ runs each of the three rates with sweep off and on, six cases in all.
BENCHMARK (eqBothSides)->Name ("EQBothSides")->ArgNames ({ "sr", "sweep" })->ArgsProduct ({ { 44100, 48000, 96000 }, { 0, 1 } })->Unit (benchmark::kMicrosecond);
BENCHMARK (tapeEverythingOn)->Name ("TapeEverythingOn")->ArgNames ({ "sr" })->Args ({ 44100 })->Args ({ 48000 })->Args ({ 96000 })->Unit (benchmark::kMicrosecond);
BENCHMARK (resamplerOn)->Name ("ResamplerOn")->ArgNames ({ "sr" })->Args ({ 44100 })->Args ({ 48000 })->Args ({ 96000 })->Unit (benchmark::kMicrosecond);
