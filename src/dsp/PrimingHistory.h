#pragma once

#include <juce_dsp/juce_dsp.h>

#include <algorithm>

namespace Vexoran
{
/** The newest `length` samples of each channel: the input a stage hears again, from clear
    states, before it is heard itself (so it never resumes from audio of its last run).

    Kept in a ring, so each block costs a copy of itself rather than a shift of the whole
    history (which small blocks would pay again and again); laid out oldest first only when
    a stage is primed. */
class PrimingHistory
{
public:
    /** Sizes the history; allocates, so only while audio is stopped. */
    void prepare (int numChannels, int newLength)
    {
        length = std::max (1, newLength);
        ring.setSize (std::max (1, numChannels), length);
        clear();
    }

    void clear() noexcept
    {
        ring.clear();
        writePosition = 0;
    }

    int getLength() const noexcept { return length; }

    /** Keeps the block's samples, forgetting as many of the oldest. */
    void keep (const juce::dsp::AudioBlock<const float>& block) noexcept
    {
        const auto n = static_cast<int> (block.getNumSamples());
        const auto channels = std::min (block.getNumChannels(), static_cast<size_t> (ring.getNumChannels()));
        // Of a block longer than the history only its end stays.
        const auto skipped = std::max (0, n - length);
        const auto kept = n - skipped;

        for (size_t ch = 0; ch < channels; ++ch)
        {
            const auto* input = block.getChannelPointer (ch) + skipped;
            auto* samples = ring.getWritePointer (static_cast<int> (ch));
            const auto first = std::min (kept, length - writePosition);
            std::copy_n (input, first, samples + writePosition);
            std::copy_n (input + first, kept - first, samples);
        }

        writePosition = (writePosition + kept) % length;
    }

    /** The history, oldest first, into `into` (sized for it). */
    void copyOldestFirst (juce::AudioBuffer<float>& into) const noexcept
    {
        const auto channels = std::min (into.getNumChannels(), ring.getNumChannels());
        for (int ch = 0; ch < channels; ++ch)
        {
            const auto* samples = ring.getReadPointer (ch);
            auto* out = into.getWritePointer (ch);
            std::copy (samples + writePosition, samples + length, out);
            std::copy (samples, samples + writePosition, out + (length - writePosition));
        }
    }

private:
    juce::AudioBuffer<float> ring;
    int length = 1, writePosition = 0;
};
} // namespace Vexoran
