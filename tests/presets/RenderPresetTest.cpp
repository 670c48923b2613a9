/*
 * Checks the render tool's preset handling. Its argument parser takes a preset name and a list
 * request, and it refuses a missing or blank name. applyPreset loads factory and user presets by
 * name, describePresets lists each name with its group, and closePresetNames ranks suggestions for
 * an unknown name. The fixture gives every test an empty user folder, so a preset file written
 * there is only seen after reopen.
 */
#include "PresetTestSupport.h"

#include "PresetChoice.h"
#include "RenderOptions.h"
#include "engine/ParameterIDs.h"

using namespace Vexoran;
using namespace Vexoran::Testing;

TEST (RenderPresetOptions, TakesAPresetNameAndAListRequest)
{
    // The input and output files and a --set pair sit beside --preset; none of them may disturb
    // the parsed name.
    const auto parsed = Render::parseArguments ({ "--preset", "Glue Bus", "--set", "tapeSat=5", "in.wav", "out.wav" });
    ASSERT_TRUE (parsed.error.isEmpty()) << parsed.error;
    EXPECT_EQ (parsed.options.presetName, "Glue Bus");

    EXPECT_TRUE (Render::parseArguments ({ "--list-presets" }).options.listPresets);
    EXPECT_TRUE (Render::parseArguments ({ "--list-presets" }).error.isEmpty());
    // --preset as the last argument has no value to take, and a lone space counts as no name, so
    // both are errors.
    EXPECT_FALSE (Render::parseArguments ({ "--demo", "--preset" }).error.isEmpty());
    EXPECT_FALSE (Render::parseArguments ({ "--demo", "--preset", " " }).error.isEmpty());
}

using RenderPresets = PresetLibraryFixture;

TEST_F (RenderPresets, LoadsFactoryAndUserPresetsByName)
{
    // Written before reopen so that the new processor's scan finds it; tapeSat at 61 is its only
    // parameter.
    writePreset ("My Kit.preset", "<PARAM id=\"tapeSat\" value=\"61\"/>");
    reopen();

    EXPECT_EQ (Render::applyPreset (library(), "Vinyl Drums"), "");
    EXPECT_NEAR (value (ParamID::resSampleRate), 18000.0f, 0.02f);
    EXPECT_EQ (Render::applyPreset (library(), "my kit"), ""); // any letter case when nothing matches exactly
    EXPECT_EQ (value (ParamID::tapeSat), 61.0f);
    EXPECT_EQ (currentName(), "My Kit");

    const auto listing = Render::describePresets (library());
    // Each line holds a name, two spaces and the group in brackets; Init stands on a line of its
    // own, with no group.
    EXPECT_TRUE (listing.contains ("Glue Bus  [Drum Bus]\n"));
    EXPECT_TRUE (listing.contains ("My Kit  [User Presets]\n"));
    EXPECT_TRUE (listing.contains ("\nInit\n"));
}

TEST_F (RenderPresets, AnUnknownNameIsRefusedWithTheClosestNames)
{
    set (ParamID::tapeSat, 12.0f);
    const auto error = Render::applyPreset (library(), "Glue Buss");
    EXPECT_TRUE (error.startsWith ("no preset named 'Glue Buss'; close names: Glue Bus")) << error;
    // A refused name leaves the live parameters untouched.
    EXPECT_EQ (value (ParamID::tapeSat), 12.0f);

    EXPECT_TRUE (Render::applyPreset (library(), "Tape").contains ("Tape Master, Tape Saturation"));
    EXPECT_TRUE (Render::applyPreset (library(), "zzzzzzzzzzzz").contains ("see --list-presets"));
    EXPECT_EQ (Render::closePresetNames ({ "Alpha", "Beta" }, "alpah"), juce::StringArray ({ "Alpha" }));

    // Case and punctuation aside, then shared whole words, most shared first.
    const juce::StringArray names { "Boom-Bap Bus", "Glue Bus", "Hard Hitter", "Tape Master", "Master Glue", "Lo-Fi Keys" };
    // Each case pairs what was typed with the expected suggestions in order; an empty list means
    // that no name counts as close.
    const struct
    {
        const char* typed;
        juce::StringArray close;
    } cases[] = {
        { "Boom Bap", { "Boom-Bap Bus" } },
        { "BOOMBAP BUS", { "Boom-Bap Bus", "Glue Bus" } },
        { "lofi keys", { "Lo-Fi Keys" } },
        { "master tape glue", { "Master Glue", "Tape Master", "Glue Bus" } },
        { "bus", { "Glue Bus", "Boom-Bap Bus" } }, // the shorter name, nearer to what was typed, first
        { "qqqq", {} },
    };
    for (const auto& c : cases)
        EXPECT_EQ (Render::closePresetNames (names, c.typed).joinIntoString ("|"), c.close.joinIntoString ("|")) << c.typed;
}
