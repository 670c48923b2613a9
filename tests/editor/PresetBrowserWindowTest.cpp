// The preset browser inside the real editor window, driven by mouse events through the window,
// against a library in a temporary folder; message boxes and file choosers answered by the test.

#include "editor/EditorTestSupport.h"
#include "editor/ScriptedDialogs.h"
#include "editor/art/ArtConstants.h"
#include "platform/FolderListing.h"
#include "support/TestEnvironment.h"
#include "presets/PresetConstants.h"

using namespace Vexoran::Testing;

namespace
{
// Each test starts from an empty user folder holding only the user presets Alpha, Beta and Gamma.
// It also gets a fresh scratch folder for archives and an editor shown on screen. The editor's
// dialogs are scripted, so a question or file chooser waits in `dialogs` until the test answers
// it.
class PresetBrowserWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Every test here sends real window events, so without a display the whole fixture is
        // skipped rather than failed.
        if (! haveDisplay())
            GTEST_SKIP() << "needs an X display (the test command runs under Xvfb)";
        // Whatever an earlier run left in the user folder is removed first. The tests count rows
        // exactly, for example three in the user group.
        Vexoran::Platform::deleteFolderTree (userFolder);
        ASSERT_TRUE (userFolder.createDirectory());
        // `getNonexistentChildFile` picks a name not yet taken, so a scratch folder left behind by
        // another run is never reused.
        scratch = juce::File (juce::String (temporaryHome())).getNonexistentChildFile ("browser-scratch", "");
        ASSERT_TRUE (scratch.createDirectory());

        rig = std::make_unique<EditorRig>();
        auto scripted = std::make_unique<ScriptedDialogs>();
        // The raw pointer must be taken before the move, because `scripted` is empty afterwards.
        // It stays usable only while the editor that now holds the object is alive.
        dialogs = scripted.get();
        rig->editor->useDialogsForTesting (std::move (scripted));
        // The presets are saved after the editor exists but before it is shown. The window's first
        // appearance therefore already has all three.
        for (auto* name : { "Alpha", "Beta", "Gamma" })
            ASSERT_TRUE (library().saveUserPreset (name));
        rig->showOnScreen();
    }

    void TearDown() override
    {
        // The editor and processor go before their folders do. Clearing the user folder afterwards
        // leaves it empty for the next test.
        rig.reset();
        Vexoran::Platform::deleteFolderTree (userFolder);
        Vexoran::Platform::deleteFolderTree (scratch);
    }

    Vexoran::PresetManager& library() { return rig->processor->getPresetManager(); }
    Vexoran::PresetWindow& browser() { return rig->editor->getPresetWindow(); }

    // The browser opens through a click on the preset name, then messages are pumped so it becomes
    // visible. An ASSERT in this helper ends only the helper, not the calling test.
    void openBrowser()
    {
        rig->click (rig->centreOf ("presetNameButton"));
        pumpMessages (50);
        ASSERT_TRUE (browser().isVisible());
    }

    void selectGroup (const juce::String& name)
    {
        // Row bounds depend on the group list's scroll, and the user and pack groups sit at its
        // end. So the list is scrolled before the index is looked up and clicked.
        scrollGroupsToEnd();
        const auto index = browser().getGroups().indexOf (name);
        ASSERT_GE (index, 0) << name;
        rig->click (browser().groupRowBounds (index).toFloat().getCentre());
    }

    // `getRows()` holds indices into the library's entries, not names. This maps a name to its
    // visible row position. For example, with rows {5, 6, 7} and entries[6] named "Beta", "Beta"
    // is row 1. On a miss it reports a failure and still returns row 0, so callers get usable
    // bounds.
    int rowOf (const juce::String& name)
    {
        const auto entries = library().getEntries();
        const auto& rows = browser().getRows();
        for (size_t r = 0; r < rows.size(); ++r)
            if (entries[(size_t) rows[r]].name == name)
                return (int) r;
        ADD_FAILURE() << "no row " << name;
        return 0;
    }

    juce::Point<float> rowCentre (const juce::String& name) { return browser().presetRowBounds (rowOf (name)).toFloat().getCentre(); }
    // `markAreasFor` splits a row's bounds into its star and remove areas. The star's centre is
    // where a user would click to mark a favourite.
    juce::Point<float> starOf (const juce::String& name)
    {
        return Vexoran::PresetWindow::markAreasFor (browser().presetRowBounds (rowOf (name))).star.toFloat().getCentre();
    }
    juce::Point<float> deleteMarkOf (const juce::String& name)
    {
        return Vexoran::PresetWindow::markAreasFor (browser().presetRowBounds (rowOf (name))).remove.toFloat().getCentre();
    }
    // Messages are pumped after the click so the action's effects, such as a file written or a
    // popup shown, can be checked right away.
    void clickAction (Vexoran::PresetWindow::ActionButton which)
    {
        rig->click (browser().getActionButton (which).getBounds().toFloat().getCentre());
        pumpMessages (50);
    }
    // The strip's buttons change meaning with the mode. Outside selection mode 0 is Import and 1
    // is Select. Inside it 0 is Export, 1 is Delete and 2 is Cancel, as the calls below use them.
    void clickStrip (int button) { rig->click (browser().stripButtonArea (button).getCentre()); }

    /** Scrolls the group list to its end, where the user and pack groups are. */
    void scrollGroupsToEnd() { rig->wheel (browser().rectFor ("pw_groupList").toFloat().getCentre(), -20.0f); }

    // In selection mode, the star area of a group row ticks every preset in that group. Ticking
    // the user group gives three ticked presets.
    void tickGroup (const juce::String& name)
    {
        scrollGroupsToEnd();
        const auto index = browser().getGroups().indexOf (name);
        ASSERT_GE (index, 0) << name;
        rig->click (Vexoran::PresetWindow::markAreasFor (browser().groupRowBounds (index)).star.toFloat().getCentre());
    }

    // Unlike `rowOf`, this is an index into the library's entries, as `loadPreset` takes it. It
    // returns -1 after reporting a miss.
    int indexOf (const juce::String& name)
    {
        const auto entries = library().getEntries();
        for (size_t i = 0; i < entries.size(); ++i)
            if (entries[i].name == name)
                return (int) i;
        ADD_FAILURE() << "no preset " << name;
        return -1;
    }

    /** A key as the window's native peer hands it on, to whichever component has the focus. */
    bool pressKey (const juce::KeyPress& key)
    {
        const auto used = rig->editor->getPeer()->handleKeyPress (key);
        // Pumping lets whatever the key started, such as a load or the browser closing, finish
        // before the caller checks it.
        pumpMessages (10);
        return used;
    }

    /** Pack presets written as an import would leave them, with the library told. */
    void writePack (const juce::String& pack, const juce::StringArray& names)
    {
        // A pack is a folder under `Packs` named after it. Each preset is a copy of Alpha's file
        // under a new name, so every file is a readable preset.
        const auto folder = userFolder.getChildFile ("Packs").getChildFile (pack);
        ASSERT_TRUE (folder.createDirectory());
        for (const auto& name : names)
            ASSERT_TRUE (user ("Alpha").copyFileTo (folder.getChildFile (name + ".preset")));
        // The rescan finds the new files on disk, and only then does the rebuilt list contain
        // them. The order matters.
        library().rescanUserPresets();
        library().rebuildList();
    }

    // Only a row lying wholly inside the list's area counts as shown; a row cut off at an edge
    // does not.
    static bool shows (juce::Rectangle<int> list, juce::Rectangle<int> row) { return list.contains (row); }
    bool showsSelectedGroup() { return shows (browser().groupList().area, browser().groupRowBounds (browser().getSelectedGroup())); }

    juce::File user (const juce::String& name) { return userFolder.getChildFile (name + ".preset"); }
    // Trimmed so a trailing newline in the favourites or startup file does not affect comparisons.
    juce::String fileText (const char* name) { return userFolder.getChildFile (name).loadFileAsString().trim(); }

    // This is the library's default folder itself, so SetUp and TearDown clear it wholesale.
    juce::File userFolder = Vexoran::PresetManager::defaultUserFolder();
    juce::File scratch;
    std::unique_ptr<EditorRig> rig;
    ScriptedDialogs* dialogs = nullptr;
};

TEST_F (PresetBrowserWindowTest, StarsStartupDuplicateAndDeletesThatAskFirst)
{
    openBrowser();
    // Only the user group is selected, so exactly the three saved presets are listed.
    selectGroup (Vexoran::Presets::userPresetsGroup);
    ASSERT_EQ (browser().getRows().size(), 3u);

    // One click on the star marks the favourite and writes it to the favourites file at once. No
    // save step comes between.
    rig->click (starOf ("Alpha"));
    EXPECT_TRUE (library().isFavourite ("Alpha"));
    EXPECT_TRUE (fileText (Vexoran::Presets::favouritesFileName).contains ("Alpha"));

    // A click on a row loads that preset. The startup button then stores the current preset's name
    // in the startup file.
    rig->click (rowCentre ("Alpha"));
    EXPECT_EQ (library().getCurrentPresetName(), "Alpha");
    clickAction (Vexoran::PresetWindow::startupButton);
    EXPECT_EQ (fileText (Vexoran::Presets::startupFileName), "Alpha");

    // Duplicating saves the current preset as "<name> Copy" and loads the copy. That is why the
    // next duplicate starts from "Alpha Copy".
    clickAction (Vexoran::PresetWindow::duplicateButton);
    EXPECT_TRUE (user ("Alpha Copy").existsAsFile());
    EXPECT_EQ (library().getCurrentPresetName(), "Alpha Copy");

    // A copy's copy counts on instead of piling up endings.
    clickAction (Vexoran::PresetWindow::duplicateButton);
    EXPECT_TRUE (user ("Alpha Copy 2").existsAsFile());
    EXPECT_FALSE (user ("Alpha Copy Copy").existsAsFile());
    EXPECT_EQ (library().getCurrentPresetName(), "Alpha Copy 2");

    // The delete button asks, like the row's mark: one click never loses a preset.
    clickAction (Vexoran::PresetWindow::deleteButton);
    // The question is pending and the file is untouched until the scripted answer arrives.
    ASSERT_EQ (dialogs->questions.size(), 1u);
    EXPECT_TRUE (user ("Alpha Copy 2").existsAsFile());
    // A yes removes only the current preset, "Alpha Copy 2", and leaves the copy it was made from.
    dialogs->answer (true);
    EXPECT_FALSE (user ("Alpha Copy 2").existsAsFile());
    EXPECT_TRUE (user ("Alpha Copy").existsAsFile());

    // The pointer rests on the row first, as a user's would, before the click on the row's delete
    // mark.
    rig->mouse (rowCentre ("Beta"), {});
    rig->click (deleteMarkOf ("Beta"));
    ASSERT_EQ (dialogs->questions.size(), 1u);
    EXPECT_EQ (dialogs->questions[0].first, "Remove \"Beta\" from disk? This can't be undone.");
    // A no keeps the file. The question text names the preset exactly, in quotes.
    dialogs->answer (false);
    EXPECT_TRUE (user ("Beta").existsAsFile());
}

TEST_F (PresetBrowserWindowTest, ATickedGroupExportsToAPackThatImportsBackAndBatchDeleteAsks)
{
    openBrowser();

    clickStrip (1); // Select
    ASSERT_TRUE (browser().isSelectionMode());
    // Ticking the user group ticks all three of its presets, ready for a batch action.
    tickGroup (Vexoran::Presets::userPresetsGroup);
    EXPECT_EQ (browser().getTicked().size(), 3u);

    clickStrip (0); // Export
    ASSERT_TRUE (dialogs->pendingExport != nullptr);
    // Calling the pending chooser callback with a path completes the export at once. The
    // completion message is checked straight after it.
    dialogs->pendingExport (scratch.getChildFile ("Trio.zip"));
    ASSERT_FALSE (dialogs->messages.empty());
    EXPECT_EQ (dialogs->messages.back().title, Vexoran::Presets::Texts::exportCompleteTitle);
    EXPECT_EQ (dialogs->messages.back().text, "Saved Trio.zip (3 presets)");

    // Cancel leaves selection mode, which turns strip button 0 back into Import.
    clickStrip (2); // Cancel
    ASSERT_FALSE (browser().isSelectionMode());
    clickStrip (0); // Import
    ASSERT_TRUE (dialogs->pendingImport != nullptr);
    // The import finishes later. So the pack folder is polled for up to 100 rounds of 20 ms, then
    // messages are pumped once more so the browser can show the result.
    dialogs->pendingImport (scratch.getChildFile ("Trio.zip"));
    for (int i = 0; i < 100 && ! userFolder.getChildFile ("Packs/Trio").isDirectory(); ++i)
        pumpMessages (20);
    pumpMessages (50);
    for (auto* name : { "Alpha", "Beta", "Gamma" })
        EXPECT_TRUE (userFolder.getChildFile ("Packs/Trio").getChildFile (juce::String (name) + ".preset").existsAsFile()) << name;
    // The pack is named after the archive, "Trio.zip" becoming "Trio", and the browser selects
    // that group.
    EXPECT_EQ (browser().getGroups()[browser().getSelectedGroup()], "Trio") << "the imported group is shown";
    EXPECT_EQ (browser().getRows().size(), 3u);

    clickStrip (1); // Select
    tickGroup ("Trio");
    clickStrip (1); // Delete
    ASSERT_EQ (dialogs->questions.size(), 1u);
    // The count comes from the ticked presets, three here. Nothing is removed before the answer,
    // so the pack folder is still there.
    EXPECT_EQ (dialogs->questions[0].first, "Remove 3 presets from disk? This can't be undone.");
    EXPECT_TRUE (userFolder.getChildFile ("Packs/Trio").isDirectory());
    dialogs->answer (true);
    // A yes removes the whole pack folder. The user preset "Alpha" of the same name is untouched.
    EXPECT_FALSE (userFolder.getChildFile ("Packs/Trio").exists());
    EXPECT_TRUE (user ("Alpha").existsAsFile());
}
TEST_F (PresetBrowserWindowTest, TheWheelScrollsThreeWholeRowsANotchAndBothListsHaveScrollbarsThatDrag)
{
    // Group 0 lists every preset, so this factory preset sits near the top. It lets the final
    // check confirm that nothing on the scrollbar loaded another preset.
    library().loadPreset (1); // a factory preset near the top of "All Presets"
    openBrowser();
    // A large upward wheel brings group 0 into view before it is clicked.
    rig->wheel (browser().groupList().area.toFloat().getCentre(), 20.0f);
    rig->click (browser().groupRowBounds (0).toFloat().getCentre());
    ASSERT_EQ (browser().getSelectedGroup(), 0);
    ASSERT_EQ (browser().getPresetScroll(), 0.0f);

    const auto list = browser().presetList();
    ASSERT_TRUE (list.overflows());
    const auto rh = (float) browser().rowHeight();
    const auto max = list.maxOffset();
    const auto at = list.area.toFloat().getCentre();
    constexpr float notch = 50.0f / 256.0f; // one click of a wheel, as the X11 layer reports it

    // One notch moves exactly three rows. With a row height of 20, the scroll goes from 0 to 60.
    rig->wheel (at, -notch);
    EXPECT_FLOAT_EQ (browser().getPresetScroll(), 3.0f * rh);

    // The end of the longest list is a handful of notches away.
    int notches = 1;
    // The cap of 100 stops the loop if scrolling ever stalls. The last notch clamps to `max`
    // rather than passing it. For example, max 500 with row height 20 needs at most ceil(500 / 60)
    // = 9 notches.
    while (browser().getPresetScroll() < max && notches < 100)
    {
        rig->wheel (at, -notch);
        ++notches;
    }
    EXPECT_EQ (browser().getPresetScroll(), max);
    EXPECT_LE (notches, (int) std::ceil (max / (3.0f * rh)));

    // Back from the end onto whole rows, then up to the top.
    rig->wheel (at, notch);
    EXPECT_EQ (std::fmod (browser().getPresetScroll(), rh), 0.0f);
    EXPECT_GT (browser().getPresetScroll(), max - 3.0f * rh - 0.5f);

    // The thumb drags to either end; a press on the track beside it pages.
    auto thumb = list.thumb (browser().getPresetScroll());
    const auto track = list.track().toFloat();
    ASSERT_FALSE (thumb.isEmpty());
    // Dragging the thumb past either end of the track clamps the scroll to 0 or to `max`.
    rig->drag (thumb.getCentre(), { thumb.getCentreX(), track.getY() - 40.0f });
    EXPECT_EQ (browser().getPresetScroll(), 0.0f);
    thumb = list.thumb (0.0f);
    rig->drag (thumb.getCentre(), { thumb.getCentreX(), track.getBottom() + 40.0f });
    EXPECT_EQ (browser().getPresetScroll(), max);
    // A press just inside the track's top, above the thumb at the end, pages up by the visible
    // rows. It pages from the end rounded up to whole rows. For example, row height 20, max 510
    // and 10 visible rows give ceil(25.5 − 0.01) × 20 − 200 = 320. The 0.01 keeps an exact
    // multiple from rounding up.
    rig->click ({ track.getCentreX(), track.getY() + 2.0f });
    EXPECT_FLOAT_EQ (browser().getPresetScroll(), std::ceil (max / rh - 0.01f) * rh - (float) list.visibleRows() * rh);
    EXPECT_TRUE (browser().isVisible()) << "a press on the scrollbar loads nothing and closes nothing";
    EXPECT_EQ (library().getCurrentPresetName(), library().getEntries()[1].name);

    // The group list has its own.
    const auto groups = browser().groupList();
    ASSERT_TRUE (groups.overflows());
    const auto groupThumb = groups.thumb (browser().getGroupScroll()).getCentre();
    rig->drag (groupThumb, { groupThumb.x, (float) groups.area.getBottom() + 40.0f });
    EXPECT_EQ (browser().getGroupScroll(), groups.maxOffset());
    // The group list scrolls on its own, and dragging its thumb leaves the selected group as it
    // was.
    EXPECT_EQ (browser().getSelectedGroup(), 0) << "dragging selects nothing";

    // Drawn: the thumb in the panel's tan with an ink edge, amber while the pointer is on it.
    const auto presetThumb = list.thumb (browser().getPresetScroll()).getCentre().toInt();
    // The pointer moves off the thumb before the first snapshot, so the thumb is drawn in its
    // resting colour. Hovering it then turns it amber.
    rig->mouse (browser().rectFor ("pw_header").toFloat().getCentre(), {});
    auto image = rig->snapshot();
    EXPECT_EQ (image.getPixelAt (presetThumb.x, presetThumb.y), juce::Colour (Vexoran::Art::Palette::tan));
    rig->mouse (presetThumb.toFloat(), {});
    image = rig->snapshot();
    EXPECT_EQ (image.getPixelAt (presetThumb.x, presetThumb.y), juce::Colour (Vexoran::Art::Palette::amber));
}

TEST_F (PresetBrowserWindowTest, TheSelectedGroupAndTheCurrentPresetStayInViewOnOpenImportAndDelete)
{
    juce::StringArray many;
    // The names run "Zed 01" to "Zed 14". Fourteen presets make the preset list overflow.
    for (int i = 1; i <= 14; ++i)
        many.add ("Zed " + juce::String (i).paddedLeft ('0', 2));
    writePack ("Zed", many);
    // With the last preset of the last group loaded, opening the browser must scroll both lists to
    // bring it into view.
    ASSERT_TRUE (library().loadPreset (indexOf ("Zed 14")));

    // Open: the last group and the last of its presets.
    openBrowser();
    ASSERT_TRUE (browser().groupList().overflows()) << "the group list must be longer than its area for this test";
    ASSERT_TRUE (browser().presetList().overflows());
    EXPECT_EQ (browser().getGroups()[browser().getSelectedGroup()], "Zed");
    EXPECT_TRUE (showsSelectedGroup());
    EXPECT_TRUE (shows (browser().presetList().area, browser().presetRowBounds (rowOf ("Zed 14"))));
    // The pointer is moved onto the header so no row shows a hover highlight. The pixel checked in
    // `amberAt`, 4 px in from the row's left at its vertical centre, then shows only the selection
    // and current-preset marking.
    rig->mouse (browser().rectFor ("pw_header").toFloat().getCentre(), {});
    const auto image = rig->snapshot(); // both lists with their scrollbars, for a person to see
    const auto amberAt = [&image] (juce::Rectangle<int> row)
    { return image.getPixelAt (row.getX() + 4, row.getCentreY()) == juce::Colour (Vexoran::Art::Palette::amber); };
    EXPECT_TRUE (amberAt (browser().groupRowBounds (browser().getSelectedGroup())));
    EXPECT_TRUE (amberAt (browser().presetRowBounds (rowOf ("Zed 14"))));

    // Import with the group list at its top: the imported group comes into view.
    rig->wheel (browser().groupList().area.toFloat().getCentre(), 20.0f);
    ASSERT_EQ (browser().getGroupScroll(), 0.0f);
    const auto archive = scratch.getChildFile ("Trio.zip");
    {
        juce::ZipFile::Builder zip;
        for (auto* name : { "Alpha", "Beta", "Gamma" })
            zip.addFile (user (name), 9, juce::String (name) + ".preset");
        juce::FileOutputStream out (archive);
        ASSERT_TRUE (out.openedOk());
        ASSERT_TRUE (zip.writeToStream (out, nullptr));
    }
    clickStrip (0); // Import
    ASSERT_TRUE (dialogs->pendingImport != nullptr);
    dialogs->pendingImport (archive);
    // The test polls until the browser selects the imported group, for up to 100 rounds of 20 ms.
    for (int i = 0; i < 100 && browser().getGroups()[browser().getSelectedGroup()] != "Trio"; ++i)
        pumpMessages (20);
    ASSERT_EQ (browser().getGroups()[browser().getSelectedGroup()], "Trio");
    EXPECT_TRUE (showsSelectedGroup());
    EXPECT_LE (browser().getGroupScroll(), browser().groupList().maxOffset());

    // Delete the selected group's presets: the group goes, "All Presets" is selected and shown,
    // and the shorter group list is not left scrolled past its end.
    clickStrip (1); // Select
    tickGroup ("Trio");
    clickStrip (1); // Delete
    ASSERT_EQ (dialogs->questions.size(), 1u);
    dialogs->answer (true);
    ASSERT_FALSE (browser().getGroups().contains ("Trio"));
    EXPECT_EQ (browser().getSelectedGroup(), 0);
    EXPECT_TRUE (showsSelectedGroup());
    EXPECT_LE (browser().getGroupScroll(), browser().groupList().maxOffset());
    EXPECT_LE (browser().getPresetScroll(), browser().presetList().maxOffset());
    // "Zed 14" is still the current preset, and it stays in view within group 0's list.
    EXPECT_TRUE (shows (browser().presetList().area, browser().presetRowBounds (rowOf ("Zed 14"))));

    // Deleting the current preset from the end of a scrolled list pulls the view back.
    clickStrip (2); // Cancel
    // Here "Zed 14" is the last of 14 rows with the list scrolled to its end. Removing it must
    // clamp the scroll to the new, smaller maximum.
    selectGroup ("Zed");
    ASSERT_TRUE (shows (browser().presetList().area, browser().presetRowBounds (rowOf ("Zed 14"))));
    rig->mouse (rowCentre ("Zed 14"), {});
    rig->click (deleteMarkOf ("Zed 14"));
    ASSERT_EQ (dialogs->questions.size(), 1u);
    dialogs->answer (true);
    EXPECT_EQ (browser().getRows().size(), 13u);
    EXPECT_EQ (browser().getPresetScroll(), browser().presetList().maxOffset());
}

TEST_F (PresetBrowserWindowTest, UpDownMoveTheCursorReturnLoadsAndEscapeClosesThroughTheBrowsersFocus)
{
    // Loading Alpha makes the browser open on the user group with the cursor on Alpha's row.
    ASSERT_TRUE (library().loadPreset (indexOf ("Alpha")));
    openBrowser();
    ASSERT_EQ (browser().getGroups()[browser().getSelectedGroup()], Vexoran::Presets::userPresetsGroup);
    EXPECT_EQ (browser().getCursorRow(), rowOf ("Alpha"));

    // `pressKey` returning true shows that the focused browser used the key. A down arrow moves
    // the cursor only; Return loads the row under it.
    EXPECT_TRUE (pressKey (juce::KeyPress (juce::KeyPress::downKey)));
    EXPECT_EQ (browser().getCursorRow(), rowOf ("Beta"));
    EXPECT_EQ (library().getCurrentPresetName(), "Alpha") << "moving the cursor loads nothing";
    EXPECT_TRUE (pressKey (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_EQ (library().getCurrentPresetName(), "Beta");

    // From Beta, the first down reaches Gamma and the second stays there. The two ups then go back
    // to Alpha.
    pressKey (juce::KeyPress (juce::KeyPress::downKey));
    pressKey (juce::KeyPress (juce::KeyPress::downKey));
    EXPECT_EQ (browser().getCursorRow(), rowOf ("Gamma")) << "the cursor stops at the last row";
    pressKey (juce::KeyPress (juce::KeyPress::upKey));
    pressKey (juce::KeyPress (juce::KeyPress::upKey));
    pressKey (juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_EQ (library().getCurrentPresetName(), "Alpha");

    // In the long list the view follows the cursor down and back up.
    rig->wheel (browser().groupList().area.toFloat().getCentre(), 20.0f);
    rig->click (browser().groupRowBounds (0).toFloat().getCentre());
    ASSERT_TRUE (browser().presetList().overflows());
    // Two presses more than there are rows show that the cursor stops at the last row. After every
    // press the cursor's row must lie wholly inside the list.
    for (int i = 0; i < (int) browser().getRows().size() + 2; ++i)
    {
        pressKey (juce::KeyPress (juce::KeyPress::downKey));
        ASSERT_TRUE (shows (browser().presetList().area, browser().presetRowBounds (browser().getCursorRow()))) << i;
    }
    EXPECT_EQ (browser().getCursorRow(), (int) browser().getRows().size() - 1);
    EXPECT_EQ (browser().getPresetScroll(), browser().presetList().maxOffset());
    pressKey (juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_EQ (library().getCurrentPresetName(), library().getEntries().back().name);

    // Escape, handled by the browser through the window's focus, hides it.
    EXPECT_TRUE (pressKey (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (browser().isVisible());
}

TEST_F (PresetBrowserWindowTest, RenameAndDeleteAreDrawnDisabledOnAFactoryPresetAndDoNothing)
{
    // The rename, delete and duplicate buttons are compared by their count of pixels darker than
    // brightness 0.3, each from a fresh snapshot.
    const auto darkPixels = [this] (Vexoran::PresetWindow::ActionButton which)
    {
        const auto image = rig->snapshot();
        const auto area = browser().getActionButton (which).getBounds();
        int n = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                n += image.getPixelAt (x, y).getBrightness() < 0.3f ? 1 : 0;
        return n;
    };

    ASSERT_TRUE (library().loadPreset (indexOf ("Alpha")));
    openBrowser();
    pumpMessages (80);
    const auto userRename = darkPixels (Vexoran::PresetWindow::renameButton);
    const auto userDelete = darkPixels (Vexoran::PresetWindow::deleteButton);
    const auto userDuplicate = darkPixels (Vexoran::PresetWindow::duplicateButton);
    // The user preset's buttons give the baseline. More than 20 dark pixels makes "below a
    // quarter" a meaningful fall.
    ASSERT_GT (userRename, 20) << "the button's ink";

    // A click on a factory row: the two buttons fade at once, the others stay as they were.
    rig->wheel (browser().groupList().area.toFloat().getCentre(), 20.0f);
    rig->click (browser().groupRowBounds (0).toFloat().getCentre());
    rig->wheel (browser().presetList().area.toFloat().getCentre(), 20.0f);
    rig->click (browser().presetRowBounds (1).toFloat().getCentre());
    ASSERT_FALSE (library().getEntries()[(size_t) library().getCurrentIndex()].isFile());
    // The pointer is moved off the buttons so no hover changes their drawing.
    rig->mouse (browser().rectFor ("pw_header").toFloat().getCentre(), {});
    EXPECT_LT (darkPixels (Vexoran::PresetWindow::renameButton), userRename / 4);
    EXPECT_LT (darkPixels (Vexoran::PresetWindow::deleteButton), userDelete / 4);
    // Duplicate must stay within 5% of its earlier count, plus 2 pixels of slack for small counts.
    EXPECT_NEAR (darkPixels (Vexoran::PresetWindow::duplicateButton), userDuplicate, userDuplicate / 20 + 2);

    // Neither faded button does anything when clicked: no save popup, no question, and the browser
    // stays open.
    clickAction (Vexoran::PresetWindow::renameButton);
    clickAction (Vexoran::PresetWindow::deleteButton);
    EXPECT_FALSE (rig->editor->getSavePopup().isVisible());
    EXPECT_TRUE (dialogs->questions.empty());
    EXPECT_TRUE (browser().isVisible());
}
} // namespace

namespace
{
// The result is null when nothing is modal or when the modal component is not an alert window.
juce::AlertWindow* currentBox() { return dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent()); }

juce::AlertWindow* waitForBox()
{
    // This waits up to 50 rounds of 10 ms for a box to turn modal, then pumps once more before
    // returning it.
    for (int i = 0; i < 50 && currentBox() == nullptr; ++i)
        pumpMessages (10);
    pumpMessages (50);
    return currentBox();
}

/** A click on the box's button through the box's own window. */
void clickBoxButton (juce::AlertWindow& box, const juce::String& text)
{
    juce::Component* button = nullptr;
    // Buttons are matched by their text. If two match, the last one found is used.
    for (auto* child : box.getChildren())
        if (auto* b = dynamic_cast<juce::Button*> (child); b != nullptr && b->getButtonText() == text)
            button = b;
    ASSERT_NE (button, nullptr) << text;
    const auto at = button->getBounds().toFloat().getCentre();
    // Move, press with the left button, release: three events sent through the box's own peer, so
    // the box sees a full click. The position is in the box's coordinates, since the button is its
    // child.
    for (const auto mods : { juce::ModifierKeys(), juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), juce::ModifierKeys() })
    {
        box.getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, mods, juce::MouseInputSource::defaultPressure,
                                         juce::MouseInputSource::defaultOrientation, juce::Time::currentTimeMillis());
        pumpMessages (5);
    }
}

TEST_F (PresetBrowserWindowTest, EscapeStillReachesTheBrowserAfterEveryConfirmationBoxWhateverTheAnswer)
{
    // The framework's own message boxes, which take the keyboard focus as they do for a user.
    rig->editor->useDialogsForTesting (std::make_unique<Vexoran::Editor::WindowDialogs> (*rig->editor));
    dialogs = nullptr;

    enum class Ask
    {
        rowMark,
        deleteButton,
        batchDelete
    };
    struct Case
    {
        Ask ask;
        const char* preset;
        const char* answer; // a button's text, or "Escape" pressed in the box
        bool deletes;
    };
    // Each way of asking is paired with each kind of answer. Alpha is deleted last, because the
    // batch case before it needs Alpha still present.
    const Case cases[] = {
        { Ask::rowMark, "Gamma", "Cancel", false },
        { Ask::deleteButton, "Beta", "OK", true },
        { Ask::batchDelete, "Alpha", "Escape", false },
        { Ask::rowMark, "Alpha", "OK", true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.preset);
        // The case's preset is loaded so the delete button acts on it, and the browser is reopened
        // for each case.
        ASSERT_TRUE (library().loadPreset (indexOf (c.preset)));
        openBrowser();
        switch (c.ask)
        {
            case Ask::rowMark:
                rig->mouse (rowCentre (c.preset), {});
                rig->click (deleteMarkOf (c.preset));
                break;
            case Ask::deleteButton:
                clickAction (Vexoran::PresetWindow::deleteButton);
                break;
            case Ask::batchDelete:
                // Clicking a row in selection mode ticks it, so the batch delete covers just that
                // preset.
                clickStrip (1); // Select
                rig->click (rowCentre (c.preset));
                clickStrip (1); // Delete
                break;
        }

        auto* box = waitForBox();
        ASSERT_NE (box, nullptr) << "a real message box";
        if (juce::String (c.answer) == "Escape")
            box->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::escapeKey));
        else
            clickBoxButton (*box, c.answer);
        // After the answer the box must be gone, and the file is present exactly when the answer
        // was not a yes.
        pumpMessages (150);
        ASSERT_EQ (currentBox(), nullptr);
        EXPECT_EQ (user (c.preset).existsAsFile(), ! c.deletes);

        // Escape through the window: selection mode first, then the browser itself.
        if (browser().isSelectionMode())
        {
            EXPECT_TRUE (pressKey (juce::KeyPress (juce::KeyPress::escapeKey)));
            EXPECT_FALSE (browser().isSelectionMode());
        }
        EXPECT_TRUE (pressKey (juce::KeyPress (juce::KeyPress::escapeKey)));
        EXPECT_FALSE (browser().isVisible());
        // If the browser failed to close, it is closed here so the next case starts from a closed
        // browser.
        if (browser().isVisible())
            browser().close();
    }
}
} // namespace

namespace
{
/** Replaces the field's text the way a user does: select everything, then type. */
void typeName (juce::TextEditor& field, const juce::String& text)
{
    // Selecting all first makes the first typed character replace the whole old name. Each
    // character is sent as a key press carrying itself as key code and text.
    field.grabKeyboardFocus();
    field.selectAll();
    for (auto c : text)
        field.keyPressed (juce::KeyPress ((int) c, juce::ModifierKeys(), c));
    pumpMessages (5);
}

void pressReturn (juce::Component& focused)
{
    focused.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    pumpMessages (20);
}

TEST_F (PresetBrowserWindowTest, SavePopupSavesRenamesAndRefusesNamesWithTheirReason)
{
    auto& popup = rig->editor->getSavePopup();
    auto& field = popup.getNameEditor();

    // A factory preset cannot be overwritten, so Save opens the name popup in save mode. It
    // proposes the factory name, which is already taken.
    library().loadPreset (0); // a factory preset: Save asks for a name
    rig->click (rig->centreOf ("savePresetButton"));
    ASSERT_TRUE (popup.isVisible());
    EXPECT_FALSE (popup.isRenameMode());
    EXPECT_EQ (popup.getWarningText(), "That name already exists.") << "the factory preset's own name is proposed and taken";

    typeName (field, "Groove");
    EXPECT_EQ (popup.getWarningText(), "");
    rig->snapshot(); // kept for a person to see under VEXORAN_TEST_SNAPSHOTS
    pressReturn (field);
    EXPECT_FALSE (popup.isVisible());
    EXPECT_TRUE (user ("Groove").existsAsFile());
    EXPECT_EQ (library().getCurrentPresetName(), "Groove");

    // Rename from the browser: taken and unusable names are refused, each with its reason.
    openBrowser();
    // Rename acts on the current preset, "Groove", and the popup opens in rename mode with that
    // name filled in.
    clickAction (Vexoran::PresetWindow::renameButton);
    ASSERT_TRUE (popup.isVisible());
    EXPECT_TRUE (popup.isRenameMode());
    EXPECT_EQ (popup.getTrimmedText(), "Groove");
    const auto alpha = user ("Alpha").loadFileAsString();

    // Names are compared without regard to letter case, so "alpha" is taken. Return is refused:
    // the popup stays, and neither Groove nor Alpha's file changes.
    typeName (field, "alpha");
    EXPECT_EQ (popup.getWarningText(), "That name already exists.");
    rig->snapshot();
    pressReturn (field);
    EXPECT_TRUE (popup.isVisible());
    EXPECT_TRUE (user ("Groove").existsAsFile());
    EXPECT_EQ (user ("Alpha").loadFileAsString(), alpha);

    typeName (field, "CON");
    EXPECT_EQ (popup.getWarningText(), "That name can't be used for a preset.");

    // Only the letter case changes.
    typeName (field, "GROOVE");
    EXPECT_EQ (popup.getWarningText(), "");
    pressReturn (field);
    EXPECT_FALSE (popup.isVisible());
    EXPECT_TRUE (user ("GROOVE").existsAsFile());
    EXPECT_FALSE (user ("Groove").existsAsFile());
    EXPECT_EQ (library().getCurrentPresetName(), "GROOVE");
    // No message box was raised by any refusal; each reason appears only as the popup's warning
    // text.
    EXPECT_TRUE (dialogs->messages.empty());

    // Save goes back to saving a new preset after a rename; Escape cancels.
    browser().keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    ASSERT_FALSE (browser().isVisible());
    library().loadPreset (0);
    rig->click (rig->centreOf ("savePresetButton"));
    ASSERT_TRUE (popup.isVisible());
    EXPECT_FALSE (popup.isRenameMode());
    // Escape in the name field closes the popup without saving.
    field.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    pumpMessages (10);
    EXPECT_FALSE (popup.isVisible());
}
} // namespace
