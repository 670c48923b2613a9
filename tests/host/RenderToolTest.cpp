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
        { { "--set", "inputGain=loud", good.getFullPathName(), out }, "is not a number (its range is -24 .. 24)" },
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

TEST (RenderTool, RoughEdgesAnswerWithOneHelpfulLineAndTheRightStatus)
{
    ScratchFolder scratch;
    const auto good = scratch.file ("good.wav");
    ASSERT_TRUE (writeWav (good, tone (2, 1000), 48000.0));
    const auto folder = scratch.file ("kit");
    ASSERT_TRUE (folder.createDirectory());
    const auto out = scratch.file ("out.wav");

    // "@" stands for the scratch folder's path in the arguments and in the expected line.
    const struct
    {
        juce::StringArray args;
        const char* line; // stdout and stderr together, without the line end
        int status;
    } cases[] = {
        { { "@/kit", "@/out.wav" },
          "vexoran-render: cannot open '@/kit': it is a folder; to render the audio files in it, name an output folder with --out-dir", 1 },
        { { "@/good.wav", "@/kit" }, "vexoran-render: the output '@/kit' is a folder; to render into a folder, name it with --out-dir", 1 },
        { { "@/good.wav", "@/kit", "@/out.wav" },
          "vexoran-render: expected an input and an output path; to render several inputs, name an output folder with --out-dir", 1 },
        { { "--set", "compAmount=abc", "@/good.wav", "@/out.wav" },
          "vexoran-render: value 'abc' for compAmount is not a number (its range is 0 .. 100)", 1 },
        { { "--set", "compAmount=150", "@/good.wav", "@/out.wav" }, "vexoran-render: value '150' for compAmount is outside its range 0 .. 100", 1 },
        { { "--set", "bypass=maybe", "@/good.wav", "@/out.wav" }, "vexoran-render: value 'maybe' for bypass is not on or off", 1 },
        { { "--set", "distMode=Fuzz", "@/good.wav", "@/out.wav" },
          "vexoran-render: value 'Fuzz' for distMode is not one of Soft, Medium, Hard, Thick Tube (or 0 .. 3)", 1 },
        { { "--preset", "Boom Bap", "@/good.wav", "@/out.wav" }, "vexoran-render: no preset named 'Boom Bap'; close names: Boom-Bap Bus", 1 },
        { { "--preset", "tape glue", "@/good.wav", "@/out.wav" },
          "vexoran-render: no preset named 'tape glue'; close names: Master Glue, Tape Master, Pluck Glue, Vocal Glue, Glue Bus", 1 },
        { { "--set", "drivemode=Hard", "@/good.wav", "@/out.wav" }, "vexoran-render: unknown parameter 'drivemode'; did you mean distMode (Drive Mode)?", 1 },
        { { "--set", "comp=1", "@/good.wav", "@/out.wav" },
          "vexoran-render: unknown parameter 'comp'; did you mean compAmount, compAttack, compEnabled?", 1 },
        { { "--set", "zzzzzzzzzzzz=1", "@/good.wav", "@/out.wav" }, "vexoran-render: unknown parameter 'zzzzzzzzzzzz' (--list-params lists them)", 1 },
        // Accepted: IDs, choice names and preset names in any letter case.
        { { "--set", "DISTMODE=hard", "--set", "distenabled=ON", "--preset", "boom-bap bus", "--quiet", "@/good.wav", "@/out.wav" }, "", 0 },
    };

    const auto path = scratch.folder.getFullPathName();
    for (const auto& c : cases)
    {
        juce::StringArray args;
        for (const auto& arg : c.args)
            args.add (arg.replace ("@", path));
        SCOPED_TRACE (args.joinIntoString (" "));
        const auto run = runRenderTool (args);
        EXPECT_EQ (run.exitCode, c.status);
        EXPECT_EQ (run.output, juce::String (c.line).replace ("@", path) + (c.status == 0 ? "" : "\n")) << run.output;
    }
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

namespace
{
struct Snapshot
{
    ToolRun run;
    juce::Image image;
};

Snapshot snapshot (const juce::File& out, const juce::StringArray& options)
{
    juce::StringArray args { "--quiet", "--snapshot", out.getFullPathName() };
    args.addArray (options);
    Snapshot shot;
    shot.run = runRenderTool (args);
    if (shot.run.exitCode == 0)
        shot.image = juce::ImageFileFormat::loadFrom (out);
    return shot;
}

/** How many pixels of a coarse grid differ from the one before them: a flat or empty
    picture has none. */
int changesAcrossGrid (const juce::Image& image)
{
    int changes = 0;
    juce::Colour previous;
    for (int y = 0; y < image.getHeight(); y += image.getHeight() / 20)
        for (int x = 0; x < image.getWidth(); x += image.getWidth() / 20)
        {
            const auto colour = image.getPixelAt (x, y);
            changes += colour != previous ? 1 : 0;
            previous = colour;
        }
    return changes;
}

bool samePixels (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return false;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}
} // namespace

TEST (RenderTool, SnapshotDrawsTheEditorAtTheAskedSize)
{
    ScratchFolder scratch;
    const struct
    {
        juce::StringArray options;
        int width, height;
    } cases[] = {
        { {}, 600, 800 }, // the default size
        { { "--size", "450x600" }, 450, 600 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + "x" + juce::String (c.height));
        const auto out = scratch.file ("editor-" + juce::String (c.width) + ".png");
        const auto shot = snapshot (out, c.options);
        ASSERT_EQ (shot.run.exitCode, 0) << shot.run.output;
        ASSERT_TRUE (shot.image.isValid()) << "not a readable image: " << out.getFullPathName();
        EXPECT_EQ (shot.image.getWidth(), c.width);
        EXPECT_EQ (shot.image.getHeight(), c.height);

        const auto middle = shot.image.getPixelAt (c.width / 2, c.height / 2);
        EXPECT_EQ (middle.getAlpha(), 255);
        EXPECT_GT (middle.getRed() + middle.getGreen() + middle.getBlue(), 0);
        EXPECT_GT (changesAcrossGrid (shot.image), 40);
    }

    // Nothing but the two pictures is left in the folder (no temporary files).
    EXPECT_EQ (scratch.folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 2);
}

TEST (RenderTool, SnapshotShowsThePresetTheSettingsAndTheHoveredControl)
{
    ScratchFolder scratch;
    const auto plain = snapshot (scratch.file ("plain.png"), { "--size", "360x480" });
    const auto preset = snapshot (scratch.file ("preset.png"), { "--size", "360x480", "--preset", "Boom-Bap Bus", "--set", "distDrive=90" });
    const auto hover = snapshot (scratch.file ("hover.png"), { "--size", "360x480", "--hover", "distDrive" });
    for (const auto* shot : { &plain, &preset, &hover })
    {
        ASSERT_EQ (shot->run.exitCode, 0) << shot->run.output;
        ASSERT_TRUE (shot->image.isValid());
    }

    EXPECT_FALSE (samePixels (plain.image, preset.image));
    EXPECT_FALSE (samePixels (plain.image, hover.image));
}

TEST (RenderTool, SnapshotRefusesABadSizeOrPresetWithOneLine)
{
    ScratchFolder scratch;
    const auto out = scratch.file ("editor.png");
    const struct
    {
        juce::StringArray options;
        const char* expected;
    } cases[] = {
        { { "--size", "0x0" }, "the width must be from 360 to 1200 pixels" },
        { { "--size", "600x600" }, "a width of 600 needs a height of 800" },
        { { "--preset", "No Such Preset" }, "no preset named 'No Such Preset'" },
        { { "--set", "compAmount=150" }, "outside its range 0 .. 100" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.options.joinIntoString (" "));
        const auto shot = snapshot (out, c.options);
        EXPECT_EQ (shot.run.exitCode, 1);
        EXPECT_TRUE (shot.run.output.startsWith ("vexoran-render: ")) << shot.run.output;
        EXPECT_TRUE (shot.run.output.contains (c.expected)) << shot.run.output;
        EXPECT_EQ (shot.run.output.trim().indexOfChar ('\n'), -1) << shot.run.output;
    }
    EXPECT_FALSE (out.exists());
}

namespace
{
/** Every file below the folder whose name has the temporary files' mark. */
int temporaryFilesIn (const juce::File& folder)
{
    return static_cast<int> (folder.findChildFiles (juce::File::findFiles, true, "*_temp*").size());
}

bool writeAiff (const juce::File& file, const juce::AudioBuffer<float>& buffer, double sampleRate)
{
    auto stream = file.createOutputStream();
    if (stream == nullptr)
        return false;
    juce::AiffAudioFormat aiff;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        aiff.createWriterFor (stream.get(), sampleRate, static_cast<unsigned int> (buffer.getNumChannels()), 24, {}, 0));
    if (writer == nullptr)
        return false;
    stream.release();
    return writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
}

bool sameBytes (const juce::File& a, const juce::File& b)
{
    juce::MemoryBlock x, y;
    return a.loadFileAsData (x) && b.loadFileAsData (y) && x == y;
}
} // namespace

TEST (RenderToolBatch, RendersFilesAndNestedFoldersAsSingleRendersDoAndGoesOnPastABrokenFile)
{
    ScratchFolder scratch;
    const auto in = scratch.file ("in");
    ASSERT_TRUE (in.getChildFile ("snares/deep").createDirectory());
    ASSERT_TRUE (writeWav (in.getChildFile ("kick.wav"), tone (2, 3000), 48000.0));
    ASSERT_TRUE (writeWav (in.getChildFile ("snares/deep/snare.WAV"), tone (1, 2500), 44100.0, 24));
    ASSERT_TRUE (writeWav (in.getChildFile ("snares/rim.wav"), tone (2, 1800), 96000.0));
    ASSERT_TRUE (in.getChildFile ("snares/broken.wav").replaceWithText ("not audio"));
    ASSERT_TRUE (in.getChildFile ("notes.txt").replaceWithText ("not an input"));
    ASSERT_TRUE (writeWav (in.getChildFile (".hidden.wav"), tone (2, 100), 48000.0));
    ASSERT_TRUE (in.createSymbolicLink (in.getChildFile ("snares/back-up"), true)); // searched once, not in a loop
    const auto loose = scratch.file ("loose/hat.wav");
    ASSERT_TRUE (loose.getParentDirectory().createDirectory());
    ASSERT_TRUE (writeWav (loose, tone (2, 2200), 48000.0));

    const auto out = scratch.file ("out");
    ASSERT_TRUE (out.createDirectory());
    ASSERT_TRUE (out.getChildFile ("kick.wav").replaceWithText ("an earlier render")); // replaced by the finished render

    // The tape's random wow and flutter make the seed count.
    const juce::StringArray engine { "--preset", "Vinyl Drums", "--set", "tapeEnabled=on", "--set", "tapeWow=80", "--seed", "7" };
    juce::StringArray args { "--jobs", "2", "--out-dir", out.getFullPathName(), in.getFullPathName(), loose.getFullPathName() };
    args.addArray (engine);
    const auto run = runRenderTool (args);

    EXPECT_EQ (run.exitCode, 1);
    EXPECT_EQ (run.output, "vexoran-render: cannot read '" + in.getChildFile ("snares/broken.wav").getFullPathName()
                               + "': not a readable WAV, AIFF or FLAC file\nrendered 4 of 5 files into '" + out.getFullPathName()
                               + "', 1 failed\n");

    const struct
    {
        juce::File input;
        const char* output;
    } rendered[] = {
        { in.getChildFile ("kick.wav"), "kick.wav" },
        { in.getChildFile ("snares/deep/snare.WAV"), "snares/deep/snare.wav" },
        { in.getChildFile ("snares/rim.wav"), "snares/rim.wav" },
        { loose, "hat.wav" },
    };
    for (const auto& r : rendered)
    {
        SCOPED_TRACE (r.output);
        const auto single = scratch.file ("single.wav");
        juce::StringArray singleArgs { "--quiet", r.input.getFullPathName(), single.getFullPathName() };
        singleArgs.addArray (engine);
        ASSERT_EQ (runRenderTool (singleArgs).exitCode, 0);
        EXPECT_TRUE (sameBytes (out.getChildFile (r.output), single));
    }

    // Nothing else: no render of the broken file, the notes or the hidden file, nothing twice
    // through the link, no temporary files.
    EXPECT_EQ (out.findChildFiles (juce::File::findFiles, true).size(), 4);
    EXPECT_EQ (temporaryFilesIn (out), 0);
}

TEST (RenderToolBatch, AnOutputNeverReplacesAnInput)
{
    ScratchFolder scratch;
    const auto pack = scratch.file ("pack");
    const auto rendered = pack.getChildFile ("rendered");
    ASSERT_TRUE (rendered.createDirectory());
    ASSERT_TRUE (writeWav (pack.getChildFile ("a.wav"), tone (2, 1000), 48000.0));
    ASSERT_TRUE (writeAiff (pack.getChildFile ("b.aiff"), tone (2, 1000), 48000.0));
    ASSERT_TRUE (writeWav (pack.getChildFile ("b.wav"), tone (2, 1000), 48000.0));
    ASSERT_TRUE (writeWav (rendered.getChildFile ("a.wav"), tone (2, 500), 48000.0)); // an earlier render
    const auto other = scratch.file ("other/a.wav");
    ASSERT_TRUE (other.getParentDirectory().createDirectory());
    ASSERT_TRUE (writeWav (other, tone (2, 1000), 48000.0));

    const auto path = [] (const juce::File& f) { return f.getFullPathName(); };
    const auto quoted = [] (const juce::File& f) { return f.getFullPathName().quoted ('\''); };
    const struct
    {
        juce::StringArray args;
        juce::String output;
        int status;
    } cases[] = {
        // The output folder is an input folder: every render would replace its input.
        { { "--out-dir", path (pack), path (pack) },
          "vexoran-render: the output folder " + quoted (pack) + " is an input folder; its renders would replace its files (choose another --out-dir)\n",
          1 },
        // An input file inside the output folder, at the place its render would go.
        { { "--out-dir", path (rendered), path (rendered.getChildFile ("a.wav")) },
          "vexoran-render: not rendering " + quoted (rendered.getChildFile ("a.wav")) + ": its output " + quoted (rendered.getChildFile ("a.wav"))
              + " is an input file; choose another --out-dir\nrendered 0 of 1 files into " + quoted (rendered) + ", 1 failed\n",
          1 },
        // Two inputs with one output: the first is rendered, the second refused.
        { { "--out-dir", path (scratch.file ("two")), path (pack.getChildFile ("a.wav")), path (other) },
          "vexoran-render: not rendering " + quoted (other) + ": " + quoted (pack.getChildFile ("a.wav")) + " is rendered to the same output "
              + quoted (scratch.file ("two/a.wav")) + "\nrendered 1 of 2 files into " + quoted (scratch.file ("two")) + ", 1 failed\n",
          1 },
        // The output folder inside the input folder holds renders, not inputs: a second run
        // renders the same files again over the first run's.
        { { "--out-dir", path (rendered), path (pack) },
          "vexoran-render: not rendering " + quoted (pack.getChildFile ("b.wav")) + ": " + quoted (pack.getChildFile ("b.aiff"))
              + " is rendered to the same output " + quoted (rendered.getChildFile ("b.wav")) + "\nrendered 2 of 3 files into " + quoted (rendered)
              + ", 1 failed\n",
          1 },
        { { "--out-dir", path (scratch.file ("empty")), path (scratch.file ("other/none")) },
          "vexoran-render: cannot open " + quoted (scratch.file ("other/none")) + ": no such file\nrendered 0 of 1 files into "
              + quoted (scratch.file ("empty")) + ", 1 failed\n",
          1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.args.joinIntoString (" "));
        const auto before = readAudio (pack.getChildFile ("a.wav")).buffer.getNumSamples();
        const auto run = runRenderTool (c.args);
        EXPECT_EQ (run.exitCode, c.status);
        EXPECT_EQ (run.output, c.output);
        EXPECT_EQ (readAudio (pack.getChildFile ("a.wav")).buffer.getNumSamples(), before);
    }

    // The earlier render in the output folder was replaced by the new one, not taken as an input.
    EXPECT_EQ (readAudio (rendered.getChildFile ("a.wav")).buffer.getNumSamples(), 1000);
    EXPECT_FALSE (rendered.getChildFile ("rendered").exists());
    EXPECT_EQ (temporaryFilesIn (scratch.folder), 0);
}
