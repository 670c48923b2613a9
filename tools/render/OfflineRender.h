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
    std::function<bool()> stopRequested;     // asked before every block; true ends the render there
};

/** Takes the rendered audio in order, a stretch at a time: `numSamples` samples of every
    channel of `block`, from `start`. Returns false to end the render with a failure. */
using RenderSink = std::function<bool (const juce::AudioBuffer<float>& block, int start, int numSamples)>;

struct RenderResult
{
    int latency = 0;
    int frames = 0;           // output frames handed on
    bool interrupted = false; // stopRequested ended the render early
    juce::String error;
};

/** Runs the processor over the input like a host: matching bus layout, prepareToPlay,
    then blocks of the given size, each handed to the sink. Parameters are left as the
    caller set them.

    Without keepLatency the first `latency` output samples are dropped and the output
    has the input's length; with it the output is longer by the latency. */
RenderResult renderOffline (juce::AudioProcessor& processor, const juce::AudioBuffer<float>& input, const RenderSettings& settings,
                            const RenderSink& sink);

/** renderOffline into a WAV file (see WavOutput): only a finished render replaces the file; a
    failure or a stop leaves it as it was and no temporary file behind. */
RenderResult renderToWavFile (juce::AudioProcessor& processor, const juce::AudioBuffer<float>& input, const RenderSettings& settings,
                              const juce::File& output, int bitDepth);

/** The latency the processor computed in its last prepare or block. */
int engineLatency (juce::AudioProcessor& processor);
} // namespace Vexoran::Render
