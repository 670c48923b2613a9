#include "OfflineRender.h"

#include "engine/VexoranAudioProcessor.h"

namespace Vexoran::Render
{
int engineLatency (juce::AudioProcessor& processor)
{
    if (auto* vexoran = dynamic_cast<VexoranAudioProcessor*> (&processor))
        return vexoran->getLatencyToReport();
    return processor.getLatencySamples();
}

RenderResult renderOffline (juce::AudioProcessor& processor, const juce::AudioBuffer<float>& input, const RenderSettings& settings)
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

    processor.setRateAndBufferSizeDetails (settings.sampleRate, settings.blockSize);
    processor.prepareToPlay (settings.sampleRate, settings.blockSize);

    result.latency = engineLatency (processor);
    const auto inputLength = input.getNumSamples();
    const auto skip = settings.keepLatency ? 0 : result.latency;
    const auto outputLength = inputLength + (settings.keepLatency ? result.latency : 0);
    const auto totalLength = outputLength + skip;

    result.audio.setSize (channels, outputLength);
    result.audio.clear();

    juce::AudioBuffer<float> block (channels, settings.blockSize);
    juce::MidiBuffer midi;

    for (int position = 0; position < totalLength; position += settings.blockSize)
    {
        const auto n = std::min (settings.blockSize, totalLength - position);
        block.setSize (channels, n, false, false, true);
        block.clear();

        const auto fromInput = juce::jlimit (0, n, inputLength - position);
        for (int ch = 0; ch < channels; ++ch)
            if (fromInput > 0)
                block.copyFrom (ch, 0, input, ch, position, fromInput);

        processor.processBlock (block, midi);

        // Output sample k of the block lands at position + k - skip.
        const auto first = std::max (0, skip - position);
        const auto last = std::min (n, outputLength + skip - position);
        for (int ch = 0; ch < channels; ++ch)
            if (last > first)
                result.audio.copyFrom (ch, position + first - skip, block, ch, first, last - first);

        if (settings.onProgress)
            settings.onProgress (static_cast<double> (position + n) / totalLength);
    }

    processor.releaseResources();
    return result;
}
} // namespace Vexoran::Render
