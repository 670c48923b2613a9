// Override files in the user's folder re-align the editor's areas and glows, within limits.

#include "editor/EditorTestSupport.h"
#include "presets/PresetManager.h"

using namespace Vexoran::Testing;

namespace
{
struct OverrideFiles
{
    // Creating the folder first lets `write` succeed on a fresh machine where the user folder does
    // not exist yet.
    OverrideFiles() { folder.createDirectory(); }
    // Deleting both override files afterwards keeps every later editor in the run on the built-in
    // areas and glows.
    ~OverrideFiles()
    {
        for (auto* name : { "layout.json", "glow_layout.json" })
            folder.getChildFile (name).deleteFile();
    }

    void write (const char* name, const juce::String& text) { ASSERT_TRUE (folder.getChildFile (name).replaceWithText (text)); }

    // This is the same folder the editor reads its overrides from, so the files written here reach
    // it.
    juce::File folder = Vexoran::PresetManager::defaultUserFolder();
};

TEST (EditorOverrides, LayoutAndGlowFilesMoveValidEntriesAndIgnoreTheRest)
{
    OverrideFiles files;
    // Only eqPill is valid here. compGauge has zero width and tape_reels has an x of 1e300, so
    // both are ignored.
    files.write ("layout.json", R"({"eqPill": {"x": 10, "y": 20, "w": 30, "h": 40},
                                    "compGauge": {"x": 0, "y": 0, "w": 0, "h": 10},
                                    "tape_reels": {"x": 1e300, "y": 0, "w": 10, "h": 10}})");
    // Of these four entries only srBtn_11k is kept. The others have zero width, a width of
    // 2147483648 (one past the int maximum), or a negative width.
    files.write ("glow_layout.json", R"({"srBtn_8k": {"x": 1, "y": 2, "w": 0, "h": 5},
                                         "srBtn_11k": {"x": 3.7, "y": 4, "w": 50, "h": 60},
                                         "srBtn_16k": {"x": 1, "y": 1, "w": 2147483648, "h": 10},
                                         "srBtn_22k": {"x": 1, "y": 1, "w": -5, "h": 10}})");
    // The rig is built only after both files are written, so the editor starts with the overrides
    // already in place.
    EditorRig rig;
    const auto& layout = rig.editor->getMainLayout();
    EXPECT_EQ (layout.find ("eqPill"), juce::Rectangle<float> (10, 20, 30, 40));
    // A rejected entry leaves the area at its built-in rectangle instead of a partial or clamped
    // one.
    EXPECT_EQ (layout.find ("compGauge"), juce::Rectangle<float> (1050, 1703, 580, 73));
    EXPECT_EQ (layout.find ("tape_reels"), juce::Rectangle<float> (30, 955, 580, 596));

    EXPECT_EQ (rig.editor->getGlowRect (0), juce::Rectangle<int> (0, 0, 98, 93)) << "w = 0 keeps the built-in glow";
    // An x of 3.7 comes out as 3, so the fraction is dropped rather than rounded to 4.
    EXPECT_EQ (rig.editor->getGlowRect (1), juce::Rectangle<int> (3, 4, 50, 60));
    EXPECT_EQ (rig.editor->getGlowRect (2), juce::Rectangle<int> (204, 0, 99, 101)) << "a huge size is not cast to int";
    EXPECT_EQ (rig.editor->getGlowRect (3), juce::Rectangle<int> (307, 0, 102, 97));
}

TEST (EditorOverrides, AGlowFileOverOneMebibyteIsNotRead)
{
    OverrideFiles files;
    juce::String padding;
    // 1048577 spaces push the file one byte past 1048576 even though the JSON before them is
    // valid.
    padding = padding.paddedRight (' ', 1048577);
    files.write ("glow_layout.json", R"({"srBtn_11k": {"x": 3, "y": 4, "w": 50, "h": 60}})" + padding);
    EditorRig rig;
    // The oversized file is skipped whole, so glow 1 keeps its built-in rectangle.
    EXPECT_EQ (rig.editor->getGlowRect (1), juce::Rectangle<int> (102, 0, 98, 97));
}
} // namespace
