/*
 * Tests how the preset library lists presets from its user folder, orders and groups them, tracks
 * the current preset and its changed state, and keeps its favourites and startup files. It runs
 * through PresetLibraryFixture, whose home is a temporary folder. reopen builds a new instance
 * over the same folder, rescan rereads the disk, and CountingListener counts list and
 * current-preset notifications. The last test puts pipes, links, folders and oversized files in
 * place of the library's own files. It checks that opening stays quick and that nothing is written
 * through them.
 */
#include "PresetTestSupport.h"

#include "engine/ParameterIDs.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace Vexoran;
using namespace Vexoran::Testing;

using PresetLibrary = PresetLibraryFixture;

TEST_F (PresetLibrary, LivesUnderTheRedirectedHomeAndStartsWithOnlyFactoryPresets)
{
    EXPECT_TRUE (userFolder.isAChildOf (juce::File (juce::String (temporaryHome()))));
    // The user folder is XDG_DATA_HOME/vexoran. After it is deleted, a new instance recreates it
    // and lists only the 51 factory presets in 8 groups, with none current and Init as the name
    // shown.
    EXPECT_EQ (userFolder, juce::File (juce::String (std::getenv ("XDG_DATA_HOME"))).getChildFile ("vexoran"));

    // A missing folder is created by the next instance.
    processor.reset();
    userFolder.deleteRecursively();
    reopen();
    EXPECT_TRUE (userFolder.isDirectory());
    EXPECT_EQ (library().getEntries().size(), 51u);
    EXPECT_EQ (library().getGroupNames().size(), 8);
    EXPECT_EQ (library().getCurrentIndex(), -1);
    EXPECT_EQ (currentName(), "Init");
    EXPECT_FALSE (library().isDirty());
}

// Only presets directly in the user folder or one level inside Packs are listed. After the 51
// factory entries they sort by name ignoring case, user and pack presets mixed. A pack entry
// carries kind 1, its file and empty data. Groups list User Presets before the packs, which are
// sorted ignoring case, and packs without a preset are left out.
TEST_F (PresetLibrary, ListsUserAndPackPresetsByNameIgnoringCaseAndGroupsThem)
{
    writePreset ("b.preset");
    writePreset ("A.preset");
    writePreset ("Packs/Zed/m.preset");
    writePreset ("Packs/alpha/c.preset");
    writePreset ("Packs/Zed/deeper/ignored.preset"); // two levels below Packs
    writePreset ("Other/ignored.preset");            // not the Packs folder
    writeFile ("notes.txt", "not a preset");
    userFolder.getChildFile ("Packs/Empty").createDirectory();
    rescan();

    const auto all = names();
    ASSERT_EQ (all.size(), 55);
    EXPECT_EQ (all[51], "A");
    EXPECT_EQ (all[52], "b");
    EXPECT_EQ (all[53], "c"); // pack and user presets interleave by name
    EXPECT_EQ (all[54], "m");

    const auto entries = library().getEntries();
    EXPECT_EQ (entries[51].group, "User Presets");
    EXPECT_EQ (entries[53].group, "alpha");
    EXPECT_EQ (entries[54].group, "Zed");
    EXPECT_EQ (entries[54].kind, 1);
    EXPECT_EQ (entries[54].file, userFolder.getChildFile ("Packs/Zed/m.preset"));
    EXPECT_TRUE (entries[54].data.isEmpty());

    const auto groups = library().getGroupNames();
    ASSERT_EQ (groups.size(), 11);
    EXPECT_EQ (groups[8], "User Presets");
    EXPECT_EQ (groups[9], "alpha"); // packs sorted ignoring case, empty packs left out
    EXPECT_EQ (groups[10], "Zed");

    // "User Presets" only while a top-level preset exists.
    userFolder.getChildFile ("A.preset").deleteFile();
    userFolder.getChildFile ("b.preset").deleteFile();
    rescan();
    EXPECT_FALSE (library().getGroupNames().contains ("User Presets"));
    EXPECT_TRUE (library().getGroupNames().contains ("Zed"));
}

TEST_F (PresetLibrary, NamesThatAreNotUtf8AreLeftOutOfTheScan)
{
    // A stray continuation byte (an old archive's "Ç", say) reads as the end of the text in
    // JUCE's strings; such a name must not reach one.
    writePreset ("Kick.preset");
    writePreset ("Packs/Glue/Tape.preset");
    const auto root = userFolder.getFullPathName().toStdString();
    // POSIX mkdir and std::ofstream take these names as raw bytes, so they can be created without
    // passing through a juce::String.
    ASSERT_EQ (mkdir ((root + "/Packs/\x80" "Bad").c_str(), 0700), 0);
    for (const auto* raw : { "/K\x80" "ck.preset", "/Packs/Glue/Sn\xc0\xaf" "re.preset", "/Packs/\x80" "Bad/Hat.preset" })
        ASSERT_TRUE (std::ofstream (root + raw) << "<Vexoran/>");
    // Names with invalid UTF-8 are skipped, whether the bad bytes are in a file's name or in its
    // pack folder's name.
    rescan();

    juce::StringArray files;
    for (const auto& entry : library().getEntries())
        if (entry.isFile())
            files.add (entry.group + "/" + entry.name);
    EXPECT_EQ (files, juce::StringArray ({ "User Presets/Kick", "Glue/Tape" }));
}

// The current preset is kept by name. A new file sorting before it moves its index on by one. When
// its file disappears the index becomes -1 and the name shown falls back to Init. One rescan gives
// one list notification.
TEST_F (PresetLibrary, TheCurrentPresetIsFoundAgainByNameAfterEveryRescan)
{
    CountingListener listener;
    library().addListener (&listener);

    writePreset ("Mid.preset");
    rescan();
    EXPECT_EQ (listener.listChanges, 1);
    ASSERT_TRUE (library().loadPreset (indexOf ("Mid")));
    const auto before = library().getCurrentIndex();

    writePreset ("Aaa.preset"); // sorts in front, moving "Mid" one place on
    rescan();
    EXPECT_EQ (library().getCurrentIndex(), before + 1);
    EXPECT_EQ (currentName(), "Mid");

    userFolder.getChildFile ("Mid.preset").deleteFile();
    rescan();
    EXPECT_EQ (library().getCurrentIndex(), -1);
    EXPECT_EQ (currentName(), "Init");

    library().removeListener (&listener);
}

TEST_F (PresetLibrary, AUserPresetNamedLikeAFactoryOneIsListedAfterIt)
{
    // A user preset with a factory name sorts after every factory entry, at 51. restoreCurrent
    // picks the first match, index 3, and with true passed marks it changed.
    writePreset ("Glue Bus.preset");
    rescan();
    const auto all = names();
    EXPECT_EQ (all.indexOf ("Glue Bus"), 3);
    EXPECT_EQ (all.indexOf ("Glue Bus", false, 4), 51);

    // A restored state naming "Glue Bus" selects the first, the factory one.
    library().restoreCurrent ("Glue Bus", true);
    EXPECT_EQ (library().getCurrentIndex(), 3);
    EXPECT_TRUE (library().isDirty());
}

// A change from another thread only sets flags. The dirty flag is set only while a preset is
// current. Listeners hear of it later through handlePendingNotification, which returns true once
// however many changes were made.
TEST_F (PresetLibrary, AParameterChangeFromAnotherThreadMarksTheLoadedPresetOnceAndOwesOneNotification)
{
    CountingListener listener;
    library().addListener (&listener);
    auto* drive = tree().getParameter (ParamID::distDrive);

    // No preset current: nothing is marked.
    std::thread ([drive] { drive->setValueNotifyingHost (0.3f); }).join();
    EXPECT_FALSE (library().isDirty());
    EXPECT_FALSE (library().handlePendingNotification());

    ASSERT_TRUE (library().loadPreset (indexOf ("Glue Bus")));
    EXPECT_FALSE (library().isDirty()); // loading itself does not mark
    EXPECT_FALSE (library().handlePendingNotification());
    const auto afterLoad = listener.currentChanges;

    std::thread ([drive] {
        drive->setValueNotifyingHost (0.4f);
        drive->setValueNotifyingHost (0.5f);
    }).join();

    EXPECT_TRUE (library().isDirty());
    EXPECT_EQ (listener.currentChanges, afterLoad); // never called from the changing thread
    EXPECT_TRUE (library().handlePendingNotification());
    EXPECT_FALSE (library().handlePendingNotification());
    EXPECT_EQ (listener.currentChanges, afterLoad + 1);

    library().removeListener (&listener);
}

// Favourites are written sorted, one per line separated by CRLF, and matched case-sensitively. An
// empty name is ignored and sends no notification.
TEST_F (PresetLibrary, FavouritesAreKeptInOrderInAFileWithCrLfLines)
{
    CountingListener listener;
    library().addListener (&listener);
    const auto file = userFolder.getChildFile ("favorites.txt");

    library().toggleFavourite ("Glue Bus");
    library().toggleFavourite ("Alpha");
    library().toggleFavourite ("");
    EXPECT_EQ (fileBytes (file), "Alpha\r\nGlue Bus");
    EXPECT_EQ (listener.listChanges, 2);
    EXPECT_TRUE (library().isFavourite ("Glue Bus"));
    EXPECT_FALSE (library().isFavourite ("glue bus"));

    library().removeListener (&listener);
    // On reading, lines are trimmed, blank lines skipped and a bare LF accepted; the next toggle
    // rewrites the whole file sorted.
    writeFile ("favorites.txt", "  Spaced  \r\n\r\nAlpha\nGlue Bus");
    reopen();
    EXPECT_TRUE (library().isFavourite ("Spaced"));
    EXPECT_TRUE (library().isFavourite ("Alpha"));

    library().toggleFavourite ("Glue Bus");
    EXPECT_EQ (fileBytes (file), "Alpha\r\nSpaced");
}

// The startup file holds one name without a line break and is read back trimmed. Writing an empty
// name deletes the file, and a folder in its place reads as no name.
TEST_F (PresetLibrary, TheStartupFileHoldsOneNameAndIsDeletedWhenEmpty)
{
    const auto file = userFolder.getChildFile ("startup.txt");
    EXPECT_EQ (library().readStartupPreset(), "");

    library().writeStartupPreset ("Glue Bus");
    EXPECT_EQ (fileBytes (file), "Glue Bus");
    writeFile ("startup.txt", "  Tight Snap \r\n");
    EXPECT_EQ (library().readStartupPreset(), "Tight Snap");

    library().writeStartupPreset ("");
    EXPECT_FALSE (file.exists());

    file.createDirectory(); // a folder of that name reads as empty
    EXPECT_EQ (library().readStartupPreset(), "");
}

// With nothing current, loadNext goes to index 0 and loadPrevious to the last entry; both wrap at
// the ends.
TEST_F (PresetLibrary, StepsThroughTheListWrappingAtBothEnds)
{
    const auto last = static_cast<int> (library().getEntries().size()) - 1;

    library().loadNext();
    EXPECT_EQ (library().getCurrentIndex(), 0);
    library().loadPrevious();
    EXPECT_EQ (library().getCurrentIndex(), last);
    library().loadNext();
    EXPECT_EQ (library().getCurrentIndex(), 0);
    library().loadNext();
    EXPECT_EQ (library().getCurrentIndex(), 1);

    reopen(); // nothing current: previous goes to the end
    library().loadPrevious();
    EXPECT_EQ (library().getCurrentIndex(), last);
}

TEST_F (PresetLibrary, HostileFilesInTheLibraryReadAsAbsentAndNothingOutsideIsTouched)
{
    // Each kind of file a user's folder (or a downloaded pack) can put in the place of the
    // library's own small files or of a preset: none may hang, cost memory or be written through.
    const auto outside = scratch.getChildFile ("outside.txt");
    const juce::String outsideBytes = "Glue Bus\r\n";
    // Clears whatever is at the path, then creates the requested kind there. An unknown kind
    // returns false, so the ASSERT names it.
    const auto place = [&] (const juce::File& file, const juce::String& kind)
    {
        Platform::deleteFolderTree (file);
        file.deleteFile();
        if (kind == "pipe")
            return ::mkfifo (file.getFullPathName().toRawUTF8(), 0600) == 0;
        if (kind == "dangling link")
            return juce::File ("/nonexistent/vexoran").createSymbolicLink (file, true);
        if (kind == "link outside")
            return outside.createSymbolicLink (file, true);
        if (kind == "folder")
            return file.createDirectory().wasOk();
        // truncate extends the empty file to 2 GiB without writing its data.
        if (kind == "2 GiB sparse")
            return file.create().wasOk() && ::truncate (file.getFullPathName().toRawUTF8(), 2147483648LL) == 0;
        if (kind == "/dev/zero link")
            return juce::File ("/dev/zero").createSymbolicLink (file, true);
        return false;
    };

    for (const auto* kind : { "pipe", "dangling link", "link outside", "folder", "2 GiB sparse", "/dev/zero link" })
    {
        outside.replaceWithText (outsideBytes);
        for (const auto* name : { "favorites.txt", "startup.txt", "Hostile.preset" })
            ASSERT_TRUE (place (userFolder.getChildFile (name), kind)) << kind << " " << name;

        // Reopening must finish within five seconds, so a read that blocks on the pipe or keeps
        // reading from /dev/zero fails the test.
        const auto start = std::chrono::steady_clock::now();
        reopen();
        EXPECT_LT (std::chrono::steady_clock::now() - start, std::chrono::seconds (5)) << kind;
        EXPECT_FALSE (library().isFavourite ("Glue Bus")) << kind;
        EXPECT_EQ (library().readStartupPreset(), "") << kind;
        EXPECT_FALSE (names().contains ("Hostile")) << kind;

        // The writes must not follow a link into the outside file, whose bytes must stay unchanged
        // for every kind.
        library().toggleFavourite ("Alpha");
        library().writeStartupPreset ("Alpha");
        EXPECT_EQ (fileBytes (outside), outsideBytes) << kind;
    }
}
