// vexoran-presets import as real processes: killed at random moments, and two at once on one
// library. Each run has a home folder of its own, copied from a prepared one.
#include "host/ChildProgram.h"
#include "host/HostTestSupport.h"
#include "support/ZipAssembler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <thread>

using namespace Vexoran::HostTesting;
using namespace Vexoran::Testing;
namespace fs = std::filesystem;

namespace
{
constexpr int killRunsPerShape = 30;
constexpr int raceRunsPerShape = 25;

fs::path pathOf (const juce::File& file) { return fs::path (file.getFullPathName().toStdString()); }
fs::path libraryIn (const fs::path& home) { return pathOf (presetLibraryIn (juce::File (home.string()))); }

/** vexoran-presets with the arguments, as a child with the home folder; output goes to a log
    beside the home folder, for a look when something fails. */
std::unique_ptr<ChildProgram> startTool (const std::vector<std::string>& arguments, const fs::path& home)
{
    std::vector<std::string> command { VEXORAN_PRESETS_TOOL };
    command.insert (command.end(), arguments.begin(), arguments.end());
    const juce::File homeFolder (home.string());
    return std::make_unique<ChildProgram> (command, homeFolder, homeFolder.getSiblingFile (homeFolder.getFileName() + ".log"));
}

/** The exit code, or -1 when the tool did not end by exiting. */
int exitCodeOf (ChildProgram& tool)
{
    const auto ending = tool.wait();
    return ending.exited ? ending.status : -1;
}

int runTool (const std::vector<std::string>& arguments, const fs::path& home) { return exitCodeOf (*startTool (arguments, home)); }

std::string bytesOf (const fs::path& file)
{
    std::ifstream in (file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

/** Every entry under the library, hidden ones included: files with their bytes, folders marked. */
using Snapshot = std::map<std::string, std::string>;

Snapshot snapshotOf (const fs::path& library)
{
    Snapshot entries;
    for (const auto& entry : fs::recursive_directory_iterator (library))
    {
        const auto relative = fs::relative (entry.path(), library).string();
        entries[relative] = entry.is_directory() ? std::string ("<folder>") : bytesOf (entry.path());
    }
    return entries;
}

std::vector<fs::path> stagingFoldersIn (const fs::path& library)
{
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator (library))
        if (entry.path().filename().string().rfind (".import-", 0) == 0)
            found.push_back (entry.path());
    return found;
}

bool holdsStagingFolder (const fs::path& library) { return ! stagingFoldersIn (library).empty(); }

/** True when a kill came while the packs of a "Packs/" import were being moved into place. */
bool wasPublishingPacks (const fs::path& library)
{
    for (const auto& staging : stagingFoldersIn (library))
        if (fs::exists (staging / ".packs-plan"))
            return true;
    return false;
}

/** The files of `after` that `before` does not have, as a sorted list of their contents. */
std::vector<std::string> addedContents (const Snapshot& before, const Snapshot& after)
{
    std::vector<std::string> added;
    for (const auto& [path, content] : after)
        if (before.count (path) == 0 && content != "<folder>")
            added.push_back (content);
    std::sort (added.begin(), added.end());
    return added;
}

juce::String presetText (const juce::String& padding)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Vexoran><!--" + padding + "--></Vexoran>\n";
}

/** A library as a user has it: one user preset and one pack, made by the tool itself so that
    whatever a start adds is in it too. Every run copies it into a fresh home. */
class PresetsImportSafety : public ::testing::Test
{
protected:
    ScratchFolder scratch;
    fs::path templateHome;
    Snapshot baseline;
    juce::Random random { 20260213 };

    void SetUp() override
    {
        templateHome = pathOf (scratch.file ("template-home"));
        fs::create_directories (templateHome);
        ASSERT_EQ (runTool ({ "list" }, templateHome), 0);
        const auto library = libraryIn (templateHome);
        fs::create_directories (library / "Packs" / "Existing");
        std::ofstream (library / "Mine.preset") << presetText ("mine");
        std::ofstream (library / "Packs" / "Existing" / "Old.preset") << presetText ("old");
        baseline = snapshotOf (library);
    }

    fs::path freshHome (const std::string& name)
    {
        const auto home = pathOf (scratch.file (name));
        fs::remove_all (home);
        fs::copy (templateHome, home, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
        return home;
    }

    std::string archive (const juce::String& name, const std::vector<ZipEntry>& entries)
    {
        const auto file = scratch.file (name);
        EXPECT_TRUE (writeZip (file, entries));
        return file.getFullPathName().toStdString();
    }

    /** A flat archive of `count` presets of about `bytes` bytes each, every one different. */
    std::string flatArchive (int count, int bytes)
    {
        std::vector<ZipEntry> entries;
        for (int i = 0; i < count; ++i)
            entries.push_back (zipEntry ("Kit/P" + juce::String (i) + ".preset", presetText (juce::String (i) + juce::String::repeatedString ("x", bytes))));
        return archive ("Flat Kit.zip", entries);
    }

    /** A "Packs/" archive of `count` packs of `presetsPerPack` presets each. */
    std::string packsArchive (int count, int presetsPerPack)
    {
        std::vector<ZipEntry> entries;
        for (int i = 0; i < count; ++i)
            for (int k = 0; k < presetsPerPack; ++k)
                entries.push_back (zipEntry ("Packs/Pack " + juce::String (i) + "/P" + juce::String (k) + ".preset",
                                             presetText (juce::String (i) + "/" + juce::String (k))));
        return archive ("Bundle.zip", entries);
    }

    /** Kills imports of the source at random moments of a whole import's run. After each kill the
        library is as before or holds the whole import, and the next start leaves no staging folder. */
    void killImportsAtRandom (const std::string& source, const char* shape)
    {
        // One whole import gives the complete result and the span to aim the kills at.
        const auto reference = freshHome ("reference");
        const auto started = std::chrono::steady_clock::now();
        ASSERT_EQ (runTool ({ "import", source }, reference), 0) << shape;
        const auto wholeRunMs = static_cast<int> (std::chrono::duration_cast<std::chrono::milliseconds> (std::chrono::steady_clock::now() - started).count());
        const auto complete = snapshotOf (libraryIn (reference));
        ASSERT_GT (complete.size(), baseline.size() + 1) << shape;

        int unchanged = 0, whole = 0, stagingLeftByKill = 0, duringPublish = 0;
        for (int run = 0; run < killRunsPerShape; ++run)
        {
            const auto home = freshHome ("run");
            const auto library = libraryIn (home);
            const auto delayMs = random.nextInt (wholeRunMs + 1);

            const auto tool = startTool ({ "import", source }, home);
            ASSERT_TRUE (tool->started());
            std::this_thread::sleep_for (std::chrono::milliseconds (delayMs));
            tool->sendSignal (SIGKILL);
            tool->wait();
            stagingLeftByKill += holdsStagingFolder (library) ? 1 : 0;
            duringPublish += wasPublishingPacks (library) ? 1 : 0;

            ASSERT_EQ (runTool ({ "list" }, home), 0) << shape << ", killed after " << delayMs << " ms";
            const auto after = snapshotOf (library);
            EXPECT_FALSE (holdsStagingFolder (library)) << shape << ", killed after " << delayMs << " ms";
            const auto isUnchanged = after == baseline, isWhole = after == complete;
            EXPECT_TRUE (isUnchanged || isWhole) << shape << ", killed after " << delayMs << " ms: " << after.size() << " entries, "
                                                 << baseline.size() << " before, " << complete.size() << " when complete";
            unchanged += isUnchanged ? 1 : 0;
            whole += isWhole ? 1 : 0;
        }

        std::cout << "[ measured ] " << shape << ": a whole import run took " << wholeRunMs << " ms; of " << killRunsPerShape
                  << " killed runs " << unchanged << " left the library unchanged, " << whole << " complete; "
                  << stagingLeftByKill << " kills left a staging folder behind (" << duringPublish
                  << " in the middle of moving packs into place)\n";
    }

    /** Two imports of the source at once, again and again on a fresh library: both succeed, and
        the library ends with the baseline intact and two full copies of the import. */
    void raceTwoImports (const std::string& source, const char* shape)
    {
        const auto reference = freshHome ("reference");
        ASSERT_EQ (runTool ({ "import", source }, reference), 0) << shape;
        const auto once = addedContents (baseline, snapshotOf (libraryIn (reference)));
        ASSERT_FALSE (once.empty()) << shape;
        auto twice = once;
        twice.insert (twice.end(), once.begin(), once.end());
        std::sort (twice.begin(), twice.end());

        for (int run = 0; run < raceRunsPerShape; ++run)
        {
            const auto home = freshHome ("race");
            const auto first = startTool ({ "import", source }, home);
            const auto second = startTool ({ "import", source }, home);
            EXPECT_EQ (exitCodeOf (*first), 0) << shape << ", run " << run;
            EXPECT_EQ (exitCodeOf (*second), 0) << shape << ", run " << run;

            const auto after = snapshotOf (libraryIn (home));
            for (const auto& [path, content] : baseline)
                EXPECT_TRUE (after.count (path) == 1 && after.at (path) == content) << shape << ", run " << run << ": " << path;
            // Distinct paths holding every imported file twice: nothing was overwritten.
            EXPECT_EQ (addedContents (baseline, after), twice) << shape << ", run " << run;
            EXPECT_FALSE (holdsStagingFolder (libraryIn (home))) << shape << ", run " << run;
        }
    }
};
} // namespace

TEST_F (PresetsImportSafety, AKilledImportLeavesTheLibraryUnchangedOrWhole)
{
    killImportsAtRandom (flatArchive (1000, 4000), "flat archive of 1,000 presets");
    killImportsAtRandom (packsArchive (1000, 1), "\"Packs/\" archive of 1,000 packs");
}

TEST_F (PresetsImportSafety, TwoImportsAtOnceBothSucceedAndOverwriteNothing)
{
    raceTwoImports (packsArchive (3, 2), "\"Packs/\" archive of 3 packs");
    raceTwoImports (flatArchive (3, 100), "flat archive");

    const auto single = scratch.file ("Kick.preset");
    ASSERT_TRUE (single.replaceWithText (presetText ("single")));
    raceTwoImports (single.getFullPathName().toStdString(), "single preset");
}
