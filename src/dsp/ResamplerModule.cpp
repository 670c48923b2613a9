/*
 * Holds the input at a lower rate and quantises it to a bit depth, then crossfades that wet value
 * with the dry signal by a smoothed mix. A phase that grows by the rate ratio each sample takes a
 * new input sample whenever it reaches one. prepare() must run before process(), since it sets the
 * sample rate and the ramp length.
 */
#include "dsp/ResamplerModule.h"

#include <cmath>

namespace Vexoran
{
void ResamplerModule::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = spec.sampleRate;
    // A 20 ms ramp: at 48000 Hz that is 960 samples.
    mixRamp.reset (static_cast<int> (std::floor (0.02 * sampleRate)));
    settleMix();
    reset();
}

void ResamplerModule::reset() noexcept
{
    phase = 0.0f;
    held0 = heldOthers = 0.0f;
    wet0 = wetOthers = 0.0f;
    settleMix();
}

void ResamplerModule::restart() noexcept
{
    reset();
    // A phase of a whole step makes the first sample a take, whatever the rate.
    phase = 1.0f;
    // A settled mix of zero starts the output fully dry, so a later setMix() fades the wet signal
    // in.
    mix = 0.0f;
    settleMix();
}

void ResamplerModule::setMix (float newMix) noexcept
{
    mix = newMix;
    mixRamp.setTargetValue (mix / 100.0f); // starts a ramp only when the target changes
}

void ResamplerModule::settleMix() noexcept
{
    mixRamp.setCurrentAndTargetValue (mix / 100.0f);
}

namespace
{
double quantisationScale (float bits) noexcept
{
    // At 8 bits this gives 2^7 = 128 steps per unit.
    return std::exp2 (static_cast<double> (bits) - 1.0);
}

float quantiseWithScale (float v, double q) noexcept
{
    // In double: in float, 0.5 + 0.49999997 rounds up to 1 and an exact half step
    // would go away from zero.
    const auto scaled = static_cast<double> (v) * q;
    // Rounds to the nearest step, with halves going toward zero: at q = 128, 0.3 scales to 38.4
    // and gives 38 / 128 = 0.296875, while 38.5 also gives 38.
    const auto nudge = scaled > 0.0 ? 0.49999997 : (scaled < 0.0 ? -0.49999997 : 0.0);
    return static_cast<float> (std::trunc (scaled + nudge) / q);
}
} // namespace

float ResamplerModule::quantise (float v, float bits) noexcept
{
    return quantiseWithScale (v, quantisationScale (bits));
}

void ResamplerModule::process (const juce::dsp::AudioBlock<float>& block) noexcept
{
    const auto numChannels = block.getNumChannels();
    const auto numSamples = block.getNumSamples();

    if (numChannels == 0 || numSamples == 0 || hasFadedOut())
        return;

    // The step is capped at 1, so there is at most one take per sample: 12000 / 48000 = 0.25 takes
    // every fourth sample.
    const auto step = static_cast<float> (std::min (static_cast<double> (targetRate) / sampleRate, 1.0));
    const auto q = quantisationScale (bitDepth);
    const auto wetOf = [q] (float held) noexcept { return juce::jlimit (-1.0f, 1.0f, quantiseWithScale (held, q)); };

    // A bit-depth change requantises the held values at once rather than at the next take.
    if (q != wetScale)
    {
        wetScale = q;
        wet0 = wetOf (held0);
        wetOthers = wetOf (heldOthers);
    }

    for (size_t i = 0; i < numSamples; ++i)
    {
        phase += step;
        const bool take = phase >= 1.0f;
        if (take)
            phase -= 1.0f;

        const auto m = mixRamp.getNextValue();

        for (size_t ch = 0; ch < numChannels; ++ch)
        {
            auto* data = block.getChannelPointer (ch);
            const auto x = data[i];
            // Every channel after 0 shares one held value and one wet value.
            auto& wet = ch == 0 ? wet0 : wetOthers;

            if (take)
            {
                (ch == 0 ? held0 : heldOthers) = x;
                wet = wetOf (x);
            }

            data[i] = x * (1.0f - m) + wet * m;
        }
    }
}
} // namespace Vexoran
