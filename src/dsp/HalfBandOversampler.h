#pragma once

#include "dsp/AllPassPaths.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

namespace Vexoran
{
/** 2x oversampling with the framework's polyphase IIR half-band filters: the same designs and
    the same arithmetic per sample as juce::dsp::Oversampling's "filterHalfBandPolyphaseIIR"
    stage, without its rounding of small states to zero at every block end (so the result does
    not depend on how the audio is cut into blocks). Channels go in pairs: a pair's direct and
    delayed all-pass paths run side by side, four lanes at once, which is what makes it cheaper.
*/
class HalfBandOversampler
{
public:
    /** Designs the filters and sizes the 2x buffer; runs while audio is stopped. */
    void prepare (int numChannels, int maximumBlockSize,
                  float upTransitionWidth, float upStopbandDb, float downTransitionWidth, float downStopbandDb);

    void reset() noexcept;

    /** The filters' delay at low frequencies in base-rate samples, as the framework reports it. */
    float getLatencyInSamples() const noexcept { return latency; }

    /** Upsamples the block (at most the prepared size and channel count) into the 2x buffer and returns that part of it. */
    juce::dsp::AudioBlock<float> processSamplesUp (const juce::dsp::AudioBlock<const float>& input) noexcept;

    /** Filters the 2x buffer down into the block, which has the size given to the last processSamplesUp(). */
    void processSamplesDown (const juce::dsp::AudioBlock<float>& output) noexcept;

    /** processSamplesUp(), then `atTwice` on the 2x signal, then processSamplesDown(), on a
        stereo block in place, sample by sample in one loop: no pass through the 2x buffer, and
        the up and down filters' chains overlap with whatever `atTwice` does. It takes and
        returns each base-rate sample's two 2x values as (left 2n, right 2n, left 2n + 1,
        right 2n + 1), and must handle them in that order. The same result as the three
        passes. Returns false, having done nothing, for other channel counts or designs. */
    template <typename AtTwice>
    bool processStereoThrough (const juce::dsp::AudioBlock<float>& block, AtTwice&& atTwice) noexcept
    {
        return processStereoThrough (block, std::forward<AtTwice> (atTwice), [] (float&, float&) noexcept {});
    }

    /** The same, then `atBase` on each base-rate output pair (left, right) in the same loop. */
    template <typename AtTwice, typename AtBase>
    bool processStereoThrough (const juce::dsp::AudioBlock<float>& block, AtTwice&& atTwice, AtBase&& atBase) noexcept;

    /** processSamplesUp() then processSamplesDown() with nothing done in between, in one pass. */
    void processSamplesUpAndDown (const juce::dsp::AudioBlock<float>& block) noexcept
    {
        if (! processStereoThrough (block, [] (Quad twice) { return twice; }))
        {
            processSamplesUp (block);
            processSamplesDown (block);
        }
    }

private:
    // One direction's filters: for stage k, lanes (direct, direct, delayed, delayed) of a pair.
    struct Paths
    {
        std::vector<float> laneCoefficients; // 4 per stage; 0 where a path has no stage k
        int directStages = 0, delayedStages = 0;
        std::vector<float> states;           // per pair, 4 per stage
    };

    // The designs in use have four or five stages per path; prepare() checks the bound.
    static constexpr size_t maximumStages = 16;

    struct LocalStates
    {
        alignas (16) std::array<float, 4 * maximumStages> values;

        LocalStates (const Paths& paths, int pair) noexcept
        {
            const auto size = paths.laneCoefficients.size();
            std::copy_n (paths.states.data() + static_cast<size_t> (pair) * size, size, values.data());
        }

        void storeInto (Paths& paths, int pair) const noexcept
        {
            const auto size = paths.laneCoefficients.size();
            std::copy_n (values.data(), size, paths.states.data() + static_cast<size_t> (pair) * size);
        }
    };

    static Paths design (float transitionWidth, float stopbandDb);
    static void runPaths (const Paths& paths, float* states, float* lanes) noexcept;

    template <int common, int directOnly>
    struct StageCounts
    {
        using Paths = AllPassPaths<common, directOnly>;
    };

    /** Calls f with the design's stage counts as a type when they are among the designs in
        use, so its loop is unrolled over them; false (f not called) otherwise. */
    template <typename Function>
    static bool withStageCounts (const Paths& paths, Function&& f) noexcept
    {
        // The framework's designs in use: three or four direct stages, two or three delayed.
        const auto common = std::min (paths.directStages, paths.delayedStages);
        const auto directOnly = paths.directStages - common;

        if (common == 3 && directOnly == 1)
            f (StageCounts<3, 1>());
        else if (common == 3 && directOnly == 0)
            f (StageCounts<3, 0>());
        else if (common == 2 && directOnly == 1)
            f (StageCounts<2, 1>());
        else if (common == 2 && directOnly == 0)
            f (StageCounts<2, 0>());
        else
            return false;

        return true;
    }

    Paths up, down;
    std::vector<float> downDelays;   // per channel: the delayed path's last output
    juce::AudioBuffer<float> buffer; // the 2x signal
    int numChannels = 0, numPairs = 0;
    float latency = 0.0f;
};

template <typename AtTwice, typename AtBase>
bool HalfBandOversampler::processStereoThrough (const juce::dsp::AudioBlock<float>& block, AtTwice&& atTwice, AtBase&& atBase) noexcept
{
    if (block.getNumChannels() != 2 || numChannels != 2)
        return false;

    auto* left = block.getChannelPointer (0);
    auto* right = block.getChannelPointer (1);
    const auto numSamples = block.getNumSamples();
    auto delayLeft = downDelays[0];
    auto delayRight = downDelays[1];

    // Each sample's two 2x values come out of the up filters in the very lanes the down
    // filters take them in.
    const auto run = [&] (auto upCounts, auto downCounts) {
        typename decltype (upCounts)::Paths upPaths (up.laneCoefficients.data(), up.states.data());
        typename decltype (downCounts)::Paths downPaths (down.laneCoefficients.data(), down.states.data());
        alignas (16) float lanes[4];

        for (size_t i = 0; i < numSamples; ++i)
        {
            downPaths.run (atTwice (upPaths.run (Quad (left[i], right[i], left[i], right[i])))).store (lanes);

            // The delayed path's output waits a sample, then both halves meet.
            auto l = (delayLeft + lanes[0]) * 0.5f;
            delayLeft = lanes[2];
            auto r = (delayRight + lanes[1]) * 0.5f;
            delayRight = lanes[3];
            atBase (l, r);
            left[i] = l;
            right[i] = r;
        }

        upPaths.store (up.states.data());
        downPaths.store (down.states.data());
    };

    auto done = false;
    withStageCounts (up, [&] (auto upCounts) {
        done = withStageCounts (down, [&] (auto downCounts) { run (upCounts, downCounts); });
    });

    if (done)
    {
        downDelays[0] = delayLeft;
        downDelays[1] = delayRight;
    }
    return done;
}
} // namespace Vexoran
