// The Linux folders follow the XDG base directories, and the folders of earlier releases move
// there once: file by file, each in one step, so a move cut short by SIGKILL loses and doubles
// nothing and the next start finishes it.

#include "platform/FolderListing.h"
#include "platform/UserFolders.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <map>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace Vexoran;

namespace
{
juce::File freshFolder (const juce::File& base, const juce::String& name)
{
    const auto folder = base.getChildFile (name);
    Platform::deleteFolderTree (folder);
    folder.createDirectory();
    return folder;
}

// Every file below `folder` by its relative path, with its content.
void collect (const juce::File& folder, const juce::String& prefix, std::map<std::string, std::vector<std::string>>& found)
{
    for (const auto& file : Platform::listChildren (folder, Platform::ChildKind::files))
        if (! file.getFileName().startsWith (".vexoran-move-")) // a copy under way, its source still in place
            found[(prefix + file.getFileName()).toStdString()].push_back (file.loadFileAsString().toStdString());
    for (const auto& child : Platform::listChildren (folder, Platform::ChildKind::folders))
        collect (child, prefix + child.getFileName() + "/", found);
}

std::map<std::string, std::vector<std::string>> filesIn (std::initializer_list<juce::File> folders)
{
    std::map<std::string, std::vector<std::string>> found;
    for (const auto& folder : folders)
        collect (folder, {}, found);
    return found;
}

// A user's old folder: presets in groups, packs, the lists and the editor's files; each file
// holds its own path so a mix-up shows, and is large enough that a copy takes a while.
std::vector<std::string> fillOldFolder (const juce::File& old, int presetsPerGroup)
{
    std::vector<std::string> names { "favourites.txt", "startup.txt", "gui-prefs.json", "layout.json", "glow_layout.json" };
    for (int i = 0; i < presetsPerGroup; ++i)
    {
        names.push_back ("Preset " + std::to_string (i) + ".preset");
        names.push_back ("Group " + std::to_string (i % 3) + "/Preset " + std::to_string (i) + ".preset");
    }

    const std::string padding (4096, ' ');
    for (const auto& name : names)
    {
        const auto file = old.getChildFile (name);
        file.getParentDirectory().createDirectory();
        file.replaceWithText (name + padding);
    }
    return names;
}

// Each file whole, and once; across file systems a kill may fall between a finished copy taking
// its name and the removal of its source, so there one file may also be whole in both places
// until the next start removes the source.
void expectEachFileOnce (const std::map<std::string, std::vector<std::string>>& found, const std::vector<std::string>& names,
                         bool copyMayAwaitRemoval = false)
{
    EXPECT_EQ (found.size(), names.size());
    const std::string padding (4096, ' ');
    int awaitingRemoval = 0;
    for (const auto& name : names)
    {
        const auto it = found.find (name);
        ASSERT_NE (it, found.end()) << name << " was lost";
        if (it->second.size() == 2 && copyMayAwaitRemoval)
            ++awaitingRemoval;
        else
            ASSERT_EQ (it->second.size(), 1u) << name << " is there more than once";
        for (const auto& content : it->second)
            EXPECT_EQ (content, name + padding) << name;
    }
    EXPECT_LE (awaitingRemoval, 1) << "only the one file in hand may be in both places";
}

size_t countEntries (const juce::File& folder)
{
    return Platform::listChildren (folder, Platform::ChildKind::files).size() + Platform::listChildren (folder, Platform::ChildKind::folders).size();
}
} // namespace

TEST (UserFolders, TheXdgVariablesPlaceTheFoldersWhenAbsolute)
{
    const juce::File home ("/home/someone");
    struct Case
    {
        const char* value;
        const char* expected;
    };
    const Case cases[] = {
        { "/data/share", "/data/share/vexoran" },
        { nullptr, "/home/someone/.local/share/vexoran" },
        { "", "/home/someone/.local/share/vexoran" },
        { "relative/share", "/home/someone/.local/share/vexoran" }, // XDG variables that are not absolute are ignored
    };
    for (const auto& c : cases)
        EXPECT_EQ (Platform::xdgFolder (c.value, home, ".local/share", "vexoran").getFullPathName(), c.expected) << (c.value ? c.value : "(unset)");

    // The tests' own environment points both at temporary folders, never at the real ones.
    EXPECT_EQ (Platform::dataFolder(), juce::File (juce::String (std::getenv ("XDG_DATA_HOME"))).getChildFile ("vexoran"));
    EXPECT_EQ (Platform::stateFolder(), juce::File (juce::String (std::getenv ("XDG_STATE_HOME"))).getChildFile ("vexoran"));
    EXPECT_TRUE (Platform::legacyDataFolder().getFullPathName().endsWith ("Audio/Presets/Vexoran Audio/Vexoran"));
    EXPECT_TRUE (Platform::legacyStateFolder().getFullPathName().endsWith ("Application Support/Vexoran Audio/Vexoran"));
    EXPECT_TRUE (Platform::dataFolder().isAChildOf (juce::File (juce::String (Testing::temporaryHome()))));
}

TEST (UserFolders, TheOldFolderMovesWholeOnceAndNeverOverANewOne)
{
    const auto base = freshFolder (juce::File (juce::String (Testing::temporaryHome())), "move-once");
    const auto old = base.getChildFile ("config/Audio/Presets/Vexoran Audio/Vexoran");
    const auto moved = base.getChildFile ("share/vexoran");
    const auto names = fillOldFolder (old, 3);
    ASSERT_EQ (::symlink ("/etc/passwd", old.getChildFile ("a link").getFullPathName().toRawUTF8()), 0);

    const auto first = Platform::moveFolderContents (old, moved);
    EXPECT_TRUE (first.happened);
    EXPECT_EQ (first.left, 0);
    expectEachFileOnce (filesIn ({ moved }), names);
    EXPECT_FALSE (old.exists()) << "the emptied old folder stays behind";
    EXPECT_FALSE (old.getParentDirectory().exists());
    EXPECT_TRUE (moved.getChildFile ("a link").isSymbolicLink()) << "a link moves as a link";

    // Once the new folder exists, an old folder that turns up again is left alone.
    fillOldFolder (old, 1);
    const auto second = Platform::moveFolderContents (old, moved);
    EXPECT_FALSE (second.happened);
    EXPECT_TRUE (old.getChildFile ("startup.txt").existsAsFile());
    EXPECT_FALSE (Platform::moveFolderContents (base.getChildFile ("never-made"), base.getChildFile ("other")).happened);
    EXPECT_FALSE (base.getChildFile ("other").exists());
}

// Killed with SIGKILL while the move runs, within one file system (renames) and across two
// (copies): at that moment every file is in the old place or the new one exactly once, and the
// next start finishes the move.
TEST (UserFolders, AMoveKilledMidwayLosesNothingAndTheNextStartFinishesIt)
{
    const auto home = juce::File (juce::String (Testing::temporaryHome()));
    const auto shm = juce::File ("/dev/shm");
    struct Case
    {
        const char* name;
        juce::File oldBase;
        bool copies;
    };
    std::vector<Case> cases { { "same file system", home, false } };
    if (shm.isDirectory() && shm.hasWriteAccess())
        cases.push_back ({ "across file systems", shm, true });

    for (const auto& c : cases)
    {
        for (const size_t killAfter : { size_t (1), size_t (10), size_t (200) })
        {
            SCOPED_TRACE (std::string (c.name) + ", killed after " + std::to_string (killAfter) + " entries");
            const auto oldBase = freshFolder (c.oldBase, "vexoran-kill-old-" + juce::String (::getpid()));
            const auto newBase = freshFolder (home, "kill-new");
            const auto old = oldBase.getChildFile ("Vexoran");
            const auto moved = newBase.getChildFile ("vexoran");
            const auto staging = newBase.getChildFile ("vexoran.moving");
            const auto names = fillOldFolder (old, 1000);

            const auto child = ::fork();
            ASSERT_GE (child, 0);
            if (child == 0)
            {
                Platform::moveFolderContents (old, moved);
                ::_exit (0);
            }

            // Killed as soon as the move has visibly begun, at a point the child does not choose.
            const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds (20);
            while (countEntries (staging) < killAfter && ! moved.exists() && std::chrono::steady_clock::now() < giveUp)
                std::this_thread::yield();
            ::kill (child, SIGKILL);
            int status = 0;
            ::waitpid (child, &status, 0);

            EXPECT_FALSE (moved.exists()) << "the move finished before it could be killed";
            expectEachFileOnce (filesIn ({ old, staging, moved }), names, c.copies);

            const auto resumed = Platform::moveFolderContents (old, moved);
            EXPECT_TRUE (resumed.happened);
            EXPECT_EQ (resumed.left, 0);
            expectEachFileOnce (filesIn ({ moved }), names);
            EXPECT_FALSE (staging.exists());
            EXPECT_FALSE (old.exists());

            Platform::deleteFolderTree (oldBase);
            Platform::deleteFolderTree (newBase);
        }
    }
}
