#pragma once

#include <juce_dsp/juce_dsp.h>

#include <algorithm>

namespace Vexoran
{
/** Keeps the newest `length` samples of each channel of `recent`, oldest first: the input a
    stage hears again, from clear states, before it is heard itself (so it never resumes from
    audio of its last run). */
inline void keepNewest (juce::AudioBuffer<float>& recent, int length, const juce::dsp::AudioBlock<const float>& block) noexcept
{
    const auto n = static_cast<int> (block.getNumSamples());
    const auto channels = std::min (block.getNumChannels(), static_cast<size_t> (recent.getNumChannels()));

    for (size_t ch = 0; ch < channels; ++ch)
    {
        auto* kept = recent.getWritePointer (static_cast<int> (ch));
        const auto* input = block.getChannelPointer (ch);

        if (n >= length)
        {
            std::copy (input + (n - length), input + n, kept);
            continue;
        }

        std::copy (kept + n, kept + length, kept);
        std::copy (input, input + n, kept + (length - n));
    }
}
} // namespace Vexoran
