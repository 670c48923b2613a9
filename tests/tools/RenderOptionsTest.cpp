/*
 * Covers the render tool's argument parsing and two of its snapshot helpers.
 * Render::parseArguments returns options plus an error string, and each table pairs an argument
 * list with either the expected options or a fragment the error must contain. Snapshot sizes must
 * keep a 3:4 ratio to within a pixel of rounding, with widths from 360 to 1200, and the snapshot,
 * batch and audio modes refuse to mix. playDemoIntoMeters is checked for leaving the processor
 * prepared with live meters, and writePngFile for replacing a file whole and leaving nothing
 * behind when it fails.
 */
#include "RenderOptions.h"
#include "SnapshotSupport.h"

#include "engine/VexoranAudioProcessor.h"
#include "platform/FolderListing.h"
#include "support/AudioTestUtils.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

using namespace Vexoran;

TEST (RenderSnapshotOptions, SizesAreThreeByFourFrom360To1200Wide)
{
    // Each case is a --size value together with either the exact width and height it must parse to
    // or a fragment its error must contain.
    const struct
    {
        const char* size;
        int width;          // 0 = refused
        int height;
        const char* error; // part of the refusal
    } cases[] = {
        { "600x800", 600, 800, "" },
        { "450x600", 450, 600, "" },
        { "360x480", 360, 480, "" },
        { "1200x1600", 1200, 1600, "" },
        { "601x801", 601, 801, "" }, // 801.33 rounds down
        { "602x803", 602, 803, "" }, // 802.67 rounds up
        { "601x800", 601, 800, "" }, // a pixel either side is kept
        { "601x802", 601, 802, "" },
        { "1000X1333", 1000, 1333, "" },
        { "601x803", 0, 0, "a width of 601 needs a height of 801" },
        { "600x798", 0, 0, "a width of 600 needs a height of 800" },
        { "800x600", 0, 0, "a width of 800 needs a height of 1067" },
        { "359x479", 0, 0, "the width must be from 360 to 1200 pixels" },
        { "1201x1601", 0, 0, "the width must be from 360 to 1200 pixels" },
        { "0x0", 0, 0, "the width must be from 360 to 1200 pixels" },
        { "99999x133332", 0, 0, "WIDTHxHEIGHT" },
        { "abc", 0, 0, "--size needs WIDTHxHEIGHT in pixels, e.g. 600x800" },
        { "600", 0, 0, "WIDTHxHEIGHT" },
        { "600x", 0, 0, "WIDTHxHEIGHT" },
        { "x800", 0, 0, "WIDTHxHEIGHT" },
        { "-600x800", 0, 0, "WIDTHxHEIGHT" },
        { "600x800x2", 0, 0, "WIDTHxHEIGHT" },
        { "600.5x800", 0, 0, "WIDTHxHEIGHT" },
        { " 600x800", 0, 0, "WIDTHxHEIGHT" },
        { "", 0, 0, "WIDTHxHEIGHT" },
    };

    // Example: a width of 601 gives 601 × 4 / 3 = 801.33, rounded to 801; heights 800 to 802 pass,
    // and 803 is refused with a message naming 801. 800x600 fails because 800 × 4 / 3 = 1066.67
    // rounds to 1067.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.size);
        const auto parsed = Render::parseArguments ({ "--snapshot", "out.png", "--size", c.size });
        if (c.width > 0)
        {
            ASSERT_EQ (parsed.error, "");
            EXPECT_EQ (parsed.options.snapshotWidth, c.width);
            EXPECT_EQ (parsed.options.snapshotHeight, c.height);
        }
        else
        {
            EXPECT_TRUE (parsed.error.contains (c.error)) << parsed.error;
            // Every refusal must be a single line with no line break in it.
            EXPECT_EQ (parsed.error.indexOfChar ('\n'), -1) << parsed.error;
        }
    }

    // --size as the last argument, with no value after it, is refused with the same message as a
    // malformed value.
    const auto missing = Render::parseArguments ({ "--snapshot", "out.png", "--size" });
    EXPECT_TRUE (missing.error.startsWith ("--size needs WIDTHxHEIGHT")) << missing.error;
}

TEST (RenderSnapshotOptions, TakesThePresetSettingsAndHoverAndDefaultsTo600x800)
{
    // --set may repeat and keeps the order given, --hover is trimmed of surrounding spaces, and
    // with no --size the snapshot is 600x800.
    const auto parsed = Render::parseArguments (
        { "--preset", "Glue Bus", "--set", "tapeSat=5", "--snapshot", "shots/editor.png", "--hover", " distDrive ", "--set", "bypass=on" });
    ASSERT_EQ (parsed.error, "");
    const auto& o = parsed.options;
    EXPECT_EQ (o.snapshotPath, "shots/editor.png");
    EXPECT_EQ (o.snapshotWidth, 600);
    EXPECT_EQ (o.snapshotHeight, 800);
    EXPECT_EQ (o.hoverControl, "distDrive");
    EXPECT_EQ (o.presetName, "Glue Bus");
    ASSERT_EQ (o.settings.size(), 2u);
    EXPECT_EQ (o.settings[1].first, "bypass");
    EXPECT_TRUE (o.inputPath.isEmpty());
    EXPECT_TRUE (o.outputPath.isEmpty());

    // The audio render keeps no snapshot path, so it still writes audio.
    const auto audio = Render::parseArguments ({ "in.wav", "out.wav" });
    ASSERT_EQ (audio.error, "");
    EXPECT_TRUE (audio.options.snapshotPath.isEmpty());
}

TEST (RenderSnapshotOptions, RefusesMixingASnapshotWithAnAudioRender)
{
    // Each list either mixes the snapshot option with audio paths or the demo, leaves an option
    // without its value, or uses --size or --hover outside a snapshot.
    const struct
    {
        juce::StringArray args;
        const char* error;
    } cases[] = {
        { { "--snapshot" }, "--snapshot needs the path of the PNG to write" },
        { { "--snapshot", " " }, "--snapshot needs the path of the PNG to write" },
        { { "--snapshot", "a.png", "in.wav" }, "--snapshot takes no input or output audio path ('in.wav')" },
        { { "--snapshot", "a.png", "in.wav", "out.wav" }, "--snapshot takes no input or output audio path" },
        { { "--snapshot", "a.png", "--demo" }, "does not combine with --demo" },
        { { "--snapshot", "a.png", "--hover" }, "--hover needs a control name" },
        { { "--size", "600x800", "in.wav", "out.wav" }, "--size and --hover only apply to --snapshot" },
        { { "--demo", "--hover", "magnitude" }, "--size and --hover only apply to --snapshot" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.args.joinIntoString (" "));
        EXPECT_TRUE (Render::parseArguments (c.args).error.contains (c.error)) << Render::parseArguments (c.args).error;
    }
}

TEST (RenderSnapshot, OneSecondOfTheDemoLoopLeavesTheMetersUpAndTheProcessorPrepared)
{
    VexoranAudioProcessor processor;
    // The compressor is on at full amount, so after a second of demo audio the gain reduction can
    // be expected to be below -0.5 dB.
    Testing::setParameter (processor.getParameters(), "compEnabled", 1.0f);
    Testing::setParameter (processor.getParameters(), "compAmount", 100.0f);
    // The meter starts at zero, so a positive level afterwards can only come from the demo.
    EXPECT_EQ (processor.getOutputLevel(), 0.0f);

    Render::playDemoIntoMeters (processor);

    EXPECT_TRUE (processor.isPrepared());
    // playDemoIntoMeters must prepare the processor itself at 48 kHz, with 512-sample blocks and
    // stereo output.
    EXPECT_EQ (processor.getSampleRate(), 48000.0);
    EXPECT_EQ (processor.getBlockSize(), 512);
    EXPECT_EQ (processor.getTotalNumOutputChannels(), 2);
    EXPECT_GT (processor.getOutputLevel(), 0.05f);
    EXPECT_TRUE (std::isfinite (processor.getOutputLevel()));
    EXPECT_LT (processor.getGainReductionDb(), -0.5f);
    // The test releases the resources itself, because the call leaves the processor prepared.
    processor.releaseResources();
}

// Fixture that gives each test a fresh folder under the test home, created in SetUp and removed
// with its whole tree in TearDown.
class SnapshotPng : public ::testing::Test
{
protected:
    // getNonexistentChildFile picks a snapshot- name that is not yet taken, so separate runs do
    // not share a folder.
    juce::File folder = juce::File (juce::String (Testing::temporaryHome())).getNonexistentChildFile ("snapshot-", "");

    void SetUp() override { ASSERT_TRUE (folder.createDirectory()); }
    void TearDown() override { Platform::deleteFolderTree (folder); }

    // Test picture: one colour over the whole image with a second colour in its top-left quarter,
    // so pixel reads can tell the quarters apart.
    static juce::Image picture (int width, int height)
    {
        juce::Image image (juce::Image::ARGB, width, height, true);
        juce::Graphics g (image);
        g.fillAll (juce::Colour (0xff3d2614));
        g.setColour (juce::Colour (0xfff5b832));
        g.fillRect (0, 0, width / 2, height / 2);
        return image;
    }
};

TEST_F (SnapshotPng, ReplacesTheFileWholeWithADecodablePng)
{
    const auto file = folder.getChildFile ("editor.png");
    // A text file far larger than the PNG is written first, so the result must replace it whole
    // rather than overwrite only its start.
    ASSERT_TRUE (file.replaceWithText (juce::String::repeatedString ("old contents ", 100000)));

    ASSERT_EQ (Render::writePngFile (file, picture (450, 600)), "");

    juce::FileInputStream stream (file);
    ASSERT_TRUE (stream.openedOk());
    juce::PNGImageFormat png;
    EXPECT_TRUE (png.canUnderstand (stream));
    const auto decoded = juce::ImageFileFormat::loadFrom (file);
    ASSERT_TRUE (decoded.isValid());
    EXPECT_EQ (decoded.getWidth(), 450);
    EXPECT_EQ (decoded.getHeight(), 600);
    // (10, 10) lies in the top-left quarter and (440, 590) in the bottom-right, so each must hold
    // its own colour.
    EXPECT_EQ (decoded.getPixelAt (10, 10).getARGB(), 0xfff5b832u);
    EXPECT_EQ (decoded.getPixelAt (440, 590).getARGB(), 0xff3d2614u);

    // Nothing but the PNG is left beside it.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
}

TEST_F (SnapshotPng, FailuresLeaveNothingBehind)
{
    const auto inMissingFolder = folder.getChildFile ("missing/editor.png");
    // Writing into a folder that does not exist fails with a message naming the full path.
    const auto error = Render::writePngFile (inMissingFolder, picture (360, 480));
    EXPECT_TRUE (error.startsWith ("cannot write '")) << error;
    EXPECT_TRUE (error.contains (inMissingFolder.getFullPathName())) << error;

    const auto existing = folder.getChildFile ("keep.png");
    ASSERT_TRUE (existing.replaceWithText ("keep me"));
    // An empty image must fail without touching the existing file, and the count of 1 shows that
    // no temporary file remains beside it.
    EXPECT_FALSE (Render::writePngFile (existing, juce::Image()).isEmpty());
    EXPECT_EQ (existing.loadFileAsString(), "keep me");
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
}

TEST (RenderBatchOptions, OutDirTakesEveryPathAsAnInputAndJobsOnlyWithIt)
{
    // With --out-dir every bare path is an input, files and folders alike, and --jobs sets the
    // number of files worked on at once.
    const auto batch = Render::parseArguments ({ "--out-dir", "rendered", "--jobs", "3", "kicks", "snare.wav", "hats" });
    ASSERT_EQ (batch.error, "");
    EXPECT_EQ (batch.options.outDir, "rendered");
    EXPECT_EQ (batch.options.jobs, 3);
    EXPECT_EQ (batch.options.inputPaths, juce::StringArray ({ "kicks", "snare.wav", "hats" }));
    EXPECT_EQ (Render::parseArguments ({ "--out-dir", "rendered", "kicks" }).options.jobs, 0); // one per core

    // Refusals cover --out-dir without inputs or a folder, --jobs outside 1 to 256 or without
    // --out-dir, a batch mixed with the demo or a snapshot, and several bare inputs with no
    // --out-dir.
    const struct
    {
        juce::StringArray args;
        const char* error;
    } cases[] = {
        { { "--out-dir", "rendered" }, "--out-dir needs at least one input file or folder" },
        { { "--out-dir" }, "--out-dir needs the folder to write the batch into" },
        { { "--out-dir", " ", "a.wav" }, "--out-dir needs the folder" },
        { { "--jobs", "2", "in.wav", "out.wav" }, "--jobs only applies to a batch with --out-dir" },
        { { "--out-dir", "o", "--jobs", "0", "a.wav" }, "--jobs needs a whole number of files from 1 to 256" },
        { { "--out-dir", "o", "--jobs", "257", "a.wav" }, "--jobs needs a whole number" },
        { { "--out-dir", "o", "--jobs", "two", "a.wav" }, "--jobs needs a whole number" },
        { { "--out-dir", "o", "--jobs", "-1", "a.wav" }, "--jobs needs a whole number" },
        { { "--out-dir", "o", "--demo" }, "does not combine with --demo" },
        { { "--out-dir", "o", "--snapshot", "a.png" }, "does not combine with --out-dir or --jobs" },
        { { "a.wav", "b.wav", "c.wav" }, "to render several inputs, name an output folder with --out-dir" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.args.joinIntoString (" "));
        const auto error = Render::parseArguments (c.args).error;
        EXPECT_TRUE (error.contains (c.error)) << error;
    }
}
