#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <string>
#include <vector>

namespace Vexoran::Platform
{
/** File access that never follows a symbolic link and never replaces an existing file.
    Names are raw file-name bytes, so that names which are not valid UTF-8 survive unchanged.
*/

/** An open folder; the descriptor is closed with the handle. */
class FolderHandle
{
public:
    FolderHandle() noexcept = default;
    explicit FolderHandle (int descriptorToOwn) noexcept : descriptor (descriptorToOwn) {}
    FolderHandle (FolderHandle&& other) noexcept;
    FolderHandle& operator= (FolderHandle&& other) noexcept;
    FolderHandle (const FolderHandle&) = delete;
    FolderHandle& operator= (const FolderHandle&) = delete;
    ~FolderHandle();

    bool isOpen() const noexcept { return descriptor >= 0; }
    int get() const noexcept { return descriptor; }

private:
    int descriptor = -1;
};

enum class FolderCreation
{
    openOnly,
    createMissing
};

inline constexpr int newFolderPermissions = 0700;
inline constexpr int newFilePermissions = 0600;

/** Opens an absolute folder by descending from the file system root one component at a time,
    refusing any component that is a symbolic link. With createMissing, missing components are
    made with permission 0700 (one made meanwhile by someone else is fine). Relative paths and
    "." or ".." components are refused. The handle is closed when anything fails.
*/
FolderHandle openFolder (const juce::File& folder, FolderCreation creation);

/** The same descent from an open folder through the given components. */
FolderHandle openFolder (const FolderHandle& base, const std::vector<std::string>& components, FolderCreation creation);

enum class EntryType
{
    missing,
    regularFile,
    folder,
    other // symbolic links, devices, pipes, sockets, and entries that cannot be examined
};

/** What the entry of that name in the folder is, without following a symbolic link. */
EntryType getEntryType (const FolderHandle& folder, const std::string& name);

/** Reads the names in the folder (without "." and ".."), at most maxNames of them.
    Returns false when reading the folder fails part-way.
*/
bool listFolder (const FolderHandle& folder, size_t maxNames, std::vector<std::string>& names);

/** Reads the whole of a regular file of 1 to maxBytes bytes, not through a symbolic link.
    The size is checked before anything is read. Returns false, with contents empty, for
    anything else.
*/
bool readSmallFile (const FolderHandle& folder, const std::string& name, size_t maxBytes, juce::MemoryBlock& contents);

/** Publishes the bytes as a new file of that name, permission 0600: they are written to a fresh
    temporary file, flushed to disk and hard-linked to the name, so readers never see a partial
    file. Returns true only when the link was made; an existing entry of that name is never
    replaced. The temporary name is removed in every case.
*/
bool writeNewFile (const FolderHandle& folder, const std::string& name, const void* data, size_t numBytes);

/** Temporary names of writeNewFile begin with this. */
inline constexpr const char* temporaryFilePrefix = ".vexoran-migration-";

/** writeNewFile for a private folder that is published later as a whole: nothing is flushed
    to disk (a crash before the publish loses the folder anyway), and the temporary name is short
    and of one fixed form (partFilePrefix and 8 hexadecimal digits), never derived from the name,
    so every name the file system takes can be written. */
bool writeNewPrivateFile (const FolderHandle& folder, const std::string& name, const void* data, size_t numBytes);

/** Temporary names of writeNewPrivateFile begin with this. */
inline constexpr const char* partFilePrefix = ".part-";

/** Makes a new folder of that name (permission 0700) and opens it. Fails when any entry of that
    name exists already: the folder is known to be the caller's own. */
FolderHandle createFolder (const FolderHandle& parent, const std::string& name);

enum class LockResult
{
    locked,
    heldElsewhere,
    unavailable // the file system keeps no such locks
};

/** Takes the exclusive advisory lock (flock) of the open folder without waiting. The lock stays
    until the handle is closed, and ends with the process however the process ends: a folder
    whose lock can be taken is held by nobody alive. Two handles opened separately on one
    folder exclude each other, also within one process. */
LockResult tryLockFolder (const FolderHandle& folder);

/** tryLockFolder, asked again every few milliseconds until `patienceMs` have passed. */
LockResult lockFolder (const FolderHandle& folder, int patienceMs);
} // namespace Vexoran::Platform

namespace Vexoran::Platform
{
/** Renames a file or folder to a path that must not exist yet: an entry that appears there
    meanwhile is never replaced (the move fails instead). Both paths must be on one volume. */
bool moveWithoutReplacing (const juce::File& from, const juce::File& to);

enum class MoveResult
{
    moved,
    targetTaken, // something holds the target's name, even a dangling link: nothing moved
    failed
};

/** moveWithoutReplacing that tells a taken name from other failures, so a caller can choose
    another name and try again. */
MoveResult moveUnlessTaken (const juce::File& from, const juce::File& to);

/** The folder's path with every symbolic link resolved (realpath), or the path unchanged when
    it cannot be resolved. For folders the system names, such as the user's application-data
    folder, which may legitimately be reached through links. */
juce::File resolvedFolder (const juce::File& folder);
} // namespace Vexoran::Platform
