/*
 * Delays each channel by a whole number of samples through its own power-of-two ring, all held in
 * one vector. prepare() sizes and clears the rings. process() copies a channel's samples in at the
 * write position and copies back those `delay` positions earlier. The write position moves only in
 * advance(), so every channel of a block must be processed before one advance() call; the block
 * overload keeps that order.
 */
#include "dsp/SampleDelay.h"

#include <algorithm>
#include <cstring>

namespace Vexoran
{
void SampleDelay::prepare (const juce::dsp::ProcessSpec& spec, int newMaximumDelay)
{
    maximumDelay = std::max (0, newMaximumDelay);
    numChannels = static_cast<int> (spec.numChannels);
    // Room for the longest delay plus one block, rounded up so positions wrap with a mask: a
    // maximum delay of 100 and blocks of 512 give 612, so 1024 and a mask of 1023.
    ringSize = juce::nextPowerOfTwo (maximumDelay + std::max (1, static_cast<int> (spec.maximumBlockSize)));
    mask = ringSize - 1;
    storage.assign (static_cast<size_t> (numChannels) * static_cast<size_t> (ringSize), 0.0f);
    // A delay set before a smaller prepare is pulled down to the new maximum.
    delay = std::min (delay, maximumDelay);
    writePosition = 0;
}

void SampleDelay::setDelay (int newDelay) noexcept
{
    delay = juce::jlimit (0, maximumDelay, newDelay);
}

void SampleDelay::reset() noexcept
{
    std::fill (storage.begin(), storage.end(), 0.0f);
    writePosition = 0;
}

void SampleDelay::processChunk (int channel, float* samples, int numSamples, int position) noexcept
{
    auto* data = ring (channel);

    // Write the new samples first so that delays shorter than the chunk read them back.
    const auto firstWrite = std::min (numSamples, ringSize - position);
    std::memcpy (data + position, samples, sizeof (float) * static_cast<size_t> (firstWrite));
    std::memcpy (data, samples + firstWrite, sizeof (float) * static_cast<size_t> (numSamples - firstWrite));

    // The mask also wraps a negative difference: position 10 with delay 30 in a ring of 1024 reads
    // from 1004.
    const auto readPosition = (position - delay) & mask;
    const auto firstRead = std::min (numSamples, ringSize - readPosition);
    std::memcpy (samples, data + readPosition, sizeof (float) * static_cast<size_t> (firstRead));
    std::memcpy (samples + firstRead, data, sizeof (float) * static_cast<size_t> (numSamples - firstRead));
}

void SampleDelay::process (int channel, float* samples, int numSamples) noexcept
{
    if (channel < 0 || channel >= numChannels || ringSize == 0)
        return;

    // The ring holds maximumDelay + chunk samples, so a chunk never overwrites history it still reads.
    const auto chunk = ringSize - maximumDelay;
    // A local copy, so each channel of the block starts from the same writePosition until
    // advance() moves it.
    auto position = writePosition;

    for (int done = 0; done < numSamples; done += chunk)
    {
        const auto n = std::min (chunk, numSamples - done);
        processChunk (channel, samples + done, n, position);
        position = (position + n) & mask;
    }
}

void SampleDelay::advance (int numSamples) noexcept
{
    if (ringSize > 0)
        writePosition = (writePosition + numSamples) & mask;
}

void SampleDelay::process (const juce::dsp::AudioBlock<float>& block) noexcept
{
    const auto n = static_cast<int> (block.getNumSamples());

    for (size_t ch = 0; ch < block.getNumChannels(); ++ch)
        process (static_cast<int> (ch), block.getChannelPointer (ch), n);

    advance (n);
}
} // namespace Vexoran
