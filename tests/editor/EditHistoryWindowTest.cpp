// Undo, redo and the A/B compare in a real window, driven by mouse events through the peer,
// with what the host hears recorded on the processor.

#include "editor/EditorTestSupport.h"
#include "engine/ParameterLayout.h"
#include "presets/PresetManager.h"

using namespace Vexoran::Testing;

namespace
{
float brightnessOf (const juce::Image& image, juce::Rectangle<int> area)
{
    double sum = 0.0;
    int count = 0;
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            sum += pixels.getPixelColour (x, y).getPerceivedBrightness();
            ++count;
        }
    return count > 0 ? (float) (sum / count) : 0.0f;
}

int brightPixels (const juce::Image& image, juce::Rectangle<int> area)
{
    int count = 0;
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            count += pixels.getPixelColour (x, y).getPerceivedBrightness() > 0.7f ? 1 : 0;
    return count;
}

size_t indexOf (const char* id)
{
    const auto& specs = Vexoran::parameterSpecs();
    for (size_t i = 0; i < specs.size(); ++i)
        if (juce::String (specs[i].id) == id)
            return i;
    ADD_FAILURE() << "no parameter " << id;
    return 0;
}

class EditHistoryWindowTest : public OnScreenEditorTest
{
protected:
    void press (const char* control)
    {
        rig->click (rig->centreOf (control));
        tick();
    }

    /** Which half of the A/B plate is brighter in the window as painted: 0 for A, 1 for B. */
    int litLetter()
    {
        const auto image = rig->snapshot();
        const auto plate = rig->control ("abToggle").getBounds();
        const auto a = brightnessOf (image, plate.withWidth (plate.getWidth() / 2));
        const auto b = brightnessOf (image, plate.withTrimmedLeft (plate.getWidth() / 2));
        return b > a ? 1 : 0;
    }

    std::vector<float> setting() { return Vexoran::AbCompare::plainValuesOf (rig->processor->getParameters()); }
};

TEST_F (EditHistoryWindowTest, AbSwitchesAsOneHostGesturePerChangedParameterAndCopyMakesBothTheSame)
{
    const auto opened = setting();
    EXPECT_EQ (litLetter(), 0) << "A is live when the window opens";

    const auto dial = rig->centreOf ("distDrive");
    rig->drag (dial, dial.translated (0.0f, -60.0f));
    tick();
    const auto edited = setting();
    ASSERT_GT (rig->value ("distDrive"), 5.0f);
    ASSERT_GE (rig->value ("distEnabled"), 0.5f);

    // To B, which is the setting the window opened with.
    log->clear();
    press ("abToggle");
    EXPECT_EQ (setting(), opened);
    EXPECT_EQ (log->pattern ("distDrive"), "bve");
    EXPECT_EQ (log->pattern ("distEnabled"), "bve");
    EXPECT_EQ (log->pattern ("tapeWow"), "") << "an unchanged parameter is not written";
    EXPECT_EQ (litLetter(), 1);

    // Back to A: a click on the same spot.
    log->clear();
    press ("abToggle");
    EXPECT_EQ (setting(), edited);
    EXPECT_EQ (log->pattern ("distDrive"), "bve");
    EXPECT_EQ (litLetter(), 0);

    // Copy A over B: switching then changes nothing the host would hear.
    press ("abCopy");
    log->clear();
    press ("abToggle");
    EXPECT_EQ (litLetter(), 1);
    EXPECT_EQ (setting(), edited);
    EXPECT_EQ (log->pattern ("distDrive"), "");
    EXPECT_EQ (log->pattern ("distEnabled"), "");

    // The letters come from the art at the larger tier too.
    rig->editor->setSize (1200, 1600);
    pumpMessagesUntil ([this] { return rig->control ("abToggle").getWidth() > 90; }, 1000);
    tick();
    EXPECT_EQ (litLetter(), 1);
}

TEST_F (EditHistoryWindowTest, UndoAndRedoWalkADragAModuleSwitchAPresetLoadAndAnAbSwitchLeavingHostAutomationAlone)
{
    auto& presets = rig->processor->getPresetManager();
    const auto start = setting();
    const auto startName = presets.getStateName();
    const auto undoArea = rig->control ("undoButton").getBounds();
    const auto dimUndo = brightPixels (rig->snapshot(), undoArea);

    // 1: a drag, one step from mouse-down to mouse-up, waking its module with it.
    const auto dial = rig->centreOf ("distDrive");
    rig->mouse (dial, {});
    rig->mouse (dial, juce::ModifierKeys::leftButtonModifier);
    for (int step = 1; step <= 12; ++step)
        rig->mouse (dial.translated (0.0f, -5.0f * (float) step), juce::ModifierKeys::leftButtonModifier);
    tick();
    rig->editor->takeRepaintLog(); // the module has woken: the step closes on the release
    rig->mouse (dial.translated (0.0f, -60.0f), {});
    juce::RectangleList<int> repainted;
    pumpMessagesUntil ([&]
                       {
                           repainted.add (rig->editor->takeRepaintLog());
                           return repainted.intersects (undoArea);
                       },
                       1000);
    EXPECT_TRUE (repainted.intersects (undoArea)) << "the button on screen lights up on the release";
    EXPECT_GT (brightPixels (rig->snapshot(), undoArea), dimUndo) << "undo lights up once there is something to undo";

    // Host automation between the window's edits is the host's, not the window's.
    rig->setPlain ("tapeWow", 30.0f);
    const auto automated = setting();

    // 2: a module switch. 3: a preset load. 4: an A/B switch, after more automation.
    press ("tape_title");
    const auto afterSwitch = setting();
    ASSERT_GE (rig->value ("tapeEnabled"), 0.5f);
    press ("nextPresetButton");
    const auto loadedName = presets.getStateName();
    ASSERT_NE (loadedName, startName);
    rig->setPlain ("inputGain", 4.0f);
    const auto beforeAb = setting();
    press ("abToggle");
    const auto afterAb = setting();
    ASSERT_NE (afterAb, beforeAb);

    // A host state load is recorded nowhere and clears nothing.
    const auto steps = rig->editor->getEditPath().getHistory().size();
    juce::MemoryBlock state;
    rig->processor->getStateInformation (state);
    rig->processor->setStateInformation (state.getData(), (int) state.getSize());
    tick();
    EXPECT_EQ (rig->editor->getEditPath().getHistory().size(), steps);

    log->clear();
    press ("undoButton");
    EXPECT_EQ (setting(), beforeAb) << "the automated input gain comes back as it was live";
    EXPECT_EQ (log->pattern ("inputGain"), "bve");
    EXPECT_EQ (rig->processor->getAbCompare().get().active, 0);
    EXPECT_EQ (presets.getStateName(), loadedName);

    // From here on the input gain automated after the load is not the window's to undo.
    const auto withAutomatedInput = [] (std::vector<float> values)
    {
        values[indexOf ("inputGain")] = 4.0f;
        return values;
    };
    press ("undoButton");
    EXPECT_EQ (setting(), withAutomatedInput (afterSwitch));
    EXPECT_EQ (presets.getStateName(), startName);

    log->clear();
    press ("undoButton");
    EXPECT_EQ (setting(), withAutomatedInput (automated)) << "the module goes off and the automated wow stays";
    EXPECT_EQ (log->pattern ("tapeEnabled"), "bve");
    EXPECT_EQ (log->pattern ("tapeWow"), "");

    press ("undoButton");
    auto startWithAutomation = start;
    startWithAutomation[indexOf ("tapeWow")] = 30.0f;
    EXPECT_EQ (setting(), withAutomatedInput (startWithAutomation)) << "the drag and the module it woke go back; the automated wow stays";
    EXPECT_FALSE (rig->editor->getEditPath().canUndo());
    EXPECT_EQ (brightPixels (rig->snapshot(), undoArea), dimUndo);

    // And forward again, the same four steps.
    press ("redoButton");
    EXPECT_EQ (setting(), withAutomatedInput (automated));
    press ("redoButton");
    EXPECT_EQ (setting(), withAutomatedInput (afterSwitch));
    press ("redoButton");
    EXPECT_EQ (presets.getStateName(), loadedName);
    press ("redoButton");
    EXPECT_EQ (setting(), afterAb);
    EXPECT_EQ (rig->processor->getAbCompare().get().active, 1);
    EXPECT_FALSE (rig->editor->getEditPath().canRedo());
}
} // namespace

namespace
{
TEST_F (EditHistoryWindowTest, AHostStateWithBLiveShowsBWhileTheWindowIsOpen)
{
    VexoranAudioProcessor other;
    other.getAbCompare().initialiseFrom (other.getParameters(), {}, false);
    auto mark = other.getAbCompare().get();
    mark.active = 1;
    other.getAbCompare().set (mark);
    juce::MemoryBlock state;
    other.getStateInformation (state);

    ASSERT_EQ (litLetter(), 0);
    tick();
    rig->editor->takeRepaintLog();
    rig->processor->setStateInformation (state.getData(), (int) state.getSize());
    tick();
    EXPECT_TRUE (rig->editor->takeRepaintLog().intersects (rig->control ("abToggle").getBounds())) << "the letter on screen follows";
    EXPECT_EQ (litLetter(), 1);
    EXPECT_FALSE (rig->editor->getEditPath().canUndo()) << "a host state is not the window's edit";
}
} // namespace
