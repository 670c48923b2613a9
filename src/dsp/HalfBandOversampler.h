#pragma once

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <array>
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

    /** processSamplesUp() then processSamplesDown() on the block in place, with nothing done at
        2x in between (the same result), in one pass. The 2x buffer is left as it was. */
    void processSamplesUpAndDown (const juce::dsp::AudioBlock<float>& block) noexcept;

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

    /** Calls f with the design's stage counts as a type when they are among the designs in
        use, so its loop is unrolled over them; false (f not called) otherwise. */
    template <typename Function>
    static bool withStageCounts (const Paths& paths, Function&& f) noexcept;

    Paths up, down;
    std::vector<float> downDelays;   // per channel: the delayed path's last output
    juce::AudioBuffer<float> buffer; // the 2x signal
    int numChannels = 0, numPairs = 0;
    float latency = 0.0f;
};
} // namespace Vexoran
