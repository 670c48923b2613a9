#include "AudioFiles.h"
#include "OfflineRender.h"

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
    ASSERT_TRUE (output.replaceWithText ("an older render"));

    const auto written = Render::renderToWavFile (processor, input, settings(), output, 32);
    ASSERT_EQ (written.error, "");
    EXPECT_FALSE (written.interrupted);
    EXPECT_GT (written.latency, 0);
    EXPECT_EQ (written.frames, input.getNumSamples());

    // The same render into memory, on a fresh processor with the same settings.
    VexoranAudioProcessor again;
    Testing::setParameter (again.getParameters(), "tapeEnabled", 1.0f);
    juce::AudioBuffer<float> expected (2, input.getNumSamples());
    int filled = 0;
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
        temporarySeen = temporarySeen || namesInFolder().size() == 2;
        return ++asked == 20;
    };

    const auto result = Render::renderToWavFile (processor, input, stopped, output, 24);
    EXPECT_TRUE (result.interrupted);
    EXPECT_EQ (result.error, "");
    EXPECT_EQ (asked, 20) << "no block after the stop";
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
    counted.stopRequested = [&] { return ++asked < 0; };

    const auto target = folder.getChildFile ("missing/out.wav");
    const auto result = Render::renderToWavFile (processor, input, counted, target, 32);
    EXPECT_EQ (result.error, "cannot write '" + target.getFullPathName() + "'");
    EXPECT_EQ (asked, 0);
    EXPECT_TRUE (namesInFolder().empty());
}
