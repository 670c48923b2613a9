// The engine's cost by setting, rate and block size, and the spread of block times over a
// minute of drums. Every case runs the whole processor on the demo drum loop, so the same
// program built from two versions measures both the same way (see bench/compare-engine.sh).
#include "engine/VexoranAudioProcessor.h"

#include "BenchSupport.h"
#include "DemoLoop.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <utility>
#include <vector>

namespace
{
using Setting = std::pair<const char*, float>;

enum class Case
{
    neutral,
    transientsOnly, // the band stage alone
    crunchAlone,    // the band stage with the crunch's 4x path
    driveAlone,
    tapeUp,
    everySectionOn
};

std::vector<Setting> settingsFor (Case which)
{
    switch (which)
    {
        case Case::neutral: return {};
        case Case::transientsOnly: return { { "compEnabled", 1.0f }, { "compTransients", 50.0f } };
        case Case::crunchAlone: return { { "distEnabled", 1.0f }, { "distCrunch", 40.0f } };
        case Case::driveAlone: return { { "distEnabled", 1.0f }, { "distDrive", 60.0f } };
        case Case::tapeUp:
            return { { "tapeEnabled", 1.0f }, { "tapeSat", 100.0f }, { "tapeWow", 100.0f }, { "tapeFlutter", 100.0f },
                     { "tapeWear", 100.0f }, { "tapeFlux", 100.0f } };
        case Case::everySectionOn:
            return { { "eqHpfFreq", 60.0f }, { "eqLpfFreq", 12000.0f },
                     { "compEnabled", 1.0f }, { "compAmount", 60.0f }, { "compTransients", 30.0f },
                     { "boomEnabled", 1.0f }, { "compBoomAmount", 40.0f },
                     { "distEnabled", 1.0f }, { "distDrive", 50.0f }, { "distCrunch", 30.0f }, { "distDamp", 8000.0f },
                     { "tapeEnabled", 1.0f }, { "tapeSat", 50.0f }, { "tapeWow", 40.0f }, { "tapeFlutter", 40.0f },
                     { "tapeWear", 40.0f }, { "tapeFlux", 40.0f },
                     { "resEnabled", 1.0f }, { "resSampleRate", 22050.0f }, { "resBitDepth", 12.0f }, { "resMix", 50.0f },
                     { "masterDryWet", 80.0f }, { "stereoWidth", 120.0f } };
    }
    return {};
}

void applySettings (VexoranAudioProcessor& processor, const std::vector<Setting>& settings)
{
    for (const auto& [id, value] : settings)
    {
        auto* p = processor.getParameters().getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (value));
    }
}

// The demo loop (48 kHz drums) played at whatever rate is asked for: the content stays drums.
const juce::AudioBuffer<float>& drumLoop()
{
    static const auto loop = Vexoran::Render::synthesiseDemoLoop();
    return loop;
}

// Copies the loop into the block from `position` on, wrapping; returns the next position.
int fillFromLoop (juce::AudioBuffer<float>& block, int position, int numSamples)
{
    const auto& loop = drumLoop();
    const auto length = loop.getNumSamples();

    for (int i = 0; i < numSamples;)
    {
        const auto run = std::min (numSamples - i, length - position);
        for (int ch = 0; ch < block.getNumChannels(); ++ch)
            block.copyFrom (ch, i, loop, ch % loop.getNumChannels(), position, run);
        i += run;
        position = (position + run) % length;
    }

    return position;
}

// Args: case, sample rate, block size.
void engineCost (benchmark::State& state)
{
    const auto which = static_cast<Case> (state.range (0));
    const auto sampleRate = static_cast<double> (state.range (1));
    const auto blockSize = static_cast<int> (state.range (2));

    VexoranAudioProcessor processor;
    applySettings (processor, settingsFor (which));
    processor.prepareToPlay (sampleRate, blockSize);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    auto position = 0;

    // A second of audio first, so every fade has settled and the timing sees the steady state.
    for (int done = 0; done < static_cast<int> (sampleRate); done += blockSize)
    {
        position = fillFromLoop (buffer, position, blockSize);
        processor.processBlock (buffer, midi);
    }

    // The copy of the input is timed too: pausing the clock would cost more than it at 32 samples.
    for (auto _ : state)
    {
        position = fillFromLoop (buffer, position, blockSize);
        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    Vexoran::Bench::countFrames (state, sampleRate, blockSize);
}

// The processor time this thread has used, in microseconds. Block times are taken from it
// rather than from the wall clock: on a shared machine the wall clock counts every moment
// the thread waits for a core, which would swamp the block's own cost.
double threadMicroseconds() noexcept
{
    timespec now {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double> (now.tv_sec) * 1.0e6 + static_cast<double> (now.tv_nsec) * 1.0e-3;
}

double percentile (std::vector<double> values, double fraction)
{
    if (values.empty())
        return 0.0;
    const auto index = static_cast<size_t> (fraction * static_cast<double> (values.size() - 1) + 0.5);
    std::nth_element (values.begin(), values.begin() + static_cast<std::ptrdiff_t> (index), values.end());
    return values[index];
}

// Every section on, 60 s of the loop at 48 kHz in 512-sample blocks, each block timed on its own
// (processor time of this thread), then 10 s of silence. Reports the median, 99th percentile and slowest block of the loop in
// microseconds, and the median block of the silence against the loop's.
void blockTimes (benchmark::State& state)
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;
    constexpr int loudBlocks = static_cast<int> (60.0 * sampleRate) / blockSize;
    constexpr int silentBlocks = static_cast<int> (10.0 * sampleRate) / blockSize;

    std::vector<double> loud, silent;
    loud.reserve (static_cast<size_t> (loudBlocks));
    silent.reserve (static_cast<size_t> (silentBlocks));

    for (auto _ : state)
    {
        VexoranAudioProcessor processor;
        applySettings (processor, settingsFor (Case::everySectionOn));
        processor.prepareToPlay (sampleRate, blockSize);

        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        auto position = 0;
        loud.clear();
        silent.clear();

        for (int b = 0; b < loudBlocks + silentBlocks; ++b)
        {
            if (b < loudBlocks)
                position = fillFromLoop (buffer, position, blockSize);
            else
                buffer.clear();

            const auto start = threadMicroseconds();
            processor.processBlock (buffer, midi);
            const auto end = threadMicroseconds();
            benchmark::DoNotOptimize (buffer.getReadPointer (0));

            (b < loudBlocks ? loud : silent).push_back (end - start);
        }
    }

    const auto median = percentile (loud, 0.5);
    state.counters["median_us"] = median;
    state.counters["p99_us"] = percentile (loud, 0.99);
    state.counters["max_us"] = *std::max_element (loud.begin(), loud.end());
    state.counters["max_over_median"] = *std::max_element (loud.begin(), loud.end()) / median;
    state.counters["silence_over_signal"] = percentile (silent, 0.5) / median;
}
} // namespace

BENCHMARK (engineCost)
    ->Name ("EngineCost")
    ->ArgNames ({ "case", "sr", "block" })
    ->ArgsProduct ({ { 0, 1, 2, 3, 4, 5 }, { 44100, 48000, 96000 }, { 32, 64, 512 } })
    ->Unit (benchmark::kMicrosecond);

BENCHMARK (blockTimes)->Name ("EngineBlockTimes")->Iterations (1)->Unit (benchmark::kMillisecond);
