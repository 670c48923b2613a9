// What the editor draws, checked by pixels of the real window painted into an image.

#include "editor/EditorTestSupport.h"
#include "editor/art/ArtLayout.h"

#include <cmath>
#include <cstdlib>

using namespace Vexoran::Testing;
namespace L = Vexoran::Art::Layout;

namespace
{
// Sum of absolute channel differences over an area: 0 when it is drawn the same.
int64_t difference (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    int64_t sum = 0;
    area = area.getIntersection (a.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            sum += std::abs (p.getRed() - q.getRed()) + std::abs (p.getGreen() - q.getGreen()) + std::abs (p.getBlue() - q.getBlue());
        }
    return sum;
}

bool isNeedleColour (juce::Colour c)
{
    return std::abs (c.getRed() - 0x1D) <= 12 && std::abs (c.getGreen() - 0x1D) <= 12 && std::abs (c.getBlue() - 0x1D) <= 12;
}

// The needle is an anti-aliased line two pixels wide: look at the pixel under a point and its
// direct neighbours.
bool needleNear (const juce::Image& image, juce::Point<float> p)
{
    const auto x = (int) std::floor (p.x), y = (int) std::floor (p.y);
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (isNeedleColour (image.getPixelAt (x + dx, y + dy)))
                return true;
    return false;
}

/** One host block of a 220 Hz tone at -12 dBFS, or of silence, through the processor. */
void playBlock (VexoranAudioProcessor& processor, bool audible)
{
    constexpr int blockSize = 512;
    if (! processor.isPrepared())
    {
        processor.setRateAndBufferSizeDetails (48000.0, blockSize);
        processor.prepareToPlay (48000.0, blockSize);
    }
    static int64_t sample = 0;
    juce::AudioBuffer<float> block (2, blockSize);
    for (int i = 0; i < blockSize; ++i, ++sample)
    {
        const auto x = audible ? 0.25f * (float) std::sin (juce::MathConstants<double>::twoPi * 220.0 * (double) sample / 48000.0) : 0.0f;
        block.setSample (0, i, x);
        block.setSample (1, i, x);
    }
    juce::MidiBuffer midi;
    processor.processBlock (block, midi);
}

class EditorPaintTest : public ::testing::Test
{
protected:
    EditorRig rig;

    juce::Rectangle<int> boundsOf (const char* name) { return rig.control (name).getBounds(); }
    juce::Rectangle<int> areaOf (const char* name)
    {
        return rig.editor->getMainLayout().boundsFor (name, rig.editor->getWidth(), rig.editor->getHeight());
    }
};

TEST_F (EditorPaintTest, ModuleDialsAreLitOnlyWithTheirModuleOnMagnitudeUpAndNoBypass)
{
    rig.setPlain ("distEnabled", 1.0f);
    const auto lit = rig.snapshot();
    rig.setPlain ("magnitude", 0.0f);
    const auto noMagnitude = rig.snapshot();
    rig.setPlain ("magnitude", 100.0f);
    rig.setPlain ("bypass", 1.0f);
    const auto bypassed = rig.snapshot();

    const auto drive = boundsOf ("distDrive").reduced (boundsOf ("distDrive").getWidth() / 5);
    const auto input = boundsOf ("inputGain").reduced (boundsOf ("inputGain").getWidth() / 5);
    EXPECT_GT (difference (lit, noMagnitude, drive), 1000) << "magnitude 0 shows the unlit knob";
    EXPECT_EQ (difference (noMagnitude, bypassed, drive), 0) << "bypass shows the same unlit knob";
    EXPECT_EQ (difference (lit, noMagnitude, input), 0) << "the master dials do not follow magnitude";
    EXPECT_GT (difference (lit, bypassed, input), 1000) << "bypass dims the master dials too";
}

TEST_F (EditorPaintTest, EqFillSpansExactlyBetweenTheHandles)
{
    rig.setPlain ("eqHpfFreq", 20.0f);
    rig.setPlain ("eqLpfFreq", 20.0f);
    const auto collapsed = rig.snapshot();
    rig.setPlain ("eqLpfFreq", 20000.0f);
    rig.setPlain ("eqHpfFreq", 200.0f);
    rig.setPlain ("eqLpfFreq", 3000.0f);
    const auto open = rig.snapshot();

    const auto lowX = rig.editor->eqHandleCentreX (false), highX = rig.editor->eqHandleCentreX (true);
    const auto handleHalf = (float) areaOf ("eqSlider_low_offset").getWidth() * 0.5f;
    const auto fill = juce::Rectangle<float> (433.0f, 2163.0f, 673.0f, 102.0f) * (600.0f / 1800.0f);
    const auto row = juce::roundToInt (fill.getCentreY());

    // Between the handles (clear of their art) the fill shows; beyond the high one it does not.
    const auto inside = juce::Rectangle<int> (juce::roundToInt (lowX + handleHalf), row, juce::roundToInt (highX - lowX - 2 * handleHalf), 1);
    const auto beyond = juce::Rectangle<int> (juce::roundToInt (highX + handleHalf + 2), row,
                                              juce::roundToInt (fill.getRight() - highX - handleHalf - 4), 1);
    ASSERT_GT (inside.getWidth(), 10);
    ASSERT_GT (beyond.getWidth(), 5);
    EXPECT_GT (difference (open, collapsed, inside), 20 * inside.getWidth());
    EXPECT_EQ (difference (open, collapsed, beyond), 0);
}

TEST_F (EditorPaintTest, DriveModeLightFollowsTheModeAndGoesOutWithMagnitude)
{
    rig.setPlain ("distEnabled", 1.0f);
    rig.setPlain ("distMode", 0.0f);
    const auto soft = rig.snapshot();
    rig.setPlain ("distMode", 2.0f);
    const auto hard = rig.snapshot();
    rig.setPlain ("magnitude", 0.0f);
    const auto dark = rig.snapshot();

    const auto softLight = areaOf ("driveMode_soft_light"), hardLight = areaOf ("driveMode_hard_light");
    EXPECT_GT (difference (soft, hard, softLight), 500);
    EXPECT_GT (difference (soft, hard, hardLight), 500);
    EXPECT_GT (difference (hard, dark, hardLight), 500);
}

TEST_F (EditorPaintTest, VuNeedleStandsAtTwentyTwentyThirdsForFullLevelWithThePeakLightHalfLit)
{
    rig.editor->setShownMetersForTesting (0.0f, 0.0f);
    const auto rest = rig.snapshot();
    rig.editor->setShownMetersForTesting (0.5f, 0.0f);
    const auto half = rig.snapshot();
    rig.editor->setShownMetersForTesting (1.0f, 0.0f);
    const auto full = rig.snapshot();

    const auto centre = [this] (const char* name) { return rig.editor->getMainLayout().areaFor (name, 600.0f, 800.0f).getCentre(); };
    const auto P = centre ("vu_pivot"), R = centre ("vu_rest"), K = centre ("vu_peak");
    const auto aR = std::atan2 (-(R.y - P.y), R.x - P.x), aK = std::atan2 (-(K.y - P.y), K.x - P.x);
    const auto length = (R.getDistanceFrom (P) + K.getDistanceFrom (P)) * 0.5f;
    const auto pointAt = [&] (float angle, float along) { return P + juce::Point<float> (along * std::cos (angle), -along * std::sin (angle)); };

    const auto expected = aR + (aK - aR) * (20.0f / 23.0f);
    for (auto along : { 0.55f, 0.75f, 0.9f })
    {
        const auto p = pointAt (expected, along * length);
        EXPECT_TRUE (needleNear (full, p)) << along;
        EXPECT_FALSE (needleNear (rest, p)) << along;
    }
    // A few degrees off the expected angle there is no needle.
    for (auto off : { -0.12f, 0.12f })
    {
        EXPECT_FALSE (needleNear (full, pointAt (expected + off, 0.8f * length))) << off;
    }

    const auto light = areaOf ("vu_peak_light");
    EXPECT_EQ (difference (rest, half, light), 0) << "below 0.9 the peak light is off";
    EXPECT_GT (difference (half, full, light), 100);
}

TEST_F (EditorPaintTest, GaugeFillsFortyFivePercentAtNineDecibelsAndLeavesNoSliverAtRest)
{
    rig.setPlain ("compEnabled", 1.0f);
    rig.editor->setShownMetersForTesting (0.0f, 0.0f);
    const auto empty = rig.snapshot();
    rig.editor->setShownMetersForTesting (0.0f, -9.0f);
    const auto nine = rig.snapshot();

    const auto gauge = rig.editor->getMainLayout().areaFor ("compGauge", 600.0f, 800.0f);
    const auto y = juce::roundToInt (gauge.getCentreY());
    const auto column = [&] (float fraction) { return juce::Rectangle<int> (juce::roundToInt (gauge.getX() + fraction * gauge.getWidth()), y, 1, 1); };
    EXPECT_GT (difference (nine, empty, column (0.05f)), 30);
    EXPECT_GT (difference (nine, empty, column (0.43f)), 30);
    EXPECT_EQ (difference (nine, empty, column (0.47f)), 0);

    rig.editor->setShownMetersForTesting (0.0f, 0.0f);
    EXPECT_EQ (difference (rig.snapshot(), empty, gauge.getSmallestIntegerContainer()), 0);
}

TEST_F (EditorPaintTest, ReelsTurnOnlyWhileTapeIsOnAndTheWindowIsShown)
{
    // Shared, so the fixture's editor may still read it when it closes after this body.
    auto sharedClock = std::make_shared<double> (0.0);
    auto& clock = *sharedClock;
    rig.editor->setClockForTesting ([sharedClock] { return *sharedClock; });
    const auto run = [&] (int ticks)
    {
        for (int i = 0; i < ticks; ++i)
        {
            clock += 16.0;
            rig.editor->timerCallback();
        }
    };

    rig.setPlain ("tapeEnabled", 1.0f);
    rig.snapshot(); // the first paint loads the art the reels need
    run (30);
    EXPECT_EQ (rig.editor->getReels().frame, 0) << "a hidden window does not animate";

    // A headless render counts as shown; the switch is read at the editor's first tick.
    EditorRig shown;
    shown.editor->setClockForTesting ([&clock] { return clock; });
    ::setenv ("VEXORAN_HEADLESS_RENDER", "1", 1);
    shown.editor->timerCallback();
    ::unsetenv ("VEXORAN_HEADLESS_RENDER");
    shown.setPlain ("tapeEnabled", 1.0f);
    shown.snapshot();
    for (int i = 0; i < 33; ++i)
    {
        playBlock (*shown.processor, true);
        clock += 16.0;
        shown.editor->timerCallback();
    }
    const auto turned = shown.editor->getReels().frame;
    EXPECT_EQ (turned, 11) << "with 16 ms ticks a frame is due every third tick (33 ms at least)";

    shown.setPlain ("tapeEnabled", 0.0f);
    for (int i = 0; i < 20; ++i)
    {
        playBlock (*shown.processor, true);
        clock += 16.0;
        shown.editor->timerCallback();
    }
    EXPECT_EQ (shown.editor->getReels().frame, turned) << "tape off freezes the reels";
}

TEST_F (EditorPaintTest, ReelsStopHalfASecondAfterTheLastAudioAndTurnAgainWhenItArrives)
{
    auto sharedClock = std::make_shared<double> (0.0);
    rig.editor->setClockForTesting ([sharedClock] { return *sharedClock; });
    ::setenv ("VEXORAN_HEADLESS_RENDER", "1", 1);
    rig.editor->timerCallback();
    ::unsetenv ("VEXORAN_HEADLESS_RENDER");
    rig.setPlain ("tapeEnabled", 1.0f);
    rig.snapshot();

    const auto reels = areaOf ("tape_reels");
    // Ticks with a host block each (a stopped host still calls with silence); true when the
    // reel area was asked to be repainted.
    const auto run = [&] (int ticks, bool audible)
    {
        rig.editor->takeRepaintLog();
        for (int i = 0; i < ticks; ++i)
        {
            playBlock (*rig.processor, audible);
            *sharedClock += 16.0;
            rig.editor->timerCallback();
        }
        return rig.editor->takeRepaintLog().intersectsRectangle (reels);
    };
    const auto frame = [&] { return rig.editor->getReels().frame; };

    EXPECT_TRUE (run (30, true));
    EXPECT_GE (frame(), 9) << "they turn while audio plays";

    // Silence: they keep turning through the first 400 ms (and the tape's own tail) ...
    auto before = frame();
    EXPECT_TRUE (run (25, false));
    EXPECT_GE (frame() - before, 8);

    // ... and have stopped by 650 ms: no frame and no repaint of their area from then on.
    run (16, false);
    before = frame();
    EXPECT_FALSE (run (90, false));
    EXPECT_EQ (frame(), before);

    // A stopped transport (no blocks at all) leaves them standing too.
    rig.editor->takeRepaintLog();
    for (int i = 0; i < 30; ++i)
    {
        *sharedClock += 16.0;
        rig.editor->timerCallback();
    }
    EXPECT_FALSE (rig.editor->takeRepaintLog().intersectsRectangle (reels));

    // Audio again: they turn as soon as it comes out of the tape's 22 ms delay (the third
    // 512-sample block), from the frame they stood on.
    EXPECT_TRUE (run (4, true));
    EXPECT_EQ (frame(), (before + 1) % 61);
}
} // namespace
