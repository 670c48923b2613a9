// The preset browser on its own: a fake library behind its callbacks, painted into images for
// pixels and driven with mouse and key events, directly and through a real window's peer.

#include "editor/ArtTestSupport.h"
#include "editor/EditorTestSupport.h"
#include "editor/art/ArtConstants.h"
#include "editor/art/ArtLayout.h"
#include "editor/windows/PresetWindow.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

using namespace Vexoran::Testing;
using Vexoran::PresetWindow;
using Entry = Vexoran::PresetManager::PresetEntry;
namespace A = Vexoran::Art;

namespace
{
// Distinct plain colours for the test art, so a sampled pixel tells which layer was drawn. There
// is one for the panel, one shared by every hover image, and one per strip layer in
// presetStripFiles order.
constexpr juce::uint32 panelColour = 0xFF6080A0;
constexpr juce::uint32 hoverColour = 0xFF00C000;
constexpr juce::uint32 stripColours[] = { 0xFF2040C0, 0xFF20A0C0, 0xFF8040C0, 0xFFC04080, 0xFF808020 };

// A factory entry carries inline data and no file. The tests below expect such rows and groups to
// get no tick box and no delete mark.
Entry factory (const char* name, const char* group)
{
    Entry e;
    e.name = name;
    e.kind = Entry::factoryKind;
    e.group = group;
    e.data = "<Vexoran/>";
    return e;
}

// A file entry's path is what selection mode ticks and passes to onExport and onDeleteFiles. The
// paths are never created on disk here.
Entry userFile (const char* name, const char* group, const char* path)
{
    Entry e;
    e.name = name;
    e.kind = Entry::fileKind;
    e.group = group;
    e.file = juce::File (path);
    return e;
}

/** What the editor would do, reduced to a record of the calls. */
struct FakeLibrary
{
    // Tests name rows by these indices: 0 to 2 are factory, 3 to 5 are User Presets, and 6 and 7
    // are MyPack.
    std::vector<Entry> entries {
        factory ("Init", "Basics"),
        factory ("Punchy", "Basics"),
        factory ("Smash", "Crush"),
        userFile ("Alpha", "User Presets", "/lib/User/Alpha.preset"),
        userFile ("Beta", "User Presets", "/lib/User/Beta.preset"),
        userFile ("Gamma", "User Presets", "/lib/User/Gamma.preset"),
        userFile ("Pack One", "MyPack", "/lib/Packs/MyPack/Pack One.preset"),
        userFile ("Pack Two", "MyPack", "/lib/Packs/MyPack/Pack Two.preset"),
    };
    // Index of the current preset, with -1 for none. Tests also set it past the last entry to
    // check that such values count as none.
    int current = -1;
    juce::String startup;
    std::set<juce::String> favourites;
    // The library's group names. The window lists All Presets and Favourites before them.
    juce::StringArray groupNames { "Basics", "Crush", "User Presets", "MyPack" };

    // Every callback appends one string, with its index or name after a space, so a test can
    // compare the whole call list in order.
    std::vector<std::string> calls;
    // The file lists given to onExport and onDeleteFiles, one element per call.
    std::vector<juce::Array<juce::File>> exported, deleted;

    // record and recordIndex each return a callback that appends a fixed label; for recordIndex
    // the label is followed by the index it receives. So load with index 3 is stored as "load 3".
    void wire (PresetWindow& w)
    {
        const auto record = [this] (const char* what) { return [this, what] { calls.push_back (what); }; };
        const auto recordIndex = [this] (const char* what)
        { return [this, what] (int i) { calls.push_back (std::string (what) + " " + std::to_string (i)); }; };

        w.onLoad = recordIndex ("load");
        w.onSaveAs = record ("saveAs");
        w.onRename = recordIndex ("rename");
        w.onDuplicate = recordIndex ("duplicate");
        w.onDelete = recordIndex ("delete");
        w.onToggleStartup = recordIndex ("startup");
        w.onReveal = record ("reveal");
        w.onClose = record ("close");
        w.onImport = record ("import");
        w.onExport = [this] (const juce::Array<juce::File>& files)
        {
            exported.push_back (files);
            calls.push_back ("export");
        };
        w.onDeleteFiles = [this] (const juce::Array<juce::File>& files)
        {
            deleted.push_back (files);
            calls.push_back ("deleteFiles");
        };
        w.onConfirmDelete = recordIndex ("confirmDelete");
        // The getters read the fake's fields through this, so a test may change a field at any
        // point and the window's next call sees the new value.
        w.getEntries = [this] { return entries; };
        w.getCurrentIndex = [this] { return current; };
        w.getStartupName = [this] { return startup; };
        w.isFavourite = [this] (const juce::String& name) { return favourites.count (name) > 0; };
        // erase returns 0 only when the name was not starred, and only then is the name inserted,
        // so each call flips the star. The call is recorded either way.
        w.toggleFavourite = [this] (const juce::String& name)
        {
            calls.push_back ("favourite " + name.toStdString());
            if (favourites.erase (name) == 0)
                favourites.insert (name);
        };
        w.getGroupNames = [this] { return groupNames; };
    }
};

// Full path names in array order, so the export and delete lists compare as plain string vectors.
std::vector<std::string> paths (const juce::Array<juce::File>& files)
{
    std::vector<std::string> result;
    for (const auto& f : files)
        result.push_back (f.getFullPathName().toStdString());
    return result;
}

// An event at p in c's coordinates from the main mouse source, with no modifiers. c is both the
// event's component and its origin, the press time and position match the event's, and the click
// count is 1. It feeds the window's mouse handlers when they are called directly.
juce::MouseEvent eventAt (juce::Component& c, juce::Point<float> p)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p, {}, juce::MouseInputSource::defaultPressure,
                             juce::MouseInputSource::defaultOrientation, juce::MouseInputSource::defaultRotation,
                             juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY, &c, &c, now, p, now, 1, false);
}

juce::Point<float> centre (juce::Rectangle<int> r) { return r.toFloat().getCentre(); }

// Compares red, green and blue, each within tolerance, and ignores alpha.
bool near (juce::Colour c, juce::uint32 argb, int tolerance = 6)
{
    const auto e = juce::Colour (argb);
    return std::abs (c.getRed() - e.getRed()) <= tolerance && std::abs (c.getGreen() - e.getGreen()) <= tolerance
           && std::abs (c.getBlue() - e.getBlue()) <= tolerance;
}

// The area is clipped to the image first, so any part outside the image counts nothing.
template <typename Predicate>
int countPixels (const juce::Image& image, juce::Rectangle<int> area, Predicate&& predicate)
{
    int n = 0;
    area = area.getIntersection (image.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            n += predicate (image.getPixelAt (x, y)) ? 1 : 0;
    return n;
}

// Channel thresholds used to count the dark marks and text, and the red marks and badge.
bool isDark (juce::Colour c) { return c.getRed() < 0x50 && c.getGreen() < 0x50 && c.getBlue() < 0x50; }
bool isReddish (juce::Colour c) { return c.getRed() > 0x80 && c.getGreen() < 0x70 && c.getBlue() < 0x60; }

// Paints c and its children into a new image at scale 1, which the pixel checks then read.
juce::Image snapshot (juce::Component& c)
{
    auto image = c.createComponentSnapshot (c.getLocalBounds(), true, 1.0f);
    // VEXORAN_TEST_SNAPSHOTS=<folder> keeps every picture a test looked at, for a person to see.
    if (const auto* folder = std::getenv ("VEXORAN_TEST_SNAPSHOTS"))
    {
        // One counter is shared by every test in the program, so each picture gets its own file
        // name, even when a test takes several.
        static int count = 0;
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        const auto file = juce::File (folder).getChildFile ("PresetWindow-" + juce::String (test != nullptr ? test->name() : "snapshot") + "-"
                                                            + juce::String (++count) + ".png");
        // JUCE's FileOutputStream writes after any existing content, so an old file of the same
        // name is deleted first.
        file.deleteFile();
        juce::FileOutputStream stream (file);
        if (stream.openedOk())
            juce::PNGImageFormat().writeImageToStream (image, stream);
    }
    return image;
}

// Registers every preset-window layout item by name with its rectangle and no component.
void registerItems (Vexoran::Editor::LayoutRegistry& registry)
{
    for (const auto& item : A::Layout::presetWindowItems)
        registry.add (item.name, nullptr, { item.rect.x, item.rect.y, item.rect.w, item.rect.h });
}

/** Art with plain colours: the panel one colour, every hover image another, and each strip
    layer its own colour over its own button only, as the real layers are. */
void writePlainArt (const ArtFolder& folder)
{
    // The panel image is one solid colour, so a sample on the panel that falls on no mark, wash or
    // text reads panelColour.
    folder.write ("presetwindow-blank.png", ArtFolder::solid (443, 259, juce::Colour (panelColour)));
    // All six hover images share one colour, so a hover shows as hoverColour at a button's centre.
    for (const auto* file : { "pw-saveas-hover.png", "pw-rename-hover.png", "pw-duplicate-hover.png", "pw-delete-hover.png",
                              "pw-startup-hover.png", "pw-reveal-hover.png" })
        folder.write (file, ArtFolder::solid (64, 32, juce::Colour (hoverColour)));

    // Each strip layer is a transparent 1041 × 207 image with only its own button's rectangle
    // filled. Layer i therefore shows at button i and nowhere else.
    for (size_t i = 0; i < std::size (A::presetStripFiles); ++i)
    {
        juce::Image layer (juce::Image::ARGB, 1041, 207, true);
        const auto& b = A::presetStripButtons[i];
        layer.clear (juce::Rectangle<float> (b.x, b.y, b.w, b.h).toNearestInt(), juce::Colour (stripColours[i]));
        folder.write (A::presetStripFiles[i], layer);
    }
}

//==============================================================================
struct GeometryCase
{
    // The expected panel, content area, preset list rectangle and row height for one window size.
    int width, height;
    juce::Rectangle<int> panel, content, presetList;
    int rowHeight;
};

TEST (PresetWindowGeometry, PanelContentBoxListsAndRowsFollowTheWindowSize)
{
    // 600x800 and 1200x1600 scale together, with rows of 28 and 56. At 300x400 the rows would fall
    // below 18 and are held there, 2400x1500 caps the panel's width, and 1000x600 keeps the
    // panel's top at 0.
    const GeometryCase cases[] = {
        { 600, 800, { 18, 154, 564, 425 }, { 25, 199, 550, 319 }, { 199, 242, 159, 260 }, 28 },
        { 1200, 1600, { 36, 309, 1128, 849 }, { 50, 399, 1100, 638 }, { 398, 484, 318, 520 }, 56 },
        { 300, 400, { 9, 78, 282, 212 }, { 13, 100, 275, 159 }, { 99, 122, 79, 130 }, 18 },      // rows never below 18
        { 2400, 1500, { 435, 112, 1530, 1152 }, { 455, 234, 1493, 865 }, { 926, 349, 431, 706 }, 77 }, // width capped
        { 1000, 600, { 30, 0, 940, 708 }, { 42, 75, 917, 532 }, { 332, 146, 265, 434 }, 47 },     // top kept at 0
    };

    ArtFolder folder;
    A::ArtSource source (folder.folder, {});
    A::EditorArt art (source, {});
    Vexoran::Editor::LayoutRegistry registry ("preset-window-layout.json", 1800.0f, 1355.0f);
    registerItems (registry);
    // One window is reused for every size, so setSize alone must bring every rectangle up to date.
    PresetWindow window (registry, art);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + "x" + juce::String (c.height));
        window.setSize (c.width, c.height);
        EXPECT_EQ (window.panelBounds(), c.panel);
        EXPECT_EQ (window.contentBounds(), c.content);
        EXPECT_EQ (window.rectFor ("pw_presetList"), c.presetList);
        EXPECT_EQ (window.rowHeight(), c.rowHeight);

        // With no scroll, row r sits r row heights below its list's top, and each preset row spans
        // the list's full width.
        for (int r = 0; r < 3; ++r)
        {
            EXPECT_EQ (window.presetRowBounds (r), juce::Rectangle<int> (c.presetList.getX(), c.presetList.getY() + r * c.rowHeight,
                                                                          c.presetList.getWidth(), c.rowHeight));
            const auto groups = window.rectFor ("pw_groupList");
            EXPECT_EQ (window.groupRowBounds (r).getY(), groups.getY() + r * c.rowHeight);
            EXPECT_EQ (window.groupRowBounds (r).getHeight(), c.rowHeight);
        }

        // The action buttons are placed on their layout items.
        EXPECT_EQ (window.getActionButton (PresetWindow::renameButton).getBounds(), window.rectFor ("pw_renameBtn"));
    }
}

// Worked through the 600 × 100 row: m = min(600 / 6, 100) = 100, e = 100 / 6 = 16 and f = 100 / 8
// = 12. So the star ends 16 pixels before the row's right edge, at 584, and starts at 484. The
// delete area ends 12 pixels before the star, at 472, and starts at 372. Both areas take the row's
// full height.
TEST (PresetWindowGeometry, MarksSitAtTheRightOfARow)
{
    struct Case
    {
        juce::Rectangle<int> row;
        juce::Rectangle<int> star, remove;
    };
    const Case cases[] = {
        // the two windows' preset rows: m = min(w/6, h), e and f from the row height
        { { 199, 242, 159, 28 }, { 328, 242, 26, 28 }, { 298, 242, 26, 28 } },   // e = 4, f = 4 (28/6 and 28/8 below 5)
        { { 398, 484, 318, 56 }, { 654, 484, 53, 56 }, { 594, 484, 53, 56 } },   // e = 9, f = 7
        { { 0, 0, 600, 100 }, { 484, 0, 100, 100 }, { 372, 0, 100, 100 } },      // m = h; e = 16, f = 12
        { { 10, 20, 60, 20 }, { 56, 20, 10, 20 }, { 42, 20, 10, 20 } },           // m = w/6; margins fall back to 4
        { { 0, 0, 300, 30 }, { 265, 0, 30, 30 }, { 231, 0, 30, 30 } },            // 30/6 = 5 counts, 30/8 = 3 does not
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.row.toString());
        // markAreasFor is static and uses only the row rectangle, so the tests can compute mark
        // areas for any row.
        const auto marks = PresetWindow::markAreasFor (c.row);
        EXPECT_EQ (marks.star, c.star);
        EXPECT_EQ (marks.remove, c.remove);
    }
}

//==============================================================================
class PresetWindowTest : public ::testing::Test
{
protected:
    // The members are declared so that the window is built last, after the art and registry it is
    // given. The body then writes the plain art, registers the layout, wires the fake, and sets
    // the size whose geometry gives 56-pixel rows and a 318 × 520 preset list.
    PresetWindowTest()
    {
        writePlainArt (folder);
        registerItems (registry);
        library.wire (window);
        window.setSize (1200, 1600);
    }

    // Calls the window's handlers directly with synthetic events, without any peer.
    void move (juce::Point<float> p) { window.mouseMove (eventAt (window, p)); }

    // A move first, as a real pointer would make, then a press and a release at the same point.
    void click (juce::Point<float> p)
    {
        move (p);
        window.mouseDown (eventAt (window, p));
        window.mouseUp (eventAt (window, p));
    }

    // Negative deltaY scrolls the list down, as the wheel test expects.
    void wheel (juce::Point<float> p, float deltaY)
    {
        juce::MouseWheelDetails details { 0.0f, deltaY, false, false, false };
        window.mouseWheelMove (eventAt (window, p), details);
    }

    bool escape() { return window.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)); }

    // A point 30 pixels in from the row's left edge on its centre line: on the row's text, away
    // from the marks at its right.
    juce::Point<float> rowText (int row) { return { (float) window.presetRowBounds (row).getX() + 30.0f, centre (window.presetRowBounds (row)).y }; }
    juce::Point<float> groupText (int row) { return { (float) window.groupRowBounds (row).getX() + 30.0f, centre (window.groupRowBounds (row)).y }; }
    // A group row's tick box sits in the area markAreasFor gives as the star area.
    juce::Point<float> groupTick (int row) { return centre (PresetWindow::markAreasFor (window.groupRowBounds (row)).star); }
    juce::Point<float> strip (int button) { return window.stripButtonArea (button).getCentre(); }
    PresetWindow::MarkAreas marks (int row) { return PresetWindow::markAreasFor (window.presetRowBounds (row)); }

    ArtFolder folder;
    A::ArtSource source { folder.folder, {} };
    A::EditorArt art { source, {} };
    Vexoran::Editor::LayoutRegistry registry { "preset-window-layout.json", 1800.0f, 1355.0f };
    FakeLibrary library;
    PresetWindow window { registry, art };
};

// Clicking a group's text changes only the filter. The empty call list shows that no callback
// fired.
TEST_F (PresetWindowTest, AllPresetsListsEveryEntryInLibraryOrderAndAGroupClickShowsItsOwn)
{
    window.open();
    EXPECT_EQ (window.getGroups(), juce::StringArray ({ "All Presets", "Favourites", "Basics", "Crush", "User Presets", "MyPack" }));
    EXPECT_EQ (window.getSelectedGroup(), 0);
    EXPECT_EQ (window.getRows(), (std::vector<int> { 0, 1, 2, 3, 4, 5, 6, 7 })) << "Init included";

    struct Case
    {
        int group;
        std::vector<int> rows;
    };
    for (const auto& c : { Case { 4, { 3, 4, 5 } }, Case { 2, { 0, 1 } }, Case { 5, { 6, 7 } }, Case { 0, { 0, 1, 2, 3, 4, 5, 6, 7 } } })
    {
        click (groupText (c.group));
        EXPECT_EQ (window.getSelectedGroup(), c.group);
        EXPECT_EQ (window.getRows(), c.rows);
    }
    EXPECT_TRUE (library.calls.empty());

    // Group names match exactly: a group whose entries differ only in case shows none of them.
    library.groupNames.add ("mypack");
    // The appended group becomes index 6. Matching entries to a group is case-sensitive, so
    // MyPack's two entries do not appear under it.
    window.rebuildGroups();
    window.selectGroup ("mypack");
    EXPECT_EQ (window.getSelectedGroup(), 6);
    EXPECT_TRUE (window.getRows().empty());
}

TEST_F (PresetWindowTest, GroupsKeepTheSelectedNameAcrossRebuildsAndDropDuplicates)
{
    // The library repeats Basics and includes All Presets. The window keeps one of each, with All
    // Presets only in its fixed place.
    library.groupNames = { "Basics", "All Presets", "Crush", "Basics" };
    window.open();
    EXPECT_EQ (window.getGroups(), juce::StringArray ({ "All Presets", "Favourites", "Basics", "Crush" }));

    click (groupText (3));
    ASSERT_EQ (window.getSelectedGroup(), 3);

    library.groupNames = { "New", "Basics", "Crush" };
    // The selection is kept by name: New is inserted ahead of Crush, so Crush moves from 3 to 4
    // and stays selected.
    window.rebuildGroups();
    EXPECT_EQ (window.getGroups(), juce::StringArray ({ "All Presets", "Favourites", "New", "Basics", "Crush" }));
    EXPECT_EQ (window.getSelectedGroup(), 4) << "still Crush";

    library.groupNames = { "Basics" };
    window.rebuildGroups();
    // When the selected name is gone, the selection falls back to All Presets at 0.
    EXPECT_EQ (window.getSelectedGroup(), 0) << "Crush is gone";

    library.groupNames = { "Basics", "User Presets", "MyPack" };
    // The names changed without a call to rebuildGroups, yet selectGroup finds MyPack among them.
    window.selectGroup ("MyPack");
    EXPECT_EQ (window.getGroups()[window.getSelectedGroup()], "MyPack");
    EXPECT_EQ (window.getRows(), (std::vector<int> { 6, 7 }));
    window.selectGroup ("Nowhere");
    EXPECT_EQ (window.getSelectedGroup(), 0);
}

TEST_F (PresetWindowTest, OpenSelectsTheCurrentPresetsGroupAndResetsSelectionAndScroll)
{
    // Entry 6 is in MyPack, so open selects that group and shows its rows 6 and 7.
    library.current = 6;
    window.open();
    EXPECT_TRUE (window.isVisible());
    EXPECT_TRUE (art.isPresetBrowserArtLoaded());
    EXPECT_EQ (window.getGroups()[window.getSelectedGroup()], "MyPack");
    EXPECT_EQ (window.getRows(), (std::vector<int> { 6, 7 }));

    // Selection mode is entered and row 0 ticked, so the next open can be checked to clear both.
    click (strip (1));
    click (rowText (0));
    ASSERT_TRUE (window.isSelectionMode());
    ASSERT_EQ (window.getTicked().size(), 1u);

    // Closing hides the window and releases the browser art that open loaded.
    window.close();
    EXPECT_FALSE (window.isVisible());
    EXPECT_FALSE (art.isPresetBrowserArtLoaded());

    // With no preset current the selected group survives closing and reopening.
    library.current = -1;
    // Reopening resets selection mode, the ticks, the hovered strip button and both scroll
    // offsets. With no current preset it leaves MyPack selected.
    window.open();
    EXPECT_FALSE (window.isSelectionMode());
    EXPECT_TRUE (window.getTicked().empty());
    EXPECT_EQ (window.getHoveredStripButton(), -1);
    EXPECT_EQ (window.getPresetScroll(), 0.0f);
    EXPECT_EQ (window.getGroupScroll(), 0.0f);
    EXPECT_EQ (window.getGroups()[window.getSelectedGroup()], "MyPack");

    // Entry 1 is in Basics, so opening moves the selection there.
    library.current = 1;
    window.open();
    EXPECT_EQ (window.getGroups()[window.getSelectedGroup()], "Basics");
}

TEST_F (PresetWindowTest, SelectionModeTicksGroupsAndFilesAndHandsThemOnInSetOrder)
{
    window.open();
    click (strip (1)); // Select
    ASSERT_TRUE (window.isSelectionMode());
    EXPECT_TRUE (window.getTicked().empty());

    // The tick box of a group with file presets ticks them all; the group stays unselected.
    click (groupTick (4));
    // Ticks are kept as a set of full path names, and the User Presets box adds all three of its
    // files at once.
    EXPECT_EQ (window.getTicked(), (std::set<juce::String> { "/lib/User/Alpha.preset", "/lib/User/Beta.preset", "/lib/User/Gamma.preset" }));
    EXPECT_EQ (window.getSelectedGroup(), 0);

    // One more preset of another group.
    click (groupText (5));
    // In selection mode a group's text still selects that group, and a row's text then ticks the
    // row instead of loading it.
    ASSERT_EQ (window.getRows(), (std::vector<int> { 6, 7 }));
    click (rowText (0));
    // Three from User Presets plus Pack One make four.
    EXPECT_EQ (window.getTicked().size(), 4u);

    click (strip (0)); // Export
    ASSERT_EQ (library.exported.size(), 1u);
    // Export hands over the ticked files in the set's sorted path order, so /lib/Packs comes
    // before /lib/User, whatever order they were ticked in.
    EXPECT_EQ (paths (library.exported[0]), (std::vector<std::string> { "/lib/Packs/MyPack/Pack One.preset", "/lib/User/Alpha.preset",
                                                                         "/lib/User/Beta.preset", "/lib/User/Gamma.preset" }));

    // Unticking the fully ticked group removes only its presets.
    click (groupTick (4));
    EXPECT_EQ (window.getTicked(), (std::set<juce::String> { "/lib/Packs/MyPack/Pack One.preset" }));

    // A partly ticked group's box ticks the rest.
    click (groupTick (5));
    // MyPack had one of its two ticked, so its box ticks the other, giving two.
    EXPECT_EQ (window.getTicked().size(), 2u);
    click (rowText (1)); // a row click unticks one again
    EXPECT_EQ (window.getTicked(), (std::set<juce::String> { "/lib/Packs/MyPack/Pack One.preset" }));

    click (strip (1)); // Delete
    ASSERT_EQ (library.deleted.size(), 1u);
    // Delete passes the ticked files to onDeleteFiles.
    EXPECT_EQ (paths (library.deleted[0]), (std::vector<std::string> { "/lib/Packs/MyPack/Pack One.preset" }));

    // Factory rows and factory groups cannot be ticked; the box area of a factory group selects it.
    click (groupTick (2));
    // Basics holds only factory presets, so a click in its box area selects the group, as a text
    // click would.
    EXPECT_EQ (window.getSelectedGroup(), 2);
    click (rowText (0));
    click (centre (marks (1).star));
    // Neither the factory row's text nor its star area ticks anything, so the count stays at one.
    EXPECT_EQ (window.getTicked().size(), 1u);

    click (strip (2)); // Cancel
    EXPECT_FALSE (window.isSelectionMode());
    EXPECT_TRUE (window.getTicked().empty());

    EXPECT_EQ (library.calls, (std::vector<std::string> { "export", "deleteFiles" })) << "no row click loaded anything";

    // Normal mode: Import and Select.
    click (strip (0));
    // In normal mode strip button 0 is Import, and clicking it leaves selection mode off.
    EXPECT_EQ (library.calls.back(), "import");
    EXPECT_FALSE (window.isSelectionMode());
}

TEST_F (PresetWindowTest, RowClicksConfirmADeleteToggleAFavouriteOrLoad)
{
    window.open();
    struct Case
    {
        int row;
        int mark; // 0 text, 1 star, 2 delete mark
        std::string call;
    };
    // Row 3 is a file preset, while rows 0 and 1 are factory presets. On a factory row the delete
    // area acts as the row's text and loads.
    const Case cases[] = {
        { 3, 2, "confirmDelete 3" }, { 3, 1, "favourite Alpha" }, { 3, 0, "load 3" },
        { 1, 2, "load 1" }, // a factory row has no delete mark
        { 1, 1, "favourite Punchy" },  { 7, 2, "confirmDelete 7" }, { 0, 0, "load 0" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.call);
        library.calls.clear();
        const auto m = marks (c.row);
        // Picks the text point, or the centre of the star or delete area from markAreasFor.
        click (c.mark == 0 ? rowText (c.row) : centre (c.mark == 1 ? m.star : m.remove));
        EXPECT_EQ (library.calls, (std::vector<std::string> { c.call }));
    }

    // Past the last row nothing happens.
    library.calls.clear();
    // Index 8 lies below the last of the eight rows, where a click finds no row.
    click (rowText ((int) library.entries.size()));
    EXPECT_TRUE (library.calls.empty());
}

TEST_F (PresetWindowTest, FavouritesShowTheirStarAlwaysOtherStarsAndTheDeleteMarkOnlyOnHover)
{
    library.favourites = { "Smash" };
    window.open();
    // Moving the pointer onto the header clears any row hover, so the first picture shows only
    // what is drawn without it.
    move (centre (window.rectFor ("pw_header"))); // the pointer away from the lists
    ASSERT_EQ (window.getHoveredRow(), -1);

    auto image = snapshot (window);
    // Smash in row 2 is a favourite, so its star is drawn without hover.
    EXPECT_GT (countPixels (image, marks (2).star, isDark), 20) << "the favourite's star";
    EXPECT_EQ (countPixels (image, marks (1).star, isDark), 0) << "no star on a row neither hovered nor favourite";

    move (rowText (1));
    ASSERT_EQ (window.getHoveredRow(), 1);
    image = snapshot (window);
    // hollow is the dark-pixel count of a hovered, unstarred star, which a favourite's filled star
    // must exceed.
    const auto hollow = countPixels (image, marks (1).star, isDark);
    EXPECT_GT (hollow, 10) << "the hovered row's star";
    EXPECT_EQ (countPixels (image, marks (1).remove, isReddish), 0) << "a factory row has no delete mark";

    move (rowText (2));
    image = snapshot (window);
    EXPECT_GT (countPixels (image, marks (2).star, isDark), hollow) << "a favourite's star is filled";
    EXPECT_EQ (countPixels (image, marks (1).star, isDark), 0);

    move (rowText (3));
    image = snapshot (window);
    // Hovering file row 3 shows its red delete mark; row 4, not hovered, shows none.
    EXPECT_GT (countPixels (image, marks (3).remove, isReddish), 10) << "the hovered file row's delete mark";
    EXPECT_EQ (countPixels (image, marks (4).remove, isReddish), 0);

    // In selection mode neither stars nor delete marks are drawn.
    click (strip (1));
    // In selection mode the hovered row 1 and the favourite row 2 both show nothing in the star
    // area.
    move (rowText (1));
    image = snapshot (window);
    EXPECT_EQ (countPixels (image, marks (1).star, isDark), 0);
    EXPECT_EQ (countPixels (image, marks (2).star, isDark), 0);

    // Leaving the window clears the hovered row.
    window.mouseExit (eventAt (window, { 0.0f, 0.0f }));
    EXPECT_EQ (window.getHoveredRow(), -1);
}

TEST_F (PresetWindowTest, TickBoxesShowEmptyPartlyAndFullyTicked)
{
    window.open();
    click (strip (1));
    click (groupTick (4)); // User Presets: all three ticked

    // Rebuilds the box inside a mark area, inset by a sixth of its width, or by 2 when that sixth
    // is under 3. For a 53-pixel star area, 53 / 6 = 8, so the box sits 8 pixels in on every side.
    const auto boxOf = [] (juce::Rectangle<int> markArea)
    {
        const auto inset = markArea.getWidth() / 6 < 3 ? 2 : markArea.getWidth() / 6;
        return markArea.reduced (inset);
    };
    // Four pixels in from the box's top-left corner: inside its fill but outside a partly ticked
    // box's dark centre.
    const auto corner = [] (juce::Rectangle<int> box) { return box.getTopLeft() + juce::Point<int> (4, 4); };
    const auto groupBox = [&] (int row) { return boxOf (PresetWindow::markAreasFor (window.groupRowBounds (row)).star); };

    auto image = snapshot (window);
    // User Presets is fully ticked, so its corner is amber. MyPack has nothing ticked, so its
    // centre is cream.
    EXPECT_TRUE (near (image.getPixelAt (corner (groupBox (4)).x, corner (groupBox (4)).y), A::Palette::amber)) << "full";
    EXPECT_TRUE (near (image.getPixelAt (groupBox (5).getCentreX(), groupBox (5).getCentreY()), A::Palette::cream)) << "empty";
    for (int factoryGroup : { 1, 2, 3 })
        EXPECT_TRUE (near (image.getPixelAt (groupBox (factoryGroup).getCentreX(), groupBox (factoryGroup).getCentreY()), panelColour))
            << "the favourites and a factory group have no tick box";

    // Rows of All Presets: boxes on file rows only.
    EXPECT_TRUE (near (image.getPixelAt (corner (boxOf (marks (4).star)).x, corner (boxOf (marks (4).star)).y), A::Palette::amber));
    // In All Presets, Beta in row 4 is ticked and shows amber, while Pack One in row 6 is an
    // unticked file and shows cream. Factory row 1 shows only the panel.
    EXPECT_TRUE (near (image.getPixelAt (boxOf (marks (6).star).getCentreX(), boxOf (marks (6).star).getCentreY()), A::Palette::cream));
    EXPECT_TRUE (near (image.getPixelAt (boxOf (marks (1).star).getCentreX(), boxOf (marks (1).star).getCentreY()), panelColour));

    // Unticking one of the three leaves the group partly ticked: a dark square in the middle.
    click (rowText (3));
    // Clicking row 3's text unticks Alpha. User Presets is then partly ticked: its centre is
    // darker than cream by over 0.25 brightness, while the corner stays cream.
    image = snapshot (window);
    const auto partial = groupBox (4);
    const auto middle = image.getPixelAt (partial.getCentreX(), partial.getCentreY());
    EXPECT_LT (middle.getBrightness(), juce::Colour (A::Palette::cream).getBrightness() - 0.25f) << "partly ticked";
    EXPECT_TRUE (near (image.getPixelAt (corner (partial).x, corner (partial).y), A::Palette::cream));

    // Outside selection mode the selected group shows its ">" and no box.
    click (strip (2));
    // Cancel leaves selection mode. The box position now shows the panel, and All Presets, the
    // selected group, shows its > mark in that same area.
    image = snapshot (window);
    EXPECT_TRUE (near (image.getPixelAt (groupBox (4).getCentreX(), groupBox (4).getCentreY()), panelColour));
    EXPECT_GT (countPixels (image, PresetWindow::markAreasFor (window.groupRowBounds (0)).star, isDark), 5) << "the > mark";
}

TEST_F (PresetWindowTest, PaintsTheDimmedEditorPanelRowsBadgeAndStrip)
{
    // Beta is both the current preset and the startup preset, so its row carries both the amber
    // wash and the badge.
    library.current = 4;
    library.startup = "Beta";
    window.open();
    window.selectGroup ("All Presets");
    move (centre (window.rectFor ("pw_header")));
    auto image = snapshot (window);

    // Pixel (2, 2) lies outside the panel, where the window draws a black wash with alpha 0x82.
    // The snapshot has nothing beneath it, so the wash itself is read.
    const auto dim = image.getPixelAt (2, 2);
    EXPECT_EQ (dim.getAlpha(), 0x82);
    EXPECT_EQ (dim.getRed() + dim.getGreen() + dim.getBlue(), 0);
    EXPECT_TRUE (near (image.getPixelAt (window.panelBounds().getCentreX(), window.panelBounds().getY() + 200), panelColour));

    // Four pixels in from a row's left on its centre line, where the row's wash shows clear of
    // text.
    const auto left = [] (juce::Rectangle<int> row) { return juce::Point<int> (row.getX() + 4, row.getCentreY()); };
    EXPECT_TRUE (near (image.getPixelAt (left (window.presetRowBounds (4)).x, left (window.presetRowBounds (4)).y), A::Palette::amber))
        << "the current preset's row";
    EXPECT_TRUE (near (image.getPixelAt (left (window.presetRowBounds (3)).x, left (window.presetRowBounds (3)).y), panelColour));
    EXPECT_TRUE (near (image.getPixelAt (left (window.groupRowBounds (0)).x, left (window.groupRowBounds (0)).y), A::Palette::amber))
        << "the selected group";
    EXPECT_TRUE (near (image.getPixelAt (left (window.groupRowBounds (1)).x, left (window.groupRowBounds (1)).y), panelColour));

    // A separator under a row, none under the last.
    const auto row0 = window.presetRowBounds (0);
    // The separator is each row's bottom pixel line, inset from its ends: its middle differs from
    // the panel, but 5 pixels in does not.
    const auto separator = image.getPixelAt (row0.getCentreX(), row0.getBottom() - 1);
    EXPECT_FALSE (near (separator, panelColour, 2));
    EXPECT_TRUE (near (image.getPixelAt (row0.getX() + 5, row0.getBottom() - 1), panelColour)) << "inset 10 pixels";
    const auto last = window.presetRowBounds (7);
    EXPECT_TRUE (near (image.getPixelAt (last.getCentreX(), last.getBottom() - 1), panelColour));

    // The startup badge: 22 pixels square (0.7 of 56, at most 22), 5 pixels left of the star's place.
    const auto row4 = window.presetRowBounds (4);
    const juce::Rectangle<int> badge (marks (4).star.getRight() - 5 - 22, row4.getCentreY() - 11, 22, 22);
    // The badge's left part is red and holds some near-cream pixels of its letter. The same square
    // two rows down has no red.
    EXPECT_TRUE (near (image.getPixelAt (badge.getX() + 2, badge.getCentreY()), A::Palette::red));
    EXPECT_GT (countPixels (image, badge, [] (juce::Colour c) { return near (c, A::Palette::cream, 30); }), 5) << "the S";
    EXPECT_EQ (countPixels (image, badge.translated (0, 2 * window.rowHeight()), isReddish), 0) << "no badge on another row";

    // Strip: the normal mode's layers, then the hovered one lightened.
    const auto import = strip (0).toInt(), select = strip (1).toInt();
    // Normal mode draws the first two strip layers, Import at button 0 and Select at button 1.
    EXPECT_TRUE (near (image.getPixelAt (import.x, import.y), stripColours[0]));
    EXPECT_TRUE (near (image.getPixelAt (select.x, select.y), stripColours[1]));

    move (strip (0));
    ASSERT_EQ (window.getHoveredStripButton(), 0);
    image = snapshot (window);
    const auto base = juce::Colour (stripColours[0]);
    const auto lit = image.getPixelAt (import.x, import.y);
    // Each channel of the hovered button moves 0x38/255 of the way to white. A channel of 100
    // becomes 100 + 155 × 56 / 255 = 134 in integer arithmetic.
    const auto lighten = [] (int c) { return c + (255 - c) * 0x38 / 255; };
    EXPECT_NEAR (lit.getRed(), lighten (base.getRed()), 3);
    EXPECT_NEAR (lit.getBlue(), lighten (base.getBlue()), 3);
    EXPECT_TRUE (near (image.getPixelAt (select.x, select.y), stripColours[1])) << "only the hovered button";

    // Select switches to the selection layers, which the loop expects at buttons 0 to 2.
    click (strip (1));
    move (centre (window.rectFor ("pw_header")));
    image = snapshot (window);
    for (int i = 0; i < 3; ++i)
    {
        const auto at = strip (i).toInt();
        EXPECT_TRUE (near (image.getPixelAt (at.x, at.y), stripColours[2 + i])) << "selection layer " << i;
    }
}

TEST_F (PresetWindowTest, ActionButtonsDrawTheirHoverImageAndRenameAndDeleteNeedAFilePreset)
{
    struct Case
    {
        int current;
        bool fileActions;
    };
    // timerCallback reads the current index again. Rename and delete are enabled only for file
    // preset 3, not for factory 0, for none, or for an index past the entries. Duplicate is
    // enabled in every case.
    for (const auto& c : { Case { 3, true }, Case { 0, false }, Case { -1, false }, Case { 42, false } })
    {
        SCOPED_TRACE (c.current);
        library.current = c.current;
        window.timerCallback();
        EXPECT_EQ (window.getActionButton (PresetWindow::renameButton).isEnabled(), c.fileActions);
        EXPECT_EQ (window.getActionButton (PresetWindow::deleteButton).isEnabled(), c.fileActions);
        EXPECT_TRUE (window.getActionButton (PresetWindow::duplicateButton).isEnabled());
    }

    // Rename and delete are washed out while they cannot act; the others never are.
    const auto pixelAt = [this] (PresetWindow::ActionButton which)
    {
        const auto r = window.getActionButton (which).getBounds();
        return snapshot (window).getPixelAt (r.getCentreX(), r.getCentreY());
    };
    for (const auto& c : { Case { 0, false }, Case { 3, true }, Case { -1, false } })
    {
        SCOPED_TRACE (c.current);
        library.current = c.current;
        window.open();
        // An enabled rename or delete shows the plain panel at its centre; a disabled one is
        // washed away from it.
        EXPECT_EQ (near (pixelAt (PresetWindow::renameButton), panelColour), c.fileActions);
        EXPECT_EQ (near (pixelAt (PresetWindow::deleteButton), panelColour), c.fileActions);
        EXPECT_TRUE (near (pixelAt (PresetWindow::duplicateButton), panelColour));
    }

    library.current = 3;
    window.open();
    const auto saveAs = window.getActionButton (PresetWindow::saveAsButton).getBounds();
    EXPECT_FALSE (near (snapshot (window).getPixelAt (saveAs.getCentreX(), saveAs.getCentreY()), hoverColour));

    // The button's state is set to over directly. After one timer tick the window reports it
    // hovered and draws its hover image.
    window.getActionButton (PresetWindow::saveAsButton).setState (juce::Button::buttonOver);
    window.timerCallback();
    EXPECT_TRUE (window.isActionHovered (PresetWindow::saveAsButton));
    EXPECT_TRUE (near (snapshot (window).getPixelAt (saveAs.getCentreX(), saveAs.getCentreY()), hoverColour));

    // Each button runs its callback on the current preset.
    for (int i = 0; i < PresetWindow::numActionButtons; ++i)
        window.getActionButton ((PresetWindow::ActionButton) i).onClick();
    // Called directly, each onClick passes the current index wherever its callback takes one, in
    // button order.
    EXPECT_EQ (library.calls, (std::vector<std::string> { "saveAs", "rename 3", "duplicate 3", "delete 3", "startup 3", "reveal" }));
}

TEST_F (PresetWindowTest, WithNoCurrentPresetTheHeaderSaysInitAndIndexActionsDoNothing)
{
    struct Case
    {
        int current;
        const char* name;
        const char* tag;
    };
    // Index 99 is past the entries and reads as no preset. Entry 0 is also named Init but is
    // tagged as a factory preset, and file entries are tagged USER PRESET.
    for (const auto& c : { Case { -1, "Init", "INIT STATE" }, Case { 99, "Init", "INIT STATE" }, Case { 0, "Init", "FACTORY PRESET" },
                           Case { 2, "Smash", "FACTORY PRESET" }, Case { 6, "Pack One", "USER PRESET" } })
    {
        library.current = c.current;
        EXPECT_EQ (window.headerLines(), juce::StringArray ({ c.name, c.tag }));
    }

    library.current = -1;
    window.open();
    for (int i = 0; i < PresetWindow::numActionButtons; ++i)
        window.getActionButton ((PresetWindow::ActionButton) i).onClick();
    // With no current preset only Save As and Reveal fire; the four index callbacks do nothing.
    EXPECT_EQ (library.calls, (std::vector<std::string> { "saveAs", "reveal" }));

    // The header is drawn in the upper part of its rectangle.
    const auto header = window.rectFor ("pw_header");
    const auto image = snapshot (window);
    // More than 50 dark pixels fall within the top 60% of the header rectangle.
    EXPECT_GT (countPixels (image, header.withHeight (header.getHeight() * 6 / 10), isDark), 50);
}

TEST_F (PresetWindowTest, TheWheelMovesWholeRowsThreeANotchAndStaysWithinTheList)
{
    library.entries.clear();
    for (int i = 0; i < 40; ++i)
        library.entries.push_back (userFile (("Preset " + std::to_string (i)).c_str(), "User Presets", "/lib/User/p.preset"));
    library.entries.push_back (factory ("Solo", "Basics"));
    window.open();

    const auto list = window.presetList();
    const auto area = list.area;
    const auto rh = (float) window.rowHeight();
    // All Presets holds 41 rows, the 40 user presets plus Solo, at 56 pixels in a 520-pixel list,
    // so maxOffset is 2296 - 520 = 1776.
    const auto maxOffset = rh * 41.0f - (float) area.getHeight();
    ASSERT_EQ (list.maxOffset(), maxOffset);
    constexpr float notch = 50.0f / 256.0f; // one click of a wheel, as the X11 layer reports it

    wheel (centre (area), -notch);
    // One notch scrolls three whole rows, 168 pixels, which brings row 3's top to the list's top.
    EXPECT_FLOAT_EQ (window.getPresetScroll(), 3.0f * rh);
    EXPECT_EQ (window.presetRowBounds (3).getY(), area.getY());
    for (int i = 0; i < 3; ++i) // a smooth wheel's thirds of a notch add up to one row
        wheel (centre (area), -notch / 9.0f);
    EXPECT_FLOAT_EQ (window.getPresetScroll(), 4.0f * rh);
    wheel (centre (area), -100.0f);
    // A large move clamps at maxOffset, which is not a whole number of rows: 1776 / 56 is about
    // 31.7.
    EXPECT_FLOAT_EQ (window.getPresetScroll(), maxOffset);
    wheel (centre (area), notch);
    // One notch up from 1776 lands on a whole row: ceil(31.7) = 32, minus 3 gives row 29, at 1624
    // pixels.
    EXPECT_FLOAT_EQ (window.getPresetScroll(), rh * (std::ceil (maxOffset / rh) - 3.0f)) << "back onto whole rows";
    wheel (centre (area), 100.0f);
    EXPECT_FLOAT_EQ (window.getPresetScroll(), 0.0f);

    // A new window size keeps the same row at the top.
    wheel (centre (area), -notch);
    // At 600 × 800 the rows are 28 pixels, so keeping row 3 at the top makes the offset 84; the
    // old size brings back 168.
    window.setSize (600, 800);
    EXPECT_EQ (window.presetRowBounds (3).getY(), window.presetList().area.getY());
    window.setSize (1200, 1600);
    EXPECT_EQ (window.presetRowBounds (3).getY(), area.getY());

    // A click lands on the row drawn under the pointer when scrolled.
    wheel (centre (area), -100.0f);
    // To the end, back to 0, then one notch, so row 3 is again first in view.
    wheel (centre (area), 100.0f);
    wheel (centre (area), -notch);
    library.calls.clear();
    // Half a row below the list's top lies row 3, so the click loads entry 3.
    click ({ (float) area.getX() + 30.0f, (float) area.getY() + rh * 0.5f });
    EXPECT_EQ (library.calls, (std::vector<std::string> { "load 3" }));

    // A shorter list keeps the offset at 0; so does the short group list.
    wheel (centre (window.rectFor ("pw_groupList")), -5.0f);
    EXPECT_EQ (window.getGroupScroll(), 0.0f);
    EXPECT_FALSE (window.groupList().overflows());

    // The list shrinking under a scrolled view pulls the offset back.
    wheel (centre (area), -100.0f);
    // Twelve rows of 56 give maxOffset 672 - 520 = 152, so refresh pulls the offset back from the
    // old end to 152.
    library.entries.resize (12);
    window.refresh();
    EXPECT_FLOAT_EQ (window.getPresetScroll(), juce::jmax (0.0f, rh * 12.0f - (float) area.getHeight()));

    // Selecting Basics resets the offset. With only the twelve user presets left, Basics is empty
    // and the wheel cannot move it.
    click (groupText (2));
    EXPECT_EQ (window.getPresetScroll(), 0.0f);
    wheel (centre (area), -5.0f);
    EXPECT_EQ (window.getPresetScroll(), 0.0f);
}

TEST (ScrolledList, StepsByWholeRowsBringsRowsIntoViewAndPlacesTheThumb)
{
    using Vexoran::Editor::ScrolledList;
    // An area 200 wide and 250 high at (10, 100), holding 20 rows of 30 pixels. That gives
    // maxOffset = 600 - 250 = 350 and 8 whole visible rows.
    const ScrolledList list { { 10, 100, 200, 250 }, 30, 20 }; // 600 pixels of rows in 250
    ASSERT_TRUE (list.overflows());
    EXPECT_EQ (list.maxOffset(), 350.0f);
    EXPECT_EQ (list.visibleRows(), 8);
    // The scrollbar gutter takes 12 of the 200 pixels of width.
    EXPECT_EQ (list.rowArea(), juce::Rectangle<int> (10, 100, 188, 250)) << "the rows leave the scrollbar its gutter";

    struct Step
    {
        float from;
        int rows;
        float to;
    };
    // Steps land on row boundaries. From 45, which is 1.5 rows, one down reaches row 2 at 60 and
    // one up reaches row 1 at 30. From 350, about 11.67 rows, one up reaches 330. Results clamp to
    // 0 and 350, and 59.995 counts as row 2, so one down gives 90.
    for (const auto& c : { Step { 0, 3, 90 }, Step { 45, 1, 60 }, Step { 45, -1, 30 }, Step { 350, -1, 330 }, Step { 350, 1, 350 },
                           Step { 60, -3, 0 }, Step { 59.995f, 1, 90 } })
    {
        SCOPED_TRACE (juce::String (c.from) + " by " + juce::String (c.rows));
        EXPECT_FLOAT_EQ (list.scrolledByRows (c.from, c.rows), c.to);
    }

    struct View
    {
        int row;
        float from, keeping, centred;
    };
    // keepingInView moves only as far as needed: row 12 ends at 390, so 390 - 250 = 140; row 8
    // gives 270 - 250 = 20; row 7 ends at 240 and is already in view. centredIfHidden centres a
    // hidden row: 375 - 125 = 250 for row 12 and 255 - 125 = 130 for row 8, clamped to 350 for row
    // 19. Row -1 from 500 only clamps to 350.
    for (const auto& c : { View { 0, 90, 0, 0 }, View { 12, 0, 140, 250 }, View { 5, 0, 0, 0 }, View { 19, 0, 350, 350 },
                           View { 7, 0, 0, 0 }, View { 8, 0, 20, 130 }, View { -1, 500, 350, 350 } })
    {
        SCOPED_TRACE (c.row);
        EXPECT_FLOAT_EQ (list.keepingInView (c.row, c.from), c.keeping);
        EXPECT_FLOAT_EQ (list.centredIfHidden (c.row, c.from), c.centred);
    }

    // At offset 30, y 145 is 75 pixels into the rows, which is row 2. Row 2 starts at 100 + 60 -
    // 30 = 130.
    EXPECT_EQ (list.rowAt ({ 20.0f, 145.0f }, 30.0f), 2);
    EXPECT_EQ (list.rowAt ({ 205.0f, 145.0f }, 30.0f), -1) << "the gutter holds no row";
    EXPECT_EQ (list.rowBounds (2, 30.0f), juce::Rectangle<int> (10, 130, 188, 30));

    // The track: half the gutter wide in its middle, clear of the ends; the thumb shows the visible share.
    EXPECT_EQ (list.track(), juce::Rectangle<int> (201, 106, 6, 238));
    // The track is 6 wide in the middle of the 12-pixel gutter and inset 6 at each end, giving 238
    // high. The thumb's height is the visible share, 238 × 250 / 600, and offsetForThumbTop maps a
    // thumb top back linearly, clamping past the end.
    const auto top = list.thumb (0.0f), bottom = list.thumb (350.0f);
    EXPECT_FLOAT_EQ (top.getHeight(), 238.0f * 250.0f / 600.0f);
    EXPECT_FLOAT_EQ (top.getY(), 106.0f);
    EXPECT_FLOAT_EQ (bottom.getBottom(), 344.0f);
    EXPECT_FLOAT_EQ (list.offsetForThumbTop (top.getY()), 0.0f);
    EXPECT_FLOAT_EQ (list.offsetForThumbTop (bottom.getY()), 350.0f);
    EXPECT_FLOAT_EQ (list.offsetForThumbTop (0.5f * (top.getY() + bottom.getY())), 175.0f);
    EXPECT_FLOAT_EQ (list.offsetForThumbTop (1000.0f), 350.0f);

    // A long list keeps a thumb that can be taken; a short one has no scrollbar at all.
    const ScrolledList longList { { 0, 0, 100, 200 }, 30, 1000 };
    // 1000 rows in 200 pixels would give a sliver, so the thumb is held at 30 pixels.
    EXPECT_FLOAT_EQ (longList.thumb (0.0f).getHeight(), 30.0f);
    const ScrolledList shortList { { 0, 0, 100, 200 }, 30, 6 };
    // Six rows of 30 fit in 200, so there is no gutter and no track, and steps stay at 0.
    EXPECT_FALSE (shortList.overflows());
    EXPECT_EQ (shortList.rowArea(), shortList.area);
    EXPECT_TRUE (shortList.track().isEmpty());
    EXPECT_EQ (shortList.scrolledByRows (0.0f, 3), 0.0f);
}

TEST_F (PresetWindowTest, KeysMoveTheCursorAndReturnActsOnItsRowAsAClickWould)
{
    library.current = 3;
    window.open();
    ASSERT_EQ (window.getRows(), (std::vector<int> { 3, 4, 5 }));
    EXPECT_EQ (window.getCursorRow(), 0) << "the cursor starts on the current preset";

    // keyPressed returns whether the window used the key.
    const auto press = [this] (int keyCode) { return window.keyPressed (juce::KeyPress (keyCode)); };
    EXPECT_TRUE (press (juce::KeyPress::downKey));
    EXPECT_EQ (window.getCursorRow(), 1);
    EXPECT_TRUE (library.calls.empty());

    // The cursor's row is washed in amber, lighter than the current preset's.
    const auto image = snapshot (window);
    // Sampled 4 pixels in from a row's right edge and 3 below its top.
    const auto at = [&image] (juce::Rectangle<int> row) { return image.getPixelAt (row.getRight() - 4, row.getY() + 3); };
    const auto cursor = at (window.presetRowBounds (1)), current = at (window.presetRowBounds (0)), plain = at (window.presetRowBounds (2));
    const auto amber = juce::Colour (Vexoran::Art::Palette::amber);
    EXPECT_TRUE (near (current, amber.getARGB()));
    // The cursor row's red is more than 20 above a plain row's and more than 20 below amber's.
    EXPECT_GT (cursor.getRed(), plain.getRed() + 20);
    EXPECT_LT (cursor.getRed(), amber.getRed() - 20);

    EXPECT_TRUE (press (juce::KeyPress::returnKey));
    // The cursor is on row 1, which is entry 4, so Return loads 4. Two Ups then reach row 0, and
    // the second has no further effect.
    EXPECT_EQ (library.calls, (std::vector<std::string> { "load 4" }));
    press (juce::KeyPress::upKey);
    press (juce::KeyPress::upKey);
    EXPECT_EQ (window.getCursorRow(), 0) << "stops at the first row";

    // In selection mode Return ticks the row, as a click does.
    click (strip (1));
    // In selection mode Return toggles the cursor row's tick, Alpha on and then off, with no
    // callback.
    library.calls.clear();
    press (juce::KeyPress::returnKey);
    EXPECT_EQ (window.getTicked(), (std::set<juce::String> { "/lib/User/Alpha.preset" }));
    press (juce::KeyPress::returnKey);
    EXPECT_TRUE (window.getTicked().empty());
    EXPECT_TRUE (library.calls.empty());
    escape();

    // A group without the current preset starts with no cursor: Down takes the first row, Up the last.
    click (groupText (5));
    // MyPack has no current preset, so there is no cursor, and Up takes the last row, 1.
    EXPECT_EQ (window.getCursorRow(), -1);
    press (juce::KeyPress::upKey);
    EXPECT_EQ (window.getCursorRow(), 1);
    click (groupText (3));
    press (juce::KeyPress::downKey);
    EXPECT_EQ (window.getCursorRow(), 0);

    EXPECT_FALSE (window.keyPressed (juce::KeyPress ('a', juce::ModifierKeys::commandModifier, 'a'))) << "shortcuts go on to the editor";
    EXPECT_FALSE (window.keyPressed (juce::KeyPress (juce::KeyPress::spaceKey)));
}

TEST_F (PresetWindowTest, EscapeLeavesSelectionModeFirstThenCloses)
{
    window.open();
    click (strip (1));
    click (groupTick (4));

    // The first Escape leaves selection mode and drops the ticks without any callback.
    EXPECT_TRUE (escape());
    EXPECT_FALSE (window.isSelectionMode());
    EXPECT_TRUE (window.getTicked().empty());
    EXPECT_TRUE (library.calls.empty());

    EXPECT_TRUE (escape());
    // The second calls onClose. The fake only records the call, so the window stays open.
    EXPECT_EQ (library.calls, (std::vector<std::string> { "close" }));

    EXPECT_FALSE (window.keyPressed (juce::KeyPress ('a'))) << "other keys go on to the editor";

    // With no onClose set, Escape closes the window itself, hiding it and releasing the browser
    // art.
    window.onClose = nullptr;
    EXPECT_TRUE (escape());
    EXPECT_FALSE (window.isVisible());
    EXPECT_FALSE (art.isPresetBrowserArtLoaded());
}

TEST_F (PresetWindowTest, AClickOutsideThePanelsContentCloses)
{
    window.open();
    const auto content = window.contentBounds();
    struct Case
    {
        juce::Point<float> at;
        bool closes;
    };
    // Points half a pixel either side of the content's left and bottom edges, and just inside its
    // top-right corner. Only points outside the content call onClose, once each.
    const Case cases[] = {
        { { 2.0f, 2.0f }, true },
        { { (float) content.getX() - 0.5f, (float) content.getCentreY() }, true },
        { { (float) content.getX() + 0.5f, (float) content.getCentreY() }, false },
        { { (float) content.getCentreX(), (float) content.getBottom() + 0.5f }, true },
        { { (float) content.getCentreX(), (float) content.getBottom() - 0.5f }, false },
        { { (float) content.getRight() - 0.5f, (float) content.getY() + 0.5f }, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.at.toString());
        library.calls.clear();
        click (c.at);
        EXPECT_EQ (library.calls.size(), c.closes ? 1u : 0u);
    }

    // Without onClose, a click outside closes the window itself.
    window.onClose = nullptr;
    click ({ 2.0f, 2.0f });
    EXPECT_FALSE (window.isVisible());
}

TEST_F (PresetWindowTest, EmptyCallbacksMakeEveryActionANoOp)
{
    // A window with no callbacks set: only the two fixed groups, no rows, and a header of Init.
    // Every press and button below must run without a callback, and strip button 1 still enters
    // selection mode.
    PresetWindow bare (registry, art);
    bare.setSize (1200, 1600);
    bare.open();
    EXPECT_EQ (bare.getGroups(), juce::StringArray ({ "All Presets", "Favourites" }));
    EXPECT_TRUE (bare.getRows().empty());
    EXPECT_EQ (bare.headerLines(), juce::StringArray ({ "Init", "INIT STATE" }));

    const auto press = [&bare] (juce::Point<float> p) { bare.mouseDown (eventAt (bare, p)); };
    press (bare.groupRowBounds (0).toFloat().getCentre());
    press (bare.presetRowBounds (0).toFloat().getCentre());
    press (bare.stripButtonArea (0).getCentre());
    press (bare.stripButtonArea (1).getCentre());
    EXPECT_TRUE (bare.isSelectionMode());
    // In selection mode the first three strip buttons are pressed.
    for (int i = 0; i < 3; ++i)
        press (bare.stripButtonArea (i).getCentre());
    for (int i = 0; i < PresetWindow::numActionButtons; ++i)
        bare.getActionButton ((PresetWindow::ActionButton) i).onClick();
    // The timer and a paint run against the empty getters.
    bare.timerCallback();
    snapshot (bare);

    press ({ 1.0f, 1.0f });
    EXPECT_FALSE (bare.isVisible());
}

//==============================================================================
/** The browser over an opaque stand-in for the editor, on screen, driven through the peer. */
class PresetWindowOnScreenTest : public ::testing::Test
{
protected:
    // An opaque dark grey parent under the browser, so the window's dim wash is drawn over a real
    // background.
    struct Host : public juce::Component
    {
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::darkgrey); }
    };

    // Writes the art and layout before building the window, then wires the fake. The host is put
    // on the desktop with the window as a hidden child filling it, and messages are pumped so the
    // peer is ready before any event is sent.
    void SetUp() override
    {
        if (! haveDisplay())
            GTEST_SKIP() << "needs an X display (the test command runs under Xvfb)";

        writePlainArt (folder);
        registerItems (registry);
        window = std::make_unique<PresetWindow> (registry, art);
        library.wire (*window);
        // Here onClose also hides the window, so a click outside can be seen to close it.
        library.onCloseHides (*window);

        host.setOpaque (true);
        host.setSize (900, 1000);
        host.addChildComponent (*window);
        window->setBounds (host.getLocalBounds());
        host.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        host.setVisible (true);
        host.toFront (true);
        pumpMessages (150);
    }

    void TearDown() override
    {
        // The window is destroyed while the host is still on the desktop.
        window.reset();
        host.removeFromDesktop();
    }

    // Sends one event through the host's peer at a point in host coordinates. The modifiers decide
    // whether it acts as a move, a press or a release, and JUCE routes it to the component under
    // the point.
    void mouse (juce::Point<float> at, juce::ModifierKeys mods)
    {
        host.getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, mods, juce::MouseInputSource::defaultPressure,
                                          juce::MouseInputSource::defaultOrientation, juce::Time::currentTimeMillis());
        pumpMessages (5);
    }

    void click (juce::Point<float> at)
    {
        mouse (at, {});
        mouse (at, juce::ModifierKeys::leftButtonModifier);
        mouse (at, {});
    }

    struct Library : FakeLibrary
    {
        void onCloseHides (PresetWindow& w)
        {
            w.onClose = [this, &w]
            {
                calls.push_back ("close");
                w.close();
            };
        }
    };

    ArtFolder folder;
    A::ArtSource source { folder.folder, {} };
    A::EditorArt art { source, {} };
    Vexoran::Editor::LayoutRegistry registry { "preset-window-layout.json", 1800.0f, 1355.0f };
    Library library;
    Host host;
    std::unique_ptr<PresetWindow> window;
};

TEST_F (PresetWindowOnScreenTest, RealClicksLoadRunTheActionButtonsAndClose)
{
    // Entry 0 is a factory preset in Basics, so the window opens on rows 0 and 1 and takes the
    // keyboard focus.
    library.current = 0;
    window->open();
    EXPECT_TRUE (window->hasKeyboardFocus (false));
    ASSERT_EQ (window->getRows(), (std::vector<int> { 0, 1 })) << "the current preset's group";
    pumpMessages (80);

    const auto rowPoint = [this] (int row)
    { return juce::Point<float> ((float) window->presetRowBounds (row).getX() + 30.0f, window->presetRowBounds (row).toFloat().getCentreY()); };
    click (rowPoint (1));
    EXPECT_EQ (library.calls, (std::vector<std::string> { "load 1" }));

    // A factory preset is current: rename and delete stay disabled, the others work.
    library.calls.clear();
    const auto buttonCentre = [this] (PresetWindow::ActionButton b) { return window->getActionButton (b).getBounds().toFloat().getCentre(); };
    // Rename and delete are disabled for a factory preset, so clicking all six buttons gives four
    // calls.
    for (int i = 0; i < PresetWindow::numActionButtons; ++i)
        click (buttonCentre ((PresetWindow::ActionButton) i));
    EXPECT_EQ (library.calls, (std::vector<std::string> { "saveAs", "duplicate 0", "startup 0", "reveal" }));

    // A file preset is current: the timer enables them within its 33 ms.
    library.current = 4;
    library.calls.clear();
    pumpMessages (80);
    click (buttonCentre (PresetWindow::renameButton));
    click (buttonCentre (PresetWindow::deleteButton));
    EXPECT_EQ (library.calls, (std::vector<std::string> { "rename 4", "delete 4" }));

    // Hovering an action button shows its hover image once the timer has seen it.
    mouse (buttonCentre (PresetWindow::revealButton), {});
    pumpMessages (80);
    EXPECT_TRUE (window->isActionHovered (PresetWindow::revealButton));
    const auto reveal = window->getActionButton (PresetWindow::revealButton).getBounds();
    EXPECT_TRUE (near (snapshot (host).getPixelAt (reveal.getCentreX(), reveal.getCentreY()), hoverColour));
    mouse (rowPoint (1), {});
    pumpMessages (80);
    EXPECT_FALSE (window->isActionHovered (PresetWindow::revealButton));
    EXPECT_EQ (window->getHoveredRow(), 1);

    // Escape through the focused component, in selection mode and then out of it.
    click (window->stripButtonArea (1).getCentre());
    ASSERT_TRUE (window->isSelectionMode());
    // Escape goes to whichever component holds the focus after the click, to check that it reaches
    // the window's handling from there.
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    ASSERT_NE (focused, nullptr);
    focused->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_FALSE (window->isSelectionMode());
    EXPECT_TRUE (window->isVisible());

    library.calls.clear();
    // (3, 3) is outside the content, so onClose runs and hides the window, which also stops its
    // timer.
    click ({ 3.0f, 3.0f });
    EXPECT_EQ (library.calls, (std::vector<std::string> { "close" }));
    EXPECT_FALSE (window->isVisible());
    EXPECT_FALSE (window->isTimerRunning());
}

TEST_F (PresetWindowOnScreenTest, TheRealArtDrawsThePanel)
{
    // The art that ships beside the test program, for a person to look at with VEXORAN_TEST_SNAPSHOTS.
    A::EditorArt shipped;
    // A second window on the shipped art, with a current preset, a startup badge and a favourite.
    // The panel's centre must be fully opaque.
    PresetWindow real (registry, shipped);
    library.wire (real);
    library.current = 4;
    library.startup = "Alpha";
    library.favourites = { "Punchy" };
    host.addChildComponent (real);
    real.setBounds (host.getLocalBounds());
    real.open();
    mouse ({ (float) real.presetRowBounds (3).getX() + 30.0f, real.presetRowBounds (3).toFloat().getCentreY() }, {});
    auto image = snapshot (host);
    const auto panel = real.panelBounds();
    EXPECT_EQ (image.getPixelAt (panel.getCentreX(), panel.getY() + panel.getHeight() / 2).getAlpha(), 255);

    // A press and release through the peer on strip button 1 enters selection mode. A group tick
    // is then pressed directly, and the picture is kept.
    mouse (real.stripButtonArea (1).getCentre(), juce::ModifierKeys::leftButtonModifier);
    mouse (real.stripButtonArea (1).getCentre(), {});
    real.mouseDown (eventAt (real, PresetWindow::markAreasFor (real.groupRowBounds (4)).star.toFloat().getCentre()));
    snapshot (host);
    // Closed and removed from the host before real goes out of scope.
    real.close();
    host.removeChildComponent (&real);
}
} // namespace
