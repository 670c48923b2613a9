/*
 * Exercises the folder and file helpers of SafeFiles on a real filesystem. A fixture makes a fresh
 * directory under the test home for each test and removes it afterwards. Tests lay out files,
 * symbolic links, named pipes and a sparse file in it with POSIX calls. Most checks open the root
 * with openFolder and hand that handle to the other helpers with a single name, showing that names
 * resolve inside the opened folder, links are not followed, existing entries are not replaced and
 * refusals leave nothing behind.
 */
#include "platform/SafeFiles.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Vexoran::Platform;

namespace
{
class SafeFiles : public ::testing::Test
{
protected:
    SafeFiles() { root.createDirectory(); }
    ~SafeFiles() override { root.deleteRecursively(); }

    static void write (const juce::File& file, const std::string& bytes)
    {
        // Not juce::File::replaceWithData: it deletes the file when there are no bytes.
        file.getParentDirectory().createDirectory();
        // std::ios::trunc empties an existing file, and an empty string still leaves a zero-length
        // file.
        std::ofstream (file.getFullPathName().toStdString(), std::ios::binary | std::ios::trunc) << bytes;
    }

    static std::string read (const juce::File& file)
    {
        juce::MemoryBlock block;
        file.loadFileAsData (block);
        // toString reads the bytes as text, which suits the short ASCII contents these tests
        // write.
        return block.toString().toStdString();
    }

    static int permissions (const juce::File& file)
    {
        struct stat info {};
        // lstat reports on a link itself rather than its target; masking with 07777 keeps the
        // permission, set-id and sticky bits and drops the file type.
        lstat (file.getFullPathName().toRawUTF8(), &info);
        return static_cast<int> (info.st_mode & 07777);
    }

    static void link (const juce::File& target, const juce::File& at)
    {
        // symlink makes at point to target even when target does not exist, which the
        // dangling-link case relies on.
        ASSERT_EQ (symlink (target.getFullPathName().toRawUTF8(), at.getFullPathName().toRawUTF8()), 0);
    }

    juce::StringArray namesIn (const juce::File& folder) const
    {
        juce::StringArray names;
        // directory_iterator yields every entry except . and .., hidden names included, and sort
        // (false) gives a case-sensitive, fixed order.
        for (const auto& entry : std::filesystem::directory_iterator (folder.getFullPathName().toStdString()))
            names.add (entry.path().filename().string());
        names.sort (false);
        return names;
    }

    // getNonexistentChildFile picks a name not yet taken, so runs sharing the temporary home do
    // not collide.
    juce::File root = juce::File (juce::String (Vexoran::Testing::temporaryHome())).getNonexistentChildFile ("vexoran-safe-files-", "");
};
} // namespace

TEST_F (SafeFiles, OpenFolderCreatesMissingFoldersPrivately)
{
    const auto deep = root.getChildFile ("a/b/c");

    // openOnly must create nothing, not even the first missing level.
    EXPECT_FALSE (openFolder (deep, FolderCreation::openOnly).isOpen());
    EXPECT_FALSE (root.getChildFile ("a").exists());

    ASSERT_TRUE (openFolder (deep, FolderCreation::createMissing).isOpen());
    EXPECT_TRUE (deep.isDirectory());
    // Every folder created along the way gets 0700, not only the last one.
    EXPECT_EQ (permissions (root.getChildFile ("a")), 0700);
    EXPECT_EQ (permissions (deep), 0700);

    // A folder that already exists is simply opened.
    EXPECT_TRUE (openFolder (deep, FolderCreation::createMissing).isOpen());
    EXPECT_TRUE (openFolder (deep, FolderCreation::openOnly).isOpen());
}

TEST_F (SafeFiles, OpenFolderNeverPassesThroughALink)
{
    const auto real = root.getChildFile ("real");
    write (real.getChildFile ("inner/file"), "x");
    link (real, root.getChildFile ("link"));
    write (root.getChildFile ("plain"), "not a folder");

    for (const auto creation : { FolderCreation::openOnly, FolderCreation::createMissing })
    {
        // A link is refused as the last component and as an earlier one; plain is a regular file
        // and is refused as a folder.
        EXPECT_FALSE (openFolder (root.getChildFile ("link"), creation).isOpen());
        EXPECT_FALSE (openFolder (root.getChildFile ("link/inner"), creation).isOpen());
        EXPECT_FALSE (openFolder (root.getChildFile ("link/new"), creation).isOpen());
        EXPECT_FALSE (openFolder (root.getChildFile ("plain"), creation).isOpen());
    }

    // Refusing link/new with createMissing must not create new inside the link's target.
    EXPECT_FALSE (real.getChildFile ("new").exists());

    const auto base = openFolder (root, FolderCreation::openOnly);
    // Each component must be one plain name: "..", ".", an empty string, a name containing a slash
    // and a link are each refused, even with createMissing.
    for (const auto& components : std::vector<std::vector<std::string>> { { "real", ".." }, { "." }, { "" }, { "real/inner" }, { "link" } })
        EXPECT_FALSE (openFolder (base, components, FolderCreation::createMissing).isOpen()) << components.back();

    EXPECT_TRUE (openFolder (base, { "real", "inner" }, FolderCreation::openOnly).isOpen());
    // A default juce::File has no path and opens nothing.
    EXPECT_FALSE (openFolder (juce::File(), FolderCreation::openOnly).isOpen());
}

TEST_F (SafeFiles, EntryTypesDoNotFollowLinks)
{
    write (root.getChildFile ("file"), "x");
    root.getChildFile ("folder").createDirectory();
    link (root.getChildFile ("file"), root.getChildFile ("link-to-file"));
    link (root.getChildFile ("folder"), root.getChildFile ("link-to-folder"));
    ASSERT_EQ (mkfifo (root.getChildFile ("pipe").getFullPathName().toRawUTF8(), 0600), 0);

    const auto folder = openFolder (root, FolderCreation::openOnly);
    EXPECT_EQ (getEntryType (folder, "file"), EntryType::regularFile);
    EXPECT_EQ (getEntryType (folder, "folder"), EntryType::folder);
    // Types come from the entry itself, so links to a file or folder count as other, like the
    // pipe.
    EXPECT_EQ (getEntryType (folder, "link-to-file"), EntryType::other);
    EXPECT_EQ (getEntryType (folder, "link-to-folder"), EntryType::other);
    EXPECT_EQ (getEntryType (folder, "pipe"), EntryType::other);
    EXPECT_EQ (getEntryType (folder, "absent"), EntryType::missing);

    std::vector<std::string> names;
    ASSERT_TRUE (listFolder (folder, 100, names));
    std::sort (names.begin(), names.end());
    EXPECT_EQ (names, (std::vector<std::string> { "file", "folder", "link-to-file", "link-to-folder", "pipe" }));

    names.clear();
    // A limit of 2 still succeeds with five entries present and returns two of them; which two is
    // not fixed.
    ASSERT_TRUE (listFolder (folder, 2, names));
    EXPECT_EQ (names.size(), 2u);
}

TEST_F (SafeFiles, ReadSmallFileTakesOnlyRegularFilesWithinTheLimit)
{
    write (root.getChildFile ("ten"), "0123456789");
    write (root.getChildFile ("empty"), "");
    link (root.getChildFile ("ten"), root.getChildFile ("link"));
    root.getChildFile ("folder").createDirectory();
    ASSERT_EQ (mkfifo (root.getChildFile ("pipe").getFullPathName().toRawUTF8(), 0600), 0);

    // A sparse terabyte: reading it would take all memory, so the size must be judged first.
    const auto huge = open (root.getChildFile ("huge").getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE (huge, 0);
    ASSERT_EQ (ftruncate (huge, 1LL << 40), 0);
    close (huge);

    const auto folder = openFolder (root, FolderCreation::openOnly);
    // ten is refused at limit 9 but read at 10 below, so the limit is inclusive, and empty files
    // are refused too. The timer around the loop catches a read that waits on the pipe or tries to
    // read the huge file.
    const std::pair<const char*, size_t> refused[] = {
        { "empty", 100 }, { "ten", 9 }, { "link", 100 }, { "folder", 100 }, { "pipe", 100 }, { "absent", 100 }, { "huge", 2097152 },
    };

    const auto started = std::chrono::steady_clock::now();
    for (const auto& [name, limit] : refused)
    {
        // Starts with five stale bytes to show that a refusal clears the output rather than
        // leaving it.
        juce::MemoryBlock contents ("stale", 5);
        EXPECT_FALSE (readSmallFile (folder, name, limit, contents)) << name;
        EXPECT_EQ (contents.getSize(), 0u) << name;
    }
    EXPECT_LT (std::chrono::steady_clock::now() - started, std::chrono::seconds (2));

    juce::MemoryBlock contents;
    ASSERT_TRUE (readSmallFile (folder, "ten", 10, contents));
    EXPECT_EQ (contents.toString(), "0123456789");
}

TEST_F (SafeFiles, WriteNewFilePublishesOnceAndNeverReplaces)
{
    const auto folder = openFolder (root, FolderCreation::openOnly);
    const std::string bytes = "first";

    ASSERT_TRUE (writeNewFile (folder, "preset", bytes.data(), bytes.size()));
    EXPECT_EQ (read (root.getChildFile ("preset")), "first");
    // New files are created readable and writable by the owner only.
    EXPECT_EQ (permissions (root.getChildFile ("preset")), 0600);

    // Whatever holds the name, a file, a folder or a link (even a dangling one), stays as it was.
    const std::string other = "second";
    EXPECT_FALSE (writeNewFile (folder, "preset", other.data(), other.size()));
    EXPECT_EQ (read (root.getChildFile ("preset")), "first");

    root.getChildFile ("folder").createDirectory();
    EXPECT_FALSE (writeNewFile (folder, "folder", other.data(), other.size()));

    const auto outside = root.getSiblingFile (root.getFileName() + "-outside");
    link (outside, root.getChildFile ("dangling"));
    EXPECT_FALSE (writeNewFile (folder, "dangling", other.data(), other.size()));
    // The dangling link's target stays absent, so the write neither followed nor replaced the
    // link.
    EXPECT_FALSE (outside.exists());

    // A name with a parent step is refused rather than resolved outside the folder.
    EXPECT_FALSE (writeNewFile (folder, "../escape", other.data(), other.size()));
    EXPECT_FALSE (root.getSiblingFile ("escape").exists());

    // No temporary file is left behind, whether the link was made or not.
    EXPECT_EQ (namesIn (root), juce::StringArray ({ "dangling", "folder", "preset" }));
}

TEST_F (SafeFiles, MoveWithoutReplacingNeverTakesAnExistingName)
{
    write (root.getChildFile ("a/Kick.preset"), "new");
    write (root.getChildFile ("b/Kick.preset"), "old");
    root.getChildFile ("empty").createDirectory();

    // Moving onto an existing file is refused, and so is moving a folder onto an empty folder.
    EXPECT_FALSE (moveWithoutReplacing (root.getChildFile ("a/Kick.preset"), root.getChildFile ("b/Kick.preset")));
    EXPECT_FALSE (moveWithoutReplacing (root.getChildFile ("a"), root.getChildFile ("empty"))); // plain rename would replace it
    EXPECT_EQ (read (root.getChildFile ("b/Kick.preset")), "old");
    EXPECT_EQ (read (root.getChildFile ("a/Kick.preset")), "new");

    // A free destination name lets the folder move, and its contents go with it.
    EXPECT_TRUE (moveWithoutReplacing (root.getChildFile ("a"), root.getChildFile ("c")));
    EXPECT_EQ (read (root.getChildFile ("c/Kick.preset")), "new");
    EXPECT_FALSE (root.getChildFile ("a").exists());
}
