/*
 * Tests preset pack import and export against a library fixture. Archives are assembled in a
 * scratch folder from ZipEntry values, imported through startImport, and polled with finishImport
 * until they finish. Refusals are proven by comparing a snapshot of the user data folder taken
 * before and after. Export tests read the written zip back through juce::ZipFile, the unzip tool,
 * raw DOS time fields and a fresh import. Other tests plant staging folders, publish plans and
 * held names, then call reopen() or import to check what start-up sweeps and name choices leave
 * behind. Several tests use POSIX calls (mkfifo, truncate, symbolic links).
 */
#include "presets/ImportJob.h"
#include "presets/PresetConstants.h"
#include "presets/PresetPacks.h"

#include "diagnostics/OrphanedThreads.h"
#include "platform/SafeFiles.h"
#include "presets/PresetTestSupport.h"
#include "support/ZipAssembler.h"

#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

using namespace Vexoran;
using namespace Vexoran::Testing;

namespace
{
// The default empty body gives the smallest text the tests import successfully; callers pass PARAM
// elements or padding as the body.
juce::String presetText (const juce::String& body = {})
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Vexoran>" + body + "</Vexoran>\n";
}

/** A preset of roughly `bytes` bytes: the padding is a comment, which the gates accept. */
juce::String paddedPresetText (int bytes) { return presetText ("<!--" + juce::String::repeatedString ("x", bytes) + "-->"); }

// The name is passed through as the entry path, so it may carry folders and either slash, which is
// how the layout cases are built.
ZipEntry preset (const juce::String& name) { return zipEntry (name, presetText()); }

/** Every file and folder under root, hidden ones included, with the files' bytes. */
std::map<juce::String, juce::String> snapshot (const juce::File& root)
{
    // Keys are paths relative to root, and std::map equality compares keys and values both, so a
    // comparison catches any added, removed or renamed entry and any changed bytes.
    std::map<juce::String, juce::String> result;
    for (const auto& entry : juce::RangedDirectoryIterator (root, true, "*", juce::File::findFilesAndDirectories))
    {
        const auto& file = entry.getFile();
        result[file.getRelativePathFrom (root)] = file.isDirectory() ? juce::String ("<folder>") : fileBytes (file);
    }
    return result;
}

bool hasStagingFolder (const juce::File& userFolder)
{
    // Only direct children of the user folder count, only folders, and links are not followed, so
    // a link or plain file carrying a staging name does not register.
    return ! userFolder.findChildFiles (juce::File::findDirectories, false, juce::String (Presets::stagingPrefix) + "*", juce::File::FollowSymlinks::no).isEmpty();
}

// Imported files can come back with CRLF line ends (see the Glue 2 test), so byte comparisons with
// a source go through this first.
juce::String normalisedLineEnds (const juce::String& text) { return text.replace ("\r\n", "\n"); }

// A fresh UUID after the prefix gives each planted folder a distinct name of the shape the
// start-up sweep looks for.
juce::String newStagingName() { return Presets::stagingPrefix + juce::Uuid().toString(); }

/** A preset file name of exactly `bytes` bytes of UTF-8, extension included. Mostly characters of
    three bytes, so that it stays within JUCE's 128-character rule for file names. */
juce::String presetNameOfBytes (int bytes)
{
    // Example, assuming the seven-byte extension ".preset": for 255 bytes the stem is 248 bytes,
    // which is 82 three-byte characters (246 bytes) plus "aa", for 84 characters plus the
    // extension.
    const auto stemBytes = bytes - static_cast<int> (std::strlen (Presets::presetExtension));
    const juce::String wide (juce::CharPointer_UTF8 ("\xe3\x83\x89"));
    return juce::String::repeatedString (wide, stemBytes / 3) + juce::String::repeatedString ("a", stemBytes % 3) + Presets::presetExtension;
}

// Shared helpers over PresetLibraryFixture. scratch holds the test's sources and archives,
// userFolder is what imports write into, and library() runs the jobs.
class PresetPacks : public PresetLibraryFixture
{
protected:
    // Uses EXPECT_TRUE rather than ASSERT_TRUE because gtest's fatal assertions only compile in
    // functions returning void. Calling it again with the same name rewrites the file.
    juce::File archive (const juce::String& name, const std::vector<ZipEntry>& entries)
    {
        const auto file = scratch.getChildFile (name);
        EXPECT_TRUE (writeZip (file, entries));
        return file;
    }

    // Polls every 2 ms for up to 20 seconds and returns the last outcome seen. On timeout,
    // finished is still false, which callers check.
    ImportOutcome import (const juce::File& source)
    {
        library().startImport (source);
        const auto deadline = juce::Time::getMillisecondCounter() + 20000;
        for (;;)
        {
            const auto outcome = finishImport (library());
            if (outcome.finished || juce::Time::getMillisecondCounter() > deadline)
                return outcome;
            juce::Thread::sleep (2);
        }
    }

    /** Imports the source, expects failure and a user data folder exactly as before. */
    void expectRefused (const juce::File& source, const juce::String& what)
    {
        // Besides the folder contents, this checks that the outcome is finished but not ok, that
        // no group is named, and that no job is left on the library.
        const auto before = snapshot (userFolder);
        const auto outcome = import (source);
        EXPECT_TRUE (outcome.finished) << what;
        EXPECT_FALSE (outcome.ok) << what;
        EXPECT_TRUE (outcome.group.isEmpty()) << what;
        EXPECT_EQ (snapshot (userFolder), before) << what;
        EXPECT_FALSE (library().hasImportJob()) << what;
    }

    // Only file entries of the group are taken. sort (true) ignores case, so the result can be
    // compared with a literal array regardless of scan order.
    juce::StringArray presetsIn (const juce::String& group)
    {
        juce::StringArray found;
        for (const auto& entry : library().getEntries())
            if (entry.isFile() && entry.group == group)
                found.add (entry.name);
        found.sort (true);
        return found;
    }

    /** A user preset and a pack already in the library, so a refusal has something to keep. */
    void addExistingPresets()
    {
        // Kick (inputGain 2) sits among the user presets and Tape in the pack Glue. Later tests
        // rely on these names being taken, which turns imports into "Kick 2" and "Glue 2".
        writePreset ("Kick.preset", "<PARAM id=\"inputGain\" value=\"2\"/>");
        writePreset ("Packs/Glue/Tape.preset");
        rescan();
    }
};
} // namespace

// Accepted are plain names, inner spaces and non-ASCII letters. Refused are empty names, edge
// spaces, leading or trailing dots, "..", either slash, the characters : ? " < > | *, and control
// characters including tab and DEL.
TEST (PresetPackNames, SafePathComponents)
{
    const std::vector<std::pair<const char*, bool>> cases {
        { "Kick.preset", true },  { "Kick 2", true },       { "Batería", true },
        { "", false },            { " Kick", false },       { "Kick ", false },
        { ".hidden", false },     { "Kick.", false },       { "..", false },
        { "a..b", false },        { "a/b", false },         { "a\\b", false },
        { "a:b", false },         { "what?", false },       { "a\"b", false },
        { "x<y>", false },        { "pipe|d", false },      { "star*", false },
        { "Kick\x01", false },    { "Tab\there", false },   { "Del\x7f", false },
    };
    // The component is quoted so that a leading or trailing space shows in the failure message.
    for (const auto& [component, safe] : cases)
        EXPECT_EQ (isSafePathComponent (component), safe) << '"' << component << '"';
}

TEST_F (PresetPacks, HostileOrInvalidArchivesFailWholeAndChangeNothing)
{
    // With presets already present, snapshot equality shows a refusal kept them as well as adding
    // nothing.
    addExistingPresets();

    std::vector<ZipEntry> manyEntries { preset ("Kick.preset") };
    // One preset plus 1,024 notes makes 1,025 entries, one more than EntryLimitIsInclusive
    // accepts.
    for (int i = 1; i < 1025; ++i)
        manyEntries.push_back (zipEntry ("notes/" + juce::String (i) + ".txt", "not a preset"));

    // The entry really holds about 300,000 bytes, but the declared size is lowered to 1,000 below.
    auto lyingSize = zipEntry ("Big.preset", paddedPresetText (300000), false);
    lyingSize.declaredSize = 1000;

    std::vector<ZipEntry> tooMuchText;
    // 1,024 entries of 16,400 padding bytes already total 16,793,600 bytes, over 16 MiB
    // (16,777,216). Each entry stays under 256 KiB and the count stays within the limit, so only
    // the total is at fault.
    for (int i = 0; i < 1024; ++i)
        tooMuchText.push_back (zipEntry ("P" + juce::String (i) + ".preset", paddedPresetText (16400)));

    // Several cases mix good entries with one bad one, showing that a single bad entry refuses the
    // whole archive. The ZipEntry literals with an empty first field and a byte string last give
    // entry names as raw bytes. "Declared too large" uses 262,200 bytes of padding, over 262,144
    // (256 KiB).
    const std::vector<std::pair<const char*, std::vector<ZipEntry>>> cases {
        { "a '..' component", { preset ("Good.preset"), preset ("../Evil.preset") } },
        { "a '..' inside a name", { preset ("a..b/Kick.preset") } },
        { "a folder with a leading dot", { preset (".secret/Kick.preset") } },
        { "a folder with a trailing dot", { preset ("dir./Kick.preset") } },
        { "a file with a leading dot", { preset (".Kick.preset") } },
        { "an empty component", { preset ("a//Kick.preset") } },
        { "a leading slash", { preset ("/Kick.preset") } },
        { "a backslash leading out", { preset ("..\\Kick.preset") } },
        { "mixed layouts", { preset ("Packs/Drums/Kick.preset"), preset ("Other/Snare.preset") } },
        { "one pack in two letter cases", { preset ("Packs/Drums/Kick.preset"), preset ("Packs/drums/Snare.preset") } },
        { "the same entry twice", { preset ("Kick.preset"), preset ("Kick.preset") } },
        { "one name in two letter cases", { preset ("Kick.preset"), preset ("KICK.preset") } },
        { "A/x and B/x in a flat archive", { preset ("A/x.preset"), preset ("B/x.preset") } },
        { "a pack entry too deep", { preset ("Packs/Drums/Extra/Kick.preset") } },
        { "a pack entry without a folder", { preset ("Packs/Drums/Kick.preset"), preset ("packs/Kick.preset") } },
        { "1,025 entries", manyEntries },
        { "no preset entry", { zipEntry ("readme.txt", "hello"), zipEntry ("Kick.presets", presetText()) } },
        { "an empty archive", {} },
        { "an entry larger than its declared size", { lyingSize } },
        { "an entry declared too large", { zipEntry ("Big.preset", paddedPresetText (262200)) } },
        { "one invalid preset among good ones", { preset ("A.preset"), zipEntry ("B.preset", "<Vexoran><PARAM"), preset ("C.preset") } },
        { "a name that is not UTF-8", { ZipEntry { {}, preset ("x").content, true, 0, std::nullopt, "Drums/Sn\x9f\x90" "e.preset" } } },
        { "a stray continuation byte in a name", { ZipEntry { {}, preset ("x").content, true, 0, std::nullopt, "Packs/Drums/K\x80" "ck.preset" } } },
        { "an overlong slash in a name", { ZipEntry { {}, preset ("x").content, true, 0, std::nullopt, "..\xc0\xaf" "Kick.preset" } } },
        { "a name with a control character", { preset ("Kick\x01.preset") } },
        { "text that is not UTF-8", { ZipEntry { "A.preset", juce::MemoryBlock ("<Vexoran>\xff\xfe</Vexoran>", 21), true, 0, std::nullopt, {} } } },
        { "more than 16 MiB of text", tooMuchText },
    };

    // Each case is written to the same case.zip, and archive() replaces it each round.
    for (const auto& [what, entries] : cases)
        expectRefused (archive ("case.zip", entries), what);

    // Not archives at all.
    const auto notZip = scratch.getChildFile ("pack.rar");
    // Valid ZIP bytes under a .rar name: the refusal here comes from the extension, not the
    // content.
    const auto zipBytes = assembleZip ({ preset ("Kick.preset") });
    notZip.replaceWithData (zipBytes.getData(), zipBytes.getSize());
    expectRefused (notZip, "an archive without the .zip extension");
    const auto garbage = scratch.getChildFile ("garbage.zip");
    // Starts with "PK" like a real archive, but nothing after it parses.
    garbage.replaceWithText ("PK this is not a zip file");
    expectRefused (garbage, "a file that is not a ZIP archive");
    expectRefused (scratch.getChildFile ("missing.zip"), "a source that does not exist");
}

TEST_F (PresetPacks, OtherEntriesAreSkippedWhateverTheirNames)
{
    // Both odd entries are .txt files: one with a name that is not UTF-8, one climbing out with
    // "..". Entries that are not presets are skipped before their names are judged, so the import
    // succeeds and the group takes the archive's stem "Mixed".
    const auto outcome = import (archive ("Mixed.zip", { preset ("Kick.preset"),
                                                         ZipEntry { {}, juce::MemoryBlock ("x", 1), true, 0, std::nullopt, "Lis\x80mich.txt" },
                                                         zipEntry ("../../outside.txt", "ignored") }));
    ASSERT_TRUE (outcome.ok);
    EXPECT_EQ (presetsIn ("Mixed"), juce::StringArray ({ "Kick" }));
}

TEST_F (PresetPacks, EntryLimitIsInclusive)
{
    // One preset plus 1,023 notes is exactly 1,024 entries, the most allowed.
    std::vector<ZipEntry> entries { preset ("Kick.preset") };
    for (int i = 1; i < 1024; ++i)
        entries.push_back (zipEntry ("notes/" + juce::String (i) + ".txt", "not a preset"));

    const auto outcome = import (archive ("Notes.zip", entries));
    ASSERT_TRUE (outcome.ok);
    EXPECT_EQ (outcome.group, "Notes");
    EXPECT_EQ (presetsIn ("Notes"), juce::StringArray ({ "Kick" }));
}

TEST_F (PresetPacks, FlatArchiveBecomesOnePackNamedAfterTheArchive)
{
    addExistingPresets();
    // No top-level Packs folder makes this a flat archive. Presets from Drums and More are
    // gathered into one pack, the backslash is taken as a separator, the upper-case ".PRESET" is
    // accepted, and cover.png is skipped.
    const auto glue = archive ("Glue.zip", { preset ("Drums/Kick.preset"), zipEntry ("More\\Snare.PRESET", presetText ("<PARAM id=\"inputGain\" value=\"-3\"/>")), zipEntry ("cover.png", "png") });

    // "Glue" is taken by the existing pack, so the first import is "Glue 2", the next "Glue 3".
    const auto first = import (glue);
    ASSERT_TRUE (first.ok);
    EXPECT_EQ (first.group, "Glue 2");
    const auto second = import (glue);
    ASSERT_TRUE (second.ok);
    EXPECT_EQ (second.group, "Glue 3");

    EXPECT_EQ (presetsIn ("Glue 2"), juce::StringArray ({ "Kick", "Snare" }));
    EXPECT_EQ (presetsIn ("Glue 3"), juce::StringArray ({ "Kick", "Snare" }));
    EXPECT_EQ (presetsIn ("Glue"), juce::StringArray ({ "Tape" }));
    // The stored file keeps its name's letter case, and its text is written with CRLF line ends.
    EXPECT_EQ (fileBytes (userFolder.getChildFile ("Packs/Glue 2/Snare.PRESET")),
               presetText ("<PARAM id=\"inputGain\" value=\"-3\"/>").replace ("\n", "\r\n"));
    // A successful import leaves no staging folder behind.
    EXPECT_FALSE (hasStagingFolder (userFolder));
}

TEST_F (PresetPacks, ImportingTheSameArchiveTwiceGivesASecondPack)
{
    const auto glue = archive ("Glue.zip", { preset ("Kick.preset") });
    // With an empty library the first import takes the bare name; numbering starts at 2, not 1.
    EXPECT_EQ (import (glue).group, "Glue");
    EXPECT_EQ (import (glue).group, "Glue 2");
    EXPECT_EQ (presetsIn ("Glue"), juce::StringArray ({ "Kick" }));
    EXPECT_EQ (presetsIn ("Glue 2"), juce::StringArray ({ "Kick" }));
}

TEST_F (PresetPacks, PacksArchiveMakesOnePackPerFolder)
{
    // Under Packs each folder is its own pack. "PACKS\\Drums\\Snare" joins Drums, so the prefix is
    // matched regardless of letter case and backslashes split it. readme.txt is skipped, and
    // outcome.group names the first pack.
    const auto outcome = import (archive ("Bundle.zip", {
        preset ("Packs/Drums/Kick.preset"),
        preset ("PACKS\\Drums\\Snare.preset"),
        preset ("Packs/User Presets/Mine.preset"),
        preset ("Packs/Drum Bus/Bus.preset"),
        preset ("Packs/Drums 2/Hat.preset"),
        zipEntry ("Packs/readme.txt", "skipped"),
    }));
    ASSERT_TRUE (outcome.ok);
    EXPECT_EQ (outcome.group, "Drums");
    EXPECT_EQ (presetsIn ("Drums"), juce::StringArray ({ "Kick", "Snare" }));
    EXPECT_EQ (presetsIn ("User Presets 2"), juce::StringArray ({ "Mine" })); // the reserved group name
    EXPECT_EQ (presetsIn ("Drum Bus 2"), juce::StringArray ({ "Bus" }));      // a factory category
    EXPECT_EQ (presetsIn ("Drums 2"), juce::StringArray ({ "Hat" }));
    EXPECT_FALSE (hasStagingFolder (userFolder));

    // Again: every folder name is taken now, and two of this import's own choices collide.
    const auto again = import (archive ("Bundle.zip", { preset ("Packs/Drums/Kick.preset"), preset ("Packs/Drums 2/Hat.preset") }));
    ASSERT_TRUE (again.ok);
    EXPECT_EQ (again.group, "Drums 3");
    EXPECT_EQ (presetsIn ("Drums 3"), juce::StringArray ({ "Kick" }));
    EXPECT_EQ (presetsIn ("Drums 2 2"), juce::StringArray ({ "Hat" }));
}

TEST_F (PresetPacks, SinglePresetFileJoinsTheUserPresetsUnderAFreeName)
{
    addExistingPresets();
    // The single file's gain of -4 tells it apart from the existing Kick with gain 2.
    const auto kick = scratch.getChildFile ("Kick.preset");
    ASSERT_TRUE (kick.replaceWithText (presetText ("<PARAM id=\"outputGain\" value=\"-4\"/>")));

    const auto outcome = import (kick);
    ASSERT_TRUE (outcome.ok);
    EXPECT_EQ (outcome.group, Presets::userPresetsGroup);
    EXPECT_EQ (presetsIn (Presets::userPresetsGroup), juce::StringArray ({ "Kick", "Kick 2" }));
    EXPECT_TRUE (fileBytes (userFolder.getChildFile ("Kick 2.preset")).contains ("value=\"-4\""));
    EXPECT_TRUE (fileBytes (userFolder.getChildFile ("Kick.preset")).contains ("value=\"2\"")); // untouched

    const auto broken = scratch.getChildFile ("Broken.preset");
    // An unclosed root element is not valid XML, so the single preset is refused.
    broken.replaceWithText ("<Vexoran>");
    expectRefused (broken, "an invalid single preset");
    const auto huge = scratch.getChildFile ("Huge.preset");
    // 262,200 padding bytes put the file just over 256 KiB.
    huge.replaceWithText (paddedPresetText (262200));
    expectRefused (huge, "a single preset over 256 KiB");
}

TEST_F (PresetPacks, FolderImportsItsOwnPresetsAsOnePack)
{
    const auto folder = scratch.getChildFile ("Live Kit");
    folder.getChildFile ("Nested").createDirectory();
    folder.getChildFile ("Kick.preset").replaceWithText (presetText());
    folder.getChildFile ("Snare.preset").replaceWithText (presetText());
    folder.getChildFile ("Nested/Deep.preset").replaceWithText (presetText());
    folder.getChildFile ("notes.txt").replaceWithText ("skipped");
    // A JUCE String cannot carry this invalid byte, so the file is written through std::ofstream.
    // Like the Nested preset and notes.txt, it is skipped rather than refusing the folder.
    std::ofstream (folder.getFullPathName().toStdString() + "/K\x80" "ck.preset") << presetText();

    const auto outcome = import (folder);
    ASSERT_TRUE (outcome.ok);
    EXPECT_EQ (outcome.group, "Live Kit");
    EXPECT_EQ (presetsIn ("Live Kit"), juce::StringArray ({ "Kick", "Snare" }));

    // One invalid preset among the folder's files refuses all of them.
    folder.getChildFile ("Bad.preset").replaceWithText ("not xml");
    expectRefused (folder, "a folder with one invalid preset");

    const auto empty = scratch.getChildFile ("Empty");
    empty.createDirectory();
    expectRefused (empty, "a folder without presets");

    const auto crowded = scratch.getChildFile ("Crowded");
    crowded.createDirectory();
    // 1,025 presets are refused; deleting P0 leaves 1,024, which imports.
    for (int i = 0; i < 1025; ++i)
        crowded.getChildFile ("P" + juce::String (i) + ".preset").replaceWithText (presetText());
    expectRefused (crowded, "a folder of 1,025 presets");
    crowded.getChildFile ("P0.preset").deleteFile();
    EXPECT_TRUE (import (crowded).ok) << "1,024 presets are within the limit";
    EXPECT_EQ (presetsIn ("Crowded").size(), 1024);
}

TEST_F (PresetPacks, ZipBombAndOversizedArchiveAreRefusedUnread)
{
    addExistingPresets();

    // 64 MiB of zeros behind a declared size of 1,000 bytes: the reader stops at 256 KiB.
    ZipEntry bomb { "Bomb.preset", {}, true, 64LL << 20, 1000u, {} };
    // A good preset alongside the bomb shows the whole archive is refused, not just the bomb.
    expectRefused (archive ("bomb.zip", { preset ("A.preset"), bomb }), "a zip bomb");

    // Sparse, so the test does not write 16 MiB; reading it whole would still cost the import.
    const auto oversized = scratch.getChildFile ("oversized.zip");
    const auto zipBytes = assembleZip ({ preset ("Kick.preset") });
    ASSERT_TRUE (oversized.replaceWithData (zipBytes.getData(), zipBytes.getSize()));
    // truncate extends the file with zero bytes past the zip's end without writing them, so it can
    // only be refused on its size.
    ASSERT_EQ (truncate (oversized.getFullPathName().toRawUTF8(), Presets::maxImportArchiveBytes + 1), 0);
    expectRefused (oversized, "an archive of 16 MiB + 1 byte");

    // At exactly 16 MiB the size is fine; the archive is then judged by its content.
    const auto atLimit = scratch.getChildFile ("atlimit.zip");
    const auto withPadding = [] (size_t bytes) {
        // Assembling once with no padding measures the archive's overhead. Padding by the limit
        // minus that overhead makes the file exactly the limit, which the assertion below
        // confirms.
        return assembleZip ({ preset ("Kick.preset"), ZipEntry { "padding.bin", juce::MemoryBlock (bytes, true), false, 0, std::nullopt, {} } });
    };
    const auto padding = static_cast<size_t> (Presets::maxImportArchiveBytes) - withPadding (0).getSize();
    const auto file = withPadding (padding);
    ASSERT_EQ (static_cast<juce::int64> (file.getSize()), Presets::maxImportArchiveBytes);
    ASSERT_TRUE (atLimit.replaceWithData (file.getData(), file.getSize()));
    EXPECT_TRUE (import (atLimit).ok);
}

TEST_F (PresetPacks, CancellingMidWayReturnsPromptlyAndLeavesNothing)
{
    addExistingPresets();
    std::vector<ZipEntry> entries;
    // 1,024 presets of about 16 KB make the import long enough to be stopped part way through.
    for (int i = 0; i < 1024; ++i)
        entries.push_back (zipEntry ("P" + juce::String (i) + ".preset", paddedPresetText (16000)));
    const auto big = archive ("Big.zip", entries);
    const auto before = snapshot (userFolder);

    library().startImport (big);
    // Waits up to about 5 seconds for a staging folder and at least 20 .preset files under the
    // user folder. Two of them are the existing ones, so at least 18 are staged.
    for (int i = 0; i < 5000 && (! hasStagingFolder (userFolder) || userFolder.findChildFiles (juce::File::findFiles, true, "*.preset").size() < 20); ++i)
        juce::Thread::sleep (1);

    // An unchanged count after the stop shows that stopImportJob did not have to hand the job's
    // thread over as an orphan.
    const auto orphansBefore = Diagnostics::orphanedThreads().totalAdopted();
    const auto start = std::chrono::steady_clock::now();
    library().stopImportJob();
    const auto elapsed = std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();

    // Adds 50 ms of slack to the 150 ms wait for scheduling on a busy machine.
    EXPECT_LT (elapsed, 150.0 + 50.0) << "stopImportJob waits at most 150 ms";
    EXPECT_EQ (Diagnostics::orphanedThreads().totalAdopted(), orphansBefore) << "a cooperative job ends within the wait";
    EXPECT_FALSE (library().hasImportJob());
    EXPECT_EQ (snapshot (userFolder), before);
    std::cout << "[ measured ] stopImportJob mid-way returned after " << elapsed << " ms\n";
}

TEST_F (PresetPacks, WhatIsNotAPlainFileIsPassedOverAtOnce)
{
    // A named pipe would block a reader in open() until someone writes, a dangling link has
    // nothing behind it: neither is imported, and neither holds the import up.
    const auto folder = scratch.getChildFile ("Odd");
    folder.createDirectory();
    // A FIFO named like a preset, a link to a missing file, and one good preset.
    ASSERT_EQ (mkfifo (folder.getChildFile ("Pipe.preset").getFullPathName().toRawUTF8(), 0600), 0);
    ASSERT_TRUE (folder.getChildFile ("Nowhere.txt").createSymbolicLink (folder.getChildFile ("Dangling.preset"), true));
    folder.getChildFile ("Good.preset").replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Vexoran><PARAM id=\"inputGain\" value=\"3\"/></Vexoran>\n");

    const auto start = std::chrono::steady_clock::now();
    const auto outcome = import (folder);
    // Finishing within 5 seconds shows the pipe was never opened for a blocking read.
    EXPECT_LT (std::chrono::steady_clock::now() - start, std::chrono::seconds (5));
    ASSERT_TRUE (outcome.finished);
    EXPECT_TRUE (outcome.ok);
    EXPECT_EQ (presetsIn (outcome.group).joinIntoString (","), "Good");

    // A FIFO named like an archive, offered directly as the import source.
    const auto pipeArchive = scratch.getChildFile ("Pipe.zip");
    ASSERT_EQ (mkfifo (pipeArchive.getFullPathName().toRawUTF8(), 0600), 0);
    expectRefused (pipeArchive, "a pipe named like an archive");
    expectRefused (folder.getChildFile ("Pipe.preset"), "a pipe named like a preset");
    expectRefused (folder.getChildFile ("Dangling.preset"), "a dangling link");
}

TEST_F (PresetPacks, NamesThatDifferOnlyInCaseExportAndImportAgain)
{
    // Three names that match when letter case is ignored, spread over the user presets and two
    // packs.
    writePreset ("warm.preset", "<PARAM id=\"inputGain\" value=\"1\"/>");
    writePreset ("Packs/Glue/Warm.preset", "<PARAM id=\"inputGain\" value=\"-1\"/>");
    writePreset ("Packs/Other/WARM 2.preset", "<PARAM id=\"inputGain\" value=\"2\"/>");
    rescan();

    const juce::Array<juce::File> ticked { userFolder.getChildFile ("warm.preset"), userFolder.getChildFile ("Packs/Glue/Warm.preset"),
                                           userFolder.getChildFile ("Packs/Other/WARM 2.preset") };
    const auto outcome = exportPresetPack (ticked, scratch.getChildFile ("cased.zip"));
    ASSERT_TRUE (outcome.ok);
    EXPECT_EQ (outcome.entriesWritten, 3);

    juce::ZipFile zip (outcome.target);
    ASSERT_EQ (zip.getNumEntries(), 3);
    // Export names collide regardless of case: "Warm" meets "warm" and becomes "Warm 2", then
    // "WARM 2" meets that and becomes "WARM 2 2". Import refuses names equal in all but case, so
    // this is what lets the archive come back.
    EXPECT_EQ (zip.getEntry (0)->filename, "warm.preset");
    EXPECT_EQ (zip.getEntry (1)->filename, "Warm 2.preset");
    EXPECT_EQ (zip.getEntry (2)->filename, "WARM 2 2.preset");

    const auto back = import (outcome.target);
    ASSERT_TRUE (back.ok);
    EXPECT_EQ (presetsIn (back.group).size(), 3);
}

TEST_F (PresetPacks, ExportWritesReadablePresetsUnderUniqueNames)
{
    writePreset ("Warm.preset", "<PARAM id=\"inputGain\" value=\"1\"/>");
    writePreset ("Packs/Glue/Warm.preset", "<PARAM id=\"inputGain\" value=\"-1\"/>");
    writePreset ("Packs/Glue/Tape.preset", "<PARAM id=\"tapeOn\" value=\"1\"/>");
    // Corrupt.preset is not readable, and Gone.preset never exists. Both are ticked but skipped.
    writeFile ("Corrupt.preset", "<Vexoran><PARAM");
    rescan();

    const juce::Array<juce::File> ticked { userFolder.getChildFile ("Warm.preset"), userFolder.getChildFile ("Corrupt.preset"),
                                           userFolder.getChildFile ("Packs/Glue/Warm.preset"), userFolder.getChildFile ("Packs/Glue/Tape.preset"),
                                           userFolder.getChildFile ("Gone.preset") };
    // A .tar target is written as .zip, and no .tar file is created.
    const auto outcome = exportPresetPack (ticked, scratch.getChildFile ("mypack.tar"));
    ASSERT_TRUE (outcome.ok);
    EXPECT_EQ (outcome.target, scratch.getChildFile ("mypack.zip"));
    EXPECT_FALSE (scratch.getChildFile ("mypack.tar").exists());
    EXPECT_EQ (outcome.entriesWritten, 3);
    EXPECT_EQ (outcome.title, "Export complete");
    EXPECT_EQ (outcome.text, "Saved mypack.zip (5 presets)"); // every ticked file counts, skipped ones too

    juce::ZipFile zip (outcome.target);
    ASSERT_EQ (zip.getNumEntries(), 3);
    EXPECT_EQ (zip.getEntry (0)->filename, "Warm.preset");
    EXPECT_EQ (zip.getEntry (1)->filename, "Warm 2.preset");
    EXPECT_EQ (zip.getEntry (2)->filename, "Tape.preset");

    // A standard tool reads it.
    juce::ChildProcess unzip;
    // Needs the unzip tool on the PATH. The exit code and the "3 files" summary show a common
    // reader accepts the archive.
    ASSERT_TRUE (unzip.start (juce::StringArray { "unzip", "-l", outcome.target.getFullPathName() }));
    const auto listing = unzip.readAllProcessOutput();
    unzip.waitForProcessToFinish (10000);
    EXPECT_EQ (unzip.getExitCode(), 0u) << listing;
    EXPECT_TRUE (listing.contains ("Warm 2.preset") && listing.contains ("3 files")) << listing;

    // And it comes back as the same presets.
    const auto back = import (outcome.target);
    ASSERT_TRUE (back.ok);
    EXPECT_EQ (back.group, "mypack");
    EXPECT_EQ (presetsIn ("mypack"), juce::StringArray ({ "Tape", "Warm", "Warm 2" }));
    // Each exported name is paired with the file it came from. The comparison normalises line ends
    // because import writes CRLF.
    const std::vector<std::pair<const char*, const char*>> sources { { "Warm", "Warm.preset" }, { "Warm 2", "Packs/Glue/Warm.preset" }, { "Tape", "Packs/Glue/Tape.preset" } };
    for (const auto& [exported, original] : sources)
        EXPECT_EQ (normalisedLineEnds (fileBytes (userFolder.getChildFile ("Packs/mypack/" + juce::String (exported) + ".preset"))),
                   normalisedLineEnds (fileBytes (userFolder.getChildFile (original))));
}

TEST_F (PresetPacks, ExportTargetAndFailures)
{
    // Whatever extension the chosen name has is replaced by .zip; ".ZIP" counts as already right.
    // Only the last extension goes, so "my.pack.v2" becomes "my.pack.zip".
    const std::vector<std::pair<const char*, const char*>> names {
        { "mypack.tar", "mypack.zip" }, { "mypack", "mypack.zip" }, { "mypack.ZIP", "mypack.ZIP" }, { "my.pack.v2", "my.pack.zip" },
    };
    for (const auto& [chosen, expected] : names)
        EXPECT_EQ (exportTargetFor (scratch.getChildFile (chosen)), scratch.getChildFile (expected)) << chosen;
    // Only the file name's extension changes, never a dot in a folder name.
    EXPECT_EQ (exportTargetFor (scratch.getChildFile ("v1.2/pack")), scratch.getChildFile ("v1.2/pack.zip"));

    // An empty selection fails before any file is touched.
    const auto nothing = exportPresetPack ({}, scratch.getChildFile ("x.zip"));
    EXPECT_FALSE (nothing.ok);
    EXPECT_EQ (nothing.title, "Nothing selected");
    EXPECT_EQ (nothing.text, "Tick a group or some presets first, then tap Export.");

    const auto good = writePreset ("Good.preset");
    const auto corrupt = writeFile ("Corrupt.preset", "nope");
    const auto existing = scratch.getChildFile ("keep.zip");
    existing.replaceWithText ("the user's old archive");

    // With nothing readable there is nothing to write, and the existing archive at the target
    // keeps its old content.
    const auto unreadable = exportPresetPack ({ corrupt }, existing);
    EXPECT_FALSE (unreadable.ok);
    EXPECT_EQ (unreadable.title, "Export failed");
    EXPECT_EQ (unreadable.text, "Couldn't write the pack.");
    EXPECT_EQ (existing.loadFileAsString(), "the user's old archive");

    // The target's folder does not exist, so the write fails.
    const auto unwritable = exportPresetPack ({ good }, scratch.getChildFile ("no such folder/pack.zip"));
    EXPECT_FALSE (unwritable.ok);
    EXPECT_EQ (unwritable.text, "Couldn't write the pack.");

    // A good preset does replace the old archive, which then holds one entry.
    const auto overwrite = exportPresetPack ({ good }, existing);
    ASSERT_TRUE (overwrite.ok);
    EXPECT_EQ (juce::ZipFile (existing).getNumEntries(), 1);
}

TEST_F (PresetPacks, InterruptedImportsAreSweptAtTheNextStartAndNothingElse)
{
    addExistingPresets();

    // What killed imports leave: a staging folder with presets, one with a pack folder and a name
    // that is not UTF-8.
    const auto stale = writePreset (newStagingName() + "/Kick.preset").getParentDirectory();
    const auto staleWithPack = writePreset (newStagingName() + "/Drums/Snare.preset").getParentDirectory().getParentDirectory();
    std::ofstream (staleWithPack.getFullPathName().toStdString() + "/Drums/Sn\x9f" "are.preset") << presetText();

    // Look-alikes, and what is not a staging folder in the user data folder, stay.
    const auto id = juce::Uuid().toString();
    // Names close to a staging folder's: a shorter, upper-case or longer identifier, a missing
    // dot, a non-hex character, or a capital letter. Each must survive the sweep.
    const juce::StringArray lookAlikes { ".import-" + id.substring (1), ".import-" + id.toUpperCase(), ".import-" + id + "0",
                                         "import-" + id, ".import-" + id.substring (1) + "g", ".Import-" + id };
    for (const auto& name : lookAlikes)
        writePreset (name + "/Keep.preset");
    // A plain file with a true staging name is not a folder, so the sweep must keep it.
    const auto plainFile = writeFile (newStagingName(), "a file, not a folder");
    const auto outside = scratch.getChildFile ("outside");
    ASSERT_TRUE (outside.createDirectory());
    ASSERT_TRUE (outside.getChildFile ("Keep.preset").replaceWithText (presetText()));
    const auto link = userFolder.getChildFile (newStagingName());
    // A link with a staging name points outside the user folder. The sweep must leave both the
    // link and what it points at.
    ASSERT_TRUE (outside.createSymbolicLink (link, true));
    // A staging-like name inside Packs is not at the user folder's top level, so it stays.
    const auto insidePacks = writePreset ("Packs/" + newStagingName() + "/Keep.preset");

    // A running import holds its folder's lock; here the test holds it.
    const auto live = writePreset (newStagingName() + "/Live.preset").getParentDirectory();
    // Holding the folder lock stands in for a running import, which must not be swept.
    const auto liveLock = Platform::openFolder (Platform::resolvedFolder (live), Platform::FolderCreation::openOnly);
    ASSERT_EQ (Platform::tryLockFolder (liveLock), Platform::LockResult::locked);

    // After reopening, the library starts again, and the stale folders go while everything listed
    // above stays.
    reopen();

    EXPECT_FALSE (stale.exists());
    EXPECT_FALSE (staleWithPack.exists());
    for (const auto& name : lookAlikes)
        EXPECT_TRUE (userFolder.getChildFile (name + "/Keep.preset").existsAsFile()) << name;
    EXPECT_TRUE (plainFile.existsAsFile());
    EXPECT_TRUE (link.isSymbolicLink());
    EXPECT_TRUE (outside.getChildFile ("Keep.preset").existsAsFile());
    EXPECT_TRUE (insidePacks.existsAsFile());
    EXPECT_TRUE (live.getChildFile ("Live.preset").existsAsFile());
    // Presets inside the swept staging folders never appear as library entries.
    EXPECT_EQ (presetsIn (Presets::userPresetsGroup), juce::StringArray ({ "Kick" }));
    EXPECT_EQ (presetsIn ("Glue"), juce::StringArray ({ "Tape" }));
}

TEST_F (PresetPacks, AnUnfinishedImportKeepsItsStagingFolderWhenAnotherInstanceStarts)
{
    const auto bundle = archive ("Bundle.zip", { preset ("Packs/Drums/Kick.preset"), preset ("Packs/Bass/Sub.preset") });
    library().startImport (bundle);
    // Waits for the job to finish without collecting it through finishImport.
    for (int i = 0; i < 20000 && library().getFinishedImportJob() == nullptr; ++i)
        juce::Thread::sleep (1);
    ASSERT_NE (library().getFinishedImportJob(), nullptr);
    ASSERT_TRUE (library().getFinishedImportJob()->ok);

    // Its thread has ended but the job is not collected yet: a second plug-in instance starting
    // now must not take the folder for one a killed import left behind.
    {
        // Constructing a second processor runs another start-up. The finished but uncollected
        // job's staging folder must survive it.
        VexoranAudioProcessor another;
        EXPECT_TRUE (hasStagingFolder (userFolder));
    }

    // Collecting the job now publishes both packs and removes the staging folder.
    const auto outcome = finishImport (library());
    ASSERT_TRUE (outcome.ok);
    EXPECT_EQ (presetsIn ("Drums"), juce::StringArray ({ "Kick" }));
    EXPECT_EQ (presetsIn ("Bass"), juce::StringArray ({ "Sub" }));
    EXPECT_FALSE (hasStagingFolder (userFolder));
}

TEST_F (PresetPacks, AHalfPublishedPacksImportIsTakenBackWholeAtTheNextStart)
{
    addExistingPresets();
    // An outside pack already holds the name Bass, which the plan below also lists for Bass.
    writePreset ("Packs/Bass/Theirs.preset");
    const auto before = snapshot (userFolder);

    // Killed between two moves: Drums and Keys are in "Packs" already; Bass is still staged, and
    // meanwhile someone else's pack holds the name the plan chose for it.
    const auto staging = userFolder.getChildFile (newStagingName());
    for (const auto* pack : { "Drums", "Keys", "Bass" })
        writePreset (staging.getFileName() + "/" + pack + "/One.preset");
    // The plan pairs the staged names with the published ones: Keys is to appear as "Keys 2". Two
    // moves are done, and Bass is still staged.
    ASSERT_TRUE (writePackPublishPlan (staging, { { "Drums", "Keys", "Bass" }, { "Drums", "Keys 2", "Bass" } }));
    ASSERT_TRUE (Platform::moveWithoutReplacing (staging.getChildFile ("Drums"), userFolder.getChildFile ("Packs/Drums")));
    ASSERT_TRUE (Platform::moveWithoutReplacing (staging.getChildFile ("Keys"), userFolder.getChildFile ("Packs/Keys 2")));

    // The restart moves back what the plan shows was published. Theirs in Bass stays, because Bass
    // was never moved, so the folder matches the earlier snapshot.
    reopen();
    EXPECT_EQ (snapshot (userFolder), before);
    EXPECT_EQ (presetsIn ("Bass"), juce::StringArray ({ "Theirs" }));

    // Killed after the plan was removed: the import was complete, only its staging folder is left.
    const auto done = userFolder.getChildFile (newStagingName());
    writePreset (done.getFileName() + "/Drums/One.preset");
    ASSERT_TRUE (writePackPublishPlan (done, { { "Drums" }, { "Drums" } }));
    ASSERT_TRUE (Platform::moveWithoutReplacing (done.getChildFile ("Drums"), userFolder.getChildFile ("Packs/Drums")));
    // With the plan gone the import counts as complete. Only the staging folder is removed, and
    // the published Drums stays.
    ASSERT_TRUE (done.getChildFile (".packs-plan").deleteFile());

    reopen();
    EXPECT_FALSE (done.exists());
    EXPECT_EQ (presetsIn ("Drums"), juce::StringArray ({ "One" }));
}

TEST_F (PresetPacks, ANameTakenAtTheMomentOfTheMoveGivesWayToTheNextFreeName)
{
    // A dangling link holds a name while the name checks see nothing there, just as another
    // import can take a name between the check and the move. The move refuses it; nothing is
    // replaced, and the import moves on to the next free name.
    const auto nowhere = scratch.getChildFile ("nowhere");
    // A dangling link at the path: name checks see nothing there, but a move without replacing
    // still fails on it.
    const auto holdName = [&] (const juce::String& relativePath) {
        const auto file = userFolder.getChildFile (relativePath);
        file.getParentDirectory().createDirectory();
        return nowhere.createSymbolicLink (file, true);
    };
    const auto kick = scratch.getChildFile ("Kick.preset");
    ASSERT_TRUE (kick.replaceWithText (presetText ("<PARAM id=\"inputGain\" value=\"5\"/>")));

    ASSERT_TRUE (holdName ("Kick.preset"));
    // Kick.preset is held, so the single preset lands as "Kick 2".
    const auto single = import (kick);
    ASSERT_TRUE (single.ok);
    EXPECT_EQ (presetsIn (Presets::userPresetsGroup), juce::StringArray ({ "Kick 2" }));
    EXPECT_TRUE (fileBytes (userFolder.getChildFile ("Kick 2.preset")).contains ("value=\"5\""));

    ASSERT_TRUE (holdName ("Packs/Glue"));
    const auto flat = import (archive ("Glue.zip", { preset ("Kick.preset") }));
    ASSERT_TRUE (flat.ok);
    EXPECT_EQ (flat.group, "Glue 2");

    ASSERT_TRUE (holdName ("Packs/Drums"));
    // Drums is held and becomes "Drums 2"; Bass is free and keeps its name.
    const auto packs = import (archive ("Bundle.zip", { preset ("Packs/Drums/Kick.preset"), preset ("Packs/Bass/Sub.preset") }));
    ASSERT_TRUE (packs.ok);
    EXPECT_EQ (packs.group, "Drums 2");
    EXPECT_EQ (presetsIn ("Drums 2"), juce::StringArray ({ "Kick" }));
    EXPECT_EQ (presetsIn ("Bass"), juce::StringArray ({ "Sub" }));

    for (const auto* held : { "Kick.preset", "Packs/Glue", "Packs/Drums" })
        EXPECT_TRUE (userFolder.getChildFile (held).isSymbolicLink()) << held;
    // The target of the links was never created, so nothing was written through them.
    EXPECT_FALSE (nowhere.exists());
    EXPECT_FALSE (hasStagingFolder (userFolder));

    // The search is bounded: with the first 100 names held the import gives up.
    ASSERT_TRUE (holdName ("Snare.preset"));
    for (int n = 2; n <= 100; ++n)
        ASSERT_TRUE (holdName ("Snare " + juce::String (n) + ".preset"));
    const auto snare = scratch.getChildFile ("Snare.preset");
    ASSERT_TRUE (snare.replaceWithText (presetText()));
    expectRefused (snare, "a preset whose first 100 names are held");
}

TEST_F (PresetPacks, ExportedEntriesCarryTheirTimeAsTheFormatKeepsIt)
{
    const juce::Array<juce::File> ticked { writePreset ("Kick.preset"), writePreset ("Snare.preset") };

    struct Stamp
    {
        int year, month, day, hours, minutes, seconds; // month from 0, as juce::Time counts
    };
    // Odd seconds (59, 31) round down and even ones (58, 32) stay. The cases also cover December
    // 31 and a 1999 date in January.
    for (const auto& s : { Stamp { 2026, 1, 13, 14, 37, 59 }, Stamp { 2026, 11, 31, 23, 59, 58 }, Stamp { 1999, 0, 1, 0, 0, 1 },
                           Stamp { 2026, 5, 1, 9, 5, 32 }, Stamp { 2026, 5, 1, 9, 5, 31 } })
    {
        const auto described = juce::String::formatted ("%04d-%02d-%02d %02d:%02d:%02d", s.year, s.month + 1, s.day, s.hours, s.minutes, s.seconds);
        // The last argument asks juce::Time for local time.
        const auto outcome = exportPresetPack (ticked, scratch.getChildFile ("times.zip"), juce::Time (s.year, s.month, s.day, s.hours, s.minutes, s.seconds, 0, true));
        ASSERT_TRUE (outcome.ok) << described;

        // DOS fields: hours, minutes and seconds / 2 in the time; years from 1980, month from 1, day in the date.
        juce::MemoryBlock bytes;
        ASSERT_TRUE (outcome.target.loadFileAsData (bytes));
        // Two presets give four stamps: one in each local header and one in each central directory
        // record.
        const auto stamps = readZipTimeStamps (bytes);
        ASSERT_EQ (stamps.size(), 4u) << described; // two local headers, two directory records
        for (const auto& stored : stamps)
        {
            // Example: 14:37:59 stores 14<<11 | 37<<5 | 29 = 28672 + 1184 + 29 = 29885. The date
            // for month index 1, day 13, 2026 stores 46<<9 | 2<<5 | 13 = 23629.
            EXPECT_EQ (stored.time, s.hours << 11 | s.minutes << 5 | s.seconds / 2) << described;
            EXPECT_EQ (stored.date, (s.year - 1980) << 9 | (s.month + 1) << 5 | s.day) << described;
        }

        // A reader sees the time to the even second below.
        juce::ZipFile zip (outcome.target);
        ASSERT_EQ (zip.getNumEntries(), 2) << described;
        // 59 seconds reads back as 58, since DOS time keeps two-second steps.
        EXPECT_EQ (zip.getEntry (0)->fileTime, juce::Time (s.year, s.month, s.day, s.hours, s.minutes, s.seconds - s.seconds % 2, 0, true)) << described;
    }
}

TEST_F (PresetPacks, NamesUpToTheFileSystemLimitImport)
{
    // Each length is tried three ways: a flat archive (the Kit folder is flattened), a Packs
    // archive, and a single file. Repeated archive names make the second round's groups numbered,
    // so groups are taken from the outcomes.
    for (const auto bytes : { 250, 255 })
    {
        const auto name = presetNameOfBytes (bytes);
        ASSERT_EQ (name.getNumBytesAsUTF8(), static_cast<size_t> (bytes));
        const auto stem = name.upToLastOccurrenceOf (".", false, false);

        const auto flat = import (archive ("Long.zip", { preset ("Kit/" + name) }));
        ASSERT_TRUE (flat.ok) << bytes;
        EXPECT_EQ (presetsIn (flat.group), juce::StringArray ({ stem })) << bytes;

        const auto packs = import (archive ("LongPacks.zip", { preset ("Packs/Long/" + name) }));
        ASSERT_TRUE (packs.ok) << bytes;
        EXPECT_EQ (presetsIn (packs.group), juce::StringArray ({ stem })) << bytes;

        // Not replaceWithText: JUCE's temporary name for it would be too long.
        const auto single = scratch.getChildFile (name);
        std::ofstream (single.getFullPathName().toStdString()) << presetText();
        ASSERT_TRUE (import (single).ok) << bytes;
        EXPECT_TRUE (userFolder.getChildFile (name).existsAsFile()) << bytes;
    }

    // No temporary file is left beside them.
    for (const auto& [path, content] : snapshot (userFolder))
        EXPECT_FALSE (path.contains (Platform::partFilePrefix)) << path;

    // One byte more is more than the file system takes: refused whole.
    expectRefused (archive ("TooLong.zip", { preset (presetNameOfBytes (256)) }), "a name of 256 bytes");
}
