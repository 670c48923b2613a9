#include "host/HostTestSupport.h"

#include <gtest/gtest.h>

using namespace Vexoran::HostTesting;

namespace
{
juce::AudioBuffer<float> tone (int channels, int length)
{
    juce::AudioBuffer<float> buffer (channels, length);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < length; ++i)
            buffer.setSample (ch, i, 0.25f * std::sin (0.05f * static_cast<float> (i) + static_cast<float> (ch)));
    return buffer;
}
} // namespace

TEST (RenderTool, DemoRendersTheBuiltInLoop)
{
    ScratchFolder scratch;
    const auto out = scratch.file ("demo.wav");
    const auto run = runRenderTool ({ "--quiet", "--demo", out.getFullPathName() });
    ASSERT_EQ (run.exitCode, 0) << run.output;

    const auto audio = readAudio (out);
    EXPECT_EQ (audio.sampleRate, 48000.0);
    EXPECT_EQ (audio.buffer.getNumChannels(), 2);
    EXPECT_GT (audio.buffer.getNumSamples(), 4 * 48000);
    const auto peak = audio.buffer.getMagnitude (0, audio.buffer.getNumSamples());
    EXPECT_GT (peak, 0.3f);
    EXPECT_LE (peak, 0.97f);
}

TEST (RenderTool, AppliesSettingsAndKeepsMonoAndTheFileFormat)
{
    ScratchFolder scratch;
    const auto in = scratch.file ("mono.wav");
    const auto out = scratch.file ("mono-out.wav");
    const auto input = tone (1, 4000);
    ASSERT_TRUE (writeWav (in, input, 44100.0, 32));

    const auto run = runRenderTool ({ "--quiet", "--block", "100", "--bits", "24", "--set", "outputGain=-6", in.getFullPathName(), out.getFullPathName() });
    ASSERT_EQ (run.exitCode, 0) << run.output;

    const auto audio = readAudio (out);
    ASSERT_EQ (audio.buffer.getNumChannels(), 1);
    ASSERT_EQ (audio.buffer.getNumSamples(), 4000);
    EXPECT_EQ (audio.sampleRate, 44100.0);
    const auto gain = std::pow (10.0f, -6.0f / 20.0f);
    for (int i = 0; i < 4000; i += 37)
        ASSERT_NEAR (audio.buffer.getSample (0, i), input.getSample (0, i) * gain, 1.0e-6f) << i; // 24-bit resolution
}

TEST (RenderTool, RefusesBadInputWithOneLineAndLeavesTheInputAlone)
{
    ScratchFolder scratch;
    const auto good = scratch.file ("good.wav");
    ASSERT_TRUE (writeWav (good, tone (2, 1000), 48000.0));
    const auto goodSize = good.getSize();

    const auto text = scratch.file ("notes.wav");
    text.replaceWithText ("not audio at all");
    const auto surround = scratch.file ("surround.wav");
    ASSERT_TRUE (writeWav (surround, tone (6, 1000), 48000.0));
    const auto link = scratch.file ("link.wav");
    ASSERT_TRUE (good.createSymbolicLink (link, true));

    const auto out = scratch.file ("out.wav").getFullPathName();
    const struct
    {
        juce::StringArray args;
        const char* expected;
    } cases[] = {
        { { scratch.file ("missing.wav").getFullPathName(), out }, "no such file" },
        { { text.getFullPathName(), out }, "not a readable WAV, AIFF or FLAC file" },
        { { surround.getFullPathName(), out }, "6 channels" },
        { { good.getFullPathName(), good.getFullPathName() }, "is the input file" },
        { { good.getFullPathName(), link.getFullPathName() }, "is the input file" },
        { { "--set", "noSuchThing=1", good.getFullPathName(), out }, "unknown parameter 'noSuchThing'" },
        { { "--set", "compAmount=150", good.getFullPathName(), out }, "outside its range 0 .. 100" },
        { { "--set", "inputGain=loud", good.getFullPathName(), out }, "outside its range -24 .. 24" },
        { { "--set", "distMode=Fuzz", good.getFullPathName(), out }, "Soft, Medium, Hard, Thick Tube" },
        { { "--block", "0", good.getFullPathName(), out }, "--block needs" },
        { { good.getFullPathName() }, "expected an input and an output" },
    };

    for (const auto& c : cases)
    {
        juce::StringArray args { "--quiet" };
        args.addArray (c.args);
        const auto run = runRenderTool (args);
        SCOPED_TRACE (args.joinIntoString (" "));
        EXPECT_NE (run.exitCode, 0);
        EXPECT_TRUE (run.output.contains (c.expected)) << run.output;
        EXPECT_TRUE (run.output.startsWith ("vexoran-render: ")) << run.output;
        EXPECT_EQ (run.output.trim().indexOfChar ('\n'), -1) << run.output;
    }

    EXPECT_EQ (good.getSize(), goodSize);
    EXPECT_FALSE (scratch.file ("out.wav").exists());
}

TEST (RenderTool, KeepLatencyLengthensTheOutputByTheLatency)
{
    ScratchFolder scratch;
    const auto in = scratch.file ("in.wav");
    ASSERT_TRUE (writeWav (in, tone (2, 3000), 48000.0));

    const auto plain = scratch.file ("plain.wav");
    const auto kept = scratch.file ("kept.wav");
    ASSERT_EQ (runRenderTool ({ "--quiet", in.getFullPathName(), plain.getFullPathName() }).exitCode, 0);
    const auto run = runRenderTool ({ "--keep-latency", in.getFullPathName(), kept.getFullPathName() });
    ASSERT_EQ (run.exitCode, 0);

    const auto latency = run.output.fromFirstOccurrenceOf ("latency ", false, false).getIntValue();
    EXPECT_EQ (readAudio (plain).buffer.getNumSamples(), 3000);
    EXPECT_EQ (readAudio (kept).buffer.getNumSamples(), 3000 + latency);
}
