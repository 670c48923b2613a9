// Every kind of entry a user's folder can hold in the place of a file the product reads, in
// every place the product reads one: nothing may hang, cost memory, read through a link or write
// through one, and the library and the log go on as if the file were not there.
// Each cell runs in a child process of its own, with its own home folder, under an address-space
// limit and a deadline.

#include "diagnostics/Consent.h"
#include "diagnostics/DiagnosticsTexts.h"
#include "diagnostics/FileContent.h"
#include "diagnostics/LogTrim.h"
#include "diagnostics/PreviousSession.h"
#include "diagnostics/SessionLog.h"
#include "diagnostics/SupportFolder.h"
#include "editor/LayoutRegistry.h"
#include "editor/WindowSize.h"
#include "engine/ParameterIDs.h"
#include "engine/ParameterLayout.h"
#include "platform/BoundedChild.h"
#include "platform/FolderListing.h"
#include "platform/Processes.h"
#include "presets/ImportJob.h"
#include "presets/PresetConstants.h"
#include "presets/PresetFiles.h"
#include "presets/PresetManager.h"
#include "support/LibraryHost.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace Vexoran;

namespace
{
enum class Hostile
{
    pipe,
    danglingLink,
    linkOutside,
    folder,
    sparse2GiB,
    linkToDevZero
};

constexpr Hostile allHostileKinds[] = { Hostile::pipe, Hostile::danglingLink, Hostile::linkOutside,
                                        Hostile::folder, Hostile::sparse2GiB, Hostile::linkToDevZero };

const char* describe (Hostile kind)
{
    switch (kind)
    {
        case Hostile::pipe:          return "named pipe";
        case Hostile::danglingLink:  return "dangling link";
        case Hostile::linkOutside:   return "link to a file outside";
        case Hostile::folder:        return "folder";
        case Hostile::sparse2GiB:    return "2 GiB sparse file";
        case Hostile::linkToDevZero: return "link to /dev/zero";
    }
    return "";
}

bool putHostileEntry (const juce::File& at, Hostile kind, const juce::File& outside)
{
    Platform::deleteFolderTree (at);
    ::unlink (at.getFullPathName().toRawUTF8());
    const auto path = at.getFullPathName().toStdString();

    switch (kind)
    {
        case Hostile::pipe:          return ::mkfifo (path.c_str(), 0600) == 0;
        case Hostile::danglingLink:  return ::symlink ((path + ".gone").c_str(), path.c_str()) == 0;
        case Hostile::linkOutside:   return ::symlink (outside.getFullPathName().toRawUTF8(), path.c_str()) == 0;
        case Hostile::folder:        return ::mkdir (path.c_str(), 0700) == 0;
        case Hostile::sparse2GiB:    return at.create().wasOk() && ::truncate (path.c_str(), 2147483648LL) == 0;
        case Hostile::linkToDevZero: return ::symlink ("/dev/zero", path.c_str()) == 0;
    }
    return false;
}

/** The folders of one cell's user, found the way the product finds them. */
struct CellFolders
{
    juce::File home, userFolder, supportFolder, scratch, outside;
};

// The product finds its folders from HOME and the XDG variables.
void pointUserFoldersAt (const juce::File& home)
{
    ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    for (const auto& [variable, below] : { std::pair ("XDG_CONFIG_HOME", ".config"), std::pair ("XDG_DATA_HOME", ".local/share"),
                                           std::pair ("XDG_STATE_HOME", ".local/state") })
        ::setenv (variable, home.getChildFile (below).getFullPathName().toRawUTF8(), 1);
}

// The test's own folders come back afterwards.
class ScopedHome
{
public:
    explicit ScopedHome (const juce::File& home)
    {
        for (const auto* variable : variables)
            previous.emplace_back (std::getenv (variable));
        pointUserFoldersAt (home);
    }

    ~ScopedHome()
    {
        for (size_t i = 0; i < previous.size(); ++i)
            ::setenv (variables[i], previous[i].c_str(), 1);
    }

private:
    static constexpr const char* variables[] = { "HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME" };
    std::vector<std::string> previous;
};

using Vexoran::Testing::LibraryHost;

// The child leaves through _exit, so a library made there is never torn down.
LibraryHost& openLibrary()
{
    return *new LibraryHost();
}

const juce::String presetSettingMagnitude = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                            "<Vexoran><PARAM id=\"magnitude\" value=\"37.0\"/></Vexoran>\n";

bool isEntryOfType (const juce::File& file, mode_t type)
{
    struct stat info {};
    return ::lstat (file.getFullPathName().toRawUTF8(), &info) == 0 && (info.st_mode & S_IFMT) == type;
}

mode_t entryTypeOf (Hostile kind)
{
    switch (kind)
    {
        case Hostile::pipe:       return S_IFIFO;
        case Hostile::folder:     return S_IFDIR;
        case Hostile::sparse2GiB: return S_IFREG;
        default:                  return S_IFLNK;
    }
}

juce::File stagingFolderIn (const juce::File& userFolder)
{
    return userFolder.getChildFile (Presets::stagingPrefix + juce::Uuid().toString());
}

int indexOfName (const PresetManager& library, const juce::String& name)
{
    const auto entries = library.getEntries();
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].name == name)
            return static_cast<int> (i);
    return -1;
}

//==============================================================================
// The places the product reads. Each names its file, what the file outside holds (so that reading
// through a link would show), and the work of its child: an empty text when everything behaved as
// if the file were absent, or what went wrong.

std::string favouritesStayEmpty (const CellFolders&, Hostile kind)
{
    auto& library = openLibrary().presets;
    if (library.isFavourite ("Glue Bus"))
        return "the favourites were read through the entry";

    // The new list replaces the entry; a folder cannot be replaced, so there it lasts only in memory.
    library.toggleFavourite ("Alpha");
    if (kind != Hostile::folder && ! openLibrary().presets.isFavourite ("Alpha"))
        return "a new favourite was not kept";
    return {};
}

std::string startupStaysTheDefault (const CellFolders&, Hostile kind)
{
    auto& library = openLibrary().presets;
    if (library.readStartupPreset().isNotEmpty())
        return "the startup preset was read through the entry";

    // Likewise the new name replaces the entry, unless the entry is a folder.
    library.writeStartupPreset ("Alpha");
    if (kind != Hostile::folder && library.readStartupPreset() != "Alpha")
        return "a new startup preset was not kept";
    return {};
}

std::string userPresetLoadFails (const CellFolders& folders, Hostile kind)
{
    auto& host = openLibrary();
    auto& library = host.presets;
    if (indexOfName (library, "Hostile") >= 0)
        return "the entry was listed";

    // A preset the list shows, replaced by the entry before it is clicked.
    const auto swapped = folders.userFolder.getChildFile ("Swapped.preset");
    if (! swapped.replaceWithText (presetSettingMagnitude))
        return "could not write a preset";
    library.rescanUserPresets();
    library.rebuildList();

    const auto index = indexOfName (library, "Swapped");
    if (index < 0 || ! putHostileEntry (swapped, kind, folders.outside))
        return "could not swap a listed preset";

    const auto magnitudeBefore = host.parameters.getRawParameterValue (ParamID::magnitude)->load();
    if (library.loadPreset (index))
        return "the entry was loaded";
    if (host.parameters.getRawParameterValue (ParamID::magnitude)->load() != magnitudeBefore || library.getCurrentIndex() != -1)
        return "a failed load changed the sound or the current preset";
    return {};
}

std::string singleImportFails (const CellFolders& folders, Hostile)
{
    PresetManager::ImportJob job (folders.scratch.getChildFile ("Hostile.preset"), stagingFolderIn (folders.userFolder));
    job.run(); // on this thread: the cell wants the whole import in one call

    if (job.ok)
        return "the entry was imported";
    if (job.staging.exists())
        return "the failed import left its staging folder";
    return {};
}

std::string folderImportSkipsTheEntry (const CellFolders& folders, Hostile kind)
{
    PresetManager::ImportJob job (folders.scratch.getChildFile ("Pack"), stagingFolderIn (folders.userFolder));
    job.run();

    // A plain file too large for a preset fails the import like any unreadable preset; every
    // other kind is no plain file and is left out, as the folder's other files are.
    if (kind == Hostile::sparse2GiB)
        return job.ok ? "a preset file over the size limit was imported" : (job.staging.exists() ? "the failed import left its staging folder" : "");

    if (! job.ok)
        return "the import failed instead of leaving the entry out";

    const auto staged = Platform::listChildren (job.staging, Platform::ChildKind::files);
    juce::String text;
    if (staged.size() != 1 || staged.front().getFileName() != "Good.preset" || ! readPresetFile (staged.front(), text))
        return "the staging folder holds something else than the one good preset";
    if (! Platform::listChildren (job.staging, Platform::ChildKind::folders).empty())
        return "the staging folder holds a folder";
    return {};
}

std::string logStartsAfresh (const CellFolders&, Hostile kind)
{
    const auto file = Diagnostics::resolveSupportFile (Diagnostics::Texts::logFileName);
    Diagnostics::SessionLog log (file);
    if (log.previousSessionUnclean())
        return "the previous session was judged from the entry";

    log.logLine ("hostile cell");
    log.closeSession();

    // A plain file is the log's own, however large: it is cut back to a fresh one. Anything else
    // is left as it was, and nothing is written through it.
    if (kind == Hostile::sparse2GiB)
    {
        std::string text;
        if (! Diagnostics::readSmallFile (file, static_cast<size_t> (Diagnostics::LogLimits::trimAbove), text) || text.find (Diagnostics::Texts::sessionClose) == std::string::npos)
            return "the oversized log was not replaced by a fresh one";
        return {};
    }

    if (! isEntryOfType (file, entryTypeOf (kind)))
        return "the entry was replaced or removed";
    return {};
}

std::string consentStaysAsk (const CellFolders&, Hostile kind)
{
    using Diagnostics::ConsentChoice;
    if (Diagnostics::readConsent() != ConsentChoice::ask)
        return "the choice was read through the entry";

    // A new choice replaces the entry; a folder cannot be replaced, and the write says so.
    const auto stored = Diagnostics::writeConsent (ConsentChoice::declined);
    if (kind == Hostile::folder)
        return stored || Diagnostics::readConsent() != ConsentChoice::ask ? "a choice was stored in place of a folder" : "";

    if (! stored || Diagnostics::readConsent() != ConsentChoice::declined)
        return "a new choice was not kept";
    return {};
}

std::string windowWidthStaysTheDefault (const CellFolders& folders, Hostile kind)
{
    if (Editor::readPrefsWidth (folders.userFolder) != 0)
        return "the window width was read through the entry";

    // A new width replaces the entry, unless the entry is a folder.
    int lastWritten = 0;
    const auto stored = Editor::writePrefsWidth (folders.userFolder, 720, lastWritten);
    if (kind == Hostile::folder)
        return stored ? "a width was stored in place of a folder" : "";
    if (! stored || Editor::readPrefsWidth (folders.userFolder) != 720)
        return "a new width was not kept";
    return {};
}

// The editor's layout files: one registry per file, as the window builds them when it opens.
std::function<std::string (const CellFolders&, Hostile)> layoutStaysTheDesign (const char* fileName)
{
    return [fileName] (const CellFolders& folders, Hostile) -> std::string
    {
        Editor::LayoutRegistry layout (fileName, 600.0f, 400.0f);
        layout.add ("knob", nullptr, { 10.0f, 20.0f, 30.0f, 40.0f });
        if (layout.loadOverrides (folders.userFolder) != 0 || layout.find ("knob") != juce::Rectangle<float> (10.0f, 20.0f, 30.0f, 40.0f))
            return "the layout was read through the entry";
        return {};
    };
}

std::string glowStaysTheDesign (const CellFolders& folders, Hostile)
{
    juce::Rectangle<float> glow;
    if (Editor::readOverrideRect (Editor::readOverrideFile (folders.userFolder.getChildFile ("glow_layout.json")), "knob", glow))
        return "the glow layout was read through the entry";
    return {};
}

struct Place
{
    const char* name;
    std::function<juce::File (const CellFolders&)> file;
    std::string outsideBytes;
    std::function<std::string (const CellFolders&, Hostile)> work;
};

// An unclean session of a process that has ended: a log read through a link would offer a report.
std::string uncleanLogText()
{
    const auto child = ::fork();
    if (child == 0)
        ::_exit (0);
    ::waitpid (child, nullptr, 0);
    return "2026-03-01T13:05:09.250  SESSION OPEN  [pid " + std::to_string (child) + "]  Vexoran 1.1.4 | host: Unknown | Linux | cpu\n"
           "2026-03-01T13:05:10.250  prepareToPlay 48000 512\n";
}

std::vector<Place> places()
{
    const auto inUserFolder = [] (const char* name) { return [name] (const CellFolders& f) { return f.userFolder.getChildFile (name); }; };
    const auto inSupportFolder = [] (const char* name) { return [name] (const CellFolders& f) { return f.supportFolder.getChildFile (name); }; };
    const std::string layoutOverride = "{\"knob\": {\"x\": 1, \"y\": 2, \"w\": 3, \"h\": 4}}";

    return {
        { "favourites", inUserFolder (Presets::favouritesFileName), "Glue Bus\r\n", favouritesStayEmpty },
        { "startup", inUserFolder (Presets::startupFileName), "Glue Bus\r\n", startupStaysTheDefault },
        { "user preset load", inUserFolder ("Hostile.preset"), presetSettingMagnitude.toStdString(), userPresetLoadFails },
        { "single import", [] (const CellFolders& f) { return f.scratch.getChildFile ("Hostile.preset"); }, presetSettingMagnitude.toStdString(), singleImportFails },
        { "folder import", [] (const CellFolders& f) { return f.scratch.getChildFile ("Pack").getChildFile ("Hostile.preset"); }, presetSettingMagnitude.toStdString(), folderImportSkipsTheEntry },
        { "log", inSupportFolder (Diagnostics::Texts::logFileName), uncleanLogText(), logStartsAfresh },
        { "window width", inUserFolder (Editor::prefsFileName), "{\"width\": 1100}", windowWidthStaysTheDefault },
        { "main layout", inUserFolder ("layout.json"), layoutOverride, layoutStaysTheDesign ("layout.json") },
        { "save popup layout", inUserFolder ("save-popup-layout.json"), layoutOverride, layoutStaysTheDesign ("save-popup-layout.json") },
        { "preset window layout", inUserFolder ("preset-window-layout.json"), layoutOverride, layoutStaysTheDesign ("preset-window-layout.json") },
        { "glow layout", inUserFolder ("glow_layout.json"), layoutOverride, glowStaysTheDesign },
        { "consent", inSupportFolder (Diagnostics::Texts::consentFileName), Diagnostics::Texts::consentNever, consentStaysAsk },
    };
}

std::string bytesOf (const juce::File& file)
{
    juce::MemoryBlock block;
    return file.loadFileAsData (block) ? block.toString().toStdString() : std::string ("(unreadable)");
}

mode_t modeOf (const juce::File& file)
{
    struct stat info {};
    return ::lstat (file.getFullPathName().toRawUTF8(), &info) == 0 ? info.st_mode : 0;
}

constexpr auto cellDeadline = std::chrono::seconds (15);
constexpr std::uint64_t cellAddressSpace = 1ull << 30;
constexpr std::uint64_t cellMemoryGrowthLimit = 256ull << 20;
} // namespace

TEST (HostileFiles, EveryPlaceTheProductReadsTreatsThemAsAbsent)
{
    const auto cells = juce::File (juce::String (Testing::temporaryHome())).getChildFile ("hostile-cells");

    const auto unclean = Diagnostics::judgePreviousSession (uncleanLogText(), Platform::isProcessAlive);
    ASSERT_TRUE (unclean.unclean) << "the log outside must be one that offers a report when read";

    for (const auto& place : places())
    {
        for (const auto kind : allHostileKinds)
        {
            const auto cell = juce::String (place.name) + " / " + describe (kind);
            SCOPED_TRACE (cell.toStdString());

            CellFolders folders;
            folders.home = cells.getChildFile (juce::String (place.name).replaceCharacter (' ', '-') + "-" + juce::String (static_cast<int> (kind)));
            Platform::deleteFolderTree (folders.home);
            ASSERT_TRUE (folders.home.createDirectory());
            {
                const ScopedHome home (folders.home);
                folders.userFolder = PresetManager::defaultUserFolder();
                folders.supportFolder = Diagnostics::supportFolder();
            }
            ASSERT_TRUE (folders.userFolder.isAChildOf (folders.home) && folders.supportFolder.isAChildOf (folders.home));
            folders.scratch = folders.home.getChildFile ("scratch");
            folders.outside = folders.scratch.getChildFile ("outside.txt");
            ASSERT_TRUE (folders.userFolder.createDirectory());
            ASSERT_TRUE (folders.scratch.getChildFile ("Pack").createDirectory());
            ASSERT_TRUE (folders.scratch.getChildFile ("Pack").getChildFile ("Good.preset").replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Vexoran/>\n"));
            ASSERT_TRUE (folders.outside.replaceWithData (place.outsideBytes.data(), place.outsideBytes.size()));
            ASSERT_EQ (::chmod (folders.outside.getFullPathName().toRawUTF8(), 0640), 0);
            const auto outsideMode = modeOf (folders.outside);
            ASSERT_TRUE (putHostileEntry (place.file (folders), kind, folders.outside));

            const auto child = Testing::runBoundedChild (
                [&] {
                    pointUserFoldersAt (folders.home);
                    return place.work (folders, kind);
                },
                cellDeadline,
                cellAddressSpace);

            EXPECT_TRUE (child.succeeded()) << child.describe();
            EXPECT_LT (child.peakGrowthBytes, cellMemoryGrowthLimit);
            EXPECT_EQ (bytesOf (folders.outside), place.outsideBytes) << "the file outside was written through the entry";
            EXPECT_EQ (modeOf (folders.outside), outsideMode);

            Platform::deleteFolderTree (folders.home);
        }
    }
}
