/*
 * Checks that the processor's declared tail covers how long the boom section really rings, that
 * the declared value follows the boom and tape parameters, and that a changed tail reaches
 * listeners on the message thread. ringAfterTheInput renders a loud half second, then silence, on
 * one processor and measures the ring. declaredTail asks a second, unprepared processor with the
 * same settings. Both get their settings from apply, so the two agree. pumpMessages drives the
 * message loop so that asynchronous change notices can arrive before the count is read.
 */
#include "engine/VexoranAudioProcessor.h"
#include "support/AudioTestUtils.h"

#include <gtest/gtest.h>

#include <cmath>

// Hosts stop calling a plug-in once the declared tail has passed after the input ended, so
// the tail must last until the output has fallen to -90 dBFS, for every setting.

namespace juce
{
// The framework's own step of its message loop, which its headers do not declare on Linux.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

using Vexoran::Testing::setParameter;

namespace
{
constexpr int hostBlock = 512;

struct Boom
{
    const char* name;
    float amount, decay, frequency;
    bool tape;
    // Fields are in parameter units; name is used only to label results and failures.
    bool kick = false; // a decaying sine with a click, through +24 dB of input gain, instead of a steady sine
};

// Writes only these six parameters, so everything else stays at its default; kick settings also
// get +24 dB of input gain.
void apply (VexoranAudioProcessor& processor, const Boom& boom)
{
    auto& tree = processor.getParameters();
    setParameter (tree, "boomEnabled", 1.0f);
    setParameter (tree, "compBoomAmount", boom.amount);
    setParameter (tree, "compBoomDecay", boom.decay);
    setParameter (tree, "compBoomFreq", boom.frequency);
    setParameter (tree, "tapeEnabled", boom.tape ? 1.0f : 0.0f);
    setParameter (tree, "inputGain", boom.kick ? 24.0f : 0.0f);
}

// Seconds from the end of the input to the last output sample above -90 dBFS: a loud sine at
// the boom's frequency (or a kick) for half a second, then silence.
double ringAfterTheInput (const Boom& boom, double sampleRate)
{
    VexoranAudioProcessor processor;
    apply (processor, boom);
    processor.prepareToPlay (sampleRate, hostBlock);

    const auto inputEnd = static_cast<int> (0.5 * sampleRate);
    const auto numSamples = static_cast<int> (5.0 * sampleRate);
    // The -90 dBFS limit as a linear level: 10^(-4.5), about 3.16e-5.
    const auto threshold = std::pow (10.0, -90.0 / 20.0);
    int lastLoud = 0;

    juce::AudioBuffer<float> buffer (2, hostBlock);
    juce::MidiBuffer midi;
    for (int start = 0; start < numSamples; start += hostBlock)
    {
        Vexoran::Testing::fillSine (buffer, boom.frequency, sampleRate, 0.9f, start);
        for (int i = 0; i < hostBlock; ++i)
            for (int ch = 0; ch < 2; ++ch)
            {
                const auto n = start + i;
                // An 18.0 impulse at the first sample plus the sine under an 80 ms exponential
                // envelope. At 44.1 kHz that is 3528 samples, so by the end of the input the
                // envelope is near e^-6.25, about 0.002.
                const auto kick = (n == 0 ? 18.0f : 0.0f) + buffer.getSample (ch, i) * static_cast<float> (std::exp (-n / (0.08 * sampleRate)));
                // From inputEnd onward (22050 samples at 44.1 kHz) the input is silent.
                buffer.setSample (ch, i, n >= inputEnd ? 0.0f : (boom.kick ? kick : buffer.getSample (ch, i)));
            }

        processor.processBlock (buffer, midi);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < hostBlock; ++i)
                if (std::abs (buffer.getSample (ch, i)) > threshold)
                    lastLoud = std::max (lastLoud, start + i);
    }
    // If the ring reaches the last second of the five-second render, it may have been cut short,
    // and the measured time would be too small.
    EXPECT_LT (lastLoud, numSamples - static_cast<int> (sampleRate)) << "still ringing near the end of the render";
    // For example, a last loud sample at 110250 with input ending at 22050, at 44.1 kHz, gives 2.0
    // s.
    return (lastLoud - inputEnd) / sampleRate;
}

void pumpMessages (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + milliseconds;
    while (juce::Time::getMillisecondCounterHiRes() < end)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
}

double declaredTail (const Boom& boom)
{
    VexoranAudioProcessor processor;
    apply (processor, boom);
    return processor.getTailLengthSeconds();
}
} // namespace

TEST (TailLength, CoversTheBoomDownTo90dB)
{
    // The longest ring first: decay 100 at 30 Hz was still at -66 dBFS a second after the input.
    const Boom booms[] = {
        { "Longest", 100.0f, 100.0f, 30.0f, false },
        { "LongestThroughTape", 100.0f, 100.0f, 30.0f, true },
        { "LongestFromAKick", 100.0f, 100.0f, 30.0f, false, true },
        { "Middle", 60.0f, 70.0f, 60.0f, false },
        { "Short", 100.0f, 20.0f, 150.0f, true },
    };

    for (const auto& boom : booms)
        for (const auto rate : { 44100.0, 96000.0 })
        {
            const auto ring = ringAfterTheInput (boom, rate);
            const auto tail = declaredTail (boom);
            RecordProperty (std::string (boom.name) + "_" + std::to_string (static_cast<int> (rate)),
                            "rings " + std::to_string (ring) + " s, declared " + std::to_string (tail) + " s");
            EXPECT_GE (tail, ring) << boom.name << " at " << rate;
            // The one-second floor is part of the bound because a tail never drops below it, as
            // FollowsTheSettings shows.
            EXPECT_LE (tail, std::max (1.0, 1.5 * ring)) << boom.name << " at " << rate << ": no longer than it needs";
        }
}

TEST (TailLength, FollowsTheSettings)
{
    VexoranAudioProcessor processor;
    EXPECT_DOUBLE_EQ (processor.getTailLengthSeconds(), 1.0) << "nothing rings: the filters' second";

    apply (processor, { "", 100.0f, 100.0f, 30.0f, false });
    const auto longest = processor.getTailLengthSeconds();
    EXPECT_GT (longest, 2.0);

    setParameter (processor.getParameters(), "compBoomFreq", 60.0f);
    // If the longest tail is 3.002 s, the expected tail at 60 Hz is 0.002 + 1.5 = 1.502 s.
    EXPECT_NEAR (processor.getTailLengthSeconds(), 0.002 + (longest - 0.002) / 2.0, 0.01) << "twice the frequency rings half as long";

    setParameter (processor.getParameters(), "tapeEnabled", 1.0f);
    const auto withTape = processor.getTailLengthSeconds();
    setParameter (processor.getParameters(), "tapeEnabled", 0.0f);
    EXPECT_NEAR (withTape - processor.getTailLengthSeconds(), 0.044, 1.0e-9) << "the tape's delay at its furthest reach";

    setParameter (processor.getParameters(), "compBoomAmount", 0.0f);
    // Zero amount or a disabled boom falls back to the one-second floor.
    EXPECT_DOUBLE_EQ (processor.getTailLengthSeconds(), 1.0) << "a boom at amount 0 does not ring";
    setParameter (processor.getParameters(), "compBoomAmount", 100.0f);
    setParameter (processor.getParameters(), "boomEnabled", 0.0f);
    EXPECT_DOUBLE_EQ (processor.getTailLengthSeconds(), 1.0);
}

TEST (TailLength, TheHostHearsOfANewTailFromTheMessageThread)
{
    struct Counter : juce::AudioProcessorListener
    {
        int changes = 0;
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override
        {
            // The notice has to arrive on the message thread, not the audio or parameter thread.
            EXPECT_TRUE (juce::MessageManager::existsAndIsCurrentThread());
            ++changes;
        }
    };

    VexoranAudioProcessor processor;
    processor.prepareToPlay (48000.0, hostBlock);
    Counter counter;
    processor.addListener (&counter);

    pumpMessages (400);
    // Preparing and adding the listener alone must not produce a notice.
    EXPECT_EQ (counter.changes, 0) << "nothing new to tell";

    apply (processor, { "", 100.0f, 100.0f, 30.0f, false });
    pumpMessages (400);
    // apply writes six parameters, yet exactly one notice is expected.
    EXPECT_EQ (counter.changes, 1);

    // counter was declared after processor, so it is destroyed first and must be unregistered
    // before then.
    processor.removeListener (&counter);
}
