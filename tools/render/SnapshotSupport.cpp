/*
 * Helpers for drawing the editor. A feeder pushes the demo loop through a processor in host-sized
 * blocks between editor ticks. A PNG writer replaces its target only once the image is fully
 * written.
 */
#include "SnapshotSupport.h"

#include "DemoLoop.h"

namespace Vexoran::Render
{
DemoFeeder::DemoFeeder (juce::AudioProcessor& p) : processor (p), loop (synthesiseDemoLoop())
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::stereo());
    layout.outputBuses.add (juce::AudioChannelSet::stereo());
    processor.setBusesLayout (layout);
    processor.setRateAndBufferSizeDetails (demoSampleRate, snapshotBlockSize);
    processor.prepareToPlay (demoSampleRate, snapshotBlockSize);
    // Sized to the loop's channel count; play shrinks it for each block without reallocating.
    block.setSize (loop.getNumChannels(), snapshotBlockSize);
}

void DemoFeeder::play (double seconds)
{
    auto remaining = static_cast<int> (seconds * demoSampleRate);
    const auto channels = loop.getNumChannels();
    // An empty loop plays nothing, which also keeps the modulo below from dividing by zero.
    while (remaining > 0 && loop.getNumSamples() > 0)
    {
        // A block never crosses the loop's end, so copyFrom never reads past it; the next block
        // starts again at position 0.
        const auto n = std::min ({ snapshotBlockSize, remaining, loop.getNumSamples() - position });
        block.setSize (channels, n, false, false, true);
        for (int ch = 0; ch < channels; ++ch)
            block.copyFrom (ch, 0, loop, ch, position, n);
        processor.processBlock (block, midi);
        remaining -= n;
        position = (position + n) % loop.getNumSamples();
    }
}

void playDemoIntoMeters (juce::AudioProcessor& processor)
{
    DemoFeeder (processor).play (snapshotAudioSeconds);
}

juce::String writePngFile (const juce::File& file, const juce::Image& image)
{
    if (! image.isValid())
        return "no image to write to '" + file.getFullPathName() + "'";

    // A JUCE TemporaryFile deletes its file when destroyed, so any return below before the
    // overwrite leaves the target untouched.
    juce::TemporaryFile temporary (file);
    {
        // The stream is closed at the end of this scope, before the temporary file is moved over
        // the target.
        auto stream = temporary.getFile().createOutputStream();
        if (stream == nullptr)
            return "cannot write '" + file.getFullPathName() + "'";

        juce::PNGImageFormat png;
        if (! png.writeImageToStream (image, *stream))
            return "cannot encode the snapshot as PNG";

        stream->flush();
        if (stream->getStatus().failed())
            return "cannot write '" + file.getFullPathName() + "': " + stream->getStatus().getErrorMessage();
    }

    if (! temporary.overwriteTargetFileWithTemporary())
        return "cannot replace '" + file.getFullPathName() + "'";
    return {};
}
} // namespace Vexoran::Render
