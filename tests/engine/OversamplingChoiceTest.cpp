/*
 * Checks the oversampling choice end to end through the processor. Each test builds a fresh
 * processor with the drive section on and sets the choice either before prepareToPlay or while
 * blocks are being processed. It then inspects one of four things: the latency reported to the
 * host, the measured gain of the output at single frequencies, the smoothness of the output across
 * a change, or the allocation and lock counts seen by a realtime guard. Latencies are judged
 * against a separately prepared DrumBussModule set to the same factor.
 */
#include "engine/VexoranAudioProcessor.h"
#include "support/AudioTestUtils.h"
#include "support/RealtimeGuard.h"

#include <gtest/gtest.h>

#include <cmath>

// The "Oversampling" choice picks the drive's factor: the host is told each factor's latency,
// the dry path follows it, and a change while audio plays crosses over without a click.

using Vexoran::Testing::setParameter;

namespace
{
// Block size used both to prepare and to feed every processor here, so each block loop advances by
// exactly the prepared size.
constexpr int hostBlock = 512;

// Ties each choice's parameter value to the factor it should select: indices 0, 1 and 2 map to 1x,
// 2x and 4x, and name only labels failure messages.
struct Choice
{
    const char* name;
    float index;
    int factor;
};
constexpr Choice choices[] = { { "1x", 0.0f, 1 }, { "2x", 1.0f, 2 }, { "4x", 2.0f, 4 } };

// Every test here calls this before prepareToPlay, so the processor starts with the drive section
// already in its chain.
void driveOn (VexoranAudioProcessor& processor, float drive, float mode = 0.0f)
{
    setParameter (processor.getParameters(), "distEnabled", 1.0f);
    setParameter (processor.getParameters(), "distDrive", drive);
    setParameter (processor.getParameters(), "distMode", mode);
}

// The output's level at one frequency relative to the input's, over whole periods.
double gainAt (float choice, float mix, double sampleRate, double frequency)
{
    VexoranAudioProcessor processor;
    driveOn (processor, 5.0f);
    setParameter (processor.getParameters(), "oversampling", choice);
    setParameter (processor.getParameters(), "masterDryWet", mix);
    processor.prepareToPlay (sampleRate, hostBlock);

    constexpr float level = 0.1f;
    // Skips the first 0.15 s (7200 samples at 48 kHz) so the start-up transient is left out. It
    // then measures a whole number of periods, at least four and at least 0.05 s, so the cosine
    // and sine sums carry no leakage. At 100 Hz: periods = max(4, ceil(5)) = 5, measured = 2400
    // samples. At 18 kHz: periods = 900, measured again 2400.
    const auto settle = static_cast<int> (0.15 * sampleRate);
    const auto periods = std::max (4.0, std::ceil (0.05 * frequency));
    const auto measured = static_cast<int> (std::round (periods * sampleRate / frequency));

    double re = 0.0, im = 0.0;
    juce::AudioBuffer<float> buffer (2, hostBlock);
    juce::MidiBuffer midi;
    // The last block may run past the measured span; those samples are processed but skipped by
    // the range check below.
    for (int start = 0; start < settle + measured; start += hostBlock)
    {
        Vexoran::Testing::fillSine (buffer, frequency, sampleRate, level, start);
        processor.processBlock (buffer, midi);
        for (int i = 0; i < hostBlock; ++i)
        {
            const auto n = start + i;
            if (n < settle || n >= settle + measured)
                continue;
            // Correlates channel 0 with a cosine and sine built from the absolute sample index, so
            // the sums keep one phase reference across block boundaries.
            const auto phase = juce::MathConstants<double>::twoPi * frequency * n / sampleRate;
            re += buffer.getSample (0, i) * std::cos (phase);
            im += buffer.getSample (0, i) * std::sin (phase);
        }
    }
    // A sine of amplitude A over N whole-period samples gives a correlation magnitude of A·N/2, so
    // 2·hypot/N recovers A, and dividing by the 0.1 input level yields the linear gain.
    return 2.0 * std::hypot (re, im) / measured / level;
}
} // namespace

TEST (OversamplingChoice, TheHostIsToldEachFactorsLatency)
{
    // A fresh processor for each rate and choice means no state from a previous choice can affect
    // the reported latency.
    for (const auto rate : { 44100.0, 48000.0 })
    {
        int latencies[3] {};
        for (size_t c = 0; c < 3; ++c)
        {
            VexoranAudioProcessor processor;
            driveOn (processor, 50.0f);
            setParameter (processor.getParameters(), "oversampling", choices[c].index);
            processor.prepareToPlay (rate, hostBlock);
            latencies[c] = processor.getLatencyToReport();

            // The reference is prepared with the host's rate, block size and two channels; the
            // processor's report must equal its latency exactly.
            Vexoran::DrumBussModule reference;
            reference.setOversamplingFactor (choices[c].factor);
            reference.prepare ({ rate, static_cast<juce::uint32> (hostBlock), 2 });
            EXPECT_EQ (latencies[c], reference.getLatencyInSamples()) << choices[c].name << " at " << rate;
        }

        // At 1x the report is exactly bandStageDelay, and the report grows strictly with the
        // factor.
        EXPECT_EQ (latencies[0], Vexoran::DrumBussModule::bandStageDelay) << "1x adds no oversampling delay";
        EXPECT_LT (latencies[0], latencies[1]);
        EXPECT_LT (latencies[1], latencies[2]);
    }
}

TEST (OversamplingChoice, AChangeWhilePlayingMovesTheReportedLatency)
{
    VexoranAudioProcessor processor;
    driveOn (processor, 50.0f);
    // The choice is left at its default, index 1 (2x) in the layout table, so at2x holds the 2x
    // latency.
    processor.prepareToPlay (48000.0, hostBlock);
    const auto at2x = processor.getLatencyToReport();

    juce::AudioBuffer<float> buffer (2, hostBlock);
    juce::MidiBuffer midi;
    // Index 2 selects 4x; after a single processed block the report must already have moved and
    // must equal the 4x reference.
    setParameter (processor.getParameters(), "oversampling", 2.0f);
    Vexoran::Testing::fillSine (buffer, 200.0, 48000.0, 0.4f);
    processor.processBlock (buffer, midi);

    Vexoran::DrumBussModule reference;
    reference.setOversamplingFactor (4);
    reference.prepare ({ 48000.0, static_cast<juce::uint32> (hostBlock), 2 });
    EXPECT_NE (processor.getLatencyToReport(), at2x);
    EXPECT_EQ (processor.getLatencyToReport(), reference.getLatencyInSamples());
}

TEST (OversamplingChoice, TheDryPathFollowsEveryFactor)
{
    // A drive that barely shapes, mixed half and half with the dry path: aligned, the two add
    // in phase; a dry path still at another factor's delay would comb at the top.
    for (const auto& choice : choices)
        for (const auto frequency : { 100.0, 1000.0, 6000.0, 12000.0, 18000.0 })
        {
            const auto dry = gainAt (choice.index, 0.0f, 48000.0, frequency);
            const auto wet = gainAt (choice.index, 100.0f, 48000.0, frequency);
            const auto mixed = gainAt (choice.index, 50.0f, 48000.0, frequency);
            // The mixed gain is compared with the average of the wet and dry gains. If both had
            // gain 1 but sat half a sample apart at 12 kHz, the phase gap 2π·12000·0.5/48000 = π/4
            // would give |cos(π/8)| ≈ 0.924, about −0.69 dB, outside the 0.5 dB bound.
            EXPECT_NEAR (20.0 * std::log10 (mixed / (0.5 * (wet + dry))), 0.0, 0.5) << choice.name << " at " << frequency << " Hz";
        }
}

TEST (OversamplingChoice, ChangingTheFactorWhilePlayingDoesNotClick)
{
    // A 200 Hz sine at 0.4 under a full drive; the factor moves at 0.3 s and again at 0.6 s.
    // A clean driven sine has a second difference near 0.001; a jump in the alignment shows
    // as a step of tenths.
    struct Move
    {
        float from, to;
    };
    // By the choices table these moves are 2x→4x, 4x→1x and 1x→2x, each returning to its start
    // value at 0.6 s; mode 3 and drive 100 push the sine hard.
    for (const auto move : { Move { 1.0f, 2.0f }, Move { 2.0f, 0.0f }, Move { 0.0f, 1.0f } })
        for (const auto rate : { 44100.0, 96000.0 })
        {
            VexoranAudioProcessor processor;
            driveOn (processor, 100.0f, 3.0f);
            setParameter (processor.getParameters(), "oversampling", move.from);
            processor.prepareToPlay (rate, hostBlock);

            juce::AudioBuffer<float> buffer (2, hostBlock);
            juce::MidiBuffer midi;
            const auto numSamples = static_cast<int> (0.9 * rate);
            double largest = 0.0, history[2] {};
            bool moved = false, back = false;

            for (int start = 0; start < numSamples; start += hostBlock)
            {
                // The change lands at the first block whose start reaches 0.3 s: at 44.1 kHz that
                // is 13230 samples, so the block starting at 13312.
                if (! moved && start >= 0.3 * rate)
                {
                    setParameter (processor.getParameters(), "oversampling", move.to);
                    moved = true;
                }
                if (! back && start >= 0.6 * rate)
                {
                    setParameter (processor.getParameters(), "oversampling", move.from);
                    back = true;
                }

                Vexoran::Testing::fillSine (buffer, 200.0, rate, 0.4f, start);
                processor.processBlock (buffer, midi);

                for (int i = 0; i < hostBlock; ++i)
                {
                    const double x = buffer.getSample (0, i);
                    // The second difference x[n] − 2x[n−1] + x[n−2] uses history carried across
                    // blocks, so a jump at a block edge is caught; the first 0.1 s is excluded so
                    // start-up does not count.
                    if (start + i >= static_cast<int> (0.1 * rate))
                        largest = std::max (largest, std::abs (x - 2.0 * history[1] + history[0]));
                    history[0] = history[1];
                    history[1] = x;
                }
            }

            // The 0.01 bound sits an order above a clean driven sine's second difference and an
            // order below a step in the alignment.
            EXPECT_LT (largest, 0.01) << move.from << " -> " << move.to << " at " << rate;
        }
}

TEST (OversamplingChoice, AChangeOfFactorNeitherAllocatesNorLocks)
{
    if (! Vexoran::Testing::RealtimeGuard::isAvailable())
        GTEST_SKIP() << "allocation counting is unavailable under a sanitizer";

    VexoranAudioProcessor processor;
    driveOn (processor, 70.0f, 2.0f);
    setParameter (processor.getParameters(), "compEnabled", 1.0f);
    setParameter (processor.getParameters(), "compTransients", 30.0f);
    processor.prepareToPlay (48000.0, hostBlock);

    juce::AudioBuffer<float> block (2, hostBlock);
    juce::MidiBuffer midi;
    Vexoran::Testing::fillNoise (block, 0.5f, 3);
    // One unguarded block first, so work done on the first processed block is not counted against
    // the factor changes.
    processor.processBlock (block, midi);

    // Each change fades the drum buss out, switches the factor and fades it in again, all
    // inside the guarded blocks; the last change lands on the bypass path.
    for (const auto choice : { 2.0f, 0.0f, 1.0f })
    {
        setParameter (processor.getParameters(), "oversampling", choice);
        Vexoran::Testing::RealtimeGuard guard;
        // Twenty blocks, about 0.21 s at 48 kHz, all run under the guard, so the whole crossover
        // is counted.
        for (int i = 0; i < 20; ++i)
            processor.processBlock (block, midi);
        EXPECT_EQ (guard.allocations(), 0) << choice;
        EXPECT_EQ (guard.locks(), 0) << choice;
    }

    // Sets 4x and then runs one host-bypassed block and one normal block under a fresh guard, so a
    // change met first by processBlockBypassed is counted too.
    setParameter (processor.getParameters(), "oversampling", 2.0f);
    Vexoran::Testing::RealtimeGuard guard;
    processor.processBlockBypassed (block, midi);
    processor.processBlock (block, midi);
    EXPECT_EQ (guard.allocations(), 0);
    EXPECT_EQ (guard.locks(), 0);
}
