/*
 * Pushes a whole input buffer through an audio processor block by block and hands the output to a
 * sink, dropping or keeping the processor's latency, and wraps that loop to write a WAV file.
 * renderOffline sets the bus layout and rate, prepares the processor, feeds silence past the
 * input's end to flush the latency, and releases resources when done. renderToWavFile supplies a
 * sink that writes to a WavOutput and commits it only when the render neither failed nor was
 * stopped.
 */
#include "OfflineRender.h"

#include "AudioFiles.h"

#include "engine/VexoranAudioProcessor.h"

namespace Vexoran::Render
{
int engineLatency (juce::AudioProcessor& processor)
{
    // A VexoranAudioProcessor answers with its own latency figure; any other processor falls back
    // to getLatencySamples.
    if (auto* vexoran = dynamic_cast<VexoranAudioProcessor*> (&processor))
        return vexoran->getLatencyToReport();
    return processor.getLatencySamples();
}

RenderResult renderOffline (juce::AudioProcessor& processor, const juce::AudioBuffer<float>& input, const RenderSettings& settings,
                            const RenderSink& sink)
{
    RenderResult result;
    const auto channels = input.getNumChannels();
    const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();

    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    if ((channels != 1 && channels != 2) || ! processor.setBusesLayout (layout))
    {
        result.error = juce::String (channels) + " channels are not supported; use a mono or stereo file";
        return result;
    }

    // The rate and block size are set before prepareToPlay, and the latency is read only once the
    // processor is prepared.
    processor.setRateAndBufferSizeDetails (settings.sampleRate, settings.blockSize);
    processor.prepareToPlay (settings.sampleRate, settings.blockSize);

    result.latency = engineLatency (processor);
    const auto inputLength = input.getNumSamples();
    // With latency 64 and 1000 input samples, dropping the latency renders 1064 samples and skips
    // the first 64, writing 1000; keeping it renders and writes all 1064.
    const auto skip = settings.keepLatency ? 0 : result.latency;
    const auto outputLength = inputLength + (settings.keepLatency ? result.latency : 0);
    const auto totalLength = outputLength + skip;

    juce::AudioBuffer<float> block (channels, settings.blockSize);
    juce::MidiBuffer midi;

    for (int position = 0; position < totalLength; position += settings.blockSize)
    {
        if (settings.stopRequested && settings.stopRequested())
        {
            result.interrupted = true;
            break;
        }

        const auto n = std::min (settings.blockSize, totalLength - position);
        // The last block may be shorter; avoidReallocating lets it shrink without a new
        // allocation.
        block.setSize (channels, n, false, false, true);
        block.clear();

        // Past the input's end fromInput is 0 and the block stays silent, which flushes the
        // latency tail.
        const auto fromInput = juce::jlimit (0, n, inputLength - position);
        for (int ch = 0; ch < channels; ++ch)
            if (fromInput > 0)
                block.copyFrom (ch, 0, input, ch, position, fromInput);

        processor.processBlock (block, midi);

        // Output sample k of the block lands at position + k - skip.
        const auto first = std::max (0, skip - position);
        // With skip 64 and blocks of 512 over 1000 input samples, the first block passes samples
        // 64 to 511 and later blocks all of theirs up to the end.
        const auto last = std::min (n, outputLength + skip - position);
        if (last > first)
        {
            // A sink that refuses the data ends the render with an error.
            if (! sink (block, first, last - first))
            {
                result.error = "the rendered audio could not be written";
                break;
            }
            result.frames += last - first;
        }

        if (settings.onProgress)
            settings.onProgress (static_cast<double> (position + n) / totalLength);
    }

    // Resources are released on a stop or an error as well.
    processor.releaseResources();
    return result;
}

RenderResult renderToWavFile (juce::AudioProcessor& processor, const juce::AudioBuffer<float>& input, const RenderSettings& settings,
                              const juce::File& output, int bitDepth)
{
    // The file is opened before any processing, so an unwritable target fails at once.
    WavOutput wav (output, settings.sampleRate, input.getNumChannels(), bitDepth);
    if (wav.getError().isNotEmpty())
        return { 0, 0, false, wav.getError() };

    auto result = renderOffline (processor, input, settings, [&wav] (const juce::AudioBuffer<float>& block, int start, int numSamples) {
        return wav.write (block, start, numSamples);
    });

    if (result.error.isNotEmpty() && wav.getError().isNotEmpty())
        result.error = wav.getError(); // the file's own reason says more
    // On an error or a stop the WavOutput goes uncommitted: the target stays as it was and the
    // temporary file goes with the object.
    if (result.error.isNotEmpty() || result.interrupted)
        return result;

    // A stop during the last block still comes before the file is replaced.
    if (settings.stopRequested && settings.stopRequested())
        result.interrupted = true;
    else
        result.error = wav.commit();
    return result;
}
} // namespace Vexoran::Render
