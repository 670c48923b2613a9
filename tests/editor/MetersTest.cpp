/*
 * Drives the editor's meter models as plain values, with no drawing: VuMeter maps a linear level
 * to a needle sweep and eases its shown level tick by tick, GainReductionGauge eases a shown
 * reduction in decibels toward a target and tracks the width it last painted, and TapeReels steps
 * an animation frame on a millisecond clock. Each step or advance returns whether a repaint is
 * needed, and the tests check both the values and those returns. Loops that wait for a value to
 * settle carry a tick cap, so a stalled value fails the test instead of hanging it.
 */
#include "editor/LayoutRegistry.h"
#include "editor/Meters.h"
#include "editor/art/ArtLayout.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Vexoran::Editor;

namespace
{
// Decibels to linear amplitude, 10^(dB / 20), so -20 dB is 0.1 and 0 dB is 1.
float decibels (float db) { return std::pow (10.0f, db / 20.0f); }
} // namespace

//==============================================================================
TEST (VuMeterTest, SweepRunsFromMinus20ToPlus3Decibels)
{
    // The sweep runs linearly in decibels over 23 dB and clamps at both ends: -8.5 dB is 11.5 of
    // 23, exactly half, and 0 dB is 20 of 23.
    const std::pair<float, float> cases[] = {
        { 1.0f, 20.0f / 23.0f },   // 0 dB
        { 0.1f, 0.0f },            // -20 dB: the rest mark
        { 0.01f, 0.0f },           // below rest stays at rest
        { 0.0f, 0.0f },            // silence
        { decibels (-8.5f), 0.5f }, // halfway
        { decibels (3.0f), 1.0f }, // the peak mark
        { 4.0f, 1.0f },            // clamped beyond it
    };
    for (const auto& [level, fraction] : cases)
        EXPECT_NEAR (VuMeter::sweepFraction (level), fraction, 1.0e-6f) << level;

    EXPECT_FLOAT_EQ (VuMeter::sweepFraction (1.0f), 20.0f / 23.0f);
}

TEST (VuMeterTest, PeakLightFadesInAbove0Point9)
{
    // Opacity rises from 0 at 0.9 to 1 at 1.1, passing 0.5 at 1.0, and stays at 1 beyond.
    EXPECT_EQ (VuMeter::peakLightOpacity (0.9f), 0.0f);
    EXPECT_NEAR (VuMeter::peakLightOpacity (1.0f), 0.5f, 1.0e-6f);
    EXPECT_EQ (VuMeter::peakLightOpacity (1.1f), 1.0f);
    EXPECT_EQ (VuMeter::peakLightOpacity (3.0f), 1.0f);
}

TEST (VuMeterTest, FallsByTwelvePercentPerTickAndStopsRepaintingWhenStepsAreTiny)
{
    VuMeter vu;
    // shownLevel is public, so the test sets the starting point directly.
    vu.shownLevel = 1.0f;

    // With no input, each tick keeps 88 percent of the shown level and reports a repaint.
    EXPECT_TRUE (vu.step (0.0f));
    EXPECT_NEAR (vu.shownLevel, 0.88f, 1.0e-6f);
    EXPECT_TRUE (vu.step (0.0f));
    EXPECT_NEAR (vu.shownLevel, 0.88f * 0.88f, 1.0e-6f);

    int ticks = 2;
    // The cap of 1000 ticks fails the test if the level never stops moving.
    while (vu.step (0.0f))
        ASSERT_LT (++ticks, 1000);

    // The last step taken was above the gate, the next one would not be.
    EXPECT_LE (vu.shownLevel * VuMeter::fallCoefficient, VuMeter::changeGate);
    // Dividing by 0.88 recovers the level before the last step, whose drop was still above
    // changeGate.
    EXPECT_GT (vu.shownLevel / (1.0f - VuMeter::fallCoefficient) * VuMeter::fallCoefficient, VuMeter::changeGate);
    EXPECT_EQ (VuMeter::sweepFraction (vu.shownLevel), 0.0f) << "it comes to rest on the rest mark";

    const auto rested = vu.shownLevel;
    for (int i = 0; i < 10; ++i)
        EXPECT_FALSE (vu.step (0.0f));
    EXPECT_EQ (vu.shownLevel, rested);
}

TEST (VuMeterTest, RisesFasterThanItFalls)
{
    VuMeter vu;
    // Rising from 0 toward 1 covers 45 percent of the gap in one tick, faster than the 12 percent
    // fall.
    EXPECT_TRUE (vu.step (1.0f));
    EXPECT_NEAR (vu.shownLevel, 0.45f, 1.0e-6f);

    vu.step (std::numeric_limits<float>::infinity()); // not finite: treated as silence
    EXPECT_NEAR (vu.shownLevel, 0.45f * 0.88f, 1.0e-6f);
}

TEST (VuMeterTest, NeedleAngleInterpolatesBetweenTheRestAndPeakMarks)
{
    namespace L = Vexoran::Art::Layout;
    // Scales design rectangles from the 1800 by 2400 canvas into a 600 by 800 area, the size the
    // needle geometry is computed for.
    const auto toArea600 = [] (Vexoran::Art::DesignRect r) { return Vexoran::Editor::toArea ({ r.x, r.y, r.w, r.h }, 1800.0f, 2400.0f, 600.0f, 800.0f); };
    const auto pivot = toArea600 (L::vuPivot), rest = toArea600 (L::vuRest), peak = toArea600 (L::vuPeak);

    // Angles with y pointing up, from the marks' centres.
    const auto angleTo = [] (juce::Point<float> from, juce::Point<float> to) { return std::atan2 (-(double) (to.y - from.y), (double) (to.x - from.x)); };
    const auto aR = angleTo (pivot.getCentre(), rest.getCentre());
    const auto aK = angleTo (pivot.getCentre(), peak.getCentre());
    ASSERT_GT (aR, aK) << "the needle sweeps clockwise from rest to peak";

    // Expected angles move linearly with the sweep fraction, so -8.5 dB lands exactly midway
    // between the two marks.
    const std::pair<float, double> cases[] = {
        { 1.0f, aR + 20.0 / 23.0 * (aK - aR) },
        { 0.1f, aR },
        { 0.0f, aR },
        { decibels (-8.5f), (aR + aK) / 2.0 },
        { 2.0f, aK },
    };
    for (const auto& [level, expected] : cases)
    {
        const auto g = VuMeter::geometry (pivot, rest, peak, level, 600.0f);
        EXPECT_EQ (g.pivot, pivot.getCentre());
        EXPECT_NEAR (angleTo (g.pivot, g.tip), expected, 1.0e-4) << level;

        // The tip stays inside the area the meter repaints.
        EXPECT_TRUE (g.repaintArea.toFloat().contains (g.tip)) << level;
        EXPECT_TRUE (g.repaintArea.toFloat().contains (g.pivot)) << level;
    }

    const auto g = VuMeter::geometry (pivot, rest, peak, 1.0f, 600.0f);
    // The needle's length is the mean of the pivot's distances to the rest and peak centres.
    const auto expectedLength = (rest.getCentre().getDistanceFrom (pivot.getCentre()) + peak.getCentre().getDistanceFrom (pivot.getCentre())) / 2.0f;
    EXPECT_NEAR (g.tip.getDistanceFrom (g.pivot), expectedLength, 1.0e-3f);
}

//==============================================================================
TEST (GainReductionGaugeTest, SettlesExactlyOnASteadyTarget)
{
    constexpr float width = 200.0f;
    GainReductionGauge gauge;

    // A full gauge is 20 dB of reduction, so -9 dB fills 0.45, which is 90 of 200 pixels.
    EXPECT_NEAR (GainReductionGauge::fillFraction (-9.0f), 0.45f, 1.0e-6f);
    int ticks = 0;
    // Exact equality: easing must land on the target itself, not approach it forever; the cap of
    // 500 ticks catches a stall.
    while (gauge.shownReduction != -9.0f)
    {
        gauge.step (true, -9.0f, width);
        ASSERT_LT (++ticks, 500) << "stalled at " << gauge.shownReduction;
    }
    EXPECT_EQ (gauge.paintedWidth, 90);
    EXPECT_FALSE (gauge.step (true, -9.0f, width)) << "at rest: no repaint";

    // Deeper than full scale fills the whole gauge.
    for (int i = 0; i < 500 && gauge.shownReduction != -30.0f; ++i)
        gauge.step (true, -30.0f, width);
    EXPECT_EQ (gauge.shownReduction, -30.0f);
    EXPECT_EQ (GainReductionGauge::fillFraction (gauge.shownReduction), 1.0f);
    EXPECT_EQ (gauge.paintedWidth, 200);
}

TEST (GainReductionGaugeTest, ReturnsAllTheWayToZeroWithoutASliver)
{
    // Once the shown value stalled a tenth of a decibel short of 0, leaving a pixel of red.
    for (const float width : { 145.0f, 193.3333f, 386.6667f })
    {
        GainReductionGauge gauge;
        for (int i = 0; i < 300; ++i)
            gauge.step (true, -9.0f, width);
        ASSERT_EQ (gauge.shownReduction, -9.0f);

        int ticks = 0;
        bool repainted = false;
        while (gauge.shownReduction != 0.0f)
        {
            repainted = gauge.step (true, 0.0f, width) || repainted;
            ASSERT_LT (++ticks, 500) << "stalled at " << gauge.shownReduction;
        }
        EXPECT_TRUE (repainted);
        EXPECT_EQ (GainReductionGauge::fillPixels (gauge.shownReduction, width), 0);
        EXPECT_EQ (gauge.paintedWidth, 0) << width;
        EXPECT_FALSE (gauge.step (true, 0.0f, width));
    }
}

TEST (GainReductionGaugeTest, ReleaseIsFasterThanAttack)
{
    GainReductionGauge gauge;
    gauge.step (true, -10.0f, 100.0f);
    // From 0 toward -10 dB, one attack tick covers 8 percent of the gap, giving -0.8.
    EXPECT_NEAR (gauge.shownReduction, -0.8f, 1.0e-5f); // attack: 8 % of the way
    gauge.shownReduction = -10.0f;
    gauge.step (true, 0.0f, 100.0f);
    // From -10 toward 0, one release tick covers 45 percent of the gap, giving -5.5.
    EXPECT_NEAR (gauge.shownReduction, -5.5f, 1.0e-5f); // release: 45 % of the way
}

TEST (GainReductionGaugeTest, InactiveDropsToZeroAtOnceWithOneRepaint)
{
    GainReductionGauge gauge;
    for (int i = 0; i < 300; ++i)
        gauge.step (true, -9.0f, 100.0f);
    ASSERT_EQ (gauge.paintedWidth, 45);

    // Turning inactive snaps the reduction and painted width to zero in one repainting tick; the
    // next inactive tick asks for nothing.
    EXPECT_TRUE (gauge.step (false, -9.0f, 100.0f));
    EXPECT_EQ (gauge.shownReduction, 0.0f);
    EXPECT_EQ (gauge.paintedWidth, 0);
    EXPECT_FALSE (gauge.step (false, -9.0f, 100.0f));

    // A target that is not finite counts as no reduction.
    gauge.shownReduction = -0.01f;
    // The NaN target counts as 0, and the shown -0.01 lands exactly on it.
    gauge.step (true, std::numeric_limits<float>::quiet_NaN(), 100.0f);
    EXPECT_EQ (gauge.shownReduction, 0.0f);
}

TEST (GainReductionGaugeTest, FillPixelsRoundUpAboveTheMinimumFill)
{
    // At 100 pixels the fill is rounded up, so -10.1 dB gives 50.5 and 51, but -0.01 dB, 0.05 of a
    // pixel, stays at 0 while -0.03 dB, 0.15, becomes 1.
    const std::pair<float, int> cases[] = {
        { 0.0f, 0 }, { 1.0f, 0 }, { -0.01f, 0 }, { -0.03f, 1 }, { -10.0f, 50 }, { -10.1f, 51 }, { -20.0f, 100 }, { -40.0f, 100 },
    };
    for (const auto& [db, pixels] : cases)
        EXPECT_EQ (GainReductionGauge::fillPixels (db, 100.0f), pixels) << db;
}

//==============================================================================
TEST (TapeReelsTest, AdvanceAtMostEvery33MsWhileTurning)
{
    TapeReels reels;
    // Right after construction there is no previous tick to wait on, so the first turning call
    // advances at once.
    EXPECT_TRUE (reels.advance (true, 1000.0)) << "the first tick turns at once";
    EXPECT_EQ (reels.frame, 1);

    // Advances need 33 ms since the last one: 32.9 ms later is refused and exactly 33 ms is
    // accepted.
    EXPECT_FALSE (reels.advance (true, 1016.0));
    EXPECT_FALSE (reels.advance (true, 1032.9));
    EXPECT_TRUE (reels.advance (true, 1033.0));
    EXPECT_EQ (reels.frame, 2);

    // Stopped: the frame stays however long it waits.
    EXPECT_FALSE (reels.advance (false, 2000.0));
    EXPECT_FALSE (reels.advance (false, 9000.0));
    EXPECT_EQ (reels.frame, 2);
    EXPECT_TRUE (reels.advance (true, 9001.0));
    EXPECT_EQ (reels.frame, 3);
}

TEST (TapeReelsTest, WrapsAfterTheLastFrame)
{
    TapeReels reels;
    double now = 0.0;
    // numFrames - 1 advances, 33 ms apart, take the frame from 0 to 60, the last frame, so the
    // next advance wraps to 0.
    for (int i = 0; i < TapeReels::numFrames - 1; ++i, now += 33.0)
        reels.advance (true, now);
    EXPECT_EQ (reels.frame, 60);
    EXPECT_TRUE (reels.advance (true, now));
    EXPECT_EQ (reels.frame, 0);
}
