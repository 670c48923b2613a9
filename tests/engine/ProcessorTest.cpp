/*
 * Exercises the whole processor against its audio-thread contract. The tests cover silence when
 * unprepared or after non-finite output, chunking of blocks larger than prepared, silencing of
 * channels from 31 up, both bypass routes, and accepted bus layouts. They also check exact
 * arithmetic for dry/wet, stereo width, output amount, input-gain ramps, soft clipping and the
 * output meter. Realtime tests wrap processing in a guard that counts allocations and locks, and
 * skip when counting is unavailable.
 */
#include "dsp/SoftClip.h"
#include "engine/VexoranAudioProcessor.h"
#include "support/AudioTestUtils.h"
#include "support/RealtimeGuard.h"

#include <gtest/gtest.h>

using Vexoran::Testing::fillNoise;
using Vexoran::Testing::fillSine;

namespace
{
// Sample rate for every prepare in this file unless a test passes its own.
constexpr double fs = 48000.0;

class Processor : public ::testing::Test
{
protected:
    VexoranAudioProcessor processor;
    juce::MidiBuffer midi;

    void set (const char* id, float value) { Vexoran::Testing::setParameter (processor.getParameters(), id, value); }

    void prepare (int blockSize = 512, double sampleRate = fs) { processor.prepareToPlay (sampleRate, blockSize); }

    // The third fillNoise argument comes from the size and channel count, so calls with the same
    // shape pass the same value.
    juce::AudioBuffer<float> noise (int numSamples, float amplitude = 0.5f, int channels = 2)
    {
        juce::AudioBuffer<float> buffer (channels, numSamples);
        fillNoise (buffer, amplitude, numSamples + channels);
        return buffer;
    }

    // Processes a copy, leaving the caller's input intact for comparison; hostBypass routes
    // through processBlockBypassed instead of processBlock.
    juce::AudioBuffer<float> run (const juce::AudioBuffer<float>& input, bool hostBypass = false)
    {
        auto buffer = input;
        if (hostBypass)
            processor.processBlockBypassed (buffer, midi);
        else
            processor.processBlock (buffer, midi);
        return buffer;
    }
};

// Demands bit-for-bit equality; the ASSERT stops at the first mismatch and returns from this
// helper only.
void expectIdentical (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    ASSERT_EQ (a.getNumChannels(), b.getNumChannels());
    ASSERT_EQ (a.getNumSamples(), b.getNumSamples());
    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        for (int i = 0; i < a.getNumSamples(); ++i)
            ASSERT_EQ (a.getSample (ch, i), b.getSample (ch, i)) << "channel " << ch << " sample " << i;
}

// Silent means every channel's peak magnitude is exactly zero; one non-zero sample anywhere fails
// it.
bool isSilent (const juce::AudioBuffer<float>& buffer)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        if (buffer.getMagnitude (ch, 0, buffer.getNumSamples()) != 0.0f)
            return false;
    return true;
}
} // namespace

TEST_F (Processor, UnpreparedOrEmptyBlocksComeBackSilent)
{
    // Before prepareToPlay, a noise block comes back as all zeros.
    EXPECT_TRUE (isSilent (run (noise (256))));

    prepare();
    juce::AudioBuffer<float> empty (2, 0);
    // A zero-sample block after preparing must not disturb the next real block, which then carries
    // signal.
    processor.processBlock (empty, midi);
    EXPECT_FALSE (isSilent (run (noise (256))));

    // releaseResources returns the processor to its unprepared state, and output is silent again.
    processor.releaseResources();
    EXPECT_FALSE (processor.isPrepared());
    EXPECT_TRUE (isSilent (run (noise (256))));
}

TEST_F (Processor, OversizedBlocksAreProcessedInPreparedChunks)
{
    set ("inputGain", 6.0f);
    set ("eqHpfFreq", 300.0f);
    set ("stereoWidth", 150.0f);
    prepare (512);

    // The twin copies the three normalised values before its own prepare, so both processors start
    // from the same settings.
    VexoranAudioProcessor twin;
    for (const auto* id : { "inputGain", "eqHpfFreq", "stereoWidth" })
        twin.getParameters().getParameter (id)->setValueNotifyingHost (processor.getParameters().getParameter (id)->getValue());
    twin.prepareToPlay (fs, 512);

    const auto input = noise (1500);
    const auto whole = run (input);

    auto pieces = input;
    // Feeds the twin the same 1500 samples as 512 + 512 + 476, through views onto pieces' own
    // channel data, so processing writes in place. The chunked result in pieces must match the
    // single oversized call exactly.
    for (const auto& [start, length] : { std::pair { 0, 512 }, std::pair { 512, 512 }, std::pair { 1024, 476 } })
    {
        juce::AudioBuffer<float> view (pieces.getArrayOfWritePointers(), 2, start, length);
        twin.processBlock (view, midi);
    }

    expectIdentical (whole, pieces);
}

TEST_F (Processor, ChannelsFromThirtyOneUpAreSilencedInOversizedBlocks)
{
    prepare (256);
    // 34 channels of 600 samples against a 256-sample prepare, so the block is oversized in both
    // length and channel count.
    auto buffer = noise (600, 0.5f, 34);
    processor.processBlock (buffer, midi);

    for (int ch = 31; ch < 34; ++ch)
        EXPECT_EQ (buffer.getMagnitude (ch, 0, 600), 0.0f) << ch;
    EXPECT_GT (buffer.getMagnitude (0, 0, 600), 0.0f);
}

TEST_F (Processor, BothBypassesPassTheInputUntouched)
{
    // Settings that would change the sound must not reach a bypassed block.
    set ("inputGain", 12.0f);
    set ("outputGain", -6.0f);
    set ("eqHpfFreq", 500.0f);
    set ("stereoWidth", 0.0f);
    prepare();
    // Latency must be zero here, since any delayed path could not match the input sample for
    // sample.
    ASSERT_EQ (processor.getLatencyToReport(), 0);

    // Amplitude 1.5 is above the soft-clip knee, so any clipping of the bypassed block would show.
    const auto input = noise (512, 1.5f);
    expectIdentical (run (input, true), input);

    // The plugin's own bypass parameter must give the same untouched result through the normal
    // processBlock.
    set ("bypass", 1.0f);
    expectIdentical (run (input), input);
}

TEST_F (Processor, NonFiniteOutputSilencesTheBlockAndRecovers)
{
    prepare();
    // Four warm-up blocks make the output meter non-zero, so its drop to zero below is visible.
    for (int i = 0; i < 4; ++i)
        run (noise (512));
    ASSERT_GT (processor.getOutputLevel(), 0.0f);

    for (const auto bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
    {
        auto input = noise (512);
        // One NaN or infinity at channel 1, sample 100, must silence both channels of the whole
        // block and zero the meter; the next clean block must sound again.
        input.setSample (1, 100, bad);
        EXPECT_TRUE (isSilent (run (input)));
        EXPECT_EQ (processor.getOutputLevel(), 0.0f);

        const auto next = run (noise (512));
        EXPECT_FALSE (isSilent (next));
        EXPECT_GT (processor.getOutputLevel(), 0.0f);
    }
}

TEST_F (Processor, AcceptsOnlyMonoOrStereoWithMatchingInput)
{
    using Set = juce::AudioChannelSet;
    // Input and output must match and be mono or stereo; mixed mono/stereo and 5.1 are rejected.
    const struct
    {
        Set in, out;
        bool accepted;
    } cases[] = {
        { Set::mono(), Set::mono(), true },          { Set::stereo(), Set::stereo(), true },
        { Set::mono(), Set::stereo(), false },       { Set::stereo(), Set::mono(), false },
        { Set::create5point1(), Set::create5point1(), false },
    };

    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (processor.checkBusesLayoutSupported (layout), c.accepted) << c.in.getDescription() << " -> " << c.out.getDescription();
    }
}

TEST_F (Processor, DryWetMixesTheUngainedInputWithTheWetPath)
{
    set ("inputGain", 6.0f);
    set ("masterDryWet", 50.0f);
    prepare();

    const auto input = noise (512, 0.2f);
    const auto output = run (input);
    // +6 dB is about 1.995, and the expectation applies it to the wet half only. Because the gain
    // is set before prepare, it holds from sample 0 with no ramp. Noise at 0.2 keeps the wet peak
    // near 0.4, under the soft-clip knee.
    const auto wetGain = std::pow (10.0f, 6.0f / 20.0f);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 512; ++i)
        {
            const auto x = input.getSample (ch, i);
            ASSERT_NEAR (output.getSample (ch, i), 0.5f * x * wetGain + 0.5f * x, 1e-6f);
        }
}

TEST_F (Processor, OutputAmountZeroGivesTheDryPathOnly)
{
    set ("inputGain", 12.0f);
    set ("eqLowMode", 1.0f);
    // Output amount 0 returns the input bit for bit, even with input gain and a low shelf set.
    set ("outMagnitude", 0.0f);
    prepare();

    const auto input = noise (512);
    expectIdentical (run (input), input);
}

TEST_F (Processor, StereoWidthScalesTheSideSignal)
{
    const auto input = noise (512, 0.3f);

    // Width over 100 scales the side signal: 0 collapses to mid, 200 doubles side. For example, L
    // = 0.3 and R = −0.3 at 200 give mid 0 and side 0.6, so the outputs are 0.6 and −0.6. A fresh
    // processor per width avoids ramps.
    for (const auto& [width, sideScale] : { std::pair { 0.0f, 0.0f }, std::pair { 200.0f, 2.0f }, std::pair { 100.0f, 1.0f } })
    {
        VexoranAudioProcessor p;
        Vexoran::Testing::setParameter (p.getParameters(), "stereoWidth", width);
        p.prepareToPlay (fs, 512);
        auto out = input;
        p.processBlock (out, midi);

        for (int i = 0; i < 512; ++i)
        {
            const auto l = input.getSample (0, i), r = input.getSample (1, i);
            const auto mid = (l + r) * 0.5f, side = (l - r) * 0.5f * sideScale;
            ASSERT_NEAR (out.getSample (0, i), mid + side, 1e-6f) << width;
            ASSERT_NEAR (out.getSample (1, i), mid - side, 1e-6f) << width;
        }
    }
}

TEST_F (Processor, MonoLayoutProcessesOneChannel)
{
    juce::AudioProcessor::BusesLayout mono;
    mono.inputBuses.add (juce::AudioChannelSet::mono());
    mono.outputBuses.add (juce::AudioChannelSet::mono());
    ASSERT_TRUE (processor.setBusesLayout (mono));
    // With one channel the expectation leaves only the −6 dB output gain, about 0.501, applied to
    // each sample.
    set ("stereoWidth", 0.0f);
    set ("outputGain", -6.0f);
    prepare();

    const auto input = noise (512, 0.3f, 1);
    const auto output = run (input);
    const auto gain = std::pow (10.0f, -6.0f / 20.0f);
    for (int i = 0; i < 512; ++i)
        ASSERT_NEAR (output.getSample (0, i), input.getSample (0, i) * gain, 1e-6f);
}

TEST (SoftClip, PassesBelowTheKneeAndBendsAbove)
{
    using namespace Vexoran::SoftClip;
    // Inputs at or below the 0.891 knee pass unchanged. Above it, output bends toward 0.891 +
    // 0.075 ≈ 0.966; an input of 2.0 already nearly reaches that, and 1e6 reaches it within 1e−6.
    EXPECT_EQ (processSample (0.5f), 0.5f);
    EXPECT_EQ (processSample (-0.89f), -0.89f);
    EXPECT_NEAR (processSample (2.0f), 0.966f, 0.0005f);
    EXPECT_NEAR (processSample (-2.0f), -0.966f, 0.0005f);
    EXPECT_NEAR (processSample (1.0e6f), 0.891f + 0.07500005f, 1e-6f);

    // Continuous with slope 1 at the knee.
    const auto h = 1.0e-4f;
    EXPECT_NEAR (processSample (0.891f), 0.891f, 1e-6f);
    // The forward difference over h = 1e−4 just above the knee must be 1 within 0.01, so the curve
    // joins the identity without a corner.
    EXPECT_NEAR ((processSample (0.891f + h) - processSample (0.891f)) / h, 1.0f, 0.01f);
}

TEST_F (Processor, WetPathIsSoftClipped)
{
    prepare();
    juce::AudioBuffer<float> input (2, 512);
    for (int i = 0; i < 512; ++i)
    {
        input.setSample (0, i, 2.0f);
        input.setSample (1, i, 0.5f);
    }
    const auto output = run (input);
    // Channel 0 at a constant 2.0 must read the clip ceiling of about 0.966, while channel 1 at
    // 0.5 stays exactly 0.5, so clipping acts per channel.
    EXPECT_NEAR (output.getSample (0, 300), 0.966f, 0.0005f);
    EXPECT_EQ (output.getSample (1, 300), 0.5f);
}

TEST_F (Processor, InputGainRampsOverTwentyMillisecondsAndSparesTheDryPath)
{
    prepare (2048);
    juce::AudioBuffer<float> dc (2, 2048);
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (dc.getWritePointer (ch), 0.01f, 2048);
    // A first block at 0 dB, so the gain change below ramps from a settled value.
    run (dc);

    set ("inputGain", 24.0f);
    const auto target = std::pow (10.0f, 24.0f / 20.0f);
    const auto wet = run (dc);
    constexpr int rampLength = 960; // 20 ms at 48 kHz

    for (const int i : { 0, 239, 479, 959 })
        EXPECT_NEAR (wet.getSample (0, i), 0.01f * (1.0f + (target - 1.0f) * (i + 1) / rampLength), 1e-5f) << i;
    EXPECT_NEAR (wet.getSample (0, 1500), 0.01f * target, 1e-6f);

    // With dry/wet at 0 and a fresh prepare, dropping the input gain back to 0 dB affects only the
    // wet path, so the block must equal the DC input exactly.
    set ("masterDryWet", 0.0f);
    prepare (2048);
    set ("inputGain", 0.0f);
    expectIdentical (run (dc), dc);
}

TEST_F (Processor, OutputLevelRisesFastAndFallsSlowly)
{
    prepare();
    juce::AudioBuffer<float> block (2, 512);
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (block.getWritePointer (ch), 0.5f, 512);

    run (block);
    // The readings fit a meter that closes 60% of the gap to the block's 0.5 level on a rising
    // block (0 → 0.3 → 0.42) and multiplies by 0.95 on a silent one.
    EXPECT_NEAR (processor.getOutputLevel(), 0.3f, 1e-6f);
    run (block);
    EXPECT_NEAR (processor.getOutputLevel(), 0.42f, 1e-6f);

    block.clear();
    run (block);
    EXPECT_NEAR (processor.getOutputLevel(), 0.42f * 0.95f, 1e-6f);
}

TEST_F (Processor, ReportsNoLatencyWithEverySectionOff)
{
    prepare();
    EXPECT_EQ (processor.getLatencyToReport(), 0);
    EXPECT_EQ (processor.getLatencySamples(), 0);
    // A prepared processor at defaults reports no latency either way, a one-second tail, one
    // program and no MIDI in or out.
    EXPECT_DOUBLE_EQ (processor.getTailLengthSeconds(), 1.0);
    EXPECT_EQ (processor.getName(), "Vexoran");
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
}

TEST_F (Processor, AudioThreadNeitherAllocatesNorLocks)
{
    if (! Vexoran::Testing::RealtimeGuard::isAvailable())
        GTEST_SKIP() << "allocation counting is unavailable under a sanitizer";

    prepare (512);
    auto block = noise (512);
    auto oversized = noise (1300);
    auto small = noise (100);
    // One unguarded block first, so the guard counts only the blocks that follow the parameter
    // changes.
    run (block);

    // Parameter changes start ramps and coefficient updates inside the guarded blocks.
    set ("inputGain", 3.0f);
    set ("eqHpfFreq", 250.0f);
    set ("eqHighMode", 1.0f);
    set ("masterDryWet", 70.0f);
    set ("stereoWidth", 130.0f);

    // Covers a prepared-size block, a short 100-sample block, a 1300-sample block split into
    // prepared chunks, and a host-bypassed block.
    Vexoran::Testing::RealtimeGuard guard;
    processor.processBlock (block, midi);
    processor.processBlock (small, midi);
    processor.processBlock (oversized, midi);
    processor.processBlockBypassed (block, midi);
    EXPECT_EQ (guard.allocations(), 0);
    EXPECT_EQ (guard.locks(), 0);
}

TEST_F (Processor, EverySectionRunsWithoutAllocatingOrLocking)
{
    if (! Vexoran::Testing::RealtimeGuard::isAvailable())
        GTEST_SKIP() << "allocation counting is unavailable under a sanitizer";

    const std::pair<const char*, float> settings[] = {
        { "compEnabled", 1.0f }, { "compAmount", 80.0f },   { "compTransients", -40.0f }, { "distEnabled", 1.0f },
        { "distDrive", 70.0f },  { "distCrunch", 60.0f },   { "distDamp", 5000.0f },      { "boomEnabled", 1.0f },
        { "compBoomAmount", 50.0f }, { "tapeEnabled", 1.0f }, { "tapeSat", 60.0f },       { "tapeWow", 40.0f },
        { "tapeFlutter", 40.0f }, { "tapeWear", 50.0f },    { "tapeFlux", 50.0f },        { "resEnabled", 1.0f },
        { "resMix", 60.0f },     { "resSampleRate", 11025.0f }, { "resBitDepth", 6.0f },  { "masterDryWet", 70.0f },
    };
    for (const auto& [id, value] : settings)
        set (id, value);
    prepare (512);

    auto block = noise (512);
    run (block);
    // Mode, solo and tape changes made after the warm block must be absorbed inside the guarded
    // blocks.
    set ("distMode", 2.0f);
    set ("compBoomSolo", 1.0f);
    set ("tapeEnabled", 0.0f);

    // Only the audio thread's calls are guarded: a host setting a parameter may lock.
    const auto guardedBlocks = [&] (int count) {
        Vexoran::Testing::RealtimeGuard guard;
        for (int i = 0; i < count; ++i)
            processor.processBlock (block, midi);
        processor.processBlockBypassed (block, midi);
        EXPECT_EQ (guard.allocations(), 0);
        EXPECT_EQ (guard.locks(), 0);
    };

    guardedBlocks (8);
    // Re-enabling tape is then checked on its own with one guarded block.
    set ("tapeEnabled", 1.0f);
    guardedBlocks (1);
}

TEST_F (Processor, BypassFadesNeitherAllocateNorLock)
{
    if (! Vexoran::Testing::RealtimeGuard::isAvailable())
        GTEST_SKIP() << "allocation counting is unavailable under a sanitizer";

    for (const auto* id : { "compEnabled", "distEnabled", "tapeEnabled", "resEnabled" })
        set (id, 1.0f);
    set ("distDrive", 60.0f);
    set ("tapeFlutter", 50.0f);
    set ("resMix", 50.0f);
    prepare (512);

    auto block = noise (512);
    run (block);

    // Into bypass until the processed path has faded out, and out of it until it has faded in.
    Vexoran::Testing::RealtimeGuard guard;
    // Four bypassed blocks then twelve normal ones, all under one guard, with four sections
    // running.
    for (int i = 0; i < 4; ++i)
        processor.processBlockBypassed (block, midi);
    for (int i = 0; i < 12; ++i)
        processor.processBlock (block, midi);
    EXPECT_EQ (guard.allocations(), 0);
    EXPECT_EQ (guard.locks(), 0);
}

TEST_F (Processor, OffersItsOwnBypassAsTheHostsInEveryFormat)
{
    const struct
    {
        juce::AudioProcessor::WrapperType wrapper;
        bool offered;
    } cases[] = {
        { juce::AudioProcessor::wrapperType_VST3, true },       { juce::AudioProcessor::wrapperType_AudioUnit, true },
        { juce::AudioProcessor::wrapperType_Standalone, true }, { juce::AudioProcessor::wrapperType_Undefined, true },
        { juce::AudioProcessor::wrapperType_LV2, true },
    };
    for (const auto& c : cases)
    {
        // The wrapper type applies to the next instance constructed, so it is reset to Undefined
        // at once to keep later instances unaffected.
        juce::AudioProcessor::setTypeOfNextNewPlugin (c.wrapper);
        VexoranAudioProcessor instance;
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        auto* bypass = instance.getBypassParameter();
        EXPECT_EQ (bypass != nullptr, c.offered) << (int) c.wrapper;
        if (bypass != nullptr)
        {
            // The offered bypass must be the same object as the "bypass" parameter in the state.
            EXPECT_EQ (bypass, instance.getParameters().getParameter ("bypass"));
        }
    }
}
