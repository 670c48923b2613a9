#include "dsp/WholeLatency.h"

namespace Vexoran
{
float WholeLatency::compensationFor (float uncompensatedLatency) noexcept
{
    // As the framework rounds up: the compensation is 1 - the fraction, kept at or above
    // 0.618 samples, where the Thiran all-pass stays well behaved.
    auto compensation = 1.0f - (uncompensatedLatency - std::floor (uncompensatedLatency));
    if (compensation == 1.0f)
        compensation = 0.0f;
    else if (compensation < 0.618f)
        compensation += 1.0f;
    return compensation;
}

void WholeLatency::prepare (float uncompensatedLatency, int numChannels)
{
    delay = compensationFor (uncompensatedLatency);

    // Split and rejoined as the framework's delay line does, so the coefficient comes out to the same bit.
    const auto whole = std::floor (delay);
    auto fraction = delay - whole;
    if (fraction < 0.618f && whole >= 1.0f)
        fraction += 1.0f;

    active = delay > 0.0f;
    const auto alpha = (1.0f - fraction) / (1.0f + fraction);
    allPasses.assign (static_cast<size_t> (numChannels), FirstOrderAllPass<float> { alpha });
}

void WholeLatency::process (const juce::dsp::AudioBlock<float>& block) noexcept
{
    if (! active)
        return;

    const auto channels = std::min (block.getNumChannels(), allPasses.size());

    // A stereo pair goes sample by sample together, so the two chains overlap.
    if (channels == 2)
    {
        // On copies, so the states stay in registers (see CrunchShaper::emphasise).
        auto* left = block.getChannelPointer (0);
        auto* right = block.getChannelPointer (1);
        auto leftAllPass = allPasses[0], rightAllPass = allPasses[1];
        for (size_t i = 0; i < block.getNumSamples(); ++i)
        {
            left[i] = leftAllPass.processSample (left[i]);
            right[i] = rightAllPass.processSample (right[i]);
        }
        allPasses[0] = leftAllPass;
        allPasses[1] = rightAllPass;
        return;
    }

    for (size_t ch = 0; ch < channels; ++ch)
    {
        auto* data = block.getChannelPointer (ch);
        for (size_t i = 0; i < block.getNumSamples(); ++i)
            data[i] = allPasses[ch].processSample (data[i]);
    }
}

void WholeLatency::reset() noexcept
{
    for (auto& allPass : allPasses)
        allPass.reset();
}
} // namespace Vexoran
