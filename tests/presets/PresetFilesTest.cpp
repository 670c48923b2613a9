/*
 * Tests how the preset library writes, reads, renames, duplicates and deletes preset files in the
 * user folder, through PresetLibraryFixture. Tests usually write files and call rescan so the
 * library's entry list matches the disk. They then act through library() or the free functions of
 * PresetOperations and check both the disk and the library's current index and dirty flag.
 * FileSizeLimit lowers the process's file-size limit for as long as an instance lives, so writes
 * fail part-way as on a full disk.
 */
#include "PresetTestSupport.h"

#include "engine/ParameterIDs.h"
#include "presets/PresetConstants.h"
#include "presets/PresetFiles.h"
#include "presets/PresetOperations.h"

#include <csignal>
#include <sys/resource.h>

using namespace Vexoran;
using namespace Vexoran::Testing;

using PresetFiles = PresetLibraryFixture;

namespace
{
// Repeats a two-byte UTF-8 character, so the name's byte length is twice its character count: 100
// characters are 200 bytes and 128 are 256.
juce::String twoByteName (int characters)
{
    return juce::String::repeatedString (juce::String::fromUTF8 ("\xC3\xA9"), characters);
}

/** Makes every write past `bytes` fail, as a full disk would, for as long as it lives. */
struct FileSizeLimit
{
    // Saves the current limit and the SIGXFSZ handler before changing either. Ignoring the signal
    // makes a write past the limit return an error instead of taking the signal's default action,
    // which ends the process. Only the soft limit is lowered, so the destructor can raise it back.
    explicit FileSizeLimit (rlim_t bytes)
    {
        getrlimit (RLIMIT_FSIZE, &previous);
        previousHandler = std::signal (SIGXFSZ, SIG_IGN);
        rlimit limit = previous;
        limit.rlim_cur = bytes;
        setrlimit (RLIMIT_FSIZE, &limit);
    }

    // The limit is restored before the old handler, so the old handler is back only once no write
    // can exceed the lowered limit.
    ~FileSizeLimit()
    {
        setrlimit (RLIMIT_FSIZE, &previous);
        std::signal (SIGXFSZ, previousHandler);
    }

    rlimit previous {};
    // Holds whatever std::signal returned, handed back unchanged on restore.
    void (*previousHandler) (int) = nullptr;
};
} // namespace

// Each row is a typed name and the name its file is saved under, or empty when saving must fail
// and write nothing. Device names are refused with an extension or a trailing space but accepted
// inside a longer name. Slashes are dropped and outer spaces trimmed, while a leading dot or a
// name made only of forbidden characters is refused.
TEST_F (PresetFiles, NamesAreCleanedThenCheckedBeforeSaving)
{
    const struct
    {
        juce::String typed;
        juce::String savedAs; // empty: refused
    } cases[] = {
        { "Com1", {} },
        { "com1.old", {} },
        { "LPT9 ", {} },
        { "Com1 mix", "Com1 mix" },
        { ".hidden", {} },
        { "a/b", "ab" },
        { "  Padded  ", "Padded" },
        { "\"?*", {} },
        { juce::String::repeatedString ("x", 201), juce::String::repeatedString ("x", 128) }, // cut to 128 first
        { twoByteName (128), {} },                                                          // 256 bytes of UTF-8
        { twoByteName (100), twoByteName (100) },
    };

    for (const auto& c : cases)
    {
        // Counted before each save so a refused name can be shown to have added no file.
        const auto before = userFolder.findChildFiles (juce::File::findFiles, false, "*.preset").size();
        EXPECT_EQ (library().saveUserPreset (c.typed), c.savedAs.isNotEmpty()) << c.typed;
        if (c.savedAs.isNotEmpty())
        {
            EXPECT_TRUE (userFolder.getChildFile (c.savedAs + ".preset").existsAsFile()) << c.typed;
            EXPECT_EQ (currentName(), c.savedAs);
        }
        else
        {
            EXPECT_EQ (userFolder.findChildFiles (juce::File::findFiles, false, "*.preset").size(), before) << c.typed;
        }
    }

    // isValidPresetName takes the name as given, without the cut to 128 that saving applies first:
    // 200 characters pass and 201 fail.
    EXPECT_FALSE (isValidPresetName (juce::String::repeatedString ("x", 201)));
    EXPECT_TRUE (isValidPresetName (juce::String::repeatedString ("x", 200)));
}

// A 270,000-character root attribute makes the saved document too large to read back. Both an
// overwrite and a new name are refused, the existing file keeps its exact bytes and no new file
// appears. At 200,000 characters the save succeeds and readPresetFile reads the file again.
TEST_F (PresetFiles, ASoundTooLargeToLoadAgainIsNotSavedAndTheOldPresetStays)
{
    ASSERT_TRUE (library().saveUserPreset ("Mine"));
    const auto before = fileBytes (userFolder.getChildFile ("Mine.preset"));

    // Extra attributes a host state carried in: the file would pass the read limit.
    tree().state.setProperty ("extra", juce::String::repeatedString ("x", 270000), nullptr);
    EXPECT_FALSE (library().saveUserPreset ("Mine"));
    EXPECT_FALSE (library().saveUserPreset ("Other"));
    EXPECT_EQ (fileBytes (userFolder.getChildFile ("Mine.preset")), before);
    EXPECT_FALSE (userFolder.getChildFile ("Other.preset").exists());

    // Just under the limit it is saved and loads again.
    tree().state.setProperty ("extra", juce::String::repeatedString ("x", 200000), nullptr);
    ASSERT_TRUE (library().saveUserPreset ("Other"));
    juce::String text;
    EXPECT_TRUE (readPresetFile (userFolder.getChildFile ("Other.preset"), text));
}

// A saved file starts with the declaration, then two CRLFs and the root element, and every line
// break is CRLF. The vexoranPreset attributes are stripped while other root attributes stay.
// Saving makes the saved name current and clean, and loading it restores the values.
TEST_F (PresetFiles, ASavedPresetIsTheWholeSoundInTheMultiLineFormWithoutTheLibraryAttributes)
{
    set (ParamID::compAmount, 42.5f);
    set (ParamID::distMode, 1.0f);
    tree().state.setProperty (Presets::presetNameAttribute, "Glue Bus", nullptr);
    tree().state.setProperty ("extra", "kept", nullptr);

    ASSERT_TRUE (library().saveUserPreset ("Mine"));
    const auto bytes = fileBytes (userFolder.getChildFile ("Mine.preset"));
    EXPECT_TRUE (bytes.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<Vexoran"));
    EXPECT_FALSE (bytes.replace ("\r\n", "").containsChar ('\n'));
    EXPECT_FALSE (bytes.contains ("vexoranPreset"));
    EXPECT_TRUE (bytes.contains ("extra=\"kept\""));
    // Takes the text between the last line break before the first compAmount and that id, which
    // must be exactly a two-space indent and the start of the PARAM tag.
    EXPECT_EQ (bytes.upToFirstOccurrenceOf ("compAmount", false, false).fromLastOccurrenceOf ("\r\n", false, false), "  <PARAM id=\"");

    EXPECT_EQ (currentName(), "Mine");
    EXPECT_FALSE (library().isDirty());

    set (ParamID::compAmount, 0.0f);
    ASSERT_TRUE (library().loadPreset (indexOf ("Mine")));
    EXPECT_NEAR (value (ParamID::compAmount), 42.5f, 1e-4f);
    EXPECT_EQ (value (ParamID::distMode), 1.0f);
}

TEST_F (PresetFiles, ThePresetBarOverwritesInPlaceWhileThePopupRefusesTakenNames)
{
    set (ParamID::tapeSat, 10.0f);
    ASSERT_TRUE (library().saveUserPreset ("Mine"));
    set (ParamID::tapeSat, 70.0f);
    // Saving under the current name overwrites the existing file, so the list stays at the 51
    // factory entries plus this one, 52.
    ASSERT_TRUE (library().saveUserPreset (currentName())); // the save button on a file preset
    EXPECT_TRUE (fileBytes (userFolder.getChildFile ("Mine.preset")).contains ("value=\"70.0\""));
    EXPECT_EQ (names().size(), 52);

    writePreset ("ab.preset");
    rescan();
    // Names are compared after the same cleaning as saving and ignoring case, against user files
    // and factory names alike. "a/b" cleans to "ab", which the file just written uses. Names that
    // can never be saved, such as Com1, ".x" or an empty one, also report as taken.
    for (const auto* taken : { "Mine", "mine", " MINE ", "Glue Bus", "glue bus", "a/b", "Com1", ".x", "" })
        EXPECT_TRUE (isNameTaken (library(), taken)) << taken;
    EXPECT_FALSE (isNameTaken (library(), "Fresh"));
    EXPECT_FALSE (isNameTaken (library(), "Glue Bus 2"));
}

// A pack file is never overwritten: saving under its name creates a file of that name in the user
// folder, and the pack file keeps its bytes.
TEST_F (PresetFiles, SavingWhileAPackPresetIsCurrentWritesIntoTheUserFolder)
{
    const auto packFile = writePreset ("Packs/Kit/Snare.preset", "<PARAM id=\"tapeSat\" value=\"5\"/>");
    rescan();
    ASSERT_TRUE (library().loadPreset (indexOf ("Snare")));
    const auto packBefore = fileBytes (packFile);

    set (ParamID::tapeSat, 66.0f);
    ASSERT_TRUE (library().saveUserPreset (currentName()));
    EXPECT_TRUE (userFolder.getChildFile ("Snare.preset").existsAsFile());
    EXPECT_EQ (fileBytes (packFile), packBefore);
}

// Under a 512-byte limit, a save of a file over 1,000 bytes and a direct replaceFileWithText both
// fail part-way. Afterwards the old file is byte-for-byte whole and the folder holds only that one
// file.
TEST_F (PresetFiles, AFailedWriteLeavesTheOldFileWhole)
{
    set (ParamID::tapeSat, 10.0f);
    ASSERT_TRUE (library().saveUserPreset ("Keep"));
    const auto file = userFolder.getChildFile ("Keep.preset");
    const auto before = fileBytes (file);
    ASSERT_GT (before.length(), 1000);

    set (ParamID::tapeSat, 90.0f);
    {
        const FileSizeLimit fullDisk (512); // the write stops half-way
        EXPECT_FALSE (library().saveUserPreset ("Keep"));
        EXPECT_FALSE (replaceFileWithText (file, juce::String::repeatedString ("y", 4096)));
    }

    EXPECT_EQ (fileBytes (file), before);
    EXPECT_EQ (userFolder.findChildFiles (juce::File::findFiles, false, "*").size(), 1); // no temporary file left
    // Once the limit is lifted the same call succeeds and writes each LF as CRLF.
    EXPECT_TRUE (replaceFileWithText (file, "a\nb"));
    EXPECT_EQ (fileBytes (file), "a\r\nb");
}

TEST_F (PresetFiles, LoadsFilesUpTo262144Bytes)
{
    // Pads with spaces so the document is exactly size bytes, which holds because every character
    // is ASCII.
    const auto document = [] (int size) {
        const juce::String head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <Vexoran><PARAM id=\"tapeSat\" value=\"33\"/>";
        const juce::String tail = "</Vexoran>";
        return head + juce::String::repeatedString (" ", size - head.length() - tail.length()) + tail;
    };
    writeFile ("Fits.preset", document (262144));
    writeFile ("Too Big.preset", document (262145));
    writeFile ("Broken.preset", "<Vexoran><PARAM id=\"tapeSat\" value=\"1\"></Vexoran>");
    rescan();
    ASSERT_EQ (userFolder.getChildFile ("Fits.preset").getSize(), 262144);

    ASSERT_TRUE (library().loadPreset (indexOf ("Fits")));
    EXPECT_EQ (value (ParamID::tapeSat), 33.0f);

    // After a failed load, whether of an oversized or a malformed file, the values, the current
    // index and the dirty flag all stay as they were.
    set (ParamID::compAmount, 12.0f); // marks "Fits" changed
    const auto current = library().getCurrentIndex();
    for (const auto* name : { "Too Big", "Broken" })
    {
        EXPECT_FALSE (library().loadPreset (indexOf (name))) << name;
        EXPECT_EQ (value (ParamID::tapeSat), 33.0f);
        EXPECT_EQ (value (ParamID::compAmount), 12.0f);
        EXPECT_EQ (library().getCurrentIndex(), current);
        EXPECT_TRUE (library().isDirty());
    }

    userFolder.getChildFile ("Fits.preset").deleteFile();
    // The file is read again at load time, so a file deleted since the scan fails. Indices outside
    // the list, such as -1 or 10000, are refused.
    EXPECT_FALSE (library().loadPreset (indexOf ("Fits"))); // gone since the scan
    EXPECT_FALSE (library().loadPreset (-1));
    EXPECT_FALSE (library().loadPreset (10000));
}

// readPresetText applies the 262144-byte limit and refuses malformed UTF-8. A cancel flag that is
// already set makes it fail even on a short, valid stream.
TEST_F (PresetFiles, ReadingStopsAtTheLimitOrWhenCancelled)
{
    juce::String text;
    juce::MemoryInputStream fine ("<Vexoran/>", 10, false);
    EXPECT_TRUE (readPresetText (fine, text));
    EXPECT_EQ (text, "<Vexoran/>");

    const std::string big (262145, ' ');
    juce::MemoryInputStream tooLong (big.data(), big.size(), false);
    EXPECT_FALSE (readPresetText (tooLong, text));

    std::atomic<bool> cancel { true };
    juce::MemoryInputStream cancelled ("<Vexoran/>", 10, false);
    EXPECT_FALSE (readPresetText (cancelled, text, &cancel));

    juce::MemoryInputStream badUtf8 ("<Vexoran a=\"\xC0\xAF\"/>", 17, false);
    EXPECT_FALSE (readPresetText (badUtf8, text));
}

// Renaming cleans the new name as saving does, moves the file and makes the renamed preset
// current. The startup file is rewritten only when it named the preset being renamed.
TEST_F (PresetFiles, RenameMovesTheFileAndKeepsTheStartupNameInStep)
{
    writePreset ("Old.preset");
    writePreset ("Other.preset");
    writePreset ("Packs/Kit/Packed.preset");
    rescan();
    library().writeStartupPreset ("Old");

    ASSERT_TRUE (renamePreset (library(), indexOf ("Old"), "New/Name"));
    EXPECT_FALSE (userFolder.getChildFile ("Old.preset").exists());
    EXPECT_TRUE (userFolder.getChildFile ("NewName.preset").existsAsFile());
    EXPECT_EQ (library().readStartupPreset(), "NewName");
    EXPECT_EQ (currentName(), "NewName");

    ASSERT_TRUE (renamePreset (library(), indexOf ("Other"), "Another"));
    EXPECT_EQ (library().readStartupPreset(), "NewName");
    EXPECT_EQ (currentName(), "Another");

    // A pack preset moves into the user folder, and its empty pack stays as it is.
    ASSERT_TRUE (renamePreset (library(), indexOf ("Packed"), "Unpacked"));
    EXPECT_TRUE (userFolder.getChildFile ("Unpacked.preset").existsAsFile());
    EXPECT_EQ (library().getEntries()[static_cast<size_t> (library().getCurrentIndex())].group, "User Presets");

    // Refused renames leave the file's bytes unchanged: a taken name, a device name, and a factory
    // preset that has no file.
    const auto anotherBytes = fileBytes (userFolder.getChildFile ("Another.preset"));
    EXPECT_FALSE (renamePreset (library(), indexOf ("Another"), "NewName")); // taken
    EXPECT_FALSE (renamePreset (library(), indexOf ("Another"), "Com3"));
    EXPECT_FALSE (renamePreset (library(), indexOf ("Glue Bus"), "Mine")); // factory presets are not files
    EXPECT_EQ (fileBytes (userFolder.getChildFile ("Another.preset")), anotherBytes);

    // Renaming to the same name returns true but notifies no listener of either kind.
    CountingListener listener;
    library().addListener (&listener);
    EXPECT_TRUE (renamePreset (library(), indexOf ("Another"), "Another")); // its own name: nothing happens
    EXPECT_EQ (listener.listChanges + listener.currentChanges, 0);
    library().removeListener (&listener);
}

TEST_F (PresetFiles, DuplicatesAreNamedCopyThenCopy2AndHoldTheSourceDocument)
{
    // Each duplicate takes the first free name, " Copy" then " Copy 2". For a factory source, the
    // copy's bytes equal that entry's stored data string.
    ASSERT_TRUE (duplicatePreset (library(), indexOf ("Glue Bus")));
    ASSERT_TRUE (duplicatePreset (library(), indexOf ("Glue Bus")));
    EXPECT_EQ (currentName(), "Glue Bus Copy 2");

    const auto copy = userFolder.getChildFile ("Glue Bus Copy.preset");
    ASSERT_TRUE (copy.existsAsFile());
    EXPECT_TRUE (userFolder.getChildFile ("Glue Bus Copy 2.preset").existsAsFile());
    EXPECT_EQ (fileBytes (copy), library().getEntries()[3].data); // the factory document, 7 parameters

    // A copy's copy counts on from the original's name, and holds the copy's document.
    ASSERT_TRUE (duplicatePreset (library(), indexOf ("Glue Bus Copy")));
    EXPECT_EQ (currentName(), "Glue Bus Copy 3");
    EXPECT_EQ (fileBytes (userFolder.getChildFile ("Glue Bus Copy 3.preset")), fileBytes (copy));
    EXPECT_FALSE (userFolder.getChildFile ("Glue Bus Copy Copy.preset").exists());

    // Duplicating Init gives an empty document that resets every parameter when loaded.
    ASSERT_TRUE (duplicatePreset (library(), indexOf ("Init")));
    set (ParamID::stereoWidth, 180.0f);
    ASSERT_TRUE (library().loadPreset (indexOf ("Init Copy")));
    EXPECT_EQ (value (ParamID::stereoWidth), 100.0f);
    // An index outside the list is refused.
    EXPECT_FALSE (duplicatePreset (library(), 9999));
}

TEST_F (PresetFiles, CopiesOfCopiesCountOnAndOtherNamesKeepTheirEnding)
{
    // The existing names stay as they are; only the new copy's name is chosen.
    for (const auto* name : { "Alpha Copy", "Beta Copy 2", "Copy", "Take 2", "Gamma Copy 1", "Delta Copy 02", "Eps copy" })
        writePreset (juce::String (name) + ".preset");
    rescan();

    struct Case
    {
        const char* source;
        const char* copy;
    };
    // Each row duplicates an existing preset and checks the name chosen. The loop that follows
    // confirms that no source file was renamed or removed.
    const Case cases[] = {
        { "Alpha Copy", "Alpha Copy 2" },          // "Alpha Copy" itself is taken
        { "Alpha Copy 2", "Alpha Copy 3" },        // the copy just made, duplicated again
        { "Beta Copy 2", "Beta Copy" },            // the first free name of "Beta"
        { "Copy", "Copy Copy" },                   // a name that is only the ending keeps it
        { "Take 2", "Take 2 Copy" },               // a number without " Copy" is part of the name
        { "Gamma Copy 1", "Gamma Copy 1 Copy" },   // copies are never numbered 1 ...
        { "Delta Copy 02", "Delta Copy 02 Copy" }, // ... nor with a leading zero
        { "Eps copy", "Eps copy Copy" },           // the ending is matched as written
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.source);
        ASSERT_TRUE (duplicatePreset (library(), indexOf (c.source)));
        EXPECT_EQ (currentName(), c.copy);
        EXPECT_TRUE (userFolder.getChildFile (juce::String (c.copy) + ".preset").existsAsFile());
    }
    for (const auto* name : { "Alpha Copy", "Beta Copy 2", "Copy", "Take 2", "Gamma Copy 1", "Delta Copy 02", "Eps copy" })
        EXPECT_TRUE (userFolder.getChildFile (juce::String (name) + ".preset").existsAsFile()) << name;
}

// A pack folder is removed together with any other files in it once its last preset is deleted,
// while Packs itself stays. Deleting a factory entry leaves the list unchanged.
TEST_F (PresetFiles, DeletingTheLastPresetOfAPackRemovesThePackAndItsGroup)
{
    writePreset ("Packs/Kit/One.preset");
    writePreset ("Packs/Kit/Two.preset");
    writeFile ("Packs/Kit/readme.txt", "extra");
    rescan();

    library().deleteUserPreset (indexOf ("One"));
    EXPECT_TRUE (userFolder.getChildFile ("Packs/Kit").isDirectory());
    library().deleteUserPreset (indexOf ("Two"));
    EXPECT_FALSE (userFolder.getChildFile ("Packs/Kit").exists());
    EXPECT_FALSE (library().getGroupNames().contains ("Kit"));
    EXPECT_TRUE (userFolder.getChildFile ("Packs").isDirectory());

    library().deleteUserPreset (indexOf ("Glue Bus")); // not a file: nothing happens
    EXPECT_EQ (indexOf ("Glue Bus"), 3);
}

// When the current preset is deleted, another entry with the same name becomes current if one
// exists, here the Drums pack's Kick; otherwise the index becomes -1.
TEST_F (PresetFiles, DeletingTheCurrentPresetLeavesNoneCurrentUnlessAnotherHasItsName)
{
    writePreset ("Kick.preset");
    writePreset ("Packs/Drums/Kick.preset");
    writePreset ("Snare.preset");
    rescan();

    ASSERT_TRUE (library().loadPreset (indexOf ("Kick")));
    EXPECT_EQ (library().getEntries()[static_cast<size_t> (library().getCurrentIndex())].group, "User Presets");
    library().deleteUserPreset (library().getCurrentIndex());
    EXPECT_EQ (currentName(), "Kick");
    EXPECT_EQ (library().getEntries()[static_cast<size_t> (library().getCurrentIndex())].group, "Drums");

    ASSERT_TRUE (library().loadPreset (indexOf ("Snare")));
    library().deleteUserPreset (library().getCurrentIndex());
    EXPECT_EQ (library().getCurrentIndex(), -1);
}

// Only the user preset and the pack preset are removed and counted. A file outside the user
// folder, a folder, a missing file and an empty File are skipped.
TEST_F (PresetFiles, BatchDeleteRemovesOnlyPresetFilesInsideTheUserFolder)
{
    const auto one = writePreset ("One.preset");
    const auto packed = writePreset ("Packs/Solo/Only.preset");
    const auto kept = writePreset ("Kept.preset");
    rescan();
    ASSERT_TRUE (library().loadPreset (indexOf ("Kept")));

    const auto outside = juce::File (juce::String (temporaryHome())).getChildFile ("outside.preset");
    outside.replaceWithText ("<Vexoran/>");

    const auto deleted = deletePresetFiles (library(), { one, packed, outside, userFolder.getChildFile ("Packs"),
                                                         userFolder.getChildFile ("missing.preset"), juce::File() });
    // Removing Solo's only preset also removes that pack folder, while the loaded preset stays
    // current. An empty list returns 0.
    EXPECT_EQ (deleted, 2);
    EXPECT_FALSE (one.exists());
    EXPECT_FALSE (userFolder.getChildFile ("Packs/Solo").exists());
    EXPECT_TRUE (outside.existsAsFile());
    EXPECT_TRUE (kept.existsAsFile());
    EXPECT_EQ (currentName(), "Kept");
    EXPECT_EQ (deletePresetFiles (library(), {}), 0);
    outside.deleteFile();
}

// The texts are compared exactly; the count picks "preset" for 1 and "presets" for 3.
TEST (PresetMessages, AreTheFixedTexts)
{
    EXPECT_EQ (removePresetQuestion ("Kick"), "Remove \"Kick\" from disk? This can't be undone.");
    EXPECT_EQ (removePresetsQuestion (1), "Remove 1 preset from disk? This can't be undone.");
    EXPECT_EQ (removePresetsQuestion (3), "Remove 3 presets from disk? This can't be undone.");
}
