// The legacy host preset copy, against real files, links and permissions in temporary
// folders, and with real child processes racing over the same folders.

#include "platform/PropertyListWriter.h"
#include "platform/Sha256.h"
#include "presets/LegacyMigration.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <climits>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// Declared so the racing test can copy this process's environment into the children it spawns.
extern char** environ;

namespace
{
namespace fs = std::filesystem;
namespace Legacy = Vexoran::LegacyMigration;
using Files = std::map<std::string, std::string>;

// These values match the type, subtype and manufacturer fields in xmlPreset, so binaryHostPreset
// given them builds a preset the migration accepts; the refused cases shift one of them by 1 or
// 10.
constexpr std::int64_t aufx = 1635083896, vxrn = 1450734190, vxra = 1450734177;
// The parent sets this to its appData path, and only its presence makes
// LegacyMigrationChildProcess.Run do anything.
constexpr const char* childConfigVariable = "VEXORAN_LEGACY_CHILD_CONFIG";

/** A host preset in XML; changes replace a key's value element, an empty one removes the key. */
std::string xmlPreset (const Files& changes = {}, const std::string& padding = {})
{
    // A std::map keeps the keys sorted, so the keys always come out in alphabetical order whatever
    // order the changes arrive in.
    Files fields = {
        { "data", "<data>AAECAw==</data>" },
        { "manufacturer", "<integer>1450734177</integer>" },
        { "name", "<string>Kick</string>" },
        { "subtype", "<integer>1450734190</integer>" },
        { "type", "<integer>1635083896</integer>" },
        { "version", "<integer>0</integer>" },
    };

    // Changes apply over the defaults, so a change for a key that is not in the defaults adds that
    // key.
    for (const auto& [key, element] : changes)
    {
        if (element.empty())
            fields.erase (key);
        else
            fields[key] = element;
    }

    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                       "<plist version=\"1.0\">\n<dict>\n";
    for (const auto& [key, element] : fields)
        text += "\t<key>" + key + "</key>\n\t" + element + "\n";
    // The padding goes after the dict but inside the plist, so it adds bytes without adding a key.
    return text + "</dict>\n" + padding + "</plist>\n";
}

/** A valid preset of exactly the given size, padded with a comment. */
std::string xmlPresetOfSize (size_t size)
{
    // The 7 is the length of "<!--" plus "-->", so the result is exactly size bytes: a 600-byte
    // base and a size of 1000 give 393 x's, and 600 + 4 + 393 + 3 = 1000. The size must be at
    // least the base size plus 7.
    return xmlPreset ({}, "<!--" + std::string (size - xmlPreset().size() - 7, 'x') + "-->");
}

std::string sha256 (const std::string& bytes)
{
    // The hex digest: legacyName keeps its first 16 characters, and markerFor hashes it again
    // inside the marker key.
    return Vexoran::Platform::sha256Hex (bytes.data(), bytes.size());
}

std::string readBytes (const fs::path& path)
{
    juce::MemoryBlock block;
    juce::File (path.string()).loadFileAsData (block);
    return std::string (static_cast<const char*> (block.getData()), block.getSize());
}

void writeBytes (const fs::path& path, const std::string& bytes)
{
    // Not juce::File::replaceWithData: it deletes the file when there are no bytes.
    fs::create_directories (path.parent_path());
    // The temporary stream closes at the end of the statement, which flushes it, so file_size sees
    // every byte. A failed ASSERT here returns only from this helper.
    std::ofstream (path, std::ios::binary | std::ios::trunc) << bytes;
    ASSERT_EQ (fs::file_size (path), bytes.size());
}

int permissions (const fs::path& path)
{
    struct stat info {};
    // lstat gives a link's own mode, not its target's, and the 07777 mask drops the file-type bits
    // so results compare directly against 0700 and 0600.
    lstat (path.c_str(), &info);
    return static_cast<int> (info.st_mode & 07777);
}

/** Every file and link under the folder by relative path: files with their bytes, links as "->". */
Files tree (const fs::path& folder)
{
    Files files;
    // A missing folder yields an empty map, so copies() and markerCount() work before the
    // migration has created anything.
    if (! fs::exists (folder))
        return files;

    // By default the iterator does not descend through linked folders, so a linked folder appears
    // as a single "->" entry. Folders themselves are not recorded, so an empty folder leaves no
    // trace in the map.
    for (auto it = fs::recursive_directory_iterator (folder); it != fs::recursive_directory_iterator(); ++it)
    {
        const auto relative = it->path().lexically_relative (folder).string();
        // Checked first because is_regular_file follows links, which would read a link to a file
        // as that file's bytes.
        if (it->is_symlink())
            files[relative] = "->";
        else if (it->is_regular_file())
            files[relative] = readBytes (it->path());
    }

    return files;
}

std::string legacyName (const std::string& stem, const std::string& bytes)
{
    // For stem "Kick" this gives "Kick (Legacy " plus the first 16 hex digits of the digest plus
    // ").aupreset", the name the copy takes beside a different file.
    return stem + " (Legacy " + sha256 (bytes).substr (0, 16) + ").aupreset";
}

class LegacyMigration : public ::testing::Test
{
protected:
    // Only the application-data folder exists at the start; each test creates the source and
    // destination content it needs.
    LegacyMigration() { fs::create_directories (appData); }
    // Removing base also clears the outside folder and the children's ready and go files.
    ~LegacyMigration() override { fs::remove_all (base); }

    // Passes appData directly, whereas the child test reaches the library through
    // migrateLegacyPresetsOnce and HOME.
    void run() { Vexoran::migrateLegacyPresets (juce::File (appData.string())); }

    // Used between cases in a loop so that each case starts from an empty application-data folder
    // with no markers.
    void reset()
    {
        fs::remove_all (base);
        fs::create_directories (appData);
    }

    fs::path markerFor (const std::string& relativePath, const std::string& bytes) const
    {
        // The key is the source-relative path, a newline, and the digest of the bytes. The same
        // path with new bytes therefore gets a different marker, which is why a changed source is
        // copied again.
        const auto key = relativePath + "\n" + sha256 (bytes);
        return markers / (sha256 (key) + ".done");
    }

    /** The destination without its marker folder. */
    Files copies() const
    {
        auto files = tree (destination);
        for (auto it = files.begin(); it != files.end();)
            it = it->first.rfind (Legacy::markerFolderName, 0) == 0 ? files.erase (it) : std::next (it);
        return files;
    }

    size_t markerCount() const { return tree (markers).size(); }

    static void link (const fs::path& target, const fs::path& at)
    {
        fs::create_directories (at.parent_path());
        fs::create_symlink (target, at);
    }

    // A fresh, nonexistent child of the test home keeps runs apart. It is declared first because
    // every path below is derived from it during member initialisation.
    const fs::path base = juce::File (juce::String (Vexoran::Testing::temporaryHome())).getNonexistentChildFile ("vexoran-legacy-", "").getFullPathName().toStdString();
    const fs::path appData = base / ".config";
    // Source and destination come from the library, so the first test pins them to the expected
    // layout.
    const fs::path source = Legacy::sourceFolder (juce::File (appData.string())).getFullPathName().toStdString();
    const fs::path destination = Legacy::destinationFolder (juce::File (appData.string())).getFullPathName().toStdString();
    const fs::path markers = destination / Legacy::markerFolderName;
    const fs::path outside = base / "outside";
};
} // namespace

TEST_F (LegacyMigration, NoSourceFolderCreatesNothing)
{
    EXPECT_EQ (source, appData / "Audio/Presets/Vexoran Audio/Vexoran");
    EXPECT_EQ (destination, appData / "Audio/Presets/Orvane/Vexoran");

    run();
    // With no source, the migration creates neither the destination folder nor the marker folder.
    EXPECT_TRUE (fs::is_empty (appData));
}

TEST_F (LegacyMigration, CopiesOnlyHostPresetsOfThisPlugin)
{
    const std::pair<const char*, std::string> copied[] = {
        { "xml", xmlPreset() },
        { "binary", Vexoran::Testing::binaryHostPreset (aufx, vxrn, vxra, 0, "state") },
        { "version as a real zero", xmlPreset ({ { "version", "<real>0.0</real>" } }) },
        { "empty data", xmlPreset ({ { "data", "<data></data>" } }) },
    };

    // Each refused case differs from the accepted preset in a single field or in form. None of
    // them may leave a marker, so a refused file is never recorded as done.
    const std::pair<const char*, std::string> refused[] = {
        { "another plug-in", xmlPreset ({ { "subtype", "<integer>1450734200</integer>" } }) },
        { "another plug-in, binary", Vexoran::Testing::binaryHostPreset (aufx, vxrn + 10, vxra, 0, "state") },
        { "another maker", xmlPreset ({ { "manufacturer", "<integer>1450734178</integer>" } }) },
        { "not an effect", Vexoran::Testing::binaryHostPreset (aufx + 1, vxrn, vxra, 0, "state") },
        { "version 1", xmlPreset ({ { "version", "<integer>1</integer>" } }) },
        { "version 1, binary", Vexoran::Testing::binaryHostPreset (aufx, vxrn, vxra, 1, "state") },
        { "data as a string", xmlPreset ({ { "data", "<string>AAECAw==</string>" } }) },
        { "no data", xmlPreset ({ { "data", "" } }) },
        { "no version", xmlPreset ({ { "version", "" } }) },
        { "type as its four characters", xmlPreset ({ { "type", "<string>aufx</string>" } }) },
        { "version as a boolean", xmlPreset ({ { "version", "<false/>" } }) },
        { "top level array", "<plist><array><integer>1635083896</integer></array></plist>" },
        { "not a property list", "{ type = aufx; }" },
    };

    for (const auto& [name, bytes] : copied)
    {
        // Every case reuses the same name, which is why reset runs before the next case.
        writeBytes (source / "Kick.aupreset", bytes);
        run();
        EXPECT_EQ (copies(), (Files { { "Kick.aupreset", bytes } })) << name;
        reset();
    }

    for (const auto& [name, bytes] : refused)
    {
        writeBytes (source / "Kick.aupreset", bytes);
        run();
        EXPECT_TRUE (copies().empty()) << name;
        EXPECT_EQ (markerCount(), 0u) << name;
        reset();
    }
}

TEST_F (LegacyMigration, CopiesIntoTheSameSubFolderWithAMarkerOnce)
{
    const auto bytes = xmlPreset();
    writeBytes (source / "Drums/Kick.aupreset", bytes);

    run();

    EXPECT_EQ (copies(), (Files { { "Drums/Kick.aupreset", bytes } }));
    const auto marker = markerFor ("Drums/Kick.aupreset", bytes);
    // The marker's contents are the same key that its name is hashed from.
    EXPECT_EQ (readBytes (marker), "Drums/Kick.aupreset\n" + sha256 (bytes));
    EXPECT_EQ (markerCount(), 1u);
    EXPECT_EQ (tree (source), (Files { { "Drums/Kick.aupreset", bytes } }));

    // The parent of the destination is created as well, and it too must be 0700.
    for (const auto& folder : { destination.parent_path(), destination, destination / "Drums", markers })
        EXPECT_EQ (permissions (folder), 0700) << folder;
    EXPECT_EQ (permissions (destination / "Drums/Kick.aupreset"), 0600);
    EXPECT_EQ (permissions (marker), 0600);

    // With the markers gone the earlier copy is recognised by its bytes, not duplicated.
    fs::remove_all (markers);
    run();
    EXPECT_EQ (copies(), (Files { { "Drums/Kick.aupreset", bytes } }));
    EXPECT_EQ (readBytes (marker), "Drums/Kick.aupreset\n" + sha256 (bytes));

    // The marker alone keeps a copy the user deleted from coming back.
    fs::remove (destination / "Drums/Kick.aupreset");
    run();
    EXPECT_TRUE (copies().empty());
    EXPECT_EQ (markerCount(), 1u);
}

TEST_F (LegacyMigration, AnExistingDifferentFileGetsTheLegacyName)
{
    const auto bytes = xmlPreset();
    writeBytes (source / "Drums/Kick.aupreset", bytes);
    // Different bytes at the target name force the copy into a legacy-named file in the same
    // folder.
    writeBytes (destination / "Drums/Kick.aupreset", "the user's own");

    run();

    const auto legacy = "Drums/" + legacyName ("Kick", bytes);
    const Files expected { { "Drums/Kick.aupreset", "the user's own" }, { legacy, bytes } };
    EXPECT_EQ (copies(), expected);
    // The marker keeps the source-relative path, not the legacy name the copy was written under.
    EXPECT_TRUE (fs::exists (markerFor ("Drums/Kick.aupreset", bytes)));

    // Without markers, the legacy-named file with matching bytes is recognised, so no third file
    // appears.
    fs::remove_all (markers);
    run();
    EXPECT_EQ (copies(), expected);

    // A source changed later is a new file: copied again under its own legacy name.
    const auto changed = xmlPreset ({ { "data", "<data>BAUG</data>" } });
    // New bytes give a new marker key and a new legacy name, while the earlier legacy copy stays
    // in place; this leaves two markers.
    writeBytes (source / "Drums/Kick.aupreset", changed);
    run();

    auto withChange = expected;
    withChange["Drums/" + legacyName ("Kick", changed)] = changed;
    EXPECT_EQ (copies(), withChange);
    EXPECT_EQ (markerCount(), 2u);
}

TEST_F (LegacyMigration, SkipsFilesOutsideTheSizeAndNameRulesAndGoesOn)
{
    const auto small = xmlPreset();
    const auto largest = xmlPresetOfSize (Legacy::maximumFileBytes);

    // The names sort from A to Y, so every skipped file is visited before the accepted ones; those
    // still being copied shows that a skip does not end the run. Only the exact lowercase
    // extension with a non-empty stem is accepted.
    writeBytes (source / "A Big.aupreset", xmlPresetOfSize (3 * 1024 * 1024));
    writeBytes (source / "B Just Too Big.aupreset", xmlPresetOfSize (Legacy::maximumFileBytes + 1));
    writeBytes (source / "C Empty.aupreset", "");
    writeBytes (source / "D Loud.AUPRESET", small);
    writeBytes (source / "E Soft.Aupreset", small);
    writeBytes (source / "F Kick.aupreset.bak", small);
    writeBytes (source / ".aupreset", small);
    writeBytes (source / "X Largest.aupreset", largest);
    writeBytes (source / "Y Kick.aupreset", small);

    run();

    EXPECT_EQ (copies(), (Files { { "X Largest.aupreset", largest }, { "Y Kick.aupreset", small } }));
}

TEST_F (LegacyMigration, DoesNotFollowSymbolicLinks)
{
    const auto bytes = xmlPreset();

    // In the source: a link named like a preset, and a link standing for a folder.
    writeBytes (outside / "Kick.aupreset", bytes);
    writeBytes (outside / "Drums/Snare.aupreset", bytes);
    // Both a link to a file and a link to a folder in the source are ignored, so the folder's
    // Snare is not reached either.
    link (outside / "Kick.aupreset", source / "Link.aupreset");
    link (outside / "Drums", source / "Drums");
    run();
    EXPECT_TRUE (copies().empty());

    // A link for a folder above the source: the whole source is out of reach.
    reset();
    writeBytes (outside / "Vexoran/Kick.aupreset", bytes);
    // source.parent_path() is the "Vexoran Audio" folder. Linking it to outside puts a real preset
    // within reach through a link, yet the destination is never even created.
    link (outside, source.parent_path());
    run();
    EXPECT_FALSE (fs::exists (destination));

    // In the destination: a folder on the path and a dangling link in place of the target.
    reset();
    writeBytes (source / "Drums/Kick.aupreset", bytes);
    writeBytes (source / "Hat.aupreset", bytes);
    fs::create_directories (outside / "Drums");
    // The linked Drums folder is neither written through nor replaced, so the Drums preset is not
    // copied at all. The dangling Hat link is left alone and the copy goes to the legacy name
    // beside it.
    link (outside / "Drums", destination / "Drums");
    link (outside / "Hat.aupreset", destination / "Hat.aupreset");
    run();

    // The outside folder still holds only the empty Drums folder, which tree does not list.
    EXPECT_TRUE (tree (outside).empty());
    EXPECT_EQ (copies(), (Files { { "Drums", "->" }, { "Hat.aupreset", "->" }, { legacyName ("Hat", bytes), bytes } }));
}

TEST_F (LegacyMigration, FollowsLinksOnlyAboveTheApplicationDataFolder)
{
    // A home under /var/home or a ~/.config kept elsewhere: the system's folder is a link.
    const auto bytes = xmlPreset();
    writeBytes (source / "Kick.aupreset", bytes);
    const auto linkedAppData = base / "linked-config";
    // The folder handed to the migration is itself a link to appData, and the copy still happens.
    link (appData, linkedAppData);

    Vexoran::migrateLegacyPresets (juce::File (linkedAppData.string()));
    EXPECT_EQ (copies(), (Files { { "Kick.aupreset", bytes } }));
}

TEST_F (LegacyMigration, DescendsFifteenFoldersDeep)
{
    const auto bytes = xmlPreset();
    fs::path fifteen;
    // Builds d1/d2/…/d15. The preset at that depth is copied, while the one a folder deeper under
    // d16 is not.
    for (int i = 1; i <= 15; ++i)
        fifteen /= "d" + std::to_string (i);
    const auto sixteen = fifteen / "d16";

    writeBytes (source / fifteen / "Kick.aupreset", bytes);
    writeBytes (source / sixteen / "Snare.aupreset", bytes);
    run();

    EXPECT_EQ (copies(), (Files { { (fifteen / "Kick.aupreset").string(), bytes } }));
}

TEST_F (LegacyMigration, StopsAfterTenThousandEntries)
{
    // "a" and its files come first, so "b.aupreset" is visited as entry junk + 2.
    fs::create_directories (source / "a");
    // Plain open and close create thousands of empty files quickly; they are empty and have no
    // preset extension.
    const auto addJunk = [this] (size_t from, size_t to) {
        for (auto i = from; i < to; ++i)
            close (open ((source / "a" / ("j" + std::to_string (i))).c_str(), O_WRONLY | O_CREAT, 0600));
    };

    addJunk (0, 9998);
    writeBytes (source / "b.aupreset", xmlPreset());
    run();
    EXPECT_EQ (copies().size(), 1u);

    fs::remove_all (destination);
    // One more junk file pushes b.aupreset past the limit. Removing the destination together with
    // its markers means a visit would have copied it again.
    addJunk (9998, 9999);
    run();
    EXPECT_TRUE (copies().empty());
}

TEST_F (LegacyMigration, StopsWhenThirtyTwoMebibytesHaveBeenRead)
{
    // Sixteen largest files fill the budget exactly; the seventeenth crosses it and ends the run.
    const auto largest = xmlPresetOfSize (Legacy::maximumFileBytes);
    // Two-digit numbers from 10 to 26 keep name order the same as numeric order, so p10 to p25
    // make up the sixteen.
    for (int i = 0; i < 17; ++i)
        writeBytes (source / ("p" + std::to_string (10 + i) + ".aupreset"), largest);
    writeBytes (source / "q.aupreset", xmlPreset());

    run();

    const auto result = copies();
    EXPECT_EQ (result.size(), 16u);
    EXPECT_EQ (result.count ("p25.aupreset"), 1u);
    EXPECT_EQ (result.count ("p26.aupreset"), 0u);
    // q is small and would fit on its own, so its absence shows the run ended rather than skipped
    // one file.
    EXPECT_EQ (result.count ("q.aupreset"), 0u);
}

TEST_F (LegacyMigration, ProcessesRacingOverTheSameFoldersCopyEachFileOnce)
{
    constexpr int children = 4;
    Files expected;
    for (int i = 0; i < 60; ++i)
    {
        // Sixty presets spread over three groups by i % 3; the name field makes each one's bytes
        // distinct.
        const auto relative = "Group " + std::to_string (i % 3) + "/Preset " + std::to_string (i) + ".aupreset";
        const auto bytes = xmlPreset ({ { "name", "<string>" + std::to_string (i) + "</string>" } });
        writeBytes (source / relative, bytes);
        expected[relative] = bytes;
    }

    char exe[PATH_MAX] = {};
    // readlink does not add a terminator; the zeroed array and the size minus one keep the path
    // terminated.
    ASSERT_GT (readlink ("/proc/self/exe", exe, sizeof (exe) - 1), 0);

    std::vector<std::string> variables;
    // Any inherited copy of the variable is dropped, so the children see only the value added
    // below.
    for (auto** v = environ; *v != nullptr; ++v)
        if (std::string (*v).rfind (childConfigVariable, 0) != 0)
            variables.emplace_back (*v);
    variables.push_back (std::string (childConfigVariable) + "=" + appData.string());

    // envp points into the strings in variables, which must not change until the spawns are done.
    std::vector<char*> envp;
    for (auto& v : variables)
        envp.push_back (v.data());
    envp.push_back (nullptr);

    std::string filter = "--gtest_filter=LegacyMigrationChildProcess.Run";
    // The children run this same test binary, restricted to the child test.
    char* argv[] = { exe, filter.data(), nullptr };

    std::vector<pid_t> pids;
    for (int i = 0; i < children; ++i)
    {
        pid_t pid = -1;
        ASSERT_EQ (posix_spawn (&pid, exe, nullptr, nullptr, argv, envp.data()), 0);
        pids.push_back (pid);
    }

    // Let them all start up before any of them begins, so that their walks overlap.
    for (const auto deadline = juce::Time::getMillisecondCounter() + 30000; juce::Time::getMillisecondCounter() < deadline;)
    {
        // Ready means .config plus one ready file per child. After 30 seconds the parent gives the
        // signal anyway.
        if (std::distance (fs::directory_iterator (base), fs::directory_iterator()) >= children + 1)
            break;
        juce::Thread::sleep (5);
    }
    // The go file is the start signal the children poll for.
    writeBytes (base / "go", "");

    for (const auto pid : pids)
    {
        int status = -1;
        waitpid (pid, &status, 0);
        // A failed assertion in a child makes gtest exit with a nonzero status, which fails this
        // check.
        EXPECT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 0);
    }

    EXPECT_EQ (copies(), expected);
    // Exactly one marker per file, each holding its own key: no child wrote a duplicate copy or
    // marker.
    EXPECT_EQ (markerCount(), expected.size());
    for (const auto& [relative, bytes] : expected)
        EXPECT_EQ (readBytes (markerFor (relative, bytes)), relative + "\n" + sha256 (bytes));
}

// The body of the racing children above, through the entry the library calls and the
// user's home folder; skipped when this program runs on its own.
TEST (LegacyMigrationChildProcess, Run)
{
    const auto* config = std::getenv (childConfigVariable);
    // Without the variable, as in a normal test run, the test skips.
    if (config == nullptr)
        GTEST_SKIP() << "runs only as a child of the racing-processes test";

    // JUCE puts the application-data folder at ~/.config on Linux.
    const auto base = fs::path (config).parent_path();
    ASSERT_EQ (fs::path (config).filename(), ".config");
    // HOME points at base, so the library's application-data folder resolves to the parent's
    // appData.
    setenv ("HOME", base.c_str(), 1);
    // The parent counts these per-process files in base to know that every child has started.
    writeBytes (base / ("ready-" + std::to_string (getpid())), "");

    // Polls about every millisecond and gives up after 30000 polls.
    for (int waited = 0; ! fs::exists (base / "go"); ++waited)
    {
        ASSERT_LT (waited, 30000) << "the parent never gave the start signal";
        usleep (1000);
    }

    // The entry without arguments that the racing children all call at about the same moment.
    Vexoran::migrateLegacyPresetsOnce();
}
