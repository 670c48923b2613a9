/*
 * Chooses the folders for user data and state: XDG locations on Linux and the application-data
 * layout on macOS. It also moves a legacy folder's contents into a new one by way of a sibling
 * staging folder, named after the target with ".moving" appended. That folder is renamed into
 * place at the end, so the target name appears only after the merge. Entries are renamed within
 * one file system and copied then removed across file systems, with the counts kept in FolderMove.
 */
#include "platform/UserFolders.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace Vexoran::Platform
{
namespace
{
constexpr const char* folderName = "vexoran";
constexpr const char* stagingSuffix = ".moving";
constexpr const char* copyPrefix = ".vexoran-move-";

juce::File home() { return juce::File::getSpecialLocation (juce::File::userHomeDirectory); }

// Earlier releases used the macOS layout below ~/.config (or $XDG_CONFIG_HOME) on Linux too.
juce::File belowApplicationData (const char* relativePath)
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile (relativePath);
}

// Uses lstat, so a link reports as a link rather than as its target; returns 0 when nothing there
// can be examined.
mode_t entryMode (const std::string& path)
{
    struct stat info
    {
    };
    return ::lstat (path.c_str(), &info) == 0 ? (info.st_mode & S_IFMT) : 0;
}

std::vector<std::string> entryNames (const std::string& folder)
{
    std::vector<std::string> names;
    if (auto* listing = ::opendir (folder.c_str()))
    {
        while (const auto* entry = ::readdir (listing))
            if (std::strcmp (entry->d_name, ".") != 0 && std::strcmp (entry->d_name, "..") != 0)
                names.emplace_back (entry->d_name);
        ::closedir (listing);
    }
    return names;
}

// An existing entry counts only if it is itself a folder, not a link to one.
bool makeFolder (const std::string& path) { return ::mkdir (path.c_str(), 0700) == 0 || (errno == EEXIST && entryMode (path) == S_IFDIR); }

bool writeAll (int fd, const char* bytes, size_t count)
{
    for (size_t done = 0; done < count;)
    {
        const auto written = ::write (fd, bytes + done, count - done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        done += static_cast<size_t> (written);
    }
    return true;
}

// Across file systems: the whole copy lands under a temporary name first, so the final name
// only ever holds a complete file; the source goes last.
bool copyThenRemove (const std::string& source, const std::string& targetFolder, const std::string& name)
{
    // The temporary name is copyPrefix plus the entry's name, which lets moveEntries find
    // leftovers by prefix.
    const auto temporary = targetFolder + "/" + copyPrefix + name;
    // O_NONBLOCK keeps a pipe from stalling the open; fstat then refuses anything but a regular
    // file.
    const auto in = ::open (source.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (in < 0)
        return false;
    struct stat info
    {
    };
    const auto out = ::fstat (in, &info) == 0 && S_ISREG (info.st_mode)
        ? ::open (temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, info.st_mode & 07777)
        : -1;
    auto ok = out >= 0;
    char buffer[65536];
    while (ok)
    {
        const auto got = ::read (in, buffer, sizeof (buffer));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
        {
            ok = got == 0;
            break;
        }
        ok = writeAll (out, buffer, static_cast<size_t> (got));
    }
    ::close (in);
    // fsync runs before the rename, so the final name only points at flushed data.
    ok = out >= 0 && ::fsync (out) == 0 && ok;
    if (out >= 0)
        ok = ::close (out) == 0 && ok;

    // When the rename succeeds but the source cannot be removed, false is returned with both
    // copies present, and the entry counts as left.
    if (ok && ::rename (temporary.c_str(), (targetFolder + "/" + name).c_str()) == 0)
        return ::unlink (source.c_str()) == 0;
    ::unlink (temporary.c_str());
    return false;
}

// Called with the staging folder as to. A file or folder renamed whole counts once, while a folder
// merged or copied counts through its entries.
void moveEntries (const std::string& from, const std::string& to, FolderMove& result)
{
    // A copy cut short by an earlier run: its source is still in place.
    for (const auto& name : entryNames (to))
        if (name.rfind (copyPrefix, 0) == 0)
            ::unlink ((to + "/" + name).c_str());

    for (const auto& name : entryNames (from))
    {
        const auto source = from + "/" + name;
        const auto target = to + "/" + name;
        const auto sourceMode = entryMode (source);
        const auto targetMode = entryMode (target);

        // The rmdir after a merge removes the source only if everything in it moved.
        if (targetMode == S_IFDIR && sourceMode == S_IFDIR)
        {
            moveEntries (source, target, result);
            ::rmdir (source.c_str());
            continue;
        }
        if (targetMode == S_IFREG && sourceMode == S_IFREG)
        {
            // The copy arrived whole before an earlier run was cut short; only the removal of
            // the source was left to do. Found in no other way, since names are only ever
            // given to finished copies.
            if (::unlink (source.c_str()) == 0)
                ++result.moved;
            continue;
        }
        // Any other kind of entry already at the target is left alone and counted.
        if (targetMode != 0)
        {
            ++result.left;
            continue;
        }

        if (::rename (source.c_str(), target.c_str()) == 0)
        {
            ++result.moved;
            continue;
        }
        // Only a cross-device rename falls back to copying; other failures count the entry as
        // left.
        if (errno != EXDEV)
        {
            ++result.left;
            continue;
        }

        // Across devices a folder is rebuilt at the target and filled recursively; links and
        // special files are left.
        if (sourceMode == S_IFDIR && makeFolder (target))
        {
            moveEntries (source, target, result);
            ::rmdir (source.c_str());
        }
        else if (sourceMode == S_IFREG && copyThenRemove (source, to, name))
            ++result.moved;
        else
            ++result.left;
    }
}

// Recurses up to the root, where the parent equals the folder and the recursion stops.
bool makeFolderWithParents (const juce::File& folder)
{
    if (folder.isDirectory())
        return true;
    const auto parent = folder.getParentDirectory();
    return parent != folder && makeFolderWithParents (parent) && makeFolder (folder.getFullPathName().toStdString());
}
} // namespace

// Example: with XDG_DATA_HOME unset, empty or relative, the home fallback gives
// ~/.local/share/vexoran; "/data" gives /data/vexoran.
juce::File xdgFolder (const char* variableValue, const juce::File& homeFolder, const char* fallbackBelowHome, const char* folder)
{
    const auto base = variableValue != nullptr && variableValue[0] == '/' ? juce::File (juce::String::fromUTF8 (variableValue))
                                                                          : homeFolder.getChildFile (fallbackBelowHome);
    return base.getChildFile (folder);
}

juce::File legacyDataFolder() { return belowApplicationData ("Audio/Presets/Vexoran Audio/Vexoran"); }
juce::File legacyStateFolder() { return belowApplicationData ("Application Support/Vexoran Audio/Vexoran"); }

#if JUCE_MAC
// macOS keeps its own folders; the layout above is native there.
juce::File dataFolder() { return legacyDataFolder(); }
juce::File stateFolder() { return legacyStateFolder(); }
#else
juce::File dataFolder() { return xdgFolder (std::getenv ("XDG_DATA_HOME"), home(), ".local/share", folderName); }

juce::File stateFolder() { return xdgFolder (std::getenv ("XDG_STATE_HOME"), home(), ".local/state", folderName); }
#endif

FolderMove moveFolderContents (const juce::File& from, const juce::File& to)
{
    FolderMove result;
    const auto staging = to.getSiblingFile (to.getFileName() + stagingSuffix);
    // Nothing happens when the target exists, or when neither the source nor a staging folder from
    // an earlier run exists; a staging folder alone is still renamed into place.
    if (from == to || to.exists() || (! from.isDirectory() && ! staging.isDirectory()))
        return result;

    const auto stagingPath = staging.getFullPathName().toStdString();
    // makeFolder accepts an existing staging folder, so a cut-short run resumes.
    if (! makeFolderWithParents (to.getParentDirectory()) || ! makeFolder (stagingPath))
        return result;

    result.happened = true;
    if (from.isDirectory())
        moveEntries (from.getFullPathName().toStdString(), stagingPath, result);

    ::rename (stagingPath.c_str(), to.getFullPathName().toRawUTF8());

    // The old folder goes when it is empty, and its "Vexoran Audio" parent with it.
    if (::rmdir (from.getFullPathName().toRawUTF8()) == 0)
        ::rmdir (from.getParentDirectory().getFullPathName().toRawUTF8());
    return result;
}
} // namespace Vexoran::Platform
