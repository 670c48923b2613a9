#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

namespace Vexoran::Render
{
struct RenderSettings
{
    double sampleRate = 48000.0;
    int blockSize = 512;
    bool keepLatency = false;
    std::function<void (double)> onProgress; // 0..1, called between blocks
};

struct RenderResult
{
    juce::AudioBuffer<float> audio;
    int latency = 0;
    juce::String error;
};

/** Runs the processor over the input like a host: matching bus layout, prepareToPlay,
    then blocks of the given size. Parameters are left as the caller set them.

    Without keepLatency the first `latency` output samples are dropped and the output
    has the input's length; with it the output is longer by the latency. */
RenderResult renderOffline (juce::AudioProcessor& processor, const juce::AudioBuffer<float>& input, const RenderSettings& settings);

/** The latency the processor computed in its last prepare or block. */
int engineLatency (juce::AudioProcessor& processor);
} // namespace Vexoran::Render
