/*
 * Exercises the presets command-line tool through PresetsTool::runCommand, which returns an exit
 * code, standard output text and an error message. It runs against a preset library fixture with
 * user and scratch folders. The tests cover listing groups with favourite and startup marks,
 * importing a zip pack into a named group, stopping an import part way, exporting by preset or
 * group name, and refusing malformed argument lists with exit code 2. Each test writes its preset
 * files and then rescans before it uses the library.
 */
#include "PresetsCommand.h"

#include "presets/PresetTestSupport.h"
#include "support/ZipAssembler.h"

using namespace Vexoran;
using namespace Vexoran::Testing;

namespace
{
// Local fixture that adds a run helper, so each test passes only the argument list.
class PresetsCommand : public PresetLibraryFixture
{
protected:
    static PresetsTool::CommandResult run (const juce::StringArray& arguments) { return PresetsTool::runCommand (arguments); }
};
} // namespace

TEST_F (PresetsCommand, ListShowsGroupsAndMarksFavouritesAndTheStartupPreset)
{
    writePreset ("Mine.preset");
    writePreset ("Packs/Glue/Tape.preset");
    rescan();
    // The favourite and startup marks are set after the rescan, on presets the library already
    // knows by name.
    library().toggleFavourite ("Tape");
    library().writeStartupPreset ("Mine");

    const auto result = run ({ "list" });
    ASSERT_EQ (result.exitCode, 0) << result.error;
    const auto lines = juce::StringArray::fromLines (result.output);
    // The factory group heading comes first; entries under each heading are indented two spaces
    // and followed by their marks in brackets.
    EXPECT_EQ (lines[0], "Drum Bus");
    EXPECT_TRUE (lines.contains ("User Presets"));
    EXPECT_EQ (lines[lines.indexOf ("User Presets") + 1], "  Mine  [startup]");
    // Tape lives under Packs/Glue, so it is listed under a Glue heading.
    EXPECT_EQ (lines[lines.indexOf ("Glue") + 1], "  Tape  [favourite]");
    EXPECT_TRUE (lines.contains ("  Boom-Bap Bus"));
}

TEST_F (PresetsCommand, ImportPrintsTheGroupOrOneFailureLine)
{
    const auto pack = scratch.getChildFile ("Glue.zip");
    // A single-entry pack named Glue.zip; the group it lands in takes its name from the archive
    // file.
    ASSERT_TRUE (writeZip (pack, { zipEntry ("Kick.preset", "<Vexoran/>") }));

    auto result = run ({ "import", pack.getFullPathName() });
    EXPECT_EQ (result.exitCode, 0) << result.error;
    EXPECT_EQ (result.output, "imported into \"Glue\"\n");
    EXPECT_TRUE (userFolder.getChildFile ("Packs/Glue/Kick.preset").existsAsFile());

    // The same pack, rewritten with an entry path that climbs out of its folder, must be refused
    // with the single fixed failure line, and no second group folder such as Glue 2 may appear.
    ASSERT_TRUE (writeZip (pack, { zipEntry ("../Kick.preset", "<Vexoran/>") }));
    result = run ({ "import", pack.getFullPathName() });
    EXPECT_EQ (result.exitCode, 1);
    EXPECT_EQ (result.error, "Import failed: The pack is invalid, exceeds the import limits, or could not be saved. Your current preset is unchanged.");
    EXPECT_FALSE (userFolder.getChildFile ("Packs/Glue 2").exists());

    // A missing archive gives exit code 1 and an error that ends with the quoted path.
    result = run ({ "import", scratch.getChildFile ("missing.zip").getFullPathName() });
    EXPECT_EQ (result.exitCode, 1);
    EXPECT_TRUE (result.error.endsWith ("missing.zip' does not exist")) << result.error;
}

TEST_F (PresetsCommand, AStopDuringAnImportLeavesTheLibraryAsItWasWithNoStagingFolder)
{
    writePreset ("Mine.preset");
    writePreset ("Packs/Glue/Tape.preset");
    rescan();

    std::vector<ZipEntry> entries;
    // 400 entries of about 4000 bytes each give the import many files to stage before it could
    // finish.
    for (int i = 0; i < 400; ++i)
        entries.push_back (zipEntry ("Hit " + juce::String (i) + ".preset", "<Vexoran note=\"" + juce::String::repeatedString ("x", 4000) + "\"/>"));
    const auto pack = scratch.getChildFile ("Big.zip");
    ASSERT_TRUE (writeZip (pack, entries));

    // Snapshot of every file and folder under the user folder as relative paths, sorted so that
    // two snapshots compare equal regardless of listing order.
    const auto libraryFiles = [this] {
        juce::StringArray paths;
        for (const auto& file : userFolder.findChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, true))
            paths.add (file.getRelativePathFrom (userFolder));
        paths.sort (false);
        return paths;
    };
    // Counts staging folders, matched as direct children named .import-*.
    const auto stagingFolders = [this] { return userFolder.findChildFiles (juce::File::findDirectories, false, ".import-*").size(); };
    const auto before = libraryFiles();

    // The stop comes once the import has its staging folder: while it still runs, or when it
    // has staged everything but not yet moved anything in.
    bool stagingSeen = false;
    // The callback is polled as a stop request; it returns true, asking to stop, only once a
    // staging folder exists, and it records that it saw one.
    const auto result = PresetsTool::importPresets (library(), pack, [&] {
        stagingSeen = stagingFolders() > 0;
        return stagingSeen;
    });

    EXPECT_TRUE (stagingSeen);
    EXPECT_TRUE (result.interrupted);
    EXPECT_EQ (result.output, "");
    // After the stop, the staging folder must be gone and the library tree identical to the
    // snapshot taken before.
    EXPECT_EQ (stagingFolders(), 0);
    EXPECT_EQ (libraryFiles(), before);
    EXPECT_FALSE (library().hasImportJob());

    // The library works on: the same archive imports whole afterwards.
    const auto again = run ({ "import", pack.getFullPathName() });
    // A full run afterwards shows the stopped job left nothing in the way: all 400 presets arrive
    // in Packs/Big.
    EXPECT_EQ (again.exitCode, 0) << again.error;
    EXPECT_EQ (userFolder.getChildFile ("Packs/Big").getNumberOfChildFiles (juce::File::findFiles, "*.preset"), 400);
}

TEST_F (PresetsCommand, ExportTakesPresetAndGroupNames)
{
    writePreset ("Warm.preset");
    writePreset ("Packs/Glue/Warm.preset");
    writePreset ("Packs/Glue/Tape.preset");
    rescan();

    const auto out = scratch.getChildFile ("out.zip");
    // Warm names both a user preset and a pack preset, so exporting by that name writes both,
    // giving 2 entries.
    auto result = run ({ "export", out.getFullPathName(), "Warm" });
    ASSERT_EQ (result.exitCode, 0) << result.error;
    EXPECT_EQ (result.output, "Saved out.zip (2 presets)\n");
    EXPECT_EQ (juce::ZipFile (out).getNumEntries(), 2);

    // Glue names a group holding two presets, so 2 are saved again.
    result = run ({ "export", out.getFullPathName(), "Glue" });
    ASSERT_EQ (result.exitCode, 0) << result.error;
    EXPECT_EQ (result.output, "Saved out.zip (2 presets)\n");

    const std::vector<std::pair<const char*, const char*>> refusals {
        { "Nope", "no user or pack preset or group is named 'Nope'" },
        { "Boom-Bap Bus", "'Boom-Bap Bus' is a factory preset; only user and pack presets are files that can be exported" },
    };
    // Adding an unknown name or a factory-only name fails the whole export with exit code 1 and
    // the matching message, even though Warm alone would succeed.
    for (const auto& [name, error] : refusals)
    {
        result = run ({ "export", out.getFullPathName(), "Warm", name });
        EXPECT_EQ (result.exitCode, 1);
        EXPECT_EQ (result.error, error);
    }
}

TEST_F (PresetsCommand, RefusesMalformedCommandLines)
{
    // Empty, incomplete, over-long and unknown commands all give exit code 2, the usage code,
    // while --help prints the usage on standard output.
    for (const auto& arguments : { juce::StringArray {}, juce::StringArray { "import" }, juce::StringArray { "export", "x.zip" },
                                    juce::StringArray { "list", "extra" }, juce::StringArray { "frobnicate" } })
        EXPECT_EQ (run (arguments).exitCode, 2) << arguments.joinIntoString (" ");
    EXPECT_TRUE (run ({ "--help" }).output.startsWith ("usage: vexoran-presets"));
}
