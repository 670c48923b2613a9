#include "engine/VexoranAudioProcessor.h"
#include "support/AudioTestUtils.h"

#include <complex>
#include <gtest/gtest.h>

using Vexoran::Testing::fillNoise;
using Vexoran::Testing::rms;
using Vexoran::Testing::toDecibels;

namespace
{
constexpr double fs = 48000.0;
constexpr int blockSize = 512;

struct Engine
{
    VexoranAudioProcessor processor;
    juce::MidiBuffer midi;

    Engine& set (const char* id, float value)
    {
        Vexoran::Testing::setParameter (processor.getParameters(), id, value);
        return *this;
    }

    Engine& prepare (double sampleRate = fs)
    {
        processor.prepareToPlay (sampleRate, blockSize);
        return *this;
    }

    // Processes the whole buffer in blocks, in place.
    void run (juce::AudioBuffer<float>& audio, bool hostBypass = false)
    {
        for (int start = 0; start < audio.getNumSamples(); start += blockSize)
        {
            const auto n = std::min (blockSize, audio.getNumSamples() - start);
            juce::AudioBuffer<float> view (audio.getArrayOfWritePointers(), audio.getNumChannels(), start, n);
            if (hostBypass)
                processor.processBlockBypassed (view, midi);
            else
                processor.processBlock (view, midi);
        }
    }

    // Runs a block of silence the way the host then goes on (a host switching its bypass in
    // between would hear the crossfade), and reads the latency.
    int latency (bool hostBypass = false)
    {
        juce::AudioBuffer<float> silence (2, blockSize);
        silence.clear();
        if (hostBypass)
            processor.processBlockBypassed (silence, midi);
        else
            processor.processBlock (silence, midi);
        return processor.getLatencyToReport();
    }
};

juce::AudioBuffer<float> noise (int length, float amplitude = 0.4f)
{
    juce::AudioBuffer<float> b (2, length);
    fillNoise (b, amplitude, length);
    return b;
}

// Largest |out[n + delay] - in[n]| over the overlap.
float delayedDifference (const juce::AudioBuffer<float>& in, const juce::AudioBuffer<float>& out, int delay)
{
    float worst = 0.0f;
    for (int ch = 0; ch < in.getNumChannels(); ++ch)
        for (int i = 0; i + delay < in.getNumSamples(); ++i)
            worst = std::max (worst, std::abs (out.getSample (ch, i + delay) - in.getSample (ch, i)));
    return worst;
}

bool silentBefore (const juce::AudioBuffer<float>& out, int length)
{
    for (int ch = 0; ch < out.getNumChannels(); ++ch)
        if (out.getMagnitude (ch, 0, length) != 0.0f)
            return false;
    return true;
}

// Steady-state gain in dB of a sine through the engine.
double gainAt (Engine& engine, double frequency)
{
    const auto length = static_cast<int> (fs);
    juce::AudioBuffer<float> audio (2, length);
    Vexoran::Testing::fillSine (audio, frequency, fs, 0.25f);
    engine.run (audio);
    const auto tail = length / 2;
    return toDecibels (rms (audio.getReadPointer (0, length - tail), tail) / (0.25 / std::sqrt (2.0)));
}

int drumBussLatency()
{
    Engine e;
    return e.set ("compEnabled", 1.0f).prepare().latency();
}
} // namespace

TEST (SectionControl, LatencyFollowsTheSwitches)
{
    const auto drum = drumBussLatency();
    EXPECT_GT (drum, 24);

    const struct
    {
        const char* sw;
        int expected;
    } cases[] = {
        { nullptr, 0 },         { "compEnabled", drum }, { "distEnabled", drum },
        { "boomEnabled", drum }, { "tapeEnabled", 1056 }, { "resEnabled", 0 },
    };

    for (const auto& c : cases)
    {
        Engine e;
        if (c.sw != nullptr)
            e.set (c.sw, 1.0f);
        EXPECT_EQ (e.prepare().latency(), c.expected) << (c.sw ? c.sw : "none");
    }

    Engine both;
    EXPECT_EQ (both.set ("distEnabled", 1.0f).set ("tapeEnabled", 1.0f).prepare().latency(), drum + 1056);

    Engine at44;
    EXPECT_EQ (at44.set ("tapeEnabled", 1.0f).prepare (44100.0).latency(), 970);
}

TEST (SectionControl, BypassesDelayTheInputByTheReportedLatencyInEveryCombination)
{
    const char* const drumSwitches[] = { nullptr, "compEnabled", "distEnabled", "boomEnabled" };

    for (const auto* drum : drumSwitches)
        for (const bool tape : { false, true })
            for (const bool res : { false, true })
                for (const bool hostBypass : { false, true })
                {
                    Engine e;
                    if (drum != nullptr)
                        e.set (drum, 1.0f);
                    e.set ("tapeEnabled", tape ? 1.0f : 0.0f).set ("resEnabled", res ? 1.0f : 0.0f);
                    // Settings that would change the sound if they reached the audio.
                    e.set ("compAmount", 80.0f).set ("distDrive", 70.0f).set ("compBoomAmount", 60.0f);
                    e.set ("tapeSat", 90.0f).set ("tapeWow", 50.0f).set ("resMix", 100.0f).set ("resBitDepth", 4.0f);
                    e.set ("inputGain", 9.0f).set ("outputGain", -4.0f);
                    if (! hostBypass)
                        e.set ("bypass", 1.0f);
                    e.prepare();

                    const auto latency = e.latency (hostBypass);
                    const auto input = noise (8192, 0.9f);
                    auto output = input;
                    e.run (output, hostBypass);

                    SCOPED_TRACE (juce::String (drum ? drum : "no drum") + (tape ? " tape" : "") + (res ? " res" : "")
                                  + (hostBypass ? " host bypass" : " bypass parameter"));
                    EXPECT_EQ (delayedDifference (input, output, latency), 0.0f);
                }
}

TEST (SectionControl, DryOnlyMixIsTheDelayedInputUnlessTheWetPathShiftsItsPhase)
{
    // Without the drive or a band-stage feature the dry path is a pure delay: bit-exact.
    Engine plain;
    plain.set ("compEnabled", 1.0f).set ("compAmount", 60.0f).set ("tapeEnabled", 1.0f).set ("tapeSat", 70.0f);
    plain.set ("tapeWow", 80.0f).set ("resEnabled", 1.0f).set ("resMix", 100.0f).set ("masterDryWet", 0.0f).prepare();
    const auto latency = plain.latency();
    const auto input = noise (16384);
    auto output = input;
    plain.run (output);
    EXPECT_EQ (delayedDifference (input, output, latency), 0.0f);

    // With the band stage or the drive the dry path gets the wet path's phase response (the
    // band split, the damp's phase, the oversampler's filters and the DC blocker's phase), but
    // keeps its level: samples differ, levels stay at 0 dB.
    Engine shaped;
    shaped.set ("compEnabled", 1.0f).set ("compTransients", 40.0f).set ("masterDryWet", 0.0f).prepare();
    Engine driven;
    driven.set ("distEnabled", 1.0f).set ("distDrive", 60.0f).set ("masterDryWet", 0.0f).prepare();
    for (auto* engine : { &shaped, &driven })
    {
        auto shifted = input;
        engine->run (shifted);
        EXPECT_GT (delayedDifference (input, shifted, engine->latency()), 0.01f);

        for (const double f : { 20.0, 40.0, 150.0, 1000.0, 6000.0, 15000.0 })
            EXPECT_NEAR (gainAt (*engine, f), 0.0, 0.05) << f;
    }
}

TEST (SectionControl, PhaseMatchedDryPathAddsInPhaseWithTheBandStage)
{
    Engine e;
    e.set ("compEnabled", 1.0f).set ("compTransients", 0.01f).set ("masterDryWet", 50.0f).prepare();

    // What the band stage does to mid and high at the default damp of 20 kHz: the mix may
    // lose only that, as if the dry half were exactly in phase with the wet half.
    const auto n = std::tan (juce::MathConstants<double>::pi * 20000.0 / fs);
    const auto damp = [n] (double f) {
        const auto z = std::polar (1.0, -2.0 * juce::MathConstants<double>::pi * f / fs);
        return n / (n + 1.0) * (1.0 + z) / (1.0 + (n - 1.0) / (n + 1.0) * z);
    };

    for (const double f : { 20.0, 60.0, 150.0, 400.0, 1000.0, 3000.0, 6000.0, 10000.0, 15000.0, 20000.0 })
        EXPECT_NEAR (gainAt (e, f), toDecibels (0.5 * std::abs (damp (f)) + 0.5), 0.25) << f << " Hz";
}

TEST (SectionControl, InactiveBandStageMixesToTheDelayedInput)
{
    Engine e;
    e.set ("compEnabled", 1.0f).set ("masterDryWet", 50.0f).prepare();
    const auto latency = e.latency();
    const auto input = noise (8192);
    auto output = input;
    e.run (output);
    EXPECT_LT (delayedDifference (input, output, latency), 1.0e-7f);
}

TEST (SectionControl, MagnitudeZeroSilencesEverySectionButKeepsTheLatency)
{
    Engine e;
    e.set ("magnitude", 0.0f).set ("compEnabled", 1.0f).set ("compAmount", 100.0f).set ("compTransients", 100.0f);
    e.set ("distEnabled", 1.0f).set ("distDrive", 100.0f).set ("distCrunch", 100.0f).set ("boomEnabled", 1.0f);
    e.set ("compBoomAmount", 100.0f).set ("tapeEnabled", 1.0f).set ("tapeSat", 100.0f).set ("tapeWow", 100.0f);
    e.set ("tapeWear", 100.0f).set ("resEnabled", 1.0f).set ("resMix", 100.0f).set ("resBitDepth", 4.0f).prepare();

    const auto latency = e.latency();
    EXPECT_EQ (latency, drumBussLatency() + 1056);

    const auto input = noise (8192);
    auto output = input;
    e.run (output);
    EXPECT_EQ (delayedDifference (input, output, latency), 0.0f);
}

TEST (SectionControl, TapeStartsFromSilenceWhenSwitchedBackOn)
{
    Engine e;
    e.set ("tapeEnabled", 1.0f).prepare();
    auto loud = noise (4096, 0.8f);
    e.run (loud);

    // Off for longer than the 20 ms fade-out, so the tape has really stopped.
    e.set ("tapeEnabled", 0.0f);
    auto off = noise (4 * blockSize);
    e.run (off);

    e.set ("tapeEnabled", 1.0f);
    juce::AudioBuffer<float> quiet (2, 1024);
    quiet.clear();
    e.run (quiet);
    EXPECT_TRUE (silentBefore (quiet, 1024));
}

TEST (SectionControl, DrumBussSwitchedOffStartsFromSilenceAgain)
{
    Engine e;
    e.set ("boomEnabled", 1.0f).set ("compBoomAmount", 100.0f).set ("compBoomDecay", 100.0f).prepare();
    auto hit = noise (4096, 0.8f);
    e.run (hit);

    // Off for longer than the 20 ms fade-out, so the drum buss has really stopped.
    e.set ("boomEnabled", 0.0f);
    auto pause = noise (4 * blockSize, 0.0f);
    e.run (pause);

    e.set ("boomEnabled", 1.0f);
    juce::AudioBuffer<float> quiet (2, 2048);
    quiet.clear();
    e.run (quiet);
    EXPECT_TRUE (silentBefore (quiet, 2048));
}

TEST (SectionControl, PublishesTheCompressorsGainReduction)
{
    Engine e;
    e.set ("compEnabled", 1.0f).set ("compAmount", 100.0f).prepare();
    auto loud = noise (48000, 0.9f);
    e.run (loud);
    EXPECT_LT (e.processor.getGainReductionDb(), -1.0f);
    EXPECT_GE (e.processor.getGainReductionDb(), -100.0f);

    // Once the make-up ramp has settled at amount 0 the compressor is skipped and reads 0.
    e.set ("compAmount", 0.0f);
    auto more = noise (4096);
    e.run (more);
    EXPECT_EQ (e.processor.getGainReductionDb(), 0.0f);
}

TEST (SectionControl, LeavingBypassPlaysTheAlignedInputUntilTheSectionsHaveRefilled)
{
    for (const bool hostBypass : { false, true })
    {
        SCOPED_TRACE (hostBypass ? "host bypass" : "bypass parameter");
        Engine e;
        e.set ("distEnabled", 1.0f).set ("distDrive", 60.0f).set ("compEnabled", 1.0f).set ("compAmount", 50.0f).prepare();
        const auto latency = e.latency();

        // Processed, then bypassed long enough for the fade to settle, then processed again.
        const auto input = noise (12 * blockSize);
        auto output = input;
        const auto block = [&] (int index) {
            return juce::AudioBuffer<float> (output.getArrayOfWritePointers(), 2, index * blockSize, blockSize);
        };
        for (int i = 0; i < 12; ++i)
        {
            const auto bypassed = i >= 2 && i < 6;
            if (! hostBypass)
                e.set ("bypass", bypassed ? 1.0f : 0.0f);
            auto view = block (i);
            if (hostBypass && bypassed)
                e.processor.processBlockBypassed (view, e.midi);
            else
                e.processor.processBlock (view, e.midi);
        }

        // While the sections fill again from silence, the aligned input plays on: no stale
        // sample from before the bypass and no silence.
        const auto leave = 6 * blockSize;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = leave; i < leave + latency + 200; ++i)
                ASSERT_EQ (output.getSample (ch, i), input.getSample (ch, i - latency)) << "sample " << i - leave << " after leaving";

        int longestSilence = 0;
        for (int i = 0, run = 0; i < output.getNumSamples(); ++i)
        {
            run = output.getSample (0, i) == 0.0f ? run + 1 : 0;
            if (i > latency)
                longestSilence = std::max (longestSilence, run);
        }
        EXPECT_LT (longestSilence, 2);
    }
}
