// What the window shows back for what the user did: the preset name display after an edit and
// a save, the value pill on a wheel step, the power button's two states, the settings' folder
// action, and the menus, alert boxes and file choosers drawn in the window's palette. Real
// windows under Xvfb, real events through the peer, checked by pixels.

#include "editor/Dialogs.h"
#include "editor/EditorTestSupport.h"
#include "editor/OverlayTestSupport.h"
#include "editor/art/ArtConstants.h"
#include "editor/windows/SettingsWindow.h"
#include "presets/PresetConstants.h"
#include "presets/PresetManager.h"

#include <functional>

using namespace Vexoran::Testing;
namespace Palette = Vexoran::Art::Palette;

namespace
{
// Design coordinates run 1800 units across, so each unit is a third of a pixel; design x 1700
// lands at about 566.7 pixels.
constexpr float designToPixels = 600.0f / 1800.0f; // the rig's window is 600 x 800

// Scales both axes by the same factor, so (1250, 250) in design units becomes (416.7, 83.3) in
// window pixels.
juce::Point<float> design (float x, float y) { return { x * designToPixels, y * designToPixels }; }

/** Pixels of an area that differ between two pictures by more than a rounding. */
int countDifferences (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    // Counts pixels whose colours differ by more than a tolerance of 6, so small rounding in
    // drawing does not count as a change.
    int n = 0;
    // Clipped to both pictures' bounds so getPixelAt never reads outside either image; an area
    // wholly off the images counts nothing.
    area = area.getIntersection (a.getBounds()).getIntersection (b.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            n += colourNear (a.getPixelAt (x, y), b.getPixelAt (x, y), 6) ? 0 : 1;
    return n;
}

// Dark writing: a perceived brightness under 0.3.
bool isInk (juce::Colour c) { return c.getPerceivedBrightness() < 0.3f; }
// Red means red above 120 and at least 70 over both green and blue; (200, 60, 60) passes, (200,
// 140, 60) fails because green is only 60 below.
bool isRed (juce::Colour c) { return c.getRed() > 120 && c.getRed() - c.getGreen() > 70 && c.getRed() - c.getBlue() > 70; }

/** The first and last columns of an area holding writing (dark ink or red). */
juce::Range<int> inkColumns (const juce::Image& image, juce::Rectangle<int> area)
{
    // Columns are scanned left to right and the first matching pixel in a column ends that
    // column's scan; -1 marks that no column has matched yet.
    int first = -1, last = -1;
    for (int x = area.getX(); x < area.getRight(); ++x)
        for (int y = area.getY(); y < area.getBottom(); ++y)
            if (const auto c = image.getPixelAt (x, y); isInk (c) || isRed (c))
            {
                first = first < 0 ? x : first;
                last = x;
                break;
            }
    // The end is one past the last column, so ink in columns 100 to 140 gives the range [100,
    // 141).
    return { first, last + 1 };
}

/** A window the framework put on the desktop for itself (a menu, an alert box, a chooser). */
template <typename Test>
juce::Component* findDesktopWindow (Test&& matches)
{
    // Searches the desktop's top-level components from the last index down to 0 and returns the
    // first one that is visible and passes the test, or nullptr if none does.
    auto& desktop = juce::Desktop::getInstance();
    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (auto* c = desktop.getComponent (i); c != nullptr && c->isVisible() && matches (*c))
            return c;
    return nullptr;
}

// Each test gets a fresh processor and editor on screen, with a clock that only the test moves.
class EditorFeedbackWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Under GTEST_SKIP the rest of SetUp does not run, so rig stays empty and the test body is
        // skipped.
        if (! haveDisplay())
            GTEST_SKIP() << "needs an X display (the test command runs under Xvfb)";
        rig = std::make_unique<EditorRig>();
        // The editor reads its time from clockMs, so notices and fades advance only when tick()
        // adds time, not with the machine's clock.
        rig->editor->setClockForTesting ([this] { return clockMs; });
        rig->showOnScreen();
    }

    void TearDown() override
    {
        // Open menus are closed before the editor is destroyed, so none outlives the window it
        // came from.
        juce::PopupMenu::dismissAllActiveMenus();
        rig.reset();
        // Deletes each preset file a test saved, so user presets do not pile up between runs.
        for (const auto& file : madePresets)
            file.deleteFile();
    }

    Vexoran::PresetManager& presets() { return rig->processor->getPresetManager(); }

    /** A user preset of this name, made current. */
    void loadUserPreset (const juce::String& name)
    {
        // The file is recorded right after the save, so TearDown deletes it even if a later
        // assertion in this helper fails.
        ASSERT_TRUE (presets().saveUserPreset (name));
        madePresets.push_back (presets().getUserFolder().getChildFile (name + Vexoran::Presets::presetExtension));
        // loadPreset takes an index into getEntries(), so the list is searched for a file entry
        // with this name; if several match, each is loaded and the last one stays current.
        const auto entries = presets().getEntries();
        for (int i = 0; i < (int) entries.size(); ++i)
        {
            if (entries[(size_t) i].isFile() && entries[(size_t) i].name == name)
            {
                ASSERT_TRUE (presets().loadPreset (i));
            }
        }
        // The editor shows the new name only after its timer has run.
        tick();
        ASSERT_EQ (rig->editor->getShownPresetName(), name);
    }

    /** Some timer ticks; the editor's clock moves on by `ms` first. */
    void tick (double ms = 0.0)
    {
        // The clock moves before the messages are pumped, so timers that fire during the pump
        // already see the new time.
        clockMs += ms;
        pumpMessages (60);
        // Repaints are forced now so the next snapshot shows the state just reached and not a
        // stale picture.
        if (auto* peer = rig->editor->getPeer())
            peer->performAnyPendingRepaintsNow();
    }

    // Design (1700, 2380) is about (566.7, 793.3) pixels, near the bottom-right corner, so no
    // hover highlight changes the pictures being compared.
    void moveMouseAway() { rig->mouse (design (1700.0f, 2380.0f), {}); }

    /** Where the name is written: inside the name window's drawn outline. */
    juce::Rectangle<int> nameBox()
    {
        const auto box = rig->control ("presetNameButton").getBounds();
        // The box is inset by a quarter of its height on each side to keep the outline out of the
        // ink scan; a 40-pixel-high button is inset by 10.
        return box.reduced (box.getHeight() / 4);
    }

    /** The editor as drawn, with `window` (a desktop window of the framework's) over it where it is on screen. */
    juce::Image editorWith (juce::Component* window)
    {
        // The editor's snapshot is the base picture, in the editor's own coordinates.
        auto image = rig->editor->createComponentSnapshot (rig->editor->getLocalBounds(), true, 1.0f);
        if (window != nullptr)
        {
            juce::Graphics g (image);
            // The window's offset from the editor on screen places its snapshot where it appears
            // over the editor.
            const auto at = window->getScreenPosition() - rig->editor->getScreenPosition();
            g.drawImageAt (window->createComponentSnapshot (window->getLocalBounds(), true, 1.0f), at.x, at.y);
        }
        return image;
    }

    // Starts at 1000 ms and moves only through tick().
    double clockMs = 1000.0;
    std::unique_ptr<EditorRig> rig;
    std::vector<juce::File> madePresets;
};

TEST_F (EditorFeedbackWindowTest, TheNameIsMarkedChangedAfterAnEditUntilTheNextLoadAndHostStateKeepsTheMark)
{
    loadUserPreset ("Glue");
    moveMouseAway();
    tick();
    const auto clean = rig->snapshot();
    EXPECT_EQ (rig->editor->getPresetDisplayText(), "Glue");

    // Dragging the drive dial up 50 pixels changes a parameter, which makes the loaded preset
    // dirty.
    const auto dial = rig->centreOf ("distDrive");
    rig->drag (dial, dial.translated (0.0f, -50.0f));
    moveMouseAway();
    tick();
    EXPECT_TRUE (presets().isDirty());
    EXPECT_EQ (rig->editor->getPresetDisplayText(), "Glue*");
    const auto marked = rig->snapshot();
    keepSnapshot (marked, "modified-mark");
    // Both scans use the same box, so their ranges can be compared column by column.
    const auto cleanInk = inkColumns (clean, nameBox()), markedInk = inkColumns (marked, nameBox());
    ASSERT_FALSE (cleanInk.isEmpty());
    EXPECT_GT (markedInk.getEnd(), cleanInk.getEnd() + 2) << "the mark is drawn after the name";

    // What the host stores carries the mark back; a load in between clears it.
    juce::MemoryBlock state;
    // The state is taken while the preset is dirty, so it carries the mark.
    rig->processor->getStateInformation (state);
    // Loading another preset clears the mark before the stored state is put back.
    rig->click (rig->centreOf ("nextPresetButton"));
    moveMouseAway();
    tick();
    EXPECT_FALSE (rig->editor->getPresetDisplayText().endsWith ("*")) << rig->editor->getPresetDisplayText();

    // Restoring the stored state brings back the marked name and the same ink columns as before.
    rig->processor->setStateInformation (state.getData(), (int) state.getSize());
    tick();
    EXPECT_EQ (rig->editor->getPresetDisplayText(), "Glue*");
    EXPECT_EQ (inkColumns (rig->snapshot(), nameBox()), markedInk);
}

TEST_F (EditorFeedbackWindowTest, SaveOnAUserPresetShowsSavedThenTheNameWithoutTheMark)
{
    loadUserPreset ("Warm Room Glue");
    const auto file = madePresets.back();
    // The file's text before the save, to prove the save wrote over it.
    const auto before = file.loadFileAsString();
    moveMouseAway();
    tick();
    const auto nameInk = inkColumns (rig->snapshot(), nameBox());
    // Any parameter change after a load marks the name, here an output gain of -4.5.
    rig->setPlain ("outputGain", -4.5f);
    tick();
    ASSERT_EQ (rig->editor->getPresetDisplayText(), "Warm Room Glue*");

    rig->click (rig->centreOf ("savePresetButton"));
    moveMouseAway();
    tick();
    EXPECT_NE (file.loadFileAsString(), before) << "the preset was overwritten";
    EXPECT_FALSE (rig->editor->getSavePopup().isVisible()) << "a user preset is saved in place, without asking";
    EXPECT_EQ (rig->editor->getPresetDisplayText(), "SAVED");
    const auto saved = rig->snapshot();
    // More than 20 red pixels in the name box tells the notice apart from a name written in dark
    // ink.
    EXPECT_GT (countPixels (saved, nameBox(), isRed), 20) << "in red: a notice, not a preset's name";
    keepSnapshot (saved, "saved");
    const auto savedInk = inkColumns (saved, nameBox());
    ASSERT_FALSE (savedInk.isEmpty());
    // The notice must be at least 30 columns narrower than the long name it replaces.
    EXPECT_LT (savedInk.getLength(), nameInk.getLength() - 30) << "the short notice replaces the long name";

    // 100 ms before the notice's time runs out it is still shown; the next 200 ms take the clock
    // 100 ms past that time.
    tick (VexoranAudioProcessorEditor::savedNoticeMs - 100.0);
    EXPECT_EQ (rig->editor->getPresetDisplayText(), "SAVED");
    tick (200.0);
    EXPECT_EQ (rig->editor->getPresetDisplayText(), "Warm Room Glue");
    EXPECT_EQ (inkColumns (rig->snapshot(), nameBox()), nameInk) << "back to the name, without the mark";
}

TEST_F (EditorFeedbackWindowTest, AWheelStepOnADialShowsTheValuePillWhichThenFades)
{
    rig->click (rig->centreOf ("compressor_title")); // on already, so the step wakes nothing that would change the picture
    moveMouseAway();
    tick();
    const auto before = rig->snapshot();
    const auto& pill = rig->editor->getValuePill();
    const auto dial = rig->centreOf ("compRelease");
    const auto start = rig->value ("compRelease");

    // One wheel step of 0.2 over the release dial.
    rig->wheel (dial, 0.2f);
    rig->mouse (dial.translated (0.0f, -1.0f), {}); // the pointer stays on the dial, as a hand on the wheel would
    // 200 ms is well inside the wheel hold, so the pill should be fully opaque.
    tick (200.0);
    EXPECT_NE (rig->value ("compRelease"), start);
    ASSERT_TRUE (pill.isVisible());
    EXPECT_FLOAT_EQ (pill.getOpacity(), 1.0f);
    // The pill writes the value to one decimal with a unit, such as "123.4 ms", so it must match
    // the parameter's value rounded the same way.
    EXPECT_EQ (pill.getText(), juce::String (rig->value ("compRelease"), 1) + " ms");

    // The pill's drawn area in design units, scaled to window pixels and rounded out to whole
    // pixels.
    const auto area = pill.drawnArea ({}, designToPixels, designToPixels).getSmallestIntegerContainer();
    const auto shown = rig->snapshot();
    // More than a third of the pill's pixels must differ from the picture before the step.
    EXPECT_GT (countDifferences (before, shown, area), area.getWidth() * area.getHeight() / 3) << "the pill is drawn under the dial";
    // A point half the pill's height in from its left edge, on its middle row, must be cream: the
    // pill's body, not its text.
    EXPECT_TRUE (colourNear (shown.getPixelAt (area.getX() + area.getHeight() / 2, area.getCentreY()), juce::Colour (Palette::cream), 8));

    // It holds while the wheel may turn on, then fades as after a drag.
    tick (Vexoran::Editor::ValuePill::wheelHoldMs - 300.0);
    // Counted from the step, 200 + (wheelHoldMs - 300) ms have passed, so the hold has not yet
    // ended.
    EXPECT_TRUE (pill.isVisible());
    EXPECT_FLOAT_EQ (pill.getOpacity(), 1.0f);
    // This brings the time to wheelHoldMs + fadeOutMs + 200 ms after the step, past both the hold
    // and the fade.
    tick (300.0 + Vexoran::Editor::ValuePill::fadeOutMs);
    EXPECT_FALSE (pill.isVisible());
    // Fewer than a twentieth of the area's pixels may still differ once the pill is gone.
    EXPECT_LT (countDifferences (before, rig->snapshot(), area), area.getWidth() * area.getHeight() / 20);
}

TEST_F (EditorFeedbackWindowTest, ThePowerButtonIsLitWhenOnAndDarkWhenOff)
{
    // The button's bounds inside the editor, which match coordinates in the editor's snapshots.
    const auto button = rig->control ("globalPowerButton").getBounds();
    moveMouseAway();
    tick();
    // A bypass below 0.5 means the plug-in is on.
    ASSERT_LT (rig->value ("bypass"), 0.5f);
    const auto on = rig->snapshot();
    keepSnapshot (on, "power-on");

    rig->click (button.toFloat().getCentre());
    moveMouseAway();
    tick();
    ASSERT_GE (rig->value ("bypass"), 0.5f);
    const auto off = rig->snapshot();
    keepSnapshot (off, "power-off");

    EXPECT_GT (countPixels (on, button, isRed), 20) << "on: the lit symbol";
    EXPECT_EQ (countPixels (off, button, isRed), 0) << "off: no lit symbol";
    // An 8 x 8 square at the button's centre samples its face.
    const auto face = juce::Rectangle<int> (8, 8).withCentre (button.getCentre());
    const auto brightness = [] (const juce::Image& image, juce::Rectangle<int> area)
    {
        float sum = 0.0f;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                sum += image.getPixelAt (x, y).getPerceivedBrightness();
        // Average perceived brightness over the area.
        return sum / (float) (area.getWidth() * area.getHeight());
    };
    // Off must be darker by more than 0.05 on that 0-to-1 scale.
    EXPECT_LT (brightness (off, face), brightness (on, face) - 0.05f) << "off: the face is pressed in, darker";

    rig->click (button.toFloat().getCentre());
    moveMouseAway();
    tick();
    // The window repaints the button from its timer, which comes later on a busy machine.
    pumpMessagesUntil ([&] { return countDifferences (on, rig->snapshot(), button) == 0; }, 2000);
    // The third picture must match the first pixel for pixel, within the rounding tolerance,
    // across the whole button.
    EXPECT_EQ (countDifferences (on, rig->snapshot(), button), 0) << "on again looks as on did";
}

TEST_F (EditorFeedbackWindowTest, OpenPresetFolderInTheSettingsGoesOutThroughTheLinkOpener)
{
    juce::StringArray opened;
    // The opener records links instead of handing them to the system, so nothing is opened during
    // the test.
    rig->editor->setLinkOpenerForTesting ([&opened] (const juce::String& link) { opened.add (link); });
    rig->click (rig->centreOf ("settingsButton"));
    tick();
    auto& settings = rig->editor->getSettingsWindow();
    ASSERT_TRUE (settings.isVisible());

    // The button's place is given in the settings window's own coordinates and turned into screen
    // coordinates for the click.
    rig->click (settings.toScreen (Vexoran::SettingsDesign::Places::openPresetFolderButton).getCentre());
    tick();
    ASSERT_EQ (opened.size(), 1);
    EXPECT_TRUE (opened[0].startsWith ("file://")) << opened[0];
    // The file URL must resolve to the user preset folder itself.
    EXPECT_EQ (juce::URL (opened[0]).getLocalFile(), presets().getUserFolder());

    rig->click (settings.toScreen (Vexoran::SettingsDesign::Places::copyLogButton).getCentre());
    tick();
    EXPECT_TRUE (settings.isShowingCopied());
    EXPECT_TRUE (juce::SystemClipboard::getTextFromClipboard().isNotEmpty());
    // Copying the log changes the clipboard and the window's state, but does not go through the
    // link opener.
    EXPECT_EQ (opened.size(), 1);
}

TEST_F (EditorFeedbackWindowTest, TheScaleMenuIsDrawnInTheWindowsPalette)
{
    const auto background = design (1250.0f, 250.0f); // the header, clear of every control
    // The menu opens at the system's pointer, which events through the peer do not move.
    const ScopedSystemPointer pointer (rig->editor->localPointToGlobal (background.toInt()));
    // Move, right button down, then all buttons up: one right click on empty header.
    rig->mouse (background, {});
    rig->mouse (background, juce::ModifierKeys::rightButtonModifier);
    rig->mouse (background, {});
    // Menus open asynchronously, so messages are pumped before looking for it.
    pumpMessages (150);

    // The menu's top-level window is found by its component name.
    auto* menu = findDesktopWindow ([] (juce::Component& c) { return c.getName() == "menu"; });
    ASSERT_NE (menu, nullptr) << "the GUI Scale menu is open";
    const auto image = menu->createComponentSnapshot (menu->getLocalBounds(), true, 1.0f);
    keepSnapshot (editorWith (menu), "menu");


    // Down the right side, clear of the labels and of any highlighted row, most of it is the menu's paper.
    const auto strip = juce::Rectangle<int> (image.getWidth() - 10, 4, 4, image.getHeight() - 8);
    const auto cream = countPixels (image, strip, [] (juce::Colour c) { return colourNear (c, juce::Colour (Palette::cream), 6); });
    // More than two thirds of the strip must be cream.
    EXPECT_GT (cream, strip.getWidth() * strip.getHeight() * 2 / 3);
    // The middle pixel of the left edge must be brown.
    EXPECT_TRUE (colourNear (image.getPixelAt (0, image.getHeight() / 2), juce::Colour (Palette::brown), 10)) << "its ink border";
}

TEST_F (EditorFeedbackWindowTest, AlertBoxesAndFileChoosersAreDrawnInTheWindowsPalette)
{
    // With framework choosers the file dialog is a component in this process, so it can be found
    // and snapshotted.
    Vexoran::Editor::WindowDialogs dialogs (*rig->editor, Vexoran::Editor::WindowDialogs::Choosers::framework);

    dialogs.showMessage (Vexoran::Editor::Dialogs::Icon::warning, "Preset could not be saved", "The preset couldn't be written. Try a different name.");
    pumpMessages (150);
    // The alert box is found among the desktop windows by its type.
    auto* alert = dynamic_cast<juce::AlertWindow*> (findDesktopWindow ([] (juce::Component& c) { return dynamic_cast<juce::AlertWindow*> (&c) != nullptr; }));
    ASSERT_NE (alert, nullptr);
    const auto box = alert->createComponentSnapshot (alert->getLocalBounds(), true, 1.0f);
    keepSnapshot (editorWith (alert), "alert");
    // A pixel 12 in from the bottom-left corner must be the cream paper.
    EXPECT_TRUE (colourNear (box.getPixelAt (12, box.getHeight() - 12), juce::Colour (Palette::cream), 6)) << "its paper";
    EXPECT_TRUE (colourNear (box.getPixelAt (box.getWidth() / 2, 0), juce::Colour (Palette::brown), 10)) << "its ink border";
    // Closing the box with result 0 leaves no alert over the chooser.
    alert->exitModalState (0);
    pumpMessages (50);

    // A marker value, so the test can tell the callback ran and replaced it.
    juce::File answer ("/not/answered");
    dialogs.chooseImportSource ([&answer] (const juce::File& f) { answer = f; });
    pumpMessages (150);
    // The dialogs object hands out its own chooser window, so no desktop search is needed here.
    auto* chooser = dialogs.getFrameworkChooserWindow();
    ASSERT_NE (chooser, nullptr);
    ASSERT_TRUE (chooser->isShowing());
    const auto dialog = chooser->createComponentSnapshot (chooser->getLocalBounds(), true, 1.0f);
    keepSnapshot (dialog, "chooser");
    EXPECT_TRUE (colourNear (dialog.getPixelAt (6, dialog.getHeight() - 6), juce::Colour (Palette::cream), 6)) << "its paper";
    // The middle of the dialog, inset 20 at the sides and 60 at top and bottom, to leave out the
    // title and the bottom edge.
    const auto light = countPixels (dialog, dialog.getBounds().reduced (20, 60),
                                    [] (juce::Colour c) { return c.getPerceivedBrightness() > 0.75f; });
    // The light pixels, counted in that middle area, must be more than a third of the whole
    // dialog's area.
    EXPECT_GT (light, dialog.getWidth() * dialog.getHeight() / 3) << "its list, fields and buttons are light, not the framework's grey";

    chooser->exitModalState (0);
    pumpMessages (50);
    // Closing the chooser without a choice calls back with a default-constructed File.
    EXPECT_EQ (answer, juce::File()) << "cancelled: an empty file";
}
} // namespace
