#pragma once

#include "dsp/DSPModule.h"

namespace Vexoran
{
/** Lo-fi sample-and-hold rate reduction with bit quantisation, mixed with the input.

    No anti-alias or reconstruction filtering: the aliasing is the sound. Channel 0 holds
    its own sample; every further channel shares a second one.
*/
class ResamplerModule : public DSPModule
{
public:
    void prepare (const juce::dsp::ProcessSpec& spec) override;
    void process (const juce::dsp::AudioBlock<float>& block) noexcept override;
    void reset() noexcept override;

    /** Sets the mix (0..100); a changed mix ramps over 20 ms. */
    void setMix (float newMix) noexcept;
    float getMix() const noexcept { return mix; }

    /** Settles the mix ramp at the current mix. */
    void settleMix() noexcept;

    /** For a switch-on: forgets the held samples, takes the next input sample at once, and
        starts the mix from 0, so the next setMix() fades the section in. */
    void restart() noexcept;

    /** True once the mix has settled at 0: the block passes unchanged. */
    bool hasFadedOut() const noexcept { return mix < 0.001f && ! mixRamp.isSmoothing(); }

    /** Rounds v * 2^(bits - 1) to the nearest integer (an exact half towards zero). */
    static float quantise (float v, float bitDepth) noexcept;

    float targetRate = 48000.0f; // Hz, 4000..48000
    float bitDepth = 16.0f;      // bits, 4..16, fractional allowed
    double sampleRate = 44100.0;

private:
    float mix = 0.0f; // 0..100
    float phase = 0.0f;
    float held0 = 0.0f, heldOthers = 0.0f;
    // The held values quantised and limited: they change only when a sample is taken or
    // the bit depth moves, so they are not worked out again for every output sample.
    float wet0 = 0.0f, wetOthers = 0.0f;
    double wetScale = 0.0;
    juce::LinearSmoothedValue<float> mixRamp { 0.0f };
};
} // namespace Vexoran
