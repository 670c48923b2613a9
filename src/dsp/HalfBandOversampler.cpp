/*
 * Runs a 2x polyphase half-band IIR oversampler, up and down, processing channels in pairs.
 * design() turns the framework's filter design into two all-pass chains whose coefficients sit in
 * four lanes per stage: direct path left and right, then delayed path left and right.
 * processSamplesUp fills an internal buffer with twice the samples; the caller processes that
 * buffer in place before processSamplesDown filters it back into the output block. The filter
 * states and the down path's one-sample delays carry across blocks. prepare() sizes everything and
 * must come first, and each direction tries an unrolled loop for its stage counts before falling
 * back to runPaths.
 */
#include "dsp/HalfBandOversampler.h"

#include "dsp/Quad.h"

#include <algorithm>
#include <utility>

namespace Vexoran
{
HalfBandOversampler::Paths HalfBandOversampler::design (float transitionWidth, float stopbandDb)
{
    // The framework's design for the given transition width and stopband attenuation; only the
    // first coefficient of each all-pass is kept.
    const auto structure = juce::dsp::FilterDesign<float>::designIIRLowpassHalfBandPolyphaseAllpassMethod (transitionWidth, stopbandDb);

    // The framework's order: every direct-path all-pass, then the delayed path's after its
    // leading one-sample delay; the first half (rounded up) of that list is the direct path.
    std::vector<float> coefficients;
    for (int i = 0; i < structure.directPath.size(); ++i)
        coefficients.push_back (structure.directPath.getObjectPointer (i)->coefficients[0]);
    for (int i = 1; i < structure.delayedPath.size(); ++i)
        coefficients.push_back (structure.delayedPath.getObjectPointer (i)->coefficients[0]);

    Paths paths;
    const auto numStages = static_cast<int> (coefficients.size());
    // Example: five coefficients give three direct stages and two delayed ones, so delayedStages
    // never exceeds directStages.
    paths.delayedStages = numStages / 2;
    paths.directStages = numStages - paths.delayedStages;

    // Stages beyond maximumStages are dropped; the assertion flags this in debug builds.
    const auto stages = std::min (static_cast<size_t> (paths.directStages), maximumStages);
    jassert (static_cast<size_t> (paths.directStages) <= maximumStages);
    paths.directStages = static_cast<int> (stages);
    paths.delayedStages = std::min (paths.delayedStages, paths.directStages);
    // Four floats per stage; the lanes of a path that has no stage k stay zero.
    paths.laneCoefficients.assign (4 * stages, 0.0f);
    for (size_t k = 0; k < stages; ++k)
    {
        // Both channels of a pair share the same coefficient; in the list, the delayed path's
        // coefficients follow the direct path's.
        paths.laneCoefficients[4 * k] = paths.laneCoefficients[4 * k + 1] = coefficients[k];
        if (static_cast<int> (k) < paths.delayedStages)
            paths.laneCoefficients[4 * k + 2] = paths.laneCoefficients[4 * k + 3] = coefficients[stages + k];
    }
    return paths;
}

void HalfBandOversampler::prepare (int channels, int maximumBlockSize,
                                   float upTransitionWidth, float upStopbandDb, float downTransitionWidth, float downStopbandDb)
{
    numChannels = std::max (1, channels);
    // Channels are processed in pairs; for example, 3 channels make 2 pairs.
    numPairs = (numChannels + 1) / 2;

    up = design (upTransitionWidth, upStopbandDb);
    down = design (downTransitionWidth, downStopbandDb);
    // Each pair gets one group of four states per stage, laid out like the coefficients.
    up.states.assign (static_cast<size_t> (numPairs) * up.laneCoefficients.size(), 0.0f);
    down.states.assign (static_cast<size_t> (numPairs) * down.laneCoefficients.size(), 0.0f);
    // The down path's held delayed-path output, one per channel of each pair, including a lone
    // channel's silent partner.
    downDelays.assign (static_cast<size_t> (2 * numPairs), 0.0f);

    // Channels rounded up to whole pairs: a lone last channel's partner lane runs on silence.
    buffer.setSize (2 * numPairs, 2 * std::max (1, maximumBlockSize));

    // The latency exactly as the framework works it out for the same stage.
    juce::dsp::Oversampling<float> reference (static_cast<size_t> (numChannels));
    // A temporary framework oversampler with the same single stage, built only to read its
    // latency.
    reference.clearOversamplingStages();
    reference.addOversamplingStage (juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR,
                                    upTransitionWidth, upStopbandDb, downTransitionWidth, downStopbandDb);
    latency = reference.getLatencyInSamples();

    reset();
}

void HalfBandOversampler::reset() noexcept
{
    std::fill (up.states.begin(), up.states.end(), 0.0f);
    std::fill (down.states.begin(), down.states.end(), 0.0f);
    std::fill (downDelays.begin(), downDelays.end(), 0.0f);
    buffer.clear();
}

void HalfBandOversampler::runPaths (const Paths& paths, float* states, float* lanes) noexcept
{
    // Per stage and lane, as the framework: out = a x + v; v = x - a out. A lane whose path
    // has no stage k keeps its value (its coefficient and state are not used).
    auto x = Quad::load (lanes);
    // Stages that both paths have run on all four lanes at once; the remaining stages run only the
    // direct lanes 0 and 1.
    const auto common = std::min (paths.directStages, paths.delayedStages);

    for (int k = 0; k < common; ++k)
    {
        const auto a = Quad::load (paths.laneCoefficients.data() + 4 * k);
        const auto out = a * x + Quad::load (states + 4 * k);
        (x - a * out).store (states + 4 * k);
        x = out;
    }
    x.store (lanes);

    // The direct path's extra stages run per lane in scalar code; lanes 2 and 3 were already
    // stored above.
    for (int k = common; k < paths.directStages; ++k)
        for (int lane = 0; lane < 2; ++lane)
        {
            const auto a = paths.laneCoefficients[static_cast<size_t> (4 * k + lane)];
            auto& v = states[4 * k + lane];
            const auto out = a * lanes[lane] + v;
            v = lanes[lane] - a * out;
            lanes[lane] = out;
        }
}

juce::dsp::AudioBlock<float> HalfBandOversampler::processSamplesUp (const juce::dsp::AudioBlock<const float>& input) noexcept
{
    const auto numSamples = input.getNumSamples();
    // Channels beyond those given to prepare() are left out. The returned block has twice as many
    // samples per channel, so numSamples must not exceed maximumBlockSize.
    const auto channels = std::min (input.getNumChannels(), static_cast<size_t> (numChannels));
    const auto pairs = static_cast<int> ((channels + 1) / 2);

    for (int p = 0; p < pairs; ++p)
    {
        const auto first = static_cast<size_t> (2 * p);
        const auto* left = input.getChannelPointer (first);
        // A lone last channel's partner lane reads zero.
        const auto* right = first + 1 < channels ? input.getChannelPointer (first + 1) : nullptr;
        auto* upLeft = buffer.getWritePointer (2 * p);
        auto* upRight = buffer.getWritePointer (2 * p + 1);
        auto* states = up.states.data() + static_cast<size_t> (p) * up.laneCoefficients.size();

        // withStageCounts returns true when it has run the lambda with a Paths type built for
        // these stage counts; the states are loaded from and stored back to the pair's slice once
        // per block.
        const auto unrolled = withStageCounts (up, [&] (auto counts) {
            typename decltype (counts)::Paths paths (up.laneCoefficients.data(), states);
            alignas (16) float lanes[4];

            for (size_t i = 0; i < numSamples; ++i)
            {
                const auto r = right != nullptr ? right[i] : 0.0f;
                // Both paths get the same input: the direct lanes give the even output sample and
                // the delayed lanes the odd one.
                paths.run (Quad (left[i], r, left[i], r)).store (lanes);
                upLeft[2 * i] = lanes[0];
                upRight[2 * i] = lanes[1];
                upLeft[2 * i + 1] = lanes[2];
                upRight[2 * i + 1] = lanes[3];
            }

            paths.store (states);
        });

        if (unrolled)
            continue;

        // A local copy of the states, which the writes into the buffer cannot alias.
        LocalStates local (up, p);

        for (size_t i = 0; i < numSamples; ++i)
        {
            const auto r = right != nullptr ? right[i] : 0.0f;
            alignas (16) float lanes[4] { left[i], r, left[i], r };
            runPaths (up, local.values.data(), lanes);
            upLeft[2 * i] = lanes[0];
            upRight[2 * i] = lanes[1];
            upLeft[2 * i + 1] = lanes[2];
            upRight[2 * i + 1] = lanes[3];
        }

        local.storeInto (up, p);
    }

    // The upsampled view that the caller processes; processSamplesDown later reads the same buffer
    // back.
    return juce::dsp::AudioBlock<float> (buffer).getSubsetChannelBlock (0, channels).getSubBlock (0, 2 * numSamples);
}

void HalfBandOversampler::processSamplesDown (const juce::dsp::AudioBlock<float>& output) noexcept
{
    const auto numSamples = output.getNumSamples();
    const auto channels = std::min (output.getNumChannels(), static_cast<size_t> (numChannels));
    const auto pairs = static_cast<int> ((channels + 1) / 2);

    for (int p = 0; p < pairs; ++p)
    {
        const auto first = static_cast<size_t> (2 * p);
        auto* left = output.getChannelPointer (first);
        auto* right = first + 1 < channels ? output.getChannelPointer (first + 1) : nullptr;
        const auto* upLeft = buffer.getReadPointer (2 * p);
        const auto* upRight = buffer.getReadPointer (2 * p + 1);
        auto* states = down.states.data() + static_cast<size_t> (p) * down.laneCoefficients.size();
        // Each channel's delayed-path output held from the previous sample, including across
        // blocks.
        auto delayLeft = downDelays[first];
        auto delayRight = downDelays[first + 1];

        // The delayed path's output waits a sample, then both halves meet.
        const auto emit = [&] (size_t i, const float* lanes) {
            // Example: output i is the mean of the direct path's result for up sample 2i and the
            // delayed path's result for up sample 2i - 1.
            left[i] = (delayLeft + lanes[0]) * 0.5f;
            delayLeft = lanes[2];
            const auto rightOut = (delayRight + lanes[1]) * 0.5f;
            delayRight = lanes[3];
            // The silent partner lane is still computed and its delay kept, but nothing is written
            // for it.
            if (right != nullptr)
                right[i] = rightOut;
        };

        const auto unrolled = withStageCounts (down, [&] (auto counts) {
            typename decltype (counts)::Paths paths (down.laneCoefficients.data(), states);
            alignas (16) float lanes[4];

            for (size_t i = 0; i < numSamples; ++i)
            {
                paths.run (Quad (upLeft[2 * i], upRight[2 * i], upLeft[2 * i + 1], upRight[2 * i + 1])).store (lanes);
                emit (i, lanes);
            }

            paths.store (states);
        });

        // The generic loop on a local copy of the states, used when no unrolled path fits these
        // stage counts.
        if (! unrolled)
        {
            LocalStates local (down, p);

            for (size_t i = 0; i < numSamples; ++i)
            {
                alignas (16) float lanes[4] { upLeft[2 * i], upRight[2 * i], upLeft[2 * i + 1], upRight[2 * i + 1] };
                runPaths (down, local.values.data(), lanes);
                emit (i, lanes);
            }

            local.storeInto (down, p);
        }

        // Stored so the next block's first output sample can use it.
        downDelays[first] = delayLeft;
        downDelays[first + 1] = delayRight;
    }
}
} // namespace Vexoran
