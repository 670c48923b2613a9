#pragma once

#include "dsp/HalfBandOversampler.h"

#include <array>
#include <utility>

namespace Vexoran
{
/** The drive's oversampling at the factor the host chose: 1x (none), 2x (the framework's
    first-stage half-band design, as before there was a choice) or 4x (that stage, then the
    framework's second-stage design from 2x to 4x, as its own multi-stage oversampler builds them).

    Everything is sized for 4x in prepare(), so the factor may change on the audio thread
    without allocating; the owner resets the filters with it (see setFactor()).
*/
class DriveOversampler
{
public:
    static constexpr int maximumFactor = 4;

    /** Designs both stages and sizes every buffer for 4x; runs while audio is stopped. */
    void prepare (int numChannels, int maximumBlockSize);

    /** 1, 2 or 4 (anything else counts as 2). Clears the filters when the factor changes. */
    void setFactor (int newFactor) noexcept;
    int getFactor() const noexcept { return factor; }

    /** A factor from the "Oversampling" choice's index: 0 -> 1x, 1 -> 2x, 2 -> 4x. */
    static int factorForChoice (int choiceIndex) noexcept;

    void reset() noexcept;

    /** The filters' delay at low frequencies in base-rate samples for a factor, as the
        framework reports it for the same stages; 0 at 1x. Known once prepared. */
    float getLatencyInSamples (int forFactor) const noexcept;
    float getLatencyInSamples() const noexcept { return getLatencyInSamples (factor); }

    /** Upsamples the block (at most the prepared size and channel count) by the factor and
        returns the oversampled signal, to be shaped in place. */
    juce::dsp::AudioBlock<float> processSamplesUp (const juce::dsp::AudioBlock<const float>& input) noexcept;

    /** Filters the oversampled signal down into the block, which has the size given to the
        last processSamplesUp(). */
    void processSamplesDown (const juce::dsp::AudioBlock<float>& output) noexcept;

    /** processSamplesUp() then processSamplesDown() on the block in place with nothing done
        in between: the same result in fewer passes. */
    void processSamplesUpAndDown (const juce::dsp::AudioBlock<float>& block) noexcept;

    /** At 2x, HalfBandOversampler::processStereoThrough(): up, `atTwice`, down and `atBase`
        in one loop; false, having done nothing, at other factors or channel counts. */
    template <typename AtTwice, typename AtBase>
    bool processStereoThrough (const juce::dsp::AudioBlock<float>& block, AtTwice&& atTwice, AtBase&& atBase) noexcept
    {
        return factor == 2 && first.processStereoThrough (block, std::forward<AtTwice> (atTwice), std::forward<AtBase> (atBase));
    }

private:
    static int validFactor (int requested) noexcept;

    HalfBandOversampler first, second;
    juce::AudioBuffer<float> single;             // 1x: the block itself, copied
    juce::dsp::AudioBlock<float> middle;         // 4x: the 2x signal between the stages
    std::array<float, 3> latencies {};           // at 1x, 2x, 4x
    int factor = 2;
};
} // namespace Vexoran
