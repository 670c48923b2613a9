/*
 * Checks how design rectangles on an 1800 by 2400 canvas become pixel bounds, how a LayoutRegistry
 * applies a user override file, how the editor picks up layout and glow override files when it is
 * built, and how the window size is chosen and remembered. MainLayout tests build a real processor
 * and editor with its timer stopped, resize it, and compare every registered item against
 * expectedBounds, an independent recomputation in doubles. LayoutOverrides tests register two
 * items with no components and write override text into a TempFolder before each loadOverrides
 * call. WindowSize tests call free functions with explicit display areas, widths and scratch prefs
 * folders.
 */
#include "editor/LayoutRegistry.h"
#include "editor/VexoranAudioProcessorEditor.h"
#include "editor/WindowSize.h"
#include "editor/art/ArtLayout.h"
#include "engine/VexoranAudioProcessor.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace Vexoran::Editor;

namespace
{
// The design canvas every rectangle is drawn against; a pixel edge is the design value times the
// window size over these, so at 600 by 800 the scale is one third both ways.
constexpr float canvasW = 1800.0f, canvasH = 2400.0f;

/** A folder of its own under the test home, removed afterwards. */
struct TempFolder
{
    // getNonexistentChildFile picks a fresh "layout-" name under the temporary home, so each
    // fixture writes into an empty folder of its own.
    TempFolder()
        : folder (juce::File (juce::String (Vexoran::Testing::temporaryHome())).getNonexistentChildFile ("layout-", ""))
    {
        folder.createDirectory();
    }
    // Recursive removal also takes away anything a test created inside, such as a directory made
    // in place of a file.
    ~TempFolder() { folder.deleteRecursively(); }

    // Replaces the whole file each time, so one folder can be reused for text after text within a
    // test.
    juce::File write (const juce::String& name, const juce::String& text) const
    {
        const auto file = folder.getChildFile (name);
        file.replaceWithText (text);
        return file;
    }

    juce::File folder;
};

/** A file placed in the real (temporary-home) user folder for the length of one test. */
struct UserFile
{
    // Writes into the same user folder the editor reads when constructed, creating the parent
    // first because a fresh temporary home may not have it yet.
    UserFile (const juce::String& name, const juce::String& text)
        : file (Vexoran::PresetManager::defaultUserFolder().getChildFile (name))
    {
        file.getParentDirectory().createDirectory();
        file.replaceWithText (text);
    }
    // Removes only the file; the user folder itself stays for later tests.
    ~UserFile() { file.deleteFile(); }

    juce::File file;
};

/** x * W / 1800 and so on, each rounded to nearest with ties to even, in doubles. */
juce::Rectangle<int> expectedBounds (juce::Rectangle<float> design, int width, int height)
{
    // nearbyint rounds in the current rounding mode, by default to nearest with ties to even; with
    // distDrive's design width of 170 at 450 wide, 170 * 450 / 1800 = 42.5 gives 42.
    const auto scale = [] (float v, int size, float canvas) { return (int) std::nearbyint ((double) v * size / canvas); };
    return { scale (design.getX(), width, canvasW), scale (design.getY(), height, canvasH), scale (design.getWidth(), width, canvasW),
             scale (design.getHeight(), height, canvasH) };
}

std::unique_ptr<VexoranAudioProcessorEditor> makeEditor (VexoranAudioProcessor& processor)
{
    // The editor's timer is stopped so nothing it drives runs between a resize and the checks that
    // read bounds back.
    auto editor = std::make_unique<VexoranAudioProcessorEditor> (processor);
    if (editor != nullptr)
        editor->stopTimer();
    return editor;
}
} // namespace

//==============================================================================
class MainLayout : public ::testing::Test
{
protected:
    // A fresh processor and editor per test; the assertion ends the test early rather than
    // dereferencing a null editor.
    void SetUp() override
    {
        editor = makeEditor (processor);
        ASSERT_NE (editor, nullptr);
    }

    VexoranAudioProcessor processor;
    std::unique_ptr<VexoranAudioProcessorEditor> editor;
};

TEST_F (MainLayout, EveryRectangleRoundsEachEdgeValueHalfToEven)
{
    const auto& layout = editor->getMainLayout();
    // Requiring more than 40 items keeps the loops below from passing vacuously on an empty
    // registry.
    ASSERT_GT (layout.getItems().size(), 40u);

    const juce::Point<int> sizes[] = { { 450, 600 }, { 600, 800 }, { 1200, 1600 } };
    for (const auto size : sizes)
    {
        // setSize lays the components out again, so their bounds are read back after each of the
        // three sizes.
        editor->setSize (size.x, size.y);
        for (const auto& item : layout.getItems())
        {
            const auto expected = expectedBounds (item.rect, size.x, size.y);
            SCOPED_TRACE (item.name + " at " + juce::String (size.x) + "x" + juce::String (size.y));
            // boundsFor looks items up by name, so it is compared only when that name resolves to
            // this item's own rectangle.
            if (layout.find (item.name) == item.rect)
            {
                EXPECT_EQ (layout.boundsFor (item.name, size.x, size.y), expected);
            }

            // The EQ slider and the magnitude slider widen themselves by the overhang of the art
            // drawn at their ends, their tracks staying on the rectangle; every other control sits
            // exactly on its rectangle.
            if (item.name == "magnitude")
            {
                // A reference dynamic_cast throws if the component is not an InvisibleSlider,
                // which fails the test instead of reading a wrong type.
                auto& slider = dynamic_cast<Vexoran::Editor::InvisibleSlider&> (*item.component);
                // Trimming the left and right track padding leaves the part that must land within
                // a pixel of the rectangle's edges; its top and height must match exactly.
                const auto track = slider.getBounds().withTrimmedLeft (slider.getTrackPaddingLeft()).withTrimmedRight (slider.getTrackPaddingRight());
                EXPECT_NEAR (track.getX(), expected.getX(), 1);
                EXPECT_NEAR (track.getRight(), expected.getRight(), 1);
                EXPECT_EQ (slider.getY(), expected.getY());
                EXPECT_EQ (slider.getHeight(), expected.getHeight());
            }
            else if (item.component != nullptr && item.name != "eqRangeSlider")
            {
                EXPECT_EQ (item.component->getBounds(), expected);
            }
        }
    }
}

TEST_F (MainLayout, HandWorkedBoundsIncludingTies)
{
    struct Case
    {
        const char* name;
        int width, height;
        juce::Rectangle<int> bounds;
    };
    // The trailing notes give the unrounded products; halves go to the even neighbour, so 248.5
    // gives 248 and 87.5 gives 88.
    const Case cases[] = {
        { "distDrive", 600, 800, { 40, 242, 57, 57 } },       // 241.67, 56.67
        { "distDrive", 450, 600, { 30, 181, 42, 42 } },       // 42.5 -> 42
        { "distDamp", 450, 600, { 88, 199, 38, 38 } },        // 87.5 -> 88, 37.5 -> 38
        { "compAmount", 450, 600, { 248, 453, 38, 38 } },     // 248.5 -> 248, 453.25
        { "compGauge", 450, 600, { 262, 426, 145, 18 } },     // 262.5 -> 262, 425.75, 18.25
        { "tape_reels", 450, 600, { 8, 239, 145, 149 } },     // 7.5 -> 8
        { "tapeSat", 600, 800, { 242, 376, 47, 47 } },        // 241.67, 375.5 -> 376
        { "compBoomAmount", 600, 800, { 470, 366, 53, 53 } }, // 365.5 -> 366
        { "inputGain", 600, 800, { 26, 724, 47, 47 } },       // 25.5 -> 26, 723.67
        { "outputGain", 600, 800, { 518, 727, 47, 47 } },     // 518.5 -> 518, 726.87
        { "compTransients", 600, 800, { 392, 604, 50, 50 } }, // 391.5 -> 392, 604.33
        { "distDrive", 1200, 1600, { 80, 483, 113, 113 } },   // 483.33, 113.33
        { "hoverDescBar", 1200, 1600, { 40, 1563, 1120, 30 } },
    };
    for (const auto& c : cases)
    {
        editor->setSize (c.width, c.height);
        // The editor is resized to the same size first, so its state matches the size boundsFor is
        // asked about.
        EXPECT_EQ (editor->getMainLayout().boundsFor (c.name, c.width, c.height), c.bounds) << c.name << " at " << c.width;
    }
}

TEST_F (MainLayout, RoundingHelperBreaksTiesToEven)
{
    // Exact halves go to the even integer in both signs, while 212.51 is past the tie and rounds
    // up.
    const std::pair<double, int> cases[] = { { 0.5, 0 }, { 1.5, 2 }, { 2.5, 2 }, { -0.5, 0 }, { -1.5, -2 }, { 212.5, 212 }, { 212.51, 213 } };
    for (const auto& [value, expected] : cases)
        EXPECT_EQ (roundEven (value), expected) << value;
    // Values with no integer to round to, NaN and infinity, come back as 0.
    EXPECT_EQ (roundEven (std::numeric_limits<double>::quiet_NaN()), 0);
    EXPECT_EQ (roundEven (std::numeric_limits<double>::infinity()), 0);
}

//==============================================================================
// The user's override files, read by a registry on its own.
class LayoutOverrides : public ::testing::Test
{
protected:
    // The items carry no components, so only their rectangles and lookups by name are exercised
    // here.
    LayoutOverrides()
    {
        layout.add ("eqPill", nullptr, builtIn);
        layout.add ("other", nullptr, otherBuiltIn);
    }

    // Returns loadOverrides' count of entries applied: 1 for one usable entry, 0 when the file is
    // refused as a whole.
    int load (const juce::String& text)
    {
        scratch.write ("layout.json", text);
        return layout.loadOverrides (scratch.folder);
    }

    const juce::Rectangle<float> builtIn { 770, 2240, 260, 70 }, otherBuiltIn { 1, 2, 3, 4 };
    // The registry is bound to the file name "layout.json" and the design canvas size, which
    // boundsFor scales by.
    LayoutRegistry layout { "layout.json", canvasW, canvasH };
    TempFolder scratch;
};

TEST_F (LayoutOverrides, UsableEntryMovesItsItem)
{
    EXPECT_EQ (load (R"({ "eqPill": { "x": 10, "y": 20, "w": 30, "h": 40 } })"), 1);
    EXPECT_EQ (layout.find ("eqPill"), juce::Rectangle<float> (10, 20, 30, 40));
    EXPECT_EQ (layout.find ("other"), otherBuiltIn);
    // At 900 by 1200 the scale is one half both ways, so 10, 20, 30, 40 become 5, 10, 15, 20.
    EXPECT_EQ (layout.boundsFor ("eqPill", 900, 1200), juce::Rectangle<int> (5, 10, 15, 20));

    // Fractions and negative positions are fine.
    EXPECT_EQ (load (R"({ "eqPill": { "x": -12.5, "y": 0.25, "w": 99999, "h": 0.5 } })"), 1);
    // A second load on the same registry replaces the earlier override; 99999 is still within the
    // size limit.
    EXPECT_EQ (layout.find ("eqPill"), juce::Rectangle<float> (-12.5f, 0.25f, 99999.0f, 0.5f));
}

TEST_F (LayoutOverrides, UnusableEntriesKeepTheBuiltInRectangle)
{
    // Each entry is placed as the value of "eqPill" beside a usable "other" entry, so the count
    // stays 1 for every case.
    const char* entries[] = {
        R"({ "x": 10, "y": 20, "w": 0, "h": 40 })",          // no width
        R"({ "x": 10, "y": 20, "w": 30, "h": 0 })",          // no height
        R"({ "x": 10, "y": 20, "w": -30, "h": 40 })",        // negative size
        R"({ "x": 10, "y": 20, "w": 30, "h": -0.5 })",
        R"({ "x": 1e999, "y": 20, "w": 30, "h": 40 })",      // overflows to infinity
        R"({ "x": 10, "y": -1e999, "w": 30, "h": 40 })",
        R"({ "x": 100001, "y": 20, "w": 30, "h": 40 })",     // beyond +-100000
        R"({ "x": 10, "y": -100000.5, "w": 30, "h": 40 })",
        R"({ "x": 10, "y": 20, "w": 100001, "h": 40 })",
        R"({ "x": 10, "y": 20, "w": 30, "h": 3000000000 })", // a 64-bit integer
        R"({ "x": "10", "y": 20, "w": 30, "h": 40 })",       // not a number
        R"({ "x": 10, "y": 20, "w": true, "h": 40 })",
        R"({ "x": 10, "y": 20, "w": 30, "h": null })",
        R"({ "x": 10, "y": 20, "w": 30, "h": [40] })",
        R"({ "x": 10, "y": 20, "w": 30 })",                  // a member missing
        R"([10, 20, 30, 40])",                               // not an object
        R"("10 20 30 40")",
        R"(12)",
    };
    for (const auto* entry : entries)
    {
        // A fresh registry per entry keeps an override accepted in an earlier round from hiding a
        // refusal.
        LayoutRegistry fresh ("layout.json", canvasW, canvasH);
        fresh.add ("eqPill", nullptr, builtIn);
        fresh.add ("other", nullptr, otherBuiltIn);
        scratch.write ("layout.json", juce::String (R"({ "eqPill": )") + entry + R"(, "other": { "x": 5, "y": 6, "w": 7, "h": 8 } })");

        EXPECT_EQ (fresh.loadOverrides (scratch.folder), 1) << entry;
        EXPECT_EQ (fresh.find ("eqPill"), builtIn) << entry;
        EXPECT_EQ (fresh.find ("other"), juce::Rectangle<float> (5, 6, 7, 8)) << "a bad entry spoils only itself: " << entry;
    }
}

TEST_F (LayoutOverrides, MagnitudeLimitIsInclusive)
{
    // The limit of 100000 holds for either sign and includes its end; a size only needs to be
    // above zero.
    EXPECT_TRUE (isUsableOverride (-100000.0, 100000.0, 100000.0, 1.0e-3));
    // The next double above 100000 is already refused, and a NaN coordinate is refused too.
    EXPECT_FALSE (isUsableOverride (std::nextafter (100000.0, 1.0e9), 0.0, 1.0, 1.0));
    EXPECT_FALSE (isUsableOverride (0.0, std::numeric_limits<double>::quiet_NaN(), 1.0, 1.0));
}

TEST_F (LayoutOverrides, InfinityFromJsonTextIsRejected)
{
    // The JSON reader turns an overflowing exponent into an infinite double rather than failing.
    const auto parsed = juce::JSON::parse (R"({ "v": 1e999 })");
    // The parser yields an infinite double here, so the finiteness check must happen after
    // parsing, not in the parser.
    ASSERT_TRUE (parsed["v"].isDouble());
    EXPECT_TRUE (std::isinf ((double) parsed["v"]));

    juce::Rectangle<float> rect (1, 2, 3, 4);
    EXPECT_FALSE (readOverrideRect (juce::JSON::parse (R"({ "a": { "x": 1e999, "y": 0, "w": 1, "h": 1 } })"), "a", rect));
    EXPECT_EQ (rect, juce::Rectangle<float> (1, 2, 3, 4)) << "a refused entry leaves the rectangle alone";
}

TEST_F (LayoutOverrides, WholeFileIgnoredWhenTooLargeNotAnObjectOrAFolder)
{
    const juce::String entry = R"("eqPill": { "x": 10, "y": 20, "w": 30, "h": 40 })";
    // One mebibyte; a file of exactly this many bytes is read, and any larger file is skipped
    // whole.
    constexpr int limit = 1048576;

    // Padded with spaces to exactly the limit: still read. One byte more: not read at all.
    const auto padded = [&] (int totalBytes)
    {
        const auto body = "{ " + entry + " }";
        // The closing brace is held back and appended after the padding: (L - 1) spaces-free
        // bytes, then totalBytes - L spaces, then one brace, totalBytes in all.
        return body.substring (0, body.length() - 1) + juce::String::repeatedString (" ", totalBytes - body.length()) + "}";
    };
    // All the text is ASCII, so the UTF-8 byte count equals the character count the padding was
    // built from.
    ASSERT_EQ (padded (limit).getNumBytesAsUTF8(), (size_t) limit);
    EXPECT_EQ (load (padded (limit)), 1);
    EXPECT_EQ (layout.find ("eqPill"), juce::Rectangle<float> (10, 20, 30, 40));

    // A new registry, since the one above already holds the override and would hide a refused
    // file.
    LayoutRegistry fresh ("layout.json", canvasW, canvasH);
    fresh.add ("eqPill", nullptr, builtIn);
    scratch.write ("layout.json", padded (limit + 1));
    EXPECT_EQ (fresh.loadOverrides (scratch.folder), 0);
    EXPECT_EQ (fresh.find ("eqPill"), builtIn);

    // A top-level array, a truncated object, an empty file and a bare null each yield no entries
    // and leave the built-in rectangle.
    for (const auto* text : { "[ { \"eqPill\": { \"x\": 10, \"y\": 20, \"w\": 30, \"h\": 40 } } ]", "{ \"eqPill\": ", "", "null" })
    {
        scratch.write ("layout.json", text);
        EXPECT_EQ (fresh.loadOverrides (scratch.folder), 0) << text;
        EXPECT_EQ (fresh.find ("eqPill"), builtIn) << text;
    }

    scratch.folder.getChildFile ("layout.json").deleteFile();
    EXPECT_EQ (fresh.loadOverrides (scratch.folder), 0);
    // A directory standing where the file should be is read as nothing, and readOverrideFile
    // returns a void var for it.
    ASSERT_TRUE (scratch.folder.getChildFile ("layout.json").createDirectory());
    EXPECT_EQ (fresh.loadOverrides (scratch.folder), 0);
    EXPECT_TRUE (readOverrideFile (scratch.folder.getChildFile ("layout.json")).isVoid());
}

TEST_F (LayoutOverrides, EachRegistryReadsOnlyItsOwnFile)
{
    // Files with other registries' names hold a usable "eqPill" entry, yet this registry reads
    // only "layout.json".
    scratch.write ("glow_layout.json", R"({ "eqPill": { "x": 10, "y": 20, "w": 30, "h": 40 } })");
    scratch.write ("save-popup-layout.json", R"({ "eqPill": { "x": 10, "y": 20, "w": 30, "h": 40 } })");
    EXPECT_EQ (layout.loadOverrides (scratch.folder), 0);
    EXPECT_EQ (layout.find ("eqPill"), builtIn);
}

//==============================================================================
// The editor applies the user folder's files when it is built.
TEST (EditorOverrides, LayoutAndGlowFilesFromTheUserFolder)
{
    namespace L = Vexoran::Art::Layout;
    // Both files must exist before the editor is built; declared first, they are removed after the
    // editor is destroyed. The distDrive entry has zero width, so its built-in rectangle, 120,
    // 725, 170, 170, stays.
    const UserFile layoutFile ("layout.json", R"({ "eqPill": { "x": 10, "y": 20, "w": 30, "h": 40 },
                                                    "distDrive": { "x": 10, "y": 20, "w": 0, "h": 40 } })");
    const UserFile glowFile ("glow_layout.json", R"({ "srBtn_8k": { "x": 5, "y": 6, "w": 90, "h": 80 },
                                                      "srBtn_11k": { "x": 5, "y": 6, "w": 0, "h": 80 },
                                                      "bdBtn_4": { "x": 5, "y": 6, "w": 90, "h": 1e999 } })");
    VexoranAudioProcessor processor;
    auto editor = makeEditor (processor);
    ASSERT_NE (editor, nullptr);

    EXPECT_EQ (editor->getMainLayout().find ("eqPill"), juce::Rectangle<float> (10, 20, 30, 40));
    EXPECT_EQ (editor->getMainLayout().find ("distDrive"), juce::Rectangle<float> (120, 725, 170, 170));

    // Builds the built-in glow rectangle straight from the layout table, for comparison with what
    // the editor reports.
    const auto glowOf = [] (const L::ModeButton& b) { return juce::Rectangle<int> (b.glow.x, b.glow.y, b.glow.w, b.glow.h); };
    // Pins which table index each named glow entry lands on, since getGlowRect is asked by index.
    ASSERT_STREQ (L::modeButtons[0].name, "srBtn_8k");
    ASSERT_STREQ (L::modeButtons[1].name, "srBtn_11k");
    ASSERT_STREQ (L::modeButtons[5].name, "bdBtn_4");
    EXPECT_EQ (editor->getGlowRect (0), juce::Rectangle<int> (5, 6, 90, 80));
    EXPECT_EQ (editor->getGlowRect (1), glowOf (L::modeButtons[1])) << "w = 0 keeps the built-in glow";
    EXPECT_EQ (editor->getGlowRect (5), glowOf (L::modeButtons[5])) << "an infinite size keeps the built-in glow";
    // Index 2 has no entry in the file and keeps its built-in glow.
    EXPECT_EQ (editor->getGlowRect (2), glowOf (L::modeButtons[2]));
}

//==============================================================================
TEST (WindowSize, InitialSizeFromDisplayOrRememberedWidth)
{
    using Area = std::optional<juce::Rectangle<int>>;
    struct Case
    {
        Area display;
        int prefsWidth;
        juce::Point<int> expected;
        const char* why;
    };
    // For the first case, 0.7 times 875 is 612.5, which goes to 612, and three quarters of that
    // gives 459 wide, keeping the 3:4 shape.
    const Case cases[] = {
        { juce::Rectangle<int> (0, 0, 1440, 875), 0, { 459, 612 }, "0.7 x 875 = 612.5 -> 612, width 3/4 of it" },
        { juce::Rectangle<int> (0, 0, 1240, 1640), 5000, { 1200, 1600 }, "remembered width capped at 1200" },
        { juce::Rectangle<int> (0, 0, 2560, 2000), 5000, { 1200, 1600 }, "a big display changes nothing" },
        { juce::Rectangle<int> (0, 0, 1440, 900), 5000, { 645, 860 }, "860 usable pixels high: 645 wide" },
        { juce::Rectangle<int> (0, 0, 700, 1640), 5000, { 660, 880 }, "width limited by the display, less a margin" },
        { std::nullopt, 0, { 450, 600 }, "no display" },
        { std::nullopt, 750, { 750, 1000 }, "no display, remembered width" },
        { std::nullopt, 100, { 360, 480 }, "remembered width below the minimum" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (initialSize (c.display, c.prefsWidth), c.expected) << c.why;
}

TEST (WindowSize, ScalePercentagesAndTicks)
{
    // 100 percent is 600 by 800; 50 percent would be 300 wide, below the 360 by 480 minimum, so
    // the minimum is returned.
    EXPECT_EQ (sizeForPercent (75), juce::Point<int> (450, 600));
    EXPECT_EQ (sizeForPercent (100), juce::Point<int> (600, 800));
    EXPECT_EQ (sizeForPercent (200), juce::Point<int> (1200, 1600));
    EXPECT_EQ (sizeForPercent (50), juce::Point<int> (360, 480));

    // On a display, a choice is fitted to its user area as the first size is.
    const juce::Rectangle<int> tall (0, 0, 2560, 1800), laptop (0, 0, 1920, 1200), small (0, 0, 800, 600);
    EXPECT_EQ (sizeForPercent (200, tall), juce::Point<int> (1200, 1600));
    // On a 1920 by 1200 display 200 percent is fitted down to 870 by 1160, still 3:4, while 100
    // percent already fits and stays as chosen.
    EXPECT_EQ (sizeForPercent (200, laptop), juce::Point<int> (870, 1160));
    EXPECT_EQ (sizeForPercent (100, laptop), juce::Point<int> (600, 800));
    EXPECT_EQ (sizeForPercent (150, small), juce::Point<int> (420, 560));

    // A width ticks a percentage when close to its size: 608 and 442 are 8 pixels from 600 and 450
    // and tick, 609 is 9 away and does not.
    EXPECT_TRUE (isScaleTicked (100, 608));
    EXPECT_FALSE (isScaleTicked (100, 609));
    EXPECT_TRUE (isScaleTicked (75, 442));
    EXPECT_FALSE (isScaleTicked (125, 600));
}

TEST (WindowSize, RemembersTheWidthOnceAsJson)
{
    TempFolder scratch;
    const auto file = scratch.folder.getChildFile (prefsFileName);
    int lastWritten = 0;

    EXPECT_EQ (readPrefsWidth (scratch.folder), 0) << "no file";
    // Returns true when the file was written and records the width in lastWritten, which later
    // calls compare against.
    ASSERT_TRUE (writePrefsWidth (scratch.folder, 750, lastWritten));
    EXPECT_EQ (lastWritten, 750);

    const auto text = file.loadFileAsString();
    // The JSON is written across several lines and holds the width as its only property, an
    // integer.
    EXPECT_TRUE (text.containsChar ('\n')) << text;
    const auto parsed = juce::JSON::parse (text);
    ASSERT_TRUE (parsed.isObject()) << text;
    EXPECT_EQ (parsed.getDynamicObject()->getProperties().size(), 1);
    EXPECT_TRUE (parsed["width"].isInt());
    EXPECT_EQ ((int) parsed["width"], 750);
    EXPECT_EQ (readPrefsWidth (scratch.folder), 750);

    // The same width again does not touch the file.
    file.replaceWithText ("marker");
    // The overwritten "marker" text shows that neither a repeated width nor a width of zero or
    // below writes anything.
    EXPECT_FALSE (writePrefsWidth (scratch.folder, 750, lastWritten));
    EXPECT_EQ (file.loadFileAsString(), "marker");

    EXPECT_FALSE (writePrefsWidth (scratch.folder, 0, lastWritten));
    EXPECT_FALSE (writePrefsWidth (scratch.folder, -5, lastWritten));
    EXPECT_EQ (file.loadFileAsString(), "marker");

    EXPECT_TRUE (writePrefsWidth (scratch.folder, 900, lastWritten));
    EXPECT_EQ (readPrefsWidth (scratch.folder), 900);
}

TEST (WindowSize, UnreadablePrefsGiveNoWidth)
{
    TempFolder scratch;
    // A quoted number, a width of zero or below, infinity, 100000, a missing key, an array and
    // truncated text all read as no width.
    const char* texts[] = {
        "garbage", "", "{ \"width\": \"750\" }", "{ \"width\": -750 }", "{ \"width\": 0 }", "{ \"width\": 1e999 }",
        "{ \"width\": 100000 }", "{ \"height\": 750 }", "[750]", "{ \"width\": ",
    };
    for (const auto* text : texts)
    {
        scratch.write (prefsFileName, text);
        EXPECT_EQ (readPrefsWidth (scratch.folder), 0) << text;
    }

    // Over 64 KiB is not read.
    scratch.write (prefsFileName, "{ \"width\": 750" + juce::String::repeatedString (" ", 70000) + "}");
    EXPECT_EQ (readPrefsWidth (scratch.folder), 0);

    scratch.folder.getChildFile (prefsFileName).deleteFile();
    // A directory with the prefs name reads as no width, as a missing file does.
    scratch.folder.getChildFile (prefsFileName).createDirectory();
    EXPECT_EQ (readPrefsWidth (scratch.folder), 0);
}
