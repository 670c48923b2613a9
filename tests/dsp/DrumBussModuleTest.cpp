/*
 * Checks the whole DrumBussModule: with nothing shaping, it must be exactly its reported delay at
 * several sample rates, in stereo and mono, and with uneven block sizes. Its oversampling latency
 * must match a framework oversampler built with the same half-band IIR stage. Reset must return it
 * to silence, extreme inputs must give finite output, and process, along with dry-phase matching,
 * must neither allocate nor lock. enableEverything turns on every stage so the later tests can
 * exercise them together.
 */
#include "dsp/DrumBussModule.h"
#include "support/RealtimeGuard.h"
#include "dsp/DrumBussTestSupport.h"

#include <gtest/gtest.h>

using namespace Vexoran;
using namespace Vexoran::Testing::DrumBuss;

namespace
{
// Turns on every stage with strong settings; callers still choose the drive mode and the boom
// solo.
void enableEverything (DrumBussModule& module, int driveMode = DriveStage::hard)
{
    module.compressionAmount = 100.0f;
    module.transients = 60.0f;
    module.driveMode = driveMode;
    module.crunch = 100.0f;
    module.boomAmount = 100.0f;
    module.setBoomDecay (100.0f);
    module.setBoomFrequency (60.0f);
    module.setDamp (5000.0f);
    module.setDrive (100.0f);
}
} // namespace

class DrumBussLatency : public testing::TestWithParam<double>
{
};

// With no stage shaping, the module must be exactly the delay it reports: the processor
// aligns the dry path by that figure.
TEST_P (DrumBussLatency, NeutralModuleIsExactlyItsReportedDelay)
{
    const auto sampleRate = GetParam();
    DrumBussModule module;
    prepare (module, sampleRate, 512);

    const auto latency = module.getLatencyInSamples();
    // The total delay is the oversampler's latency plus a fixed 24 samples.
    EXPECT_EQ (latency, module.getOversamplingLatency() + 24);
    EXPECT_GT (module.getOversamplingLatency(), 0);

    const auto input = noise (0.9f, 5000, 7);
    const auto left = input;
    // The right channel is a scaled, inverted copy, so any mixing between channels would show up
    // in the exact comparisons below.
    auto right = input;
    for (auto& x : right)
        x = -0.5f * x;

    // Uneven block sizes, including one longer than the prepared maximum.
    std::vector<float*> pointers;
    std::vector<Signal> channels { left, right };
    for (auto& c : channels)
        pointers.push_back (c.data());

    // 700 is longer than the prepared 512, and 1 is a single-sample block. One cycle covers 1505
    // samples, so after three cycles (4515) the last block is cut down to the 485 samples that
    // remain.
    const size_t sizes[] = { 512, 1, 37, 700, 255 };
    for (size_t start = 0, k = 0; start < input.size(); ++k)
    {
        const auto n = std::min (sizes[k % std::size (sizes)], input.size() - start);
        // Each block is a view at offset start into the same two buffers, which are processed in
        // place.
        module.process (juce::dsp::AudioBlock<float> (pointers.data(), 2, start, n));
        start += n;
    }

    for (size_t i = 0; i < input.size(); ++i)
    {
        // The first latency samples must be exactly zero; after that, each output sample equals
        // the input sample latency earlier, bit for bit.
        const auto expectedLeft = i >= static_cast<size_t> (latency) ? left[i - static_cast<size_t> (latency)] : 0.0f;
        const auto expectedRight = i >= static_cast<size_t> (latency) ? right[i - static_cast<size_t> (latency)] : 0.0f;
        ASSERT_EQ (channels[0][i], expectedLeft) << "sample " << i;
        ASSERT_EQ (channels[1][i], expectedRight) << "sample " << i;
    }

    EXPECT_FALSE (module.isBandStageActive());
    EXPECT_EQ (module.getGainReductionDb(), 0.0f);

    // A mono module is the same delay.
    DrumBussModule mono;
    prepare (mono, sampleRate, 512, 1);
    const auto monoOutput = process (mono, { input }).front();
    for (size_t i = 0; i < input.size(); ++i)
        ASSERT_EQ (monoOutput[i], i >= static_cast<size_t> (latency) ? input[i - static_cast<size_t> (latency)] : 0.0f) << "mono sample " << i;
}

INSTANTIATE_TEST_SUITE_P (DrumBussRates, DrumBussLatency, testing::Values (44100.0, 48000.0, 96000.0));

TEST (DrumBussModule, LatencyMatchesTheFrameworkOversampler)
{
    for (const auto sampleRate : { 44100.0, 48000.0, 96000.0 })
    {
        juce::dsp::Oversampling<float> reference (2);
        reference.clearOversamplingStages();
        // A single half-band polyphase IIR stage with integer latency, the arrangement the
        // module's oversampler must share.
        reference.addOversamplingStage (juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, 0.05f, -90.0f, 0.06f, -75.0f);
        reference.setUsingIntegerLatency (true);
        reference.initProcessing (512);

        DrumBussModule module;
        prepare (module, sampleRate);
        // The framework reports its latency as a float, so it is rounded to the nearest integer
        // before the comparison.
        EXPECT_EQ (module.getOversamplingLatency(), static_cast<int> (reference.getLatencyInSamples() + 0.5f));
    }
}

TEST (DrumBussModule, ResetReturnsToSilence)
{
    DrumBussModule module;
    prepare (module, 48000.0);
    enableEverything (module);
    module.boomSolo = false;

    // The long first run lets the ramps, the envelopes and the boom ring build up, so the output
    // checked next is at full strength.
    processStereo (module, noise (1.0f, 24000, 3));
    const auto loud = processStereo (module, noise (1.0f, 4800, 4));
    ASSERT_GT (rms (loud, 0, loud.size()), 0.01);

    module.reset();
    EXPECT_FALSE (module.isBandStageActive());

    // Exact zeros show that reset cleared every filter, delay line and resonator, not just the
    // band stage.
    const auto after = process (module, { Signal (4096, 0.0f), Signal (4096, 0.0f) });
    for (const auto& channel : after)
        for (const auto x : channel)
            ASSERT_EQ (x, 0.0f);
}

TEST (DrumBussModule, AnyInputUpToEightGivesFiniteOutput)
{
    const size_t length = 24000;
    // Noise, a 50 Hz sine and DC at plus and minus 8, then three more signals appended below,
    // seven in total.
    std::vector<Signal> inputs { noise (8.0f, length, 11), sine (50.0, 48000.0, 8.0f, length), Signal (length, 8.0f), Signal (length, -8.0f) };

    Signal square (length), impulses (length, 0.0f);
    for (size_t i = 0; i < length; ++i)
    {
        // A square wave with a 48-sample period: 24 samples at +8, then 24 at -8.
        square[i] = (i / 24) % 2 == 0 ? 8.0f : -8.0f;
        impulses[i] = i % 4000 == 0 ? 8.0f : 0.0f;
    }
    Signal nyquist (length);
    for (size_t i = 0; i < length; ++i)
        nyquist[i] = i % 2 == 0 ? 8.0f : -8.0f;
    inputs.push_back (square);
    inputs.push_back (impulses);
    inputs.push_back (nyquist);

    for (int mode = 0; mode < 4; ++mode)
    {
        for (const bool solo : { false, true })
        {
            for (size_t k = 0; k < inputs.size(); ++k)
            {
                DrumBussModule module;
                prepare (module, 48000.0);
                enableEverything (module, mode);
                module.boomSolo = solo;
                // Solo runs pair the transient shaper's most cutting setting with the boom alone,
                // and other runs pair its strongest boost with the full mix.
                module.transients = solo ? -100.0f : 100.0f;

                // Each input is paired with the next one on the right channel, wrapping around, so
                // the two channels always differ.
                const auto output = process (module, { inputs[k], inputs[(k + 1) % inputs.size()] });
                for (const auto& channel : output)
                    for (const auto y : channel)
                        ASSERT_TRUE (std::isfinite (y) && std::abs (y) < 1000.0f) << "mode " << mode << " input " << k << " solo " << solo << " value " << y;

                DrumBussModule mono;
                // The mono module keeps the transients setting of 60 from enableEverything.
                prepare (mono, 48000.0, 512, 1);
                enableEverything (mono, mode);
                mono.boomSolo = solo;
                const auto monoOutput = process (mono, { inputs[k] }).front();
                for (const auto y : monoOutput)
                    ASSERT_TRUE (std::isfinite (y) && std::abs (y) < 1000.0f) << "mono, mode " << mode << " input " << k << " value " << y;
            }
        }
    }
}

TEST (DrumBussModule, ProcessAllocatesAndLocksNothing)
{
    if (! Vexoran::Testing::RealtimeGuard::isAvailable())
        GTEST_SKIP() << "allocation counting unavailable in this build";

    DrumBussModule module;
    prepare (module, 48000.0, 512);
    // Both buffers are allocated before the guard starts counting; dry keeps a copy of each
    // block's input for matchDryPhase.
    juce::AudioBuffer<float> buffer (2, 512), dry (2, 512);
    juce::Random random (5);

    const auto fill = [&] {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 512; ++i)
            {
                buffer.setSample (ch, i, random.nextFloat() * 2.0f - 1.0f);
                dry.setSample (ch, i, buffer.getSample (ch, i));
            }
    };

    Vexoran::Testing::RealtimeGuard guard;

    // Every stage, every drive mode, and the transitions between them: ramps, crunch fades,
    // solo switching, dry-path matching on and off.
    for (int round = 0; round < 40; ++round)
    {
        fill();
        // Round 0 runs with the default settings plus the per-round changes below; from round 1
        // onward every stage is on.
        if (round == 1)
            enableEverything (module, DriveStage::soft);
        module.driveMode = round % 4;
        module.crunch = round % 10 < 6 ? 100.0f : 0.0f;
        module.boomSolo = round % 7 == 3;
        module.setDrive (round % 5 == 4 ? 0.0f : 80.0f);
        // Damp at 20000 is at or above the 19000 that leaves the band stage idle, so every third
        // round can switch the band stage off and use stopDryPhaseMatching.
        module.setDamp (round % 3 == 0 ? 20000.0f : 3000.0f);
        module.transients = round % 2 == 0 ? 50.0f : -50.0f;

        module.process (juce::dsp::AudioBlock<float> (buffer));
        // Mirrors the processor's use: match the dry path while the band stage runs, otherwise
        // stop matching.
        if (module.isBandStageActive())
            module.matchDryPhase (juce::dsp::AudioBlock<float> (dry));
        else
            module.stopDryPhaseMatching();

        (void) module.getGainReductionDb();
    }

    EXPECT_EQ (guard.allocations(), 0);
    EXPECT_EQ (guard.locks(), 0);
}
