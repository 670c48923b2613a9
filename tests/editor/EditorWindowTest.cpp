// The editor in a real window, driven by mouse events through the window's own peer, with
// what the host hears recorded on the processor.

#include "editor/EditorTestSupport.h"
#include "editor/WindowSize.h"
#include "presets/PresetManager.h"

#include <thread>

using namespace Vexoran::Testing;

namespace
{
class EditorWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (! haveDisplay())
            GTEST_SKIP() << "needs an X display (the test command runs under Xvfb)";
        rig = std::make_unique<EditorRig>();
        rig->showOnScreen();
        log = std::make_unique<HostGestureLog> (*rig->processor);
    }

    void TearDown() override
    {
        log.reset();
        rig.reset();
    }

    void tick() { pumpMessages (60); }

    std::unique_ptr<EditorRig> rig;
    std::unique_ptr<HostGestureLog> log;
};

TEST_F (EditorWindowTest, DraggingADialOfAModuleThatIsOffSwitchesItOnAsOneGesture)
{
    ASSERT_LT (rig->value ("distEnabled"), 0.5f);
    const auto dial = rig->centreOf ("distDrive");
    rig->drag (dial, dial.translated (0.0f, -60.0f));
    tick();

    EXPECT_GT (rig->value ("distDrive"), 5.0f);
    EXPECT_GE (rig->value ("distEnabled"), 0.5f);
    EXPECT_EQ (log->pattern ("distEnabled"), "bve");
    EXPECT_EQ (log->pattern ("distDrive").front(), 'b');
    EXPECT_EQ (log->pattern ("distDrive").back(), 'e');
}

TEST_F (EditorWindowTest, HostAutomationAndStateLoadsNeverSwitchAModuleOn)
{
    rig->setPlain ("distDrive", 40.0f); // automation on the message thread
    std::thread audio ([this] { rig->setPlain ("tapeWow", 30.0f); }); // and from another thread
    audio.join();
    tick();
    EXPECT_LT (rig->value ("distEnabled"), 0.5f);
    EXPECT_LT (rig->value ("tapeEnabled"), 0.5f);

    // A saved state with a module control set and the module off.
    VexoranAudioProcessor other;
    auto& drive = *other.getParameters().getParameter ("distCrunch");
    drive.setValueNotifyingHost (drive.convertTo0to1 (70.0f));
    juce::MemoryBlock state;
    other.getStateInformation (state);
    rig->processor->setStateInformation (state.getData(), (int) state.getSize());
    tick();

    EXPECT_NEAR (rig->value ("distCrunch"), 70.0f, 0.01f);
    EXPECT_LT (rig->value ("distEnabled"), 0.5f);
    EXPECT_EQ (log->pattern ("distEnabled"), "");
}

TEST_F (EditorWindowTest, AControlMoveEndsBypassButThePowerSwitchItselfDoesNot)
{
    rig->click (rig->centreOf ("globalPowerButton"));
    tick();
    EXPECT_GE (rig->value ("bypass"), 0.5f) << "the power switch bypasses and stays bypassed";

    rig->click (rig->centreOf ("eqLowMode"));
    tick();
    EXPECT_GE (rig->value ("eqLowMode"), 0.5f);
    EXPECT_LT (rig->value ("bypass"), 0.5f) << "touching a control wakes the plug-in";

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
    for (auto [rate, index] : nearest)
    {
        rig->setPlain ("resSampleRate", rate);
        EXPECT_EQ (rig->editor->selectedModeButton ("resSampleRate"), index) << rate;
    }
}

TEST_F (EditorWindowTest, EqHandlesStopAtEachOtherAndThePointerReadsThePaintedValue)
{
    rig->setPlain ("eqHpfFreq", 100.0f);
    rig->setPlain ("eqLpfFreq", 2000.0f);
    tick();

    auto& slider = dynamic_cast<Vexoran::Editor::EqRangeSlider&> (rig->control ("eqRangeSlider"));
    const auto y = slider.getBounds().toFloat().getCentreY();
    const auto lowX = rig->editor->eqHandleCentreX (false);
    const auto highX = rig->editor->eqHandleCentreX (true);
    ASSERT_LT (lowX, highX);

    // The pointer's value is the painted handle's: drag the low handle to a point and read back.
    const auto target = lowX + (highX - lowX) * 0.4f;
    rig->drag ({ lowX, y }, { target, y });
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
    EXPECT_NEAR ((float) slider.getMaxValue(), 9000.0f, 0.5f);
}

TEST_F (EditorWindowTest, ChoosingAScaleResizesAndRemembersTheWidthOnce)
{
    const auto prefs = Vexoran::PresetManager::defaultUserFolder().getChildFile ("gui-prefs.json");
    prefs.deleteFile();

    rig->editor->applyScale (125);
    pumpMessages (30);
    EXPECT_EQ (rig->editor->getWidth(), 750);
    EXPECT_EQ (rig->editor->getHeight(), 1000);
    ASSERT_TRUE (prefs.existsAsFile());
    EXPECT_EQ ((int) juce::JSON::parse (prefs.loadFileAsString()).getProperty ("width", 0), 750);

    prefs.deleteFile();
    rig->editor->applyScale (125);
    EXPECT_FALSE (prefs.existsAsFile()) << "the same width is not written twice";
}

TEST_F (EditorWindowTest, HoverShowsHelpAndADragShowsItsValue)
{
    const auto dial = rig->centreOf ("compAttack");
    rig->mouse (dial, {});
    EXPECT_EQ (rig->editor->getHoverHelp().getCurrentKey(), "compAttack");
    rig->mouse (rig->centreOf ("compRelease"), {});
    EXPECT_EQ (rig->editor->getHoverHelp().getCurrentKey(), "compRelease");

    const auto release = rig->centreOf ("compRelease");
    rig->mouse (release, juce::ModifierKeys::leftButtonModifier);
    rig->mouse (release.translated (0.0f, -40.0f), juce::ModifierKeys::leftButtonModifier);
    pumpMessages (200);
    const auto& pill = rig->editor->getValuePill();
    EXPECT_TRUE (pill.isVisible());
    EXPECT_FLOAT_EQ (pill.getOpacity(), 1.0f);
    EXPECT_EQ (pill.getText(), juce::String (rig->value ("compRelease"), 1) + " ms");
    rig->mouse (release.translated (0.0f, -40.0f), {});
    pumpMessages (400);
    EXPECT_FALSE (pill.isVisible());
}
} // namespace

namespace
{
TEST_F (EditorWindowTest, PresetBarStepsThroughTheListAndShowsTheName)
{
    auto& presets = rig->processor->getPresetManager();
    const auto entries = presets.getEntries();
    ASSERT_GT (entries.size(), 2u);

    rig->click (rig->centreOf ("nextPresetButton"));
    tick();
    EXPECT_EQ (presets.getCurrentIndex(), 0);
    EXPECT_EQ (rig->editor->getShownPresetName(), entries[0].name);

    rig->click (rig->centreOf ("prevPresetButton"));
    tick();
    EXPECT_EQ (presets.getCurrentIndex(), (int) entries.size() - 1) << "previous wraps from the first to the last";
    EXPECT_EQ (rig->editor->getShownPresetName(), entries.back().name);

    // Keys go on to the host.
    EXPECT_FALSE (rig->editor->keyPressed (juce::KeyPress ('a')));
    EXPECT_FALSE (rig->editor->keyPressed (juce::KeyPress (juce::KeyPress::spaceKey)));
}
} // namespace
