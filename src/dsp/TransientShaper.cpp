/*
 * Sets up the shaper's detector high-pass, its three envelope coefficients and its two linear gain
 * ramps, and turns a bipolar amount into targets for the attack and sustain gains that
 * processSample blends. prepare must run first, since it sizes the ramps and forgets the last
 * amount, so the next setAmount always sets targets.
 */
#include "dsp/TransientShaper.h"

#include "dsp/BiquadDesign.h"
#include "dsp/EnvelopeCoefficient.h"

#include <cmath>

namespace Vexoran
{
namespace
{
constexpr double detectorCorner = 100.0;
constexpr double rampSeconds = 0.02;
constexpr float maximumAttackDb = 12.0f;
constexpr float maximumSustainDb = 6.0f;
} // namespace

TransientShaper::TransientShaper()
{
    attackRamp.setCurrentAndTargetValue (1.0f);
    sustainRamp.setCurrentAndTargetValue (1.0f);
}

void TransientShaper::prepare (double sampleRate)
{
    detectorFilter.c = BiquadDesign::highPass (detectorCorner, sampleRate);
    coefficient3ms = envelopeCoefficient (0.003, sampleRate);
    coefficient10ms = envelopeCoefficient (0.010, sampleRate);
    coefficient40ms = envelopeCoefficient (0.040, sampleRate);

    // At 48 kHz the 20 ms ramp is floor (960) = 960 steps.
    const auto steps = static_cast<int> (std::floor (rampSeconds * sampleRate));
    attackRamp.reset (steps);
    sustainRamp.reset (steps);
    attackRamp.setCurrentAndTargetValue (1.0f);
    sustainRamp.setCurrentAndTargetValue (1.0f);
    // NaN never compares equal, so the first setAmount after prepare is never skipped.
    amountSet = std::numeric_limits<float>::quiet_NaN();
    reset();
}

void TransientShaper::reset() noexcept
{
    detectorFilter.reset();
    fastEnvelope = 0.0f;
    slowEnvelope = 0.0f;
}

void TransientShaper::setAmount (float newAmount) noexcept
{
    // Called every block: the powers are worked out only when the amount changes.
    if (newAmount == amountSet)
        return;
    amountSet = newAmount;

    const auto amount = juce::jlimit (-100.0f, 100.0f, newAmount);
    // A 0.7 power shapes the amount: 50 gives b ≈ 0.616, so attacks rise by about 7.4 dB and tails
    // by about 3.7 dB.
    const auto b = std::pow (std::abs (amount) / 100.0f, 0.7f);

    if (amount >= 0.0f)
    {
        attackRamp.setTargetValue (std::pow (10.0f, maximumAttackDb * b / 20.0f));
        sustainRamp.setTargetValue (std::pow (10.0f, maximumSustainDb * b / 20.0f));
    }
    else
    {
        attackRamp.setTargetValue (1.0f);
        // At -100 b is 1 and tails go silent; at -50 the sustain gain is about 0.38.
        sustainRamp.setTargetValue (1.0f - b);
    }
}

} // namespace Vexoran
