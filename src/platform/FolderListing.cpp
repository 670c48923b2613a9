/*
 * Lists a folder's children and deletes folder trees through POSIX descriptor calls, so each name
 * is looked up relative to the open folder rather than through a rebuilt path. listChildren
 * filters entries by type and UTF-8 validity before any name becomes a juce::String.
 * deleteFolderTree opens the folder without following a link and hands the descriptor to
 * deleteContents, which empties it recursively, leaving the folder itself for rmdir.
 */
#include "platform/FolderListing.h"

#include "platform/Utf8.h"

#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Vexoran::Platform
{
namespace
{
bool isDotOrDotDot (const char* name) { return std::strcmp (name, ".") == 0 || std::strcmp (name, "..") == 0; }

/** Empties the open folder, then closes it. */
bool deleteContents (int folder)
{
    // fdopendir takes over the descriptor, so closedir later closes it; on failure it is closed
    // here, so every path out of this function closes the folder.
    auto* stream = fdopendir (folder);
    if (stream == nullptr)
    {
        close (folder);
        return false;
    }

    bool ok = true;
    while (const auto* entry = readdir (stream))
    {
        if (isDotOrDotDot (entry->d_name))
            continue;

        struct stat info {};
        // AT_SYMLINK_NOFOLLOW reports a link as a link, so a link to a folder takes the else
        // branch and only the link is removed. A failed lookup marks failure, but the loop goes on
        // with the other entries.
        if (fstatat (dirfd (stream), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0)
        {
            ok = false;
            continue;
        }

        if (S_ISDIR (info.st_mode))
        {
            const auto child = openat (dirfd (stream), entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            // O_NOFOLLOW refuses a link in the folder's place, and deleteContents closes the child
            // descriptor itself. The removal below is tried even when emptying failed.
            ok = child >= 0 && deleteContents (child) && ok;
            ok = unlinkat (dirfd (stream), entry->d_name, AT_REMOVEDIR) == 0 && ok;
        }
        else
        {
            ok = unlinkat (dirfd (stream), entry->d_name, 0) == 0 && ok;
        }
    }

    closedir (stream);
    return ok;
}
} // namespace

std::vector<juce::File> listChildren (const juce::File& folder, ChildKind kind)
{
    std::vector<juce::File> children;
    auto* stream = opendir (folder.getFullPathName().toRawUTF8());
    if (stream == nullptr)
        return children;

    while (const auto* entry = readdir (stream))
    {
        const auto* name = entry->d_name;
        const auto length = std::strlen (name);
        if (isDotOrDotDot (name) || ! isWellFormedUtf8 (name, length))
            continue;

        // Files are plain files in their own right: a link is never one (it is never read
        // through), nor is a pipe, a device or a socket. Folders may be reached through a link.
        struct stat info {};
        const auto flags = kind == ChildKind::files ? AT_SYMLINK_NOFOLLOW : 0;
        if (fstatat (dirfd (stream), name, &info, flags) != 0)
            continue;
        const auto wanted = kind == ChildKind::folders ? S_ISDIR (info.st_mode) : S_ISREG (info.st_mode);
        if (wanted)
            children.push_back (folder.getChildFile (juce::String::fromUTF8 (name, static_cast<int> (length))));
    }

    closedir (stream);
    return children;
}

bool deleteFolderTree (const juce::File& folder)
{
    const auto path = folder.getFullPathName();
    const auto descriptor = open (path.toRawUTF8(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0)
        return false;

    const auto emptied = deleteContents (descriptor);
    return rmdir (path.toRawUTF8()) == 0 && emptied;
}
} // namespace Vexoran::Platform
