/*
 * Checks Render::renderToWavFile against an in-memory Render::renderOffline of the same input, and
 * checks what a stop request or an unwritable target leaves in the output folder. It then checks
 * that the render tool's --seed argument makes tape renders repeat exactly. Each RenderToWavFile
 * test gets its own new folder under the temporary home, one second of stereo noise at 48 kHz and
 * a processor with the tape section on; TearDown removes the folder. The seed tests parse tool
 * arguments, set up a processor from them and render one second of the demo loop.
 */
#include "AudioFiles.h"
#include "DemoLoop.h"
#include "EngineSetup.h"
#include "OfflineRender.h"
#include "RenderOptions.h"

#include "engine/VexoranAudioProcessor.h"
#include "platform/FolderListing.h"
#include "support/AudioTestUtils.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

using namespace Vexoran;

namespace
{
class RenderToWavFile : public ::testing::Test
{
protected:
    // getNonexistentChildFile picks a name not yet taken, so each test starts in an empty folder.
    juce::File folder = juce::File (juce::String (Testing::temporaryHome())).getNonexistentChildFile ("render-", "");
    juce::File output = folder.getChildFile ("out.wav");
    juce::AudioBuffer<float> input { 2, 48000 };
    VexoranAudioProcessor processor;

    void SetUp() override
    {
        ASSERT_TRUE (folder.createDirectory());
        Testing::fillNoise (input, 0.5f, 7);
        // A section with latency, so the dropped start is part of what is checked.
        Testing::setParameter (processor.getParameters(), "tapeEnabled", 1.0f);
    }

    void TearDown() override { Platform::deleteFolderTree (folder); }

    std::vector<juce::String> namesInFolder() const
    {
        std::vector<juce::String> names;
        for (const auto& file : Platform::listChildren (folder, Platform::ChildKind::files))
            names.push_back (file.getFileName());
        return names;
    }

    // 256-sample blocks at 48 kHz, so the 48000-sample input spans 187.5 blocks.
    static Render::RenderSettings settings()
    {
        Render::RenderSettings s;
        s.sampleRate = 48000.0;
        s.blockSize = 256;
        return s;
    }
};
} // namespace

TEST_F (RenderToWavFile, AFinishedRenderReplacesTheFileWithWhatTheBlocksGave)
{
    // An older file is put in place so the test can tell whether it was replaced.
    ASSERT_TRUE (output.replaceWithText ("an older render"));

    const auto written = Render::renderToWavFile (processor, input, settings(), output, 32);
    ASSERT_EQ (written.error, "");
    EXPECT_FALSE (written.interrupted);
    EXPECT_GT (written.latency, 0);
    // Latency above zero shows the tape section delays the output, yet the written frame count
    // still matches the input length.
    EXPECT_EQ (written.frames, input.getNumSamples());

    // The same render into memory, on a fresh processor with the same settings.
    VexoranAudioProcessor again;
    Testing::setParameter (again.getParameters(), "tapeEnabled", 1.0f);
    juce::AudioBuffer<float> expected (2, input.getNumSamples());
    int filled = 0;
    // Appends the given range of each block to expected and advances filled by its count.
    const auto inMemory = Render::renderOffline (again, input, settings(), [&] (const juce::AudioBuffer<float>& block, int start, int n) {
        for (int ch = 0; ch < 2; ++ch)
            expected.copyFrom (ch, filled, block, ch, start, n);
        filled += n;
        return true;
    });
    ASSERT_EQ (inMemory.frames, input.getNumSamples());

    const auto read = Render::readAudioFile (output);
    ASSERT_EQ (read.error, "");
    ASSERT_EQ (read.audio.getNumSamples(), input.getNumSamples());
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < input.getNumSamples(); ++i)
            ASSERT_EQ (read.audio.getSample (ch, i), expected.getSample (ch, i)) << ch << " " << i;

    EXPECT_EQ (namesInFolder(), std::vector<juce::String> { "out.wav" }) << "no temporary file is left";
}

TEST_F (RenderToWavFile, AStopEndsAtABlockAndLeavesTheFileAndFolderAsTheyWere)
{
    ASSERT_TRUE (output.replaceWithText ("an older render"));

    // Stops before the 20th block, once the temporary file is being written.
    auto stopped = settings();
    int asked = 0;
    bool temporarySeen = false;
    stopped.stopRequested = [&] {
        // Two names, out.wav and one more, mean a temporary file exists beside the old output.
        temporarySeen = temporarySeen || namesInFolder().size() == 2;
        // Returns true on the 20th query, so 19 blocks were rendered before the stop.
        return ++asked == 20;
    };

    const auto result = Render::renderToWavFile (processor, input, stopped, output, 24);
    EXPECT_TRUE (result.interrupted);
    EXPECT_EQ (result.error, "");
    EXPECT_EQ (asked, 20) << "no block after the stop";
    // 19 blocks of 256 make 4864 frames, less the latency dropped at the start; a latency of 100
    // would leave 4764.
    EXPECT_EQ (result.frames, 19 * 256 - result.latency);
    EXPECT_TRUE (temporarySeen);

    EXPECT_EQ (output.loadFileAsString(), "an older render");
    EXPECT_EQ (namesInFolder(), std::vector<juce::String> { "out.wav" });
    EXPECT_FALSE (processor.isPrepared()) << "released as after a whole render";
}

TEST_F (RenderToWavFile, AStopDuringTheLastBlockStillKeepsTheOldFile)
{
    ASSERT_TRUE (output.replaceWithText ("an older render"));

    auto stopped = settings();
    bool lastBlockDone = false;
    // Progress reaching 1.0 marks the last block as rendered, so the first stop request comes
    // after all the audio is in the temporary file.
    stopped.onProgress = [&] (double fraction) { lastBlockDone = fraction >= 1.0; };
    stopped.stopRequested = [&] { return lastBlockDone; };

    const auto result = Render::renderToWavFile (processor, input, stopped, output, 32);
    EXPECT_TRUE (result.interrupted);
    EXPECT_EQ (result.frames, input.getNumSamples()) << "every block was rendered";
    EXPECT_EQ (output.loadFileAsString(), "an older render");
    EXPECT_EQ (namesInFolder(), std::vector<juce::String> { "out.wav" });
}

TEST_F (RenderToWavFile, AFileThatCannotBeWrittenFailsBeforeAnyBlock)
{
    auto counted = settings();
    int asked = 0;
    // Never asks to stop; it only counts how often it is asked.
    counted.stopRequested = [&] { return ++asked < 0; };

    // The parent folder 'missing' does not exist, so the file cannot be created.
    const auto target = folder.getChildFile ("missing/out.wav");
    const auto result = Render::renderToWavFile (processor, input, counted, target, 32);
    EXPECT_EQ (result.error, "cannot write '" + target.getFullPathName() + "'");
    // No query at all means the error came before the first block.
    EXPECT_EQ (asked, 0);
    // Neither a temporary file nor out.wav appears in the folder.
    EXPECT_TRUE (namesInFolder().empty());
}

//==============================================================================
// The tape's wow, flutter, wear and flux draw from a random generator: the plug-in seeds it
// from the system, the render tool from --seed (or its default), so a render repeats exactly.

namespace
{
juce::AudioBuffer<float> renderDemoSecond (const juce::StringArray& seedArguments)
{
    // Sets the tape's wow, wear, flux and flutter to nonzero amounts, since these are the parts
    // that draw from the seeded generator.
    juce::StringArray arguments { "--demo", "--set", "tapeEnabled=on", "--set", "tapeWow=60", "--set", "tapeWear=80",
                                  "--set", "tapeFlux=100", "--set", "tapeFlutter=40" };
    arguments.addArray (seedArguments);
    const auto parsed = Render::parseArguments (arguments);
    EXPECT_EQ (parsed.error, "");

    VexoranAudioProcessor processor;
    EXPECT_EQ (Render::setUpEngine (processor, parsed.options), "");

    const auto loop = Render::synthesiseDemoLoop();
    // One second: demoSampleRate samples copied from the start of the synthesised loop.
    juce::AudioBuffer<float> input (2, static_cast<int> (Render::demoSampleRate));
    for (int ch = 0; ch < 2; ++ch)
        input.copyFrom (ch, 0, loop, ch, 0, input.getNumSamples());

    Render::RenderSettings settings;
    settings.sampleRate = Render::demoSampleRate;
    settings.blockSize = parsed.options.blockSize;

    juce::AudioBuffer<float> rendered (2, input.getNumSamples());
    int filled = 0;
    Render::renderOffline (processor, input, settings, [&] (const juce::AudioBuffer<float>& block, int start, int n) {
        for (int ch = 0; ch < 2; ++ch)
            rendered.copyFrom (ch, filled, block, ch, start, n);
        filled += n;
        return true;
    });
    EXPECT_EQ (filled, input.getNumSamples());
    return rendered;
}

// The largest difference between two renders; 0 when they are the same to the bit.
float largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    float largest = 0.0f;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < a.getNumSamples(); ++i)
            largest = std::max (largest, std::abs (a.getSample (ch, i) - b.getSample (ch, i)));
    return largest;
}
} // namespace

TEST (RenderSeed, TheSameSeedRendersTheSameToTheBit)
{
    EXPECT_EQ (largestDifference (renderDemoSecond ({}), renderDemoSecond ({})), 0.0f) << "the default seed";
    EXPECT_EQ (largestDifference (renderDemoSecond ({ "--seed", "42" }), renderDemoSecond ({ "--seed", "42" })), 0.0f);
    // An explicit --seed with the default value matches giving no --seed at all.
    EXPECT_EQ (largestDifference (renderDemoSecond ({ "--seed", juce::String (Render::defaultSeed) }), renderDemoSecond ({})), 0.0f);
}

TEST (RenderSeed, AnotherSeedDrawsAnotherTape)
{
    // Different seeds must differ by more than 0.01 at some sample, not merely by rounding.
    EXPECT_GT (largestDifference (renderDemoSecond ({ "--seed", "42" }), renderDemoSecond ({ "--seed", "43" })), 0.01f);
}

TEST (RenderSeed, TakesAWholeNumberOfUpTo15Digits)
{
    EXPECT_EQ (Render::parseArguments ({ "--demo" }).options.seed, Render::defaultSeed);
    EXPECT_EQ (Render::parseArguments ({ "--demo", "--seed", "0" }).options.seed, 0);
    // A 15-digit value is accepted; the 16-digit '1234567890123456' below is refused.
    EXPECT_EQ (Render::parseArguments ({ "--demo", "--seed", "281474976710655" }).options.seed, 281474976710655LL);

    for (const auto* bad : { "-1", "1.5", "seven", "", "1234567890123456" })
        EXPECT_EQ (Render::parseArguments ({ "--demo", "--seed", bad }).error, "--seed needs a whole number of up to 15 digits") << bad;
    // --seed as the last argument, with no value after it, gives the same error.
    EXPECT_EQ (Render::parseArguments ({ "--demo", "--seed" }).error, "--seed needs a whole number of up to 15 digits");
}
