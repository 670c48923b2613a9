#include "engine/VexoranAudioProcessor.h"

#include <benchmark/benchmark.h>

namespace
{
enum class Setup
{
    neutral,
    bothEqSides
};

void configure (VexoranAudioProcessor& processor, Setup setup)
{
    if (setup != Setup::bothEqSides)
        return;

    auto& parameters = processor.getParameters();
    const auto set = [&parameters] (const char* id, float value) {
        auto* p = parameters.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (value));
    };
    set ("eqHpfFreq", 120.0f);
    set ("eqLpfFreq", 8000.0f);
}

// Args: sample rate, block size, setup.
void processorBlock (benchmark::State& state)
{
    const auto sampleRate = static_cast<double> (state.range (0));
    const auto blockSize = static_cast<int> (state.range (1));
    const auto setup = static_cast<Setup> (state.range (2));

    VexoranAudioProcessor processor;
    configure (processor, setup);
    processor.prepareToPlay (sampleRate, blockSize);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::Random random (1);
    juce::MidiBuffer midi;

    for (auto _ : state)
    {
        state.PauseTiming();
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (ch, i, random.nextFloat() * 0.5f - 0.25f);
        state.ResumeTiming();

        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    const auto frames = static_cast<double> (state.iterations()) * blockSize;
    state.counters["ns_per_frame"] = benchmark::Counter (frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["realtime_x"] = benchmark::Counter (frames / sampleRate, benchmark::Counter::kIsRate);
}
} // namespace

BENCHMARK (processorBlock)
    ->ArgNames ({ "sr", "block", "setup" })
    ->ArgsProduct ({ { 44100, 48000, 96000 }, { 64, 512, 2048 }, { static_cast<int> (Setup::neutral), static_cast<int> (Setup::bothEqSides) } })
    ->Unit (benchmark::kMicrosecond);
