/*
 * Measures the time the processor's processBlock takes on stereo white noise. processorBlock runs
 * a grid of sample rates, block sizes and two setups. everySectionOn turns every section on and
 * sweeps a few controls every eighth block. In both, refilling the buffer and changing parameters
 * happen while timing is paused, so only processBlock is timed. The sample rate and block size go
 * to countFrames once the loop ends.
 */
#include "engine/VexoranAudioProcessor.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <utility>

namespace
{
// Takes the value in the parameter's own units (120 for 120 Hz) and converts it to the 0..1 range
// before setting it. The id must name one of the processor's parameters.
void setParameter (VexoranAudioProcessor& processor, const char* id, float value)
{
    auto* p = processor.getParameters().getParameter (id);
    p->setValueNotifyingHost (p->convertTo0to1 (value));
}

// neutral leaves every parameter at its default. bothEqSides sets the high-pass to 120 Hz and the
// low-pass to 8 kHz, so both filter sides are in the path.
enum class Setup
{
    neutral,
    bothEqSides
};

void configure (VexoranAudioProcessor& processor, Setup setup)
{
    if (setup != Setup::bothEqSides)
        return;

    setParameter (processor, "eqHpfFreq", 120.0f);
    setParameter (processor, "eqLpfFreq", 8000.0f);
}

// Args: sample rate, block size, setup.
void processorBlock (benchmark::State& state)
{
    const auto sampleRate = static_cast<double> (state.range (0));
    const auto blockSize = static_cast<int> (state.range (1));
    // Benchmark arguments arrive as integers, so the enum's integer value is cast back here.
    const auto setup = static_cast<Setup> (state.range (2));

    VexoranAudioProcessor processor;
    configure (processor, setup);
    // Parameters are set before prepareToPlay, so preparation already sees the configured values.
    processor.prepareToPlay (sampleRate, blockSize);

    juce::AudioBuffer<float> buffer (2, blockSize);
    // The fixed seed gives every run the same noise sequence.
    juce::Random random (1);
    juce::MidiBuffer midi;

    for (auto _ : state)
    {
        state.PauseTiming();
        // The buffer is refilled on every iteration because processBlock overwrites it in place.
        Vexoran::Bench::fillNoise (buffer, random);
        state.ResumeTiming();

        processor.processBlock (buffer, midi);
        // Marks the output as used, so the compiler cannot discard the processing.
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    Vexoran::Bench::countFrames (state, sampleRate, blockSize);
}

// Every section on with audible settings, and a few controls moving the way a host's
// automation moves them, so the ramps between settings are part of the cost.
void everySectionOn (benchmark::State& state)
{
    const auto sampleRate = static_cast<double> (state.range (0));
    constexpr int blockSize = 512;

    VexoranAudioProcessor processor;
    const std::pair<const char*, float> settings[] = {
        { "eqHpfFreq", 60.0f }, { "eqLpfFreq", 14000.0f },
        { "compEnabled", 1.0f }, { "compAmount", 60.0f }, { "compTransients", 30.0f },
        { "boomEnabled", 1.0f }, { "compBoomAmount", 40.0f },
        { "distEnabled", 1.0f }, { "distDrive", 50.0f }, { "distCrunch", 30.0f }, { "distDamp", 12000.0f },
        { "tapeEnabled", 1.0f }, { "tapeSat", 50.0f }, { "tapeWow", 40.0f }, { "tapeFlutter", 40.0f },
        { "tapeWear", 40.0f }, { "tapeFlux", 40.0f },
        { "resEnabled", 1.0f }, { "resSampleRate", 22050.0f }, { "resBitDepth", 12.0f }, { "resMix", 50.0f },
        { "masterDryWet", 80.0f }, { "stereoWidth", 120.0f },
    };
    for (const auto& [id, value] : settings)
        setParameter (processor, id, value);

    processor.prepareToPlay (sampleRate, blockSize);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::Random random (1);
    juce::MidiBuffer midi;
    int block = 0;

    for (auto _ : state)
    {
        state.PauseTiming();
        Vexoran::Bench::fillNoise (buffer, random);

        // A slow sweep on a few controls: a new value every eighth block.
        if (block++ % 8 == 0)
        {
            // block has already been incremented here, so changes happen at block 1, 9, 17 and so
            // on, and (block / 8) counts the changes from 0. After 16 changes the index wraps back
            // to 0, which makes a sawtooth over 128 blocks. Example: the 9th change has block =
            // 65, so phase = 8/15 ≈ 0.533 and distDrive = 40 + 20 × 0.533 ≈ 50.7.
            const auto phase = static_cast<float> ((block / 8) % 16) / 15.0f;
            setParameter (processor, "distDrive", 40.0f + 20.0f * phase);
            setParameter (processor, "tapeWow", 30.0f + 20.0f * phase);
            setParameter (processor, "compAmount", 50.0f + 20.0f * phase);
            setParameter (processor, "eqLpfFreq", 10000.0f + 6000.0f * phase);
            setParameter (processor, "masterDryWet", 70.0f + 20.0f * phase);
        }
        state.ResumeTiming();

        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    Vexoran::Bench::countFrames (state, sampleRate, blockSize);
}
} // namespace

// 3 rates × 3 block sizes × 2 setups gives 18 cases.
BENCHMARK (processorBlock)
    ->ArgNames ({ "sr", "block", "setup" })
    ->ArgsProduct ({ { 44100, 48000, 96000 }, { 64, 512, 2048 }, { static_cast<int> (Setup::neutral), static_cast<int> (Setup::bothEqSides) } })
    ->Unit (benchmark::kMicrosecond);

// Block size is fixed at 512 inside the function, so only the sample rate varies.
BENCHMARK (everySectionOn)
    ->Name ("every section on")
    ->ArgNames ({ "sr" })
    ->Args ({ 44100 })
    ->Args ({ 48000 })
    ->Args ({ 96000 })
    ->Unit (benchmark::kMicrosecond);
