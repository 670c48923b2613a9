#pragma once

#include <juce_dsp/juce_dsp.h>

#include <vector>

namespace Vexoran
{
/** A whole-sample delay line for several channels, processed a block at a time.

    Like juce::dsp::DelayLine without interpolation, but it moves blocks with two copies
    per channel instead of a modulo per sample. The history keeps running while the
    delay is 0, so raising the delay later never plays stale audio.
*/
class SampleDelay
{
public:
    /** Sizes the rings for delays up to maximumDelay samples; clears them. */
    void prepare (const juce::dsp::ProcessSpec& spec, int maximumDelay);

    /** Clamped to 0 .. getMaximumDelay(). */
    void setDelay (int newDelay) noexcept;
    int getDelay() const noexcept { return delay; }
    int getMaximumDelay() const noexcept { return maximumDelay; }

    /** Delays channel `channel` of the caller's audio in place. Channels past the
        prepared count pass unchanged. */
    void process (int channel, float* samples, int numSamples) noexcept;

    /** Must be called once per block after every channel has been processed. */
    void advance (int numSamples) noexcept;

    /** Delays every channel of the block in place. */
    void process (const juce::dsp::AudioBlock<float>& block) noexcept;

    void reset() noexcept;

private:
    float* ring (int channel) noexcept { return storage.data() + static_cast<size_t> (channel) * static_cast<size_t> (ringSize); }
    void processChunk (int channel, float* samples, int numSamples, int position) noexcept;

    std::vector<float> storage;
    int numChannels = 0;
    int ringSize = 0; // a power of two
    int mask = 0;
    int maximumDelay = 0;
    int delay = 0;
    int writePosition = 0;
};
} // namespace Vexoran
