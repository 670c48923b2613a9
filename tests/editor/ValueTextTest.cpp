/*
 * Tests the editor's read-out helpers against a real processor's parameters. valueText turns a
 * parameter value into display text through a formatter map. HoverHelp tracks which named
 * component is hovered and shows that component's hoverTexts entry, or an invitation when none is
 * hovered. ValuePill fades a value label in and out on a clock that each test advances by hand, so
 * every opacity checked follows from the milliseconds passed to begin, end and tick.
 */
#include "editor/HoverHelp.h"
#include "editor/HoverTexts.h"
#include "editor/ValuePill.h"
#include "editor/ValueText.h"
#include "engine/VexoranAudioProcessor.h"

#include <gtest/gtest.h>

using namespace Vexoran::Editor;

//==============================================================================
TEST (ValueText, ReadOutOfEveryKindOfParameter)
{
    // A processor supplies the real parameter layout, so a choice parameter with no formatter is
    // read from the parameter's own text.
    VexoranAudioProcessor processor;
    auto& parameters = processor.getParameters();
    const auto formatters = buildFormatterMap();

    struct Case
    {
        const char* parameterID;
        float value;
        const char* text;
    };
    const Case cases[] = {
        { "eqHpfFreq", 999.6f, "1000 Hz" }, // rounds to 1000 but stays in Hz below one kilohertz
        { "eqHpfFreq", 1000.0f, "1.0 kHz" },
        { "eqLpfFreq", 20.0f, "20 Hz" },
        { "resSampleRate", 44100.0f, "44.1 kHz" },
        { "distDamp", 12345.0f, "12.3 kHz" },
        { "compBoomFreq", 60.5f, "60 Hz" }, // half to even
        { "inputGain", 0.0f, "+0.0 dB" },
        { "inputGain", -3.26f, "-3.3 dB" },
        { "outputGain", 12.0f, "+12.0 dB" },
        { "compTransients", -40.0f, "-40%" },
        { "compTransients", 40.0f, "+40%" },
        { "resBitDepth", 8.0f, "8-bit" },
        { "compAttack", 12.34f, "12.3 ms" },
        { "compRelease", 80.0f, "80.0 ms" },
        { "magnitude", 55.0f, "55%" },
        { "masterDryWet", 100.0f, "100%" },
        { "distMode", 2.0f, "Hard" },       // no formatter: the parameter's own text
        { "distMode", 3.0f, "Thick Tube" },
        { "eqLowMode", 1.0f, "Shelf" },
        { "noSuchParameter", 1.234f, "1.23" }, // unknown: two decimals
    };
    // All cases share one assertion, so the streamed ID and value identify which case failed.
    for (const auto& c : cases)
        EXPECT_EQ (valueText (formatters, parameters, c.parameterID, c.value), juce::String (c.text)) << c.parameterID << " " << c.value;
}

//==============================================================================
class HoverHelpTest : public ::testing::Test
{
protected:
    HoverHelpTest()
    {
        // The names choose which hoverTexts entry each component shows; "notAControl" has no entry
        // and `unnamed` keeps an empty name.
        driveDial.setName ("distDrive");
        crunchDial.setName ("distCrunch");
        unknown.setName ("notAControl");
    }

    // Scans hoverTexts for an exact key match and returns an empty string when no entry matches.
    static juce::String textOf (const char* key)
    {
        for (const auto& entry : hoverTexts)
            if (juce::String (entry.key) == key)
                return entry.text;
        return {};
    }

    HoverHelp hover;
    juce::Component driveDial, crunchDial, unknown, unnamed;
};

TEST_F (HoverHelpTest, ShowsTheInvitationUntilAControlIsEntered)
{
    EXPECT_EQ (hover.displayedText(), "Hover any control to see what it does");

    EXPECT_TRUE (hover.enter (&driveDial));
    EXPECT_EQ (hover.displayedText(), textOf ("distDrive"));
    // enter reports whether the bar changed, so entering the already current control returns
    // false.
    EXPECT_FALSE (hover.enter (&driveDial)) << "entering the same control again changes nothing";

    EXPECT_TRUE (hover.exit (&driveDial));
    EXPECT_EQ (hover.displayedText(), "Hover any control to see what it does");
}

TEST_F (HoverHelpTest, MovingStraightToAnotherControlSkipsTheInvitation)
{
    hover.enter (&driveDial);

    // The new control is entered before the old one is left.
    EXPECT_TRUE (hover.enter (&crunchDial));
    EXPECT_EQ (hover.displayedText(), textOf ("distCrunch"));
    EXPECT_FALSE (hover.exit (&driveDial)) << "leaving a control that is no longer current changes nothing";
    EXPECT_EQ (hover.displayedText(), textOf ("distCrunch"));
    // The current key follows the last control entered, not the last one left.
    EXPECT_EQ (hover.getCurrentKey(), "distCrunch");
}

TEST_F (HoverHelpTest, ComponentsWithoutTextNeverChangeTheBar)
{
    hover.enter (&driveDial);
    // nullptr is cast so that every element of the initializer list has type juce::Component*.
    for (auto* component : { &unknown, &unnamed, static_cast<juce::Component*> (nullptr) })
    {
        EXPECT_FALSE (hover.enter (component));
        EXPECT_FALSE (hover.exit (component));
        EXPECT_EQ (hover.displayedText(), textOf ("distDrive"));
    }

    // An unnamed component can be given a key of its own.
    hover.setKeyFor (&unnamed, "magnitude");
    EXPECT_TRUE (hover.enter (&unnamed));
    EXPECT_EQ (hover.displayedText(), textOf ("magnitude"));
}

//==============================================================================
TEST (ValuePillTest, FadesInWhileDraggingAndOutAfterwards)
{
    juce::Component dial;
    ValuePill pill;
    double now = 1000.0;

    pill.begin ("distDrive", &dial, false, "40%", now);
    EXPECT_TRUE (pill.isVisible());
    EXPECT_TRUE (pill.isDragging());
    // Opacity starts at zero at begin and rises only when tick is called.
    EXPECT_EQ (pill.getOpacity(), 0.0f);

    // 60 ms of drag in 16 ms ticks (the last one 12 ms): halfway through the 120 ms fade-in.
    for (const double step : { 16.0, 16.0, 16.0, 12.0 })
    {
        now += step;
        EXPECT_TRUE (pill.tick (now));
    }
    // 60 of the 120 ms fade-in gives 60 / 120 = 0.5.
    EXPECT_NEAR (pill.getOpacity(), 0.5f, 1.0e-6f);

    // Fading out at 1/250 per ms from 0.5 takes 125 ms.
    pill.end();
    const auto released = now;
    // The loop stops before the 125 ms point, so every tick inside it leaves the pill visible. The
    // last tick comes 112 ms after release, with opacity 0.5 − 112 / 250 = 0.052.
    while (now + 16.0 < released + 125.0)
    {
        now += 16.0;
        pill.tick (now);
        EXPECT_TRUE (pill.isVisible()) << now - released << " ms after the release";
        EXPECT_NEAR (pill.getOpacity(), 0.5 - (now - released) / 250.0, 1.0e-6);
    }
    EXPECT_TRUE (pill.tick (released + 125.0)) << "the tick that reaches zero still repaints";
    EXPECT_FALSE (pill.isVisible());
    EXPECT_EQ (pill.getOpacity(), 0.0f);
    // Once the pill has vanished, a tick reports nothing to repaint.
    EXPECT_FALSE (pill.tick (released + 141.0));
}

TEST (ValuePillTest, FullyFadedInAfter120MsAndRestartsFromWhereItWas)
{
    juce::Component dial;
    ValuePill pill;
    pill.begin ("distDrive", &dial, false, "40%", 0.0);
    // 200 ms is past the 120 ms fade-in, so opacity stops at 1.
    pill.tick (200.0);
    EXPECT_EQ (pill.getOpacity(), 1.0f);

    pill.end();
    pill.tick (300.0); // 100 ms of fade-out
    // 100 ms at 1/250 per ms takes 0.4 off 1.0, leaving 0.6.
    EXPECT_NEAR (pill.getOpacity(), 0.6f, 1.0e-6f);

    // A new drag before it vanished picks up from the current opacity.
    pill.begin ("distCrunch", &dial, false, "10%", 300.0);
    pill.tick (312.0);
    // From 0.6, 12 ms of fade-in at 1/120 per ms adds 0.1.
    EXPECT_NEAR (pill.getOpacity(), 0.7f, 1.0e-6f);
    EXPECT_EQ (pill.getText(), "10%");
}

TEST (ValuePillTest, AWheelStepHoldsThePillThenFadesAsADragDoes)
{
    juce::Component dial;
    ValuePill pill;

    // Steps 300 ms apart: each begins and ends at once, and the pill stays up between them.
    for (const double at : { 0.0, 300.0, 600.0 })
    {
        // The trailing true marks a wheel step, and end receives the step's own time. The pill
        // then holds full opacity instead of fading straight away.
        pill.begin ("distDrive", &dial, false, "40%", at, true);
        pill.end (at);
        pill.tick (at + 200.0);
        // The first step reaches 1 because its 200 ms covers the fade-in; the later steps begin at
        // 1 and are held there.
        EXPECT_EQ (pill.getOpacity(), 1.0f) << at;
    }

    const auto last = 600.0;
    pill.tick (last + ValuePill::wheelHoldMs - 1.0);
    EXPECT_EQ (pill.getOpacity(), 1.0f) << "held until the hold ends";
    pill.tick (last + ValuePill::wheelHoldMs + 100.0);
    // The 101 ms counts from the previous tick at wheelHoldMs − 1, so the whole interval since
    // that tick counts as fade-out.
    EXPECT_NEAR (pill.getOpacity(), 1.0 - 101.0 / ValuePill::fadeOutMs, 1.0e-6);
    pill.tick (last + ValuePill::wheelHoldMs + ValuePill::fadeOutMs + 1.0);
    EXPECT_FALSE (pill.isVisible());

    // A drag after it holds nothing: it fades from its release.
    pill.begin ("distDrive", &dial, false, "40%", 5000.0);
    pill.tick (5200.0);
    pill.end (5200.0);
    pill.tick (5300.0);
    // A drag gets no hold: 100 ms after its release at 5200 gives 1 − 100 / 250 = 0.6.
    EXPECT_NEAR (pill.getOpacity(), 0.6f, 1.0e-6f);
}

TEST (ValuePillTest, SitsUnderItsControlOrInTheEqReadOut)
{
    juce::Component dial;
    dial.setBounds (100, 200, 60, 60);
    ValuePill pill;
    const juce::Rectangle<float> eqArea (10, 20, 30, 40);

    pill.begin ("distDrive", &dial, false, "", 0.0);
    const auto area = pill.baseArea (eqArea, 0.5f, 0.25f);
    // The dial is at (100, 200, 60, 60). The width is 220 × 0.5 = 110 and the height is 70 × 0.25
    // = 17.5. x = 130 − 55 = 75 centres the pill on the dial, and y = 260 is the dial's bottom
    // edge.
    EXPECT_EQ (area, juce::Rectangle<float> (75.0f, 260.0f, 110.0f, 17.5f)); // 220 x 70 design units, centred below
    EXPECT_EQ (pill.drawnArea (eqArea, 0.5f, 0.25f), area.translated (0.0f, ValuePill::slideDistance)) << "slid down while transparent";

    // The true flag places the pill exactly on the given EQ read-out area, with no scaling
    // applied.
    pill.begin ("eqHpfFreq", &dial, true, "", 0.0);
    EXPECT_EQ (pill.baseArea (eqArea, 0.5f, 0.25f), eqArea);
}
