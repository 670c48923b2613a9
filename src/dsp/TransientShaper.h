#pragma once

#include "dsp/BiquadDesign.h"
#include "dsp/Quad.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace Vexoran
{
/** A bipolar transient shaper: weighs an attack gain against a sustain gain by how far a
    fast envelope runs ahead of a slow one.

    Positive amounts lift attacks by up to 12 dB and tails by up to 6 dB; negative amounts
    leave attacks alone and pull tails down, to silence at -100.
*/
class TransientShaper
{
public:
    TransientShaper();

    /** Designs the detector and envelope coefficients; settles both gain ramps at 1. */
    void prepare (double sampleRate);

    /** Clears both envelopes and the detector; the gain ramps keep their values. */
    void reset() noexcept;

    /** Once per block: amount -100..100; starts a ramp for each gain whose target changed. */
    void setAmount (float newAmount) noexcept;

    /** Runs the detector on one sample and returns the gain to apply to it. */
    float processSample (float detectorInput) noexcept
    {
        // Anything beyond full scale counts as full scale, so one stray huge sample cannot hold
        // the slow envelope up for seconds.
        const auto bounded = detectorInput < 1.0f ? (detectorInput > -1.0f ? detectorInput : -1.0f) : 1.0f;
        const auto a = std::abs (detectorFilter.processSample (bounded));

        // Each envelope rises at the 3 ms rate and falls at its own.
        const auto fastCoefficient = selectIfGreater (a, fastEnvelope, coefficient3ms, coefficient10ms);
        fastEnvelope = fastCoefficient * fastEnvelope + (1.0f - fastCoefficient) * a;

        const auto slowCoefficient = selectIfGreater (a, slowEnvelope, coefficient3ms, coefficient40ms);
        slowEnvelope = slowCoefficient * slowEnvelope + (1.0f - slowCoefficient) * a;

        // While the level builds or holds both envelopes agree and t stays near 1; once it falls
        // the fast one drops first and the sustain gain takes over.
        const auto ratio = clampToUnit (fastEnvelope / (slowEnvelope + 0.000001f));
        const auto t = ratio * ratio * ratio;

        const auto attackGain = attackRamp.getNextValue();
        const auto sustainGain = sustainRamp.getNextValue();
        return (1.0f - t) * sustainGain + t * attackGain;
    }

    /** Ends both gain ramps at their targets (used once the stage has faded out). */
    void settleRamps() noexcept
    {
        attackRamp.setCurrentAndTargetValue (attackRamp.getTargetValue());
        sustainRamp.setCurrentAndTargetValue (sustainRamp.getTargetValue());
    }

    bool isRampMoving() const noexcept { return attackRamp.isSmoothing() || sustainRamp.isSmoothing(); }

private:
    using Ramp = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

    BiquadDesign::Biquad detectorFilter;
    Ramp attackRamp, sustainRamp;
    float coefficient3ms = 0.0f, coefficient10ms = 0.0f, coefficient40ms = 0.0f;
    float fastEnvelope = 0.0f, slowEnvelope = 0.0f;
    float amountSet = std::numeric_limits<float>::quiet_NaN(); // none yet: the first amount always counts
};
} // namespace Vexoran
