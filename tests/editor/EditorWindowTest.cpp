// The editor in a real window, driven by mouse events through the window's own peer, with
// what the host hears recorded on the processor.

#include "editor/EditorTestSupport.h"
#include "editor/WindowSize.h"
#include "presets/PresetManager.h"

#include <cstring>
#include <functional>
#include <typeinfo>
#include <thread>

using namespace Vexoran::Testing;

namespace
{
// Each test gets a fresh processor and editor shown on screen, with a HostGestureLog attached only
// after the window is up, so the log holds only what the test itself causes.
class EditorWindowTest : public OnScreenEditorTest
{
};

TEST_F (EditorWindowTest, DraggingADialOfAModuleThatIsOffSwitchesItOnAsOneGesture)
{
    // A fresh processor must start with distortion off, or the switch-on this test checks could
    // not be seen.
    ASSERT_LT (rig->value ("distEnabled"), 0.5f);
    const auto dial = rig->centreOf ("distDrive");
    // Eight pointer steps (the drag default) 60 px straight up from the dial's centre, with the
    // left button held between press and release.
    rig->drag (dial, dial.translated (0.0f, -60.0f));
    tick();

    EXPECT_GT (rig->value ("distDrive"), 5.0f);
    EXPECT_GE (rig->value ("distEnabled"), 0.5f);
    // "bve" is exactly one begin, one value and one end: the switch is written once, inside a
    // gesture of its own.
    EXPECT_EQ (log->pattern ("distEnabled"), "bve");
    // Only the ends of the drive pattern are checked, because a drag may send any number of values
    // between begin and end.
    EXPECT_EQ (log->pattern ("distDrive").front(), 'b');
    EXPECT_EQ (log->pattern ("distDrive").back(), 'e');
}

TEST_F (EditorWindowTest, HostAutomationAndStateLoadsNeverSwitchAModuleOn)
{
    rig->setPlain ("distDrive", 40.0f); // automation on the message thread
    // The join comes before tick(), so the write from the other thread has happened before the
    // message loop runs the editor's reaction.
    std::thread audio ([this] { rig->setPlain ("tapeWow", 30.0f); }); // and from another thread
    audio.join();
    tick();
    EXPECT_LT (rig->value ("distEnabled"), 0.5f);
    EXPECT_LT (rig->value ("tapeEnabled"), 0.5f);

    // A saved state with a module control set and the module off.
    VexoranAudioProcessor other;
    // The control is set on a separate processor, so the saved state carries that value with the
    // module switch left at its default.
    auto& drive = *other.getParameters().getParameter ("distCrunch");
    drive.setValueNotifyingHost (drive.convertTo0to1 (70.0f));
    juce::MemoryBlock state;
    other.getStateInformation (state);
    rig->processor->setStateInformation (state.getData(), (int) state.getSize());
    tick();

    EXPECT_NEAR (rig->value ("distCrunch"), 70.0f, 0.01f);
    EXPECT_LT (rig->value ("distEnabled"), 0.5f);
    // An empty pattern means the host heard no gesture and no value for the switch at any point in
    // this test, the automation above included.
    EXPECT_EQ (log->pattern ("distEnabled"), "");
}

TEST_F (EditorWindowTest, AControlMoveEndsBypassButThePowerSwitchItselfDoesNot)
{
    rig->click (rig->centreOf ("globalPowerButton"));
    tick();
    // The first click sets bypass; the check shows the power switch does not count as a control
    // move that ends bypass.
    EXPECT_GE (rig->value ("bypass"), 0.5f) << "the power switch bypasses and stays bypassed";

    rig->click (rig->centreOf ("eqLowMode"));
    tick();
    EXPECT_GE (rig->value ("eqLowMode"), 0.5f);
    EXPECT_LT (rig->value ("bypass"), 0.5f) << "touching a control wakes the plug-in";

    // Host writes to bypass and then to a control go through setValueNotifyingHost, not through
    // the editor, so they must leave bypass set.
    rig->setPlain ("bypass", 1.0f); // the host bypasses, then automates a control
    rig->setPlain ("outputGain", -3.0f);
    tick();
    EXPECT_GE (rig->value ("bypass"), 0.5f);
}

TEST_F (EditorWindowTest, ModuleTitleClickTogglesItsSwitchOneGestureEach)
{
    const auto title = rig->centreOf ("tape_title");
    rig->click (title);
    tick();
    EXPECT_GE (rig->value ("tapeEnabled"), 0.5f);
    rig->click (title);
    tick();
    EXPECT_LT (rig->value ("tapeEnabled"), 0.5f);
    // Two clicks give two complete gestures and nothing else, one "bve" per click.
    EXPECT_EQ (log->pattern ("tapeEnabled"), "bvebve");
}

TEST_F (EditorWindowTest, ModeButtonsWriteExactValuesAndTheNearestOneIsLit)
{
    struct Case
    {
        const char* button;
        const char* parameter;
        float expected;
    };
    // Each case names a button, the parameter it writes and the plain value expected, compared
    // with EXPECT_EQ so the value read back must be exact.
    const Case cases[] = {
        { "driveMode_hard", "distMode", 2.0f },   { "driveMode_soft", "distMode", 0.0f },
        { "srBtn_11k", "resSampleRate", 11000.0f }, { "srBtn_44k", "resSampleRate", 44100.0f },
        { "bdBtn_12", "resBitDepth", 12.0f },     { "bdBtn_4", "resBitDepth", 4.0f },
    };
    for (const auto& c : cases)
    {
        rig->click (rig->centreOf (c.button));
        EXPECT_EQ (rig->value (c.parameter), c.expected) << c.button;
    }

    // The rate is continuous: the nearest button is lit, the first one on a tie.
    const std::pair<float, int> nearest[] = { { 48000.0f, 4 }, { 13856.4f, 2 }, { 9500.0f, 0 }, { 8000.0f, 0 }, { 11000.0f, 1 } };
    // Each pair is a rate and the expected lit button's index, counted from the first button;
    // 11000 lights index 1, the 11k button.
    for (auto [rate, index] : nearest)
    {
        rig->setPlain ("resSampleRate", rate);
        // No tick comes between the write and the query, so the lit index has to follow the
        // parameter value at once.
        EXPECT_EQ (rig->editor->selectedModeButton (Vexoran::Param::resSampleRate), index) << rate;
    }
}

TEST_F (EditorWindowTest, EqHandlesStopAtEachOtherAndThePointerReadsThePaintedValue)
{
    rig->setPlain ("eqHpfFreq", 100.0f);
    rig->setPlain ("eqLpfFreq", 2000.0f);
    tick();

    auto& slider = dynamic_cast<Vexoran::Editor::EqRangeSlider&> (rig->control ("eqRangeSlider"));
    const auto y = slider.getBounds().toFloat().getCentreY();
    // false asks for the low (high-pass) handle and true for the high (low-pass) one, both in
    // editor coordinates.
    const auto lowX = rig->editor->eqHandleCentreX (false);
    const auto highX = rig->editor->eqHandleCentreX (true);
    ASSERT_LT (lowX, highX);

    // The pointer's value is the painted handle's: drag the low handle to a point and read back.
    const auto target = lowX + (highX - lowX) * 0.4f;
    rig->drag ({ lowX, y }, { target, y });
    // valueAt takes x relative to the slider's own left edge, so the slider's position in the
    // editor is subtracted.
    const auto underPointer = slider.valueAt (target - (float) slider.getX());
    EXPECT_NEAR (rig->value ("eqHpfFreq"), underPointer, 0.02f);
    EXPECT_NEAR (rig->editor->eqHandleCentreX (false), target, 0.75f);

    // Past the high handle, it stops there.
    rig->drag ({ target, y }, { highX + 80.0f, y });
    EXPECT_NEAR (rig->value ("eqHpfFreq"), rig->value ("eqLpfFreq"), 0.02f);
    EXPECT_NEAR (rig->value ("eqLpfFreq"), 2000.0f, 0.02f);

    // Automation moves the handles within a tick when no button is held.
    rig->setPlain ("eqLpfFreq", 9000.0f);
    tick();
    // The drag has ended, so the tick may move the handles; getMaxValue is the high handle's
    // frequency.
    EXPECT_NEAR ((float) slider.getMaxValue(), 9000.0f, 0.5f);
}

TEST_F (EditorWindowTest, ChoosingAScaleResizesAndRemembersTheWidthOnce)
{
    const auto prefs = Vexoran::PresetManager::defaultUserFolder().getChildFile ("gui-prefs.json");
    // Deleting the file first lets the test see whether applyScale writes it.
    prefs.deleteFile();

    rig->editor->applyScale (125);
    pumpMessages (30);
    // At 125 % the 600 × 800 rig becomes 750 × 1000.
    EXPECT_EQ (rig->editor->getWidth(), 750);
    EXPECT_EQ (rig->editor->getHeight(), 1000);
    ASSERT_TRUE (prefs.existsAsFile());
    EXPECT_EQ ((int) juce::JSON::parse (prefs.loadFileAsString()).getProperty ("width", 0), 750);

    prefs.deleteFile();
    // The same scale again after the file is gone must write nothing, since the width it would
    // store is unchanged.
    rig->editor->applyScale (125);
    EXPECT_FALSE (prefs.existsAsFile()) << "the same width is not written twice";
}

TEST_F (EditorWindowTest, HoverShowsHelpAndADragShowsItsValue)
{
    const auto dial = rig->centreOf ("compAttack");
    rig->mouse (dial, {});
    // Moving the pointer over a dial with no button held makes its parameter ID the hover help
    // key.
    EXPECT_EQ (rig->editor->getHoverHelp().getCurrentKey(), "compAttack");
    rig->mouse (rig->centreOf ("compRelease"), {});
    EXPECT_EQ (rig->editor->getHoverHelp().getCurrentKey(), "compRelease");

    const auto release = rig->centreOf ("compRelease");
    rig->mouse (release, juce::ModifierKeys::leftButtonModifier);
    // Press and move without releasing, so the drag is still going on while the pill is checked.
    rig->mouse (release.translated (0.0f, -40.0f), juce::ModifierKeys::leftButtonModifier);
    const auto& pill = rig->editor->getValuePill();
    // Up to a second is allowed, since the fade runs on the timer and a loaded machine gets to it
    // later.
    EXPECT_TRUE (pumpMessagesUntil ([&pill] { return pill.getOpacity() >= 1.0f; }, 1000)) << "faded in while the drag lasts";
    EXPECT_TRUE (pill.isVisible());
    // The pill shows the current release value with one decimal place and a " ms" suffix.
    EXPECT_EQ (pill.getText(), juce::String (rig->value ("compRelease"), 1) + " ms");
    // A move with no button held at the same point ends the drag.
    rig->mouse (release.translated (0.0f, -40.0f), {});
    EXPECT_TRUE (pumpMessagesUntil ([&pill] { return ! pill.isVisible(); }, 1500)) << "faded out after it";
}
} // namespace

namespace
{
TEST_F (EditorWindowTest, PresetBarStepsThroughTheListAndShowsTheName)
{
    auto& presets = rig->processor->getPresetManager();
    const auto entries = presets.getEntries();
    // More than two entries keep a wrap to the last entry apart from a plain step back.
    ASSERT_GT (entries.size(), 2u);

    rig->click (rig->centreOf ("nextPresetButton"));
    tick();
    // From a fresh processor, next lands on the first entry.
    EXPECT_EQ (presets.getCurrentIndex(), 0);
    EXPECT_EQ (rig->editor->getShownPresetName(), entries[0].name);

    rig->click (rig->centreOf ("prevPresetButton"));
    tick();
    EXPECT_EQ (presets.getCurrentIndex(), (int) entries.size() - 1) << "previous wraps from the first to the last";
    EXPECT_EQ (rig->editor->getShownPresetName(), entries.back().name);

    // Keys go on to the host.
    EXPECT_FALSE (rig->editor->keyPressed (juce::KeyPress ('a')));
    // keyPressed returning false leaves the key to the host.
    EXPECT_FALSE (rig->editor->keyPressed (juce::KeyPress (juce::KeyPress::spaceKey)));
}
} // namespace

namespace
{
// Keys belong to the host: a click on a control must not leave it holding the keyboard focus,
// or the next Return clicks it again.
TEST_F (EditorWindowTest, ReturnAfterAClickOnAControlGoesToTheHost)
{
    auto& presets = rig->processor->getPresetManager();
    const struct
    {
        const char* control;
        // The state is a reading taken before and after, so each case can show its click acted and
        // the keys did not.
        std::function<float()> state;
    } cases[] = {
        { "globalPowerButton", [this] { return rig->value ("bypass"); } },
        { "drive_title", [this] { return rig->value ("distEnabled"); } },
        { "nextPresetButton", [&presets] { return (float) presets.getCurrentIndex(); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.control);
        const auto before = c.state();
        rig->click (rig->centreOf (c.control));
        tick();
        const auto afterClick = c.state();
        EXPECT_NE (afterClick, before) << "the click itself acts";

        for (auto key : { juce::KeyPress::returnKey, juce::KeyPress::spaceKey })
            EXPECT_FALSE (rig->editor->getPeer()->handleKeyPress (juce::KeyPress (key))) << "the key is passed on";
        tick();
        EXPECT_EQ (c.state(), afterClick);

        auto* focused = juce::Component::getCurrentlyFocusedComponent();
        // Any focus left behind must not be a button, since a focused button would take the next
        // Return.
        EXPECT_TRUE (focused == nullptr || dynamic_cast<juce::Button*> (focused) == nullptr);
    }
}

int visibleMenuWindows()
{
    int count = 0;
    auto& desktop = juce::Desktop::getInstance();
    // Every visible desktop window whose dynamic type name contains "MenuWindow" is counted, so a
    // menu opened over another shows up as two.
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* c = desktop.getComponent (i); c != nullptr && c->isVisible()
                                                 && juce::String (typeid (*c).name()).contains ("MenuWindow"))
            ++count;
    return count;
}

TEST_F (EditorWindowTest, OneRightClickOpensOneScaleMenu)
{
    // The point (1600, 200) in an 1800-wide layout, scaled to the real width: at 600 px it is
    // about (533, 67).
    const auto background = juce::Point<float> (1600.0f, 200.0f) * ((float) rig->editor->getWidth() / 1800.0f);
    // A menu opens at the system's pointer, which events through the peer do not move.
    const ScopedSystemPointer pointer (rig->editor->localPointToGlobal (background.toInt()));
    rig->mouse (background, {});
    rig->mouse (background, juce::ModifierKeys::rightButtonModifier);
    // Counted while the right button is still down, before the release.
    EXPECT_EQ (visibleMenuWindows(), 1) << "the press opens one menu, not one over another";

    juce::PopupMenu::dismissAllActiveMenus();
    rig->mouse (background, {});
    // 100 ms lets the dismissed menu windows close before they are counted.
    pumpMessages (100);
    EXPECT_EQ (visibleMenuWindows(), 0);
}

// Handles dragged onto each other part again: the drag's first movement picks the handle.
TEST_F (EditorWindowTest, StackedEqHandlesPartTheWayTheDragPoints)
{
    auto& slider = dynamic_cast<Vexoran::Editor::EqRangeSlider&> (rig->control ("eqRangeSlider"));
    const auto y = slider.getBounds().toFloat().getCentreY();

    // The high handle pulled down onto the low one at the bottom of the range.
    rig->setPlain ("eqHpfFreq", 20.0f);
    rig->setPlain ("eqLpfFreq", 2000.0f);
    tick();
    // The high handle is dragged 60 px past the low one at 20 Hz, so it clamps there and both sit
    // stacked at the bottom.
    rig->drag ({ rig->editor->eqHandleCentreX (true), y }, { rig->editor->eqHandleCentreX (false) - 60.0f, y });
    tick();
    ASSERT_NEAR (rig->value ("eqLpfFreq"), 20.0f, 0.02f);

    const struct
    {
        // dx is the pointer's horizontal move in pixels; moves and stays are the parameter IDs
        // expected to change and to keep the stacked value.
        float stackedAt, dx;
        const char* moves;
        const char* stays;
    } cases[] = {
        { 20.0f, 80.0f, "eqLpfFreq", "eqHpfFreq" },
        { 1000.0f, 60.0f, "eqLpfFreq", "eqHpfFreq" },
        { 1000.0f, -60.0f, "eqHpfFreq", "eqLpfFreq" },
        { 20000.0f, -80.0f, "eqHpfFreq", "eqLpfFreq" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.stackedAt) + " Hz, " + juce::String (c.dx) + " px");
        // Three writes, low-pass last, and the assert below checks both ended at the same
        // frequency before the drag.
        rig->setPlain ("eqLpfFreq", c.stackedAt);
        rig->setPlain ("eqHpfFreq", c.stackedAt);
        rig->setPlain ("eqLpfFreq", c.stackedAt);
        tick();
        ASSERT_NEAR (rig->value ("eqHpfFreq"), rig->value ("eqLpfFreq"), 0.02f);

        // With both handles stacked, the low one's centre is also the high one's.
        const auto x = rig->editor->eqHandleCentreX (false);
        rig->drag ({ x, y }, { x + c.dx, y });
        tick();
        EXPECT_NEAR (rig->value (c.stays), c.stackedAt, 0.02f);
        // The moved handle must leave by more than 10 % of the stacked frequency, e.g. more than
        // 100 Hz at 1000 Hz.
        EXPECT_GT (std::abs (rig->value (c.moves) - c.stackedAt), c.stackedAt * 0.1f);
        // strcmp picks the high handle when the low-pass frequency is the one that moves; it must
        // end within 1.5 px of the pointer.
        EXPECT_NEAR (rig->editor->eqHandleCentreX (std::strcmp (c.moves, "eqLpfFreq") == 0), x + c.dx, 1.5f)
            << "the handle stays under the pointer";
    }
}

// The knob is drawn centred on its value along the whole track: every part of it takes the
// pointer, and a click on the drawn scale sets what the scale reads there.
TEST_F (EditorWindowTest, MagnitudeKnobTakesThePointerWhereverItIsDrawn)
{
    const auto track = rig->editor->getMainLayout().areaFor ("magnitude", (float) rig->editor->getWidth(), (float) rig->editor->getHeight());
    // Half the knob's width in the 1800-wide layout, scaled: at 600 px wide it is 480 × 0.22 × 0.5
    // / 3 = 17.6 px.
    const auto knobHalfWidth = 480.0f * 0.22f * 0.5f * (float) rig->editor->getWidth() / 1800.0f;

    rig->setPlain ("magnitude", 100.0f);
    tick();
    // At 100 % the knob is centred on the track's right end, so this point lies past the track yet
    // on the drawn knob.
    const auto rightHalf = juce::Point<float> (track.getRight() + knobHalfWidth * 0.6f, track.getCentreY());
    rig->drag (rightHalf, rightHalf.translated (-track.getWidth() * 0.3f, 0.0f));
    // Moving left by 30 % of the track takes 100 down to about 70.
    EXPECT_NEAR (rig->value ("magnitude"), 70.0f, 1.5f) << "the right half of the knob at 100 % drags it";

    rig->setPlain ("magnitude", 0.0f);
    tick();
    const auto leftHalf = juce::Point<float> (track.getX() - knobHalfWidth * 0.6f, track.getCentreY());
    rig->drag (leftHalf, leftHalf.translated (track.getWidth() * 0.25f, 0.0f));
    EXPECT_NEAR (rig->value ("magnitude"), 25.0f, 1.5f) << "the left half of the knob at 0 % drags it";

    for (auto percent : { 5.0f, 11.0f, 57.0f, 90.0f })
    {
        // Each click lands at that fraction of the track's width and must set that percentage
        // within one unit.
        rig->click ({ track.getX() + track.getWidth() * percent * 0.01f, track.getCentreY() });
        EXPECT_NEAR (rig->value ("magnitude"), percent, 1.0f) << "clicked at the drawn " << percent << " %";
    }
}

TEST_F (EditorWindowTest, AScaleChoiceNeverMakesTheWindowLargerThanTheDisplay)
{
    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (rig->editor->getScreenBounds());
    ASSERT_NE (display, nullptr);
    const auto userArea = display->userArea;

    // 200 % of 600 × 800 is 1200 × 1600, which may exceed a smaller display.
    rig->editor->applyScale (200);
    pumpMessages (30);
    EXPECT_LE (rig->editor->getHeight(), userArea.getHeight());
    EXPECT_LE (rig->editor->getWidth(), userArea.getWidth());
    // Whatever size it settles at, the window keeps the 600 : 800 ratio of 0.75.
    EXPECT_NEAR ((double) rig->editor->getWidth() / rig->editor->getHeight(), 0.75, 0.005);
    // Only a user area at least 1640 px tall requires the full 200 % width of 1200.
    if (userArea.getHeight() >= 1640)
    {
        EXPECT_EQ (rig->editor->getWidth(), 1200) << "on a display tall enough, 200 % is 200 %";
    }
}
} // namespace
