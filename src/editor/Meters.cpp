/*
 * Smoothing and layout math for the three meters. VuMeter and GainReductionGauge each move a shown
 * value a fraction of the way towards the target on every tick, with different coefficients for
 * each direction, and report whether the visible result changed. Their static helpers turn a value
 * into a needle angle, a light opacity or a fill width. TapeReels records when audio last arrived
 * and steps a frame counter at a capped rate.
 */
#include "editor/Meters.h"

#include <cmath>

namespace Vexoran::Editor
{
bool VuMeter::step (float target) noexcept
{
    if (! std::isfinite (target))
        target = 0.0f;
    // For example, shown 0.2 rising to 0.6 uses 0.45: 0.2 + 0.4*0.45 = 0.38. Falling from 0.6 to
    // 0.2 uses 0.12 and reaches 0.552.
    const auto coefficient = target > shownLevel ? riseCoefficient : fallCoefficient;
    const auto next = shownLevel + (target - shownLevel) * coefficient;
    // Near the target, steps no larger than the gate are dropped, so a settled needle stops asking
    // for repaints.
    if (std::abs (next - shownLevel) <= changeGate)
        return false;
    shownLevel = next;
    return true;
}

float VuMeter::sweepFraction (float level) noexcept
{
    // The floor of 1e-6 would give -120 dB and is then raised to -100. For example, level 1.0 is 0
    // dB, which gives (0+20)/23 ≈ 0.87 of the sweep.
    const auto db = juce::jmax (20.0f * std::log10 (juce::jmax (level, 1.0e-6f)), -100.0f);
    return juce::jlimit (0.0f, 1.0f, (db - restDb) / (peakDb - restDb));
}

float VuMeter::peakLightOpacity (float level) noexcept
{
    return level > peakLightFrom ? juce::jmin (1.0f, (level - peakLightFrom) / peakLightSpan) : 0.0f;
}

VuMeter::Geometry VuMeter::geometry (juce::Rectangle<float> pivot, juce::Rectangle<float> rest, juce::Rectangle<float> peak,
                                     float level, float width) noexcept
{
    const auto P = pivot.getCentre(), R = rest.getCentre(), K = peak.getCentre();
    // y is negated because screen y grows downward; the needle length is the mean of the pivot's
    // distances to the two marks.
    const auto aR = std::atan2 (-(R.y - P.y), R.x - P.x);
    const auto aK = std::atan2 (-(K.y - P.y), K.x - P.x);
    const auto length = (R.getDistanceFrom (P) + K.getDistanceFrom (P)) * 0.5f;
    const auto angle = aR + (aK - aR) * sweepFraction (level);

    Geometry g;
    g.pivot = P;
    // The negated sine converts the angle back to screen coordinates.
    g.tip = P + juce::Point<float> (length * std::cos (angle), -length * std::sin (angle));
    // Thickness and margin scale with window width but never drop below 2 and 4 pixels.
    g.thickness = juce::jmax (2.0f, 3.5f * width / 1800.0f);
    const auto half = length + juce::jmax (4.0f, 8.0f * width / 1800.0f);
    g.repaintArea = juce::Rectangle<float> (P.x - half, P.y - half, 2.0f * half, 2.0f * half).getSmallestIntegerContainer();
    return g;
}

bool GainReductionGauge::step (bool active, float targetDb, float gaugeWidth) noexcept
{
    if (! active || ! std::isfinite (targetDb))
        targetDb = 0.0f;

    if (active)
    {
        // Reduction is negative dB, so a target above the shown value means the reduction is
        // shrinking and uses 0.45; deepening uses 0.08.
        const auto coefficient = targetDb > shownReduction ? releaseCoefficient : attackCoefficient;
        const auto stepDb = (targetDb - shownReduction) * coefficient;
        // For example, shown -10 with target -10.05 gives a step of -0.05*0.08 = -0.004, which is
        // under the gate, so the value snaps to -10.05.
        shownReduction = std::abs (stepDb) > changeGate ? shownReduction + stepDb : targetDb;
    }
    else
        shownReduction = 0.0f;

    const auto pixels = fillPixels (shownReduction, gaugeWidth);
    if (pixels == paintedWidth)
        return false;
    paintedWidth = pixels;
    return true;
}

float GainReductionGauge::fillFraction (float reductionDb) noexcept
{
    return juce::jlimit (0.0f, 1.0f, reductionDb / fullScaleDb);
}

int GainReductionGauge::fillPixels (float reductionDb, float gaugeWidth) noexcept
{
    const auto f = fillFraction (reductionDb);
    // For example, -5 dB is 0.25 of -20; on a 300-pixel gauge that is ceil(75) = 75 pixels.
    // Positive reductions clamp to 0 and draw nothing.
    return f > minimumFill ? (int) std::ceil (f * gaugeWidth) : 0;
}

void TapeReels::noteAudio (uint32_t audibleBlockCount, double nowMs) noexcept
{
    // Any change in the count counts as fresh audio, including a wrap-around.
    if (countSeen && audibleBlockCount != audibleBlocks)
        lastAudioMs = nowMs;
    audibleBlocks = audibleBlockCount;
    countSeen = true;
}

bool TapeReels::advance (bool turning, double nowMs) noexcept
{
    // lastAdvanceMs starts far in the past, so the first turning call advances at once.
    if (! turning || nowMs - lastAdvanceMs < frameIntervalMs)
        return false;
    frame = (frame + 1) % numFrames;
    lastAdvanceMs = nowMs;
    return true;
}
} // namespace Vexoran::Editor
