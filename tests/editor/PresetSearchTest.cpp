// The preset browser's search field and its Favourites filter: the folding of names, and the
// field in the real editor window, typed into through the window's peer.

#include "editor/EditorTestSupport.h"
#include "editor/OverlayTestSupport.h"
#include "editor/ScriptedDialogs.h"
#include "editor/art/ArtConstants.h"
#include "platform/FolderListing.h"
#include "presets/PresetConstants.h"

using namespace Vexoran::Testing;

namespace
{
// Each case passes a name and a query, both built from UTF-8, to matchesSearch. Together the cases
// expect several things: the query matches anywhere in the name with case ignored, accents are
// dropped on either side, ß, Æ and Œ are spelt out as two letters, and a combining accent counts
// like a precomposed one. They also expect an empty or all-blank query to match every name. The
// Naïve pair shows that an accented letter folds to its base letter rather than vanishing, so
// "nave" finds nothing.
TEST (PresetSearch, MatchesAnywhereInTheNameWhateverTheCaseAndAccents)
{
    struct Case
    {
        const char* name;
        const char* query;
        bool matches;
    };
    const Case cases[] = {
        { "Punchy Kick", "kick", true },
        { "Punchy Kick", "NCHY K", true }, // anywhere, across a space
        { "Punchy Kick", "snare", false },
        { "Crème Brûlée", "creme brulee", true },
        { "Creme Brulee", "CRÈME", true }, // accents ignored on either side
        { "Ångström Room", "angstrom", true },
        { "Łódź Tape", "lodz", true },
        { "Straße", "strasse", true }, // ligatures spelt out
        { "Æther", "aeth", true },
        { "Œuvre", "oeu", true },
        { "Cafe\xcc\x81 Bus", "café", true }, // a combining accent in the name
        { "Naïve", "naive", true },
        { "Naïve", "nave", false },
        { "Anything", "", true }, // an empty search shows all
        { "Anything", "   ", true },
    };
    // The name and query are streamed after a failure so the message says which case failed, and
    // EXPECT lets the loop go on through every case.
    for (const auto& c : cases)
        EXPECT_EQ (Vexoran::matchesSearch (juce::String::fromUTF8 (c.name), juce::String::fromUTF8 (c.query)), c.matches)
            << c.name << " / " << c.query;
}

// Opens the real editor on screen over a fresh user folder holding three user presets and a
// two-preset pack named Drums. The browser is then driven by clicks through the rig and by key
// presses through the window's peer.
class PresetSearchWindowTest : public ::testing::Test
{
protected:
    // The order matters. The folder must exist before presets are saved into it, and Alpha must be
    // saved before writePack copies it. The editor goes on screen last, so it has a peer for
    // pressKey.
    void SetUp() override
    {
        // GTEST_SKIP in SetUp marks the test skipped, and its body is not run.
        if (! haveDisplay())
            GTEST_SKIP() << "needs an X display (the test command runs under Xvfb)";
        // Deleting the tree first keeps presets and layout files left by an earlier test out of
        // the lists.
        Vexoran::Platform::deleteFolderTree (userFolder);
        ASSERT_TRUE (userFolder.createDirectory());
        rig = std::make_unique<EditorRig>();
        rig->editor->useDialogsForTesting (std::make_unique<ScriptedDialogs>());
        for (auto* name : { "Alpha", "Beta", "Gamma" })
            ASSERT_TRUE (library().saveUserPreset (name));
        // The first pack name is given as UTF-8 bytes. The window test expects typing "ALP" to
        // match it, so the name's folding is checked through the real field.
        writePack ("Drums", { juce::String::fromUTF8 ("\xc3\x84lpha Kick"), "Snare Crack" });
        rig->showOnScreen();
    }

    void TearDown() override
    {
        // The rig goes first, then the folder, so the next test starts again from an empty folder.
        rig.reset();
        Vexoran::Platform::deleteFolderTree (userFolder);
    }

    Vexoran::PresetManager& library() { return rig->processor->getPresetManager(); }
    Vexoran::PresetWindow& browser() { return rig->editor->getPresetWindow(); }
    Vexoran::PresetSearchField& field() { return browser().getSearchField(); }

    // Each pack preset is a byte copy of the saved Alpha.preset under a new file name in
    // Packs/<pack>, so only the name differs. The rescan and rebuild afterwards put the copies
    // into the entry list that the browser reads.
    void writePack (const juce::String& pack, const juce::StringArray& names)
    {
        const auto folder = userFolder.getChildFile ("Packs").getChildFile (pack);
        ASSERT_TRUE (folder.createDirectory());
        for (const auto& name : names)
            ASSERT_TRUE (userFolder.getChildFile ("Alpha.preset").copyFileTo (folder.getChildFile (name + ".preset")));
        library().rescanUserPresets();
        library().rebuildList();
    }

    // An ASSERT inside this helper ends only the helper, not the test that called it.
    void openBrowser()
    {
        rig->click (rig->centreOf ("presetNameButton"));
        pumpMessages (50);
        ASSERT_TRUE (browser().isVisible());
    }

    // Going through the peer delivers the key as a real keystroke arrives, to whichever component
    // holds the focus, so focus handling is covered too. The result says whether any component
    // used the key. The tests use it to tell keys kept by the browser from keys passed on to the
    // host.
    bool pressKey (const juce::KeyPress& key)
    {
        const auto used = rig->editor->getPeer()->handleKeyPress (key);
        pumpMessages (20);
        return used;
    }

    // Each code point becomes one key press whose key code and text character are both that code
    // point, with no modifiers.
    void type (const juce::String& text)
    {
        for (auto p = text.getCharPointer(); ! p.isEmpty();)
        {
            const auto c = p.getAndAdvance();
            pressKey (juce::KeyPress ((int) c, {}, c));
        }
        pumpMessages (30);
    }

    /** The shown rows as "name (group)", in order. */
    juce::StringArray shownRows()
    {
        // getRows holds indices into the library's entry list, looked up in one copy taken before
        // the loop. The group suffix lets a test see which group each match came from.
        const auto entries = library().getEntries();
        juce::StringArray names;
        for (const auto index : browser().getRows())
            names.add (entries[(size_t) index].name + " (" + entries[(size_t) index].group + ")");
        return names;
    }

    juce::Point<float> fieldCentre() { return field().getBounds().toFloat().getCentre(); }

    // The list may be scrolled, so it is first wheeled up to its top. If the row is still not
    // wholly inside the list, it is wheeled down once. The click then goes to the row's bounds as
    // they stand after the wheeling.
    void selectGroup (const juce::String& name)
    {
        const auto index = browser().getGroups().indexOf (name);
        ASSERT_GE (index, 0) << name;
        const auto list = browser().groupList().area;
        rig->wheel (list.toFloat().getCentre(), 20.0f); // to the top
        if (! list.contains (browser().groupRowBounds (index)))
            rig->wheel (list.toFloat().getCentre(), -20.0f);
        rig->click (browser().groupRowBounds (index).toFloat().getCentre());
    }

    // The library's default user folder, which SetUp empties and TearDown deletes.
    juce::File userFolder = Vexoran::PresetManager::defaultUserFolder();
    std::unique_ptr<EditorRig> rig;
};

// User Presets is the selected group, yet typing "ALP" lists matches from every group, with case
// ignored and User Presets' Alpha shown first.
TEST_F (PresetSearchWindowTest, TypingFiltersEveryGroupByNameAndShowsEachMatchsGroup)
{
    openBrowser();
    selectGroup (Vexoran::Presets::userPresetsGroup);
    rig->click (fieldCentre());
    EXPECT_TRUE (field().hasKeyboardFocus (false)) << "a click gives the field the keys";

    type ("ALP");
    // The text keeps the case that was typed, though matching ignores it.
    EXPECT_EQ (browser().getSearchText(), "ALP");
    EXPECT_EQ (shownRows(), juce::StringArray ("Alpha (User Presets)", juce::String::fromUTF8 ("\xc3\x84lpha Kick (Drums)")))
        << shownRows().joinIntoString (", ");

    // The group of each match is written in its row, right of the name.
    const auto row = browser().presetRowBounds (1);
    // Row 1, the Drums match, is painted into an image of its own, so rightHalf is measured within
    // that row image.
    const auto image = rig->editor->createComponentSnapshot (row, true, 1.0f);
    const auto rightHalf = juce::Rectangle<int> (row.getWidth() / 2, 0, row.getWidth() / 2, row.getHeight());
    // More than ten pixels darker than 0.8 brightness in the row's right half count as the group
    // name's letters.
    EXPECT_GT (countPixels (image, rightHalf, [] (juce::Colour c) { return c.getBrightness() < 0.8f; }), 10) << "the group's letters";

    // Return loads the row under the keyboard cursor: the first match.
    pressKey (juce::KeyPress (juce::KeyPress::downKey));
    // After one Down, Return has loaded the second shown row, the Drums entry.
    pressKey (juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_EQ (library().getCurrentPresetName(), juce::String::fromUTF8 ("\xc3\x84lpha Kick"));

    // Letters that match nothing leave an empty list, and the field keeps every letter typed.
    type ("zz");
    // Letters are still appended after the list has emptied.
    EXPECT_TRUE (browser().getRows().empty());
    EXPECT_EQ (browser().getSearchText(), "ALPzz");

    // Picking a group ends the search.
    selectGroup (Vexoran::Presets::allPresetsGroup);
    // Selecting All Presets clears the search, so the row count is again the whole entry list.
    EXPECT_TRUE (browser().getSearchText().isEmpty());
    EXPECT_EQ ((int) browser().getRows().size(), (int) library().getEntries().size());
}

// Both Escapes are used, so neither reaches the host. The first only clears the search and
// restores the list; the second closes the browser.
TEST_F (PresetSearchWindowTest, EscapeClearsTheFieldFirstAndThenCloses)
{
    openBrowser();
    rig->click (fieldCentre());
    type ("snare");
    ASSERT_EQ (shownRows(), juce::StringArray ({ "Snare Crack (Drums)" }));

    EXPECT_TRUE (pressKey (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_TRUE (browser().isVisible());
    EXPECT_TRUE (browser().getSearchText().isEmpty());
    EXPECT_GT (browser().getRows().size(), 1u) << "the list is whole again";

    EXPECT_TRUE (pressKey (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (browser().isVisible());
}

TEST_F (PresetSearchWindowTest, TheFieldTakesTheKeysOnlyWhenClickedOrTypedInto)
{
    openBrowser();
    EXPECT_FALSE (field().hasKeyboardFocus (false)) << "an open browser keeps the keys itself";
    EXPECT_FALSE (pressKey (juce::KeyPress (juce::KeyPress::spaceKey))) << "the space bar goes on to the host";
    EXPECT_FALSE (pressKey (juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 'z'))) << "so do shortcuts";
    EXPECT_TRUE (browser().getSearchText().isEmpty());

    // A letter typed at the browser starts a search, and the field keeps the keys from there on.
    type ("g");
    // A plain letter typed at the browser moves the focus to the field, and that letter begins the
    // text.
    EXPECT_TRUE (field().hasKeyboardFocus (false));
    type ("am");
    // The letter that moved the focus is kept, so all three letters are there.
    EXPECT_EQ (browser().getSearchText(), "gam");
    EXPECT_EQ (shownRows(), juce::StringArray ({ "Gamma (User Presets)" }));

    // A click on the list gives the keys back to the browser.
    rig->click (browser().presetRowBounds (0).toFloat().getCentre());
    EXPECT_FALSE (field().hasKeyboardFocus (false));

    // Closed, the browser holds no field that could take a key, and it opens with an empty one.
    pressKey (juce::KeyPress (juce::KeyPress::escapeKey)); // clears
    pressKey (juce::KeyPress (juce::KeyPress::escapeKey)); // closes
    ASSERT_FALSE (browser().isVisible());
    // Once closed, the field is not showing, and the 'g' that began a search earlier is now used
    // by no component.
    EXPECT_FALSE (field().isShowing());
    EXPECT_FALSE (pressKey (juce::KeyPress ('g', {}, 'g')));
    openBrowser();
    // The first Escape cleared "gam", so the browser reopens with an empty search.
    EXPECT_TRUE (browser().getSearchText().isEmpty());
}

TEST_F (PresetSearchWindowTest, FavouritesListsTheStarredPresets)
{
    openBrowser();
    // Favourites sits at index 1. Starring goes through the library by preset name, here one user
    // preset and one pack preset.
    ASSERT_EQ (browser().getGroups()[1], Vexoran::Presets::favouritesGroup) << "right under All Presets";
    library().toggleFavourite ("Beta");
    library().toggleFavourite ("Snare Crack");

    selectGroup (Vexoran::Presets::favouritesGroup);
    EXPECT_EQ (shownRows(), juce::StringArray ({ "Beta (User Presets)", "Snare Crack (Drums)" })) << shownRows().joinIntoString (", ");

    // Unstarred in the filter, a preset leaves it at once.
    rig->mouse (browser().presetRowBounds (0).toFloat().getCentre(), {});
    // The star area comes from markAreasFor on row 0's bounds. After the click the row leaves the
    // shown list without the group being selected again.
    rig->click (Vexoran::PresetWindow::markAreasFor (browser().presetRowBounds (0)).star.toFloat().getCentre());
    EXPECT_FALSE (library().isFavourite ("Beta"));
    EXPECT_EQ (shownRows(), juce::StringArray ({ "Snare Crack (Drums)" }));
}

TEST_F (PresetSearchWindowTest, TheFieldMovesWithItsLayoutItemAndIsDrawnInTheWindowsArt)
{
    openBrowser();
    // presetSearch is the field's layout item. The field must lie inside it and take more than
    // half its width.
    const auto item = browser().rectFor ("presetSearch");
    EXPECT_TRUE (item.contains (field().getBounds())) << "the text runs inside the field's item";
    EXPECT_GT (field().getWidth(), item.getWidth() / 2);

    // The field's paper, under where the text runs, is the list boxes' light cream.
    const auto image = rig->editor->createComponentSnapshot (item, true, 1.0f);
    // A strip two pixels high across the item's middle, from half to three quarters of its width,
    // in the item's own image. More than width pixels near lightCream means over half of its
    // pixels show the field's paper.
    const auto inside = juce::Rectangle<int> (item.getWidth() / 2, item.getHeight() / 2 - 1, item.getWidth() / 4, 2);
    EXPECT_GT (countPixels (image, inside, [] (juce::Colour c) { return colourNear (c, juce::Colour (Vexoran::Art::Palette::lightCream), 12); }),
               inside.getWidth());
}

TEST_F (PresetSearchWindowTest, ThePresetWindowLayoutFileMovesTheField)
{
    // The file is written before a new rig is built, because the rig made in SetUp has already
    // read its layout.
    const auto file = userFolder.getChildFile ("preset-window-layout.json");
    // Fractional values let the test check that they are kept exactly.
    ASSERT_TRUE (file.replaceWithText (R"({"presetSearch": {"x": 1133.9, "y": 1060, "w": 569.1, "h": 60}})"));
    // Replacing the rig drops the one SetUp made. The new one must be shown before its browser can
    // be clicked.
    rig = std::make_unique<EditorRig>(); // the layout files are read as the editor opens
    rig->showOnScreen();
    openBrowser();

    const auto moved = browser().rectFor ("presetSearch");
    // The layout holds the file's rectangle unchanged, fractions included, and the field must lie
    // inside the browser's rectangle for it.
    EXPECT_EQ (rig->editor->getPresetWindowLayout().find ("presetSearch"), juce::Rectangle<float> (1133.9f, 1060.0f, 569.1f, 60.0f));
    EXPECT_TRUE (moved.contains (field().getBounds()));
    rig->click (fieldCentre());
    type ("beta");
    EXPECT_EQ (shownRows(), juce::StringArray ({ "Beta (User Presets)" }));
    file.deleteFile();
}

// Pictures of the field in use, for a person to look at.
TEST_F (PresetSearchWindowTest, SnapshotsWithTheSearchInUse)
{
    // Two widths, each with height width * 4 / 3, giving 600x800 and 1200x1600.
    for (const auto width : { 600, 1200 })
    {
        rig->editor->setSize (width, width * 4 / 3);
        pumpMessages (100);
        openBrowser();
        rig->click (fieldCentre());
        type ("a");
        // Waits, with a limit of 500, until the search text reads "a", then pumps more messages
        // before the picture is taken.
        pumpMessagesUntil ([&] { return browser().getSearchText() == "a"; }, 500);
        pumpMessages (150);
        // The picture is kept under a name carrying the size, such as "search-600x800".
        keepSnapshot (rig->editor->createComponentSnapshot (rig->editor->getLocalBounds(), true, 1.0f),
                      "search-" + juce::String (width) + "x" + juce::String (width * 4 / 3));
        EXPECT_FALSE (browser().getRows().empty());
        // The first Escape clears the search and the second closes the browser, so the next width
        // opens it from a closed state with an empty field.
        pressKey (juce::KeyPress (juce::KeyPress::escapeKey));
        pressKey (juce::KeyPress (juce::KeyPress::escapeKey));
    }
}
} // namespace
