/*
 * Times one drum buss module processing stereo noise through every stage, for each of the four
 * drive modes at 512-sample blocks, and reports the cost per frame and against real time.
 */
#include "dsp/DrumBussModule.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>

namespace
{
// Every stage of the drum buss in use: compressor 100, transients alternating + and -,
// drive 100 in the given mode, crunch 100, damp 5 kHz, boom 100. Args: drive mode, block size.
void drumBussEverythingOn (benchmark::State& state)
{
    constexpr double sampleRate = 48000.0;
    const auto mode = static_cast<int> (state.range (0));
    const auto blockSize = static_cast<int> (state.range (1));

    Vexoran::DrumBussModule module;
    module.prepare ({ sampleRate, static_cast<juce::uint32> (blockSize), 2 });
    module.compressionAmount = 100.0f;
    module.driveMode = mode;
    module.setDrive (100.0f);
    module.crunch = 100.0f;
    module.setDamp (5000.0f);
    module.boomAmount = 100.0f;
    module.setBoomFrequency (60.0f);
    module.setBoomDecay (50.0f);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::Random random (1);
    auto block = 0;

    for (auto _ : state)
    {
        // Refilling the buffer is kept out of the timing, so only process() is measured; the noise
        // spans -0.5 to 0.5.
        state.PauseTiming();
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (ch, i, random.nextFloat() - 0.5f);
        // The transient amount flips every 50 blocks: blocks 0 to 49 run at +60, 50 to 99 at -60,
        // then back again.
        module.transients = (block++ / 50) % 2 == 0 ? 60.0f : -60.0f;
        state.ResumeTiming();

        module.process (juce::dsp::AudioBlock<float> (buffer));
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    Vexoran::Bench::countFrames (state, sampleRate, blockSize);
}
} // namespace

BENCHMARK (drumBussEverythingOn)
    ->Name ("DrumBussEverythingOn")
    ->ArgNames ({ "mode", "block" })
    ->ArgsProduct ({ { 0, 1, 2, 3 }, { 512 } })
    ->Unit (benchmark::kMicrosecond);
