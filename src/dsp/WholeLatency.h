#pragma once

#include "dsp/FirstOrderAllPass.h"

#include <juce_dsp/juce_dsp.h>

#include <vector>

namespace Vexoran
{
/** An oversampler's latency made whole: a first-order Thiran all-pass over the fraction, the
    same arithmetic as the framework's own integer-latency option. */
struct WholeLatency
{
    float delay = 0.0f; // the fraction's compensation, 0 or 0.618 .. 1.618 samples
    bool active = false;
    std::vector<FirstOrderAllPass<float>> allPasses; // one per channel

    /** The compensation that makes a latency whole, as the framework rounds it. */
    static float compensationFor (float uncompensatedLatency) noexcept;

    /** Sizes the all-passes for the channels; allocates, so only while audio is stopped or once
        the channel count is known. */
    void prepare (float uncompensatedLatency, int numChannels);
    void process (const juce::dsp::AudioBlock<float>& block) noexcept;
    void reset() noexcept;
};
} // namespace Vexoran
