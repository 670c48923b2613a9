/*
 * Reaches folders by descending from the root with one descriptor per component, then examines,
 * lists, reads, writes and locks entries relative to those descriptors without following a link in
 * the last place. FolderHandle owns each descriptor; it moves but never copies, and closes the
 * descriptor when destroyed or reassigned. New files are written under a temporary name and
 * hard-linked to the final one, so an existing entry is never replaced. Path-based moves use the
 * platform's no-replace rename.
 */
#include "platform/SafeFiles.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Vexoran::Platform
{
FolderHandle::FolderHandle (FolderHandle&& other) noexcept : descriptor (other.descriptor)
{
    other.descriptor = -1;
}

// Closes what this handle held before taking the other's descriptor; the self check stops it
// closing the descriptor it is keeping.
FolderHandle& FolderHandle::operator= (FolderHandle&& other) noexcept
{
    if (this != &other)
    {
        if (descriptor >= 0)
            close (descriptor);

        descriptor = other.descriptor;
        other.descriptor = -1;
    }

    return *this;
}

FolderHandle::~FolderHandle()
{
    if (descriptor >= 0)
        close (descriptor);
}

namespace
{
constexpr int folderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// Allows only one name inside one folder: an empty name, ".", "..", or any slash would leave the
// folder.
bool isUsableComponent (const std::string& name)
{
    return ! name.empty() && name != "." && name != ".." && name.find ('/') == std::string::npos;
}

FolderHandle openChild (int parent, const std::string& name, FolderCreation creation)
{
    if (! isUsableComponent (name))
        return {};

    // EEXIST passes because the open below still refuses a link or a non-folder.
    if (creation == FolderCreation::createMissing && mkdirat (parent, name.c_str(), newFolderPermissions) != 0 && errno != EEXIST)
        return {};

    // O_NOFOLLOW refuses a link in the last place, O_DIRECTORY anything that is not a folder.
    return FolderHandle (openat (parent, name.c_str(), folderFlags));
}

// Loops over short reads and restarts after a signal; end of file before numBytes counts as
// failure.
bool readAll (int fd, char* buffer, size_t numBytes)
{
    size_t done = 0;
    while (done < numBytes)
    {
        const auto got = read (fd, buffer + done, numBytes - done);
        if (got < 0 && errno == EINTR)
            continue;

        if (got <= 0)
            return false;

        done += static_cast<size_t> (got);
    }

    return true;
}

bool writeAll (int fd, const char* bytes, size_t numBytes)
{
    while (numBytes > 0)
    {
        const auto written = write (fd, bytes, numBytes);
        if (written < 0 && errno == EINTR)
            continue;

        if (written <= 0)
            return false;

        bytes += written;
        numBytes -= static_cast<size_t> (written);
    }

    return true;
}
} // namespace

// Example: "/a//b/" splits into "a" and "b", because empty pieces are skipped; "/" gives no
// components and so a fresh descriptor of the root.
FolderHandle openFolder (const juce::File& folder, FolderCreation creation)
{
    const auto path = folder.getFullPathName().toStdString();
    if (path.empty() || path[0] != '/')
        return {};

    FolderHandle current (open ("/", folderFlags));
    std::vector<std::string> components;

    for (size_t start = 1; start <= path.size();)
    {
        const auto slash = std::min (path.find ('/', start), path.size());
        if (slash > start)
            components.push_back (path.substr (start, slash - start));
        start = slash + 1;
    }

    if (! current.isOpen())
        return {};

    return openFolder (current, components, creation);
}

FolderHandle openFolder (const FolderHandle& base, const std::vector<std::string>& components, FolderCreation creation)
{
    if (! base.isOpen())
        return {};

    // A duplicate leaves the caller's base open, and each move-assignment below closes the
    // previous folder.
    FolderHandle current (dup (base.get()));
    if (! current.isOpen())
        return {};

    for (const auto& name : components)
    {
        current = openChild (current.get(), name, creation);
        if (! current.isOpen())
            return {};
    }

    return current;
}

EntryType getEntryType (const FolderHandle& folder, const std::string& name)
{
    struct stat info {};
    if (! folder.isOpen() || ! isUsableComponent (name))
        return EntryType::other;

    // Only ENOENT means missing; a permission or other error gives other.
    if (fstatat (folder.get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? EntryType::missing : EntryType::other;

    if (S_ISREG (info.st_mode))
        return EntryType::regularFile;

    return S_ISDIR (info.st_mode) ? EntryType::folder : EntryType::other;
}

// names is not cleared: entries already in it count toward maxNames, and reaching that limit still
// returns true.
bool listFolder (const FolderHandle& folder, size_t maxNames, std::vector<std::string>& names)
{
    if (! folder.isOpen())
        return false;

    // The stream takes its own descriptor, so the handle stays usable for the entries.
    const auto own = openat (folder.get(), ".", folderFlags);
    if (own < 0)
        return false;

    auto* stream = fdopendir (own);
    if (stream == nullptr)
    {
        close (own);
        return false;
    }

    bool ok = true;
    while (names.size() < maxNames)
    {
        errno = 0;
        const auto* entry = readdir (stream);
        if (entry == nullptr)
        {
            // readdir returns nullptr at both end and error, so errno was zeroed to tell them
            // apart.
            ok = errno == 0;
            break;
        }

        const std::string name (entry->d_name);
        if (name != "." && name != "..")
            names.push_back (name);
    }

    closedir (stream);
    return ok;
}

bool readSmallFile (const FolderHandle& folder, const std::string& name, size_t maxBytes, juce::MemoryBlock& contents)
{
    contents.reset();

    if (! folder.isOpen() || ! isUsableComponent (name))
        return false;

    // O_NONBLOCK keeps a pipe under a preset's name from stalling the open; it is refused below.
    const auto fd = openat (folder.get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;

    struct stat info {};
    // An empty file is refused, as well as one over maxBytes.
    bool ok = fstat (fd, &info) == 0 && S_ISREG (info.st_mode) && info.st_size >= 1
              && static_cast<unsigned long long> (info.st_size) <= maxBytes;

    if (ok)
    {
        contents.setSize (static_cast<size_t> (info.st_size));
        // If the file shrinks after fstat, readAll meets end of file and fails; if it grows, only
        // st_size bytes are read.
        ok = readAll (fd, static_cast<char*> (contents.getData()), contents.getSize());
    }

    close (fd);
    if (! ok)
        contents.reset();

    return ok;
}

namespace
{
enum class Flush
{
    toDisk,
    no
};

// O_EXCL on the temporary name makes a clashing or leftover temporary fail the write rather than
// be reused.
bool linkNewFile (const FolderHandle& folder, const std::string& name, const void* data, size_t numBytes,
                  const std::string& temporary, Flush flush)
{
    if (! folder.isOpen() || ! isUsableComponent (name))
        return false;

    const auto fd = openat (folder.get(), temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, newFilePermissions);
    if (fd < 0)
        return false;

    auto ok = writeAll (fd, static_cast<const char*> (data), numBytes) && (flush == Flush::no || fsync (fd) == 0);
    // close always runs, and its failure fails the call too, since write errors may only surface
    // there.
    ok = close (fd) == 0 && ok;

    // The link fails when the name exists, whatever it is: nothing is ever replaced.
    ok = ok && linkat (folder.get(), temporary.c_str(), folder.get(), name.c_str(), 0) == 0;

    // Only the temporary name goes; a link already made keeps the data under name.
    unlinkat (folder.get(), temporary.c_str(), 0);
    return ok;
}
} // namespace

bool writeNewFile (const FolderHandle& folder, const std::string& name, const void* data, size_t numBytes)
{
    return linkNewFile (folder, name, data, numBytes, temporaryFilePrefix + juce::Uuid().toDashedString().toStdString(), Flush::toDisk);
}

bool writeNewPrivateFile (const FolderHandle& folder, const std::string& name, const void* data, size_t numBytes)
{
    // Eight hexadecimal characters keep the temporary name short, whatever the target name is.
    const auto temporary = partFilePrefix + juce::Uuid().toString().substring (0, 8).toStdString();
    return linkNewFile (folder, name, data, numBytes, temporary, Flush::no);
}

FolderHandle createFolder (const FolderHandle& parent, const std::string& name)
{
    // Unlike openChild, an existing entry is failure here, which is what makes the folder the
    // caller's own.
    if (! parent.isOpen() || ! isUsableComponent (name) || mkdirat (parent.get(), name.c_str(), newFolderPermissions) != 0)
        return {};

    return FolderHandle (openat (parent.get(), name.c_str(), folderFlags));
}

LockResult tryLockFolder (const FolderHandle& folder)
{
    if (! folder.isOpen())
        return LockResult::unavailable;

    for (;;)
    {
        // LOCK_NB turns a held lock into EWOULDBLOCK at once; EINTR retries, and any other error
        // is reported as unavailable.
        if (flock (folder.get(), LOCK_EX | LOCK_NB) == 0)
            return LockResult::locked;
        if (errno == EWOULDBLOCK)
            return LockResult::heldElsewhere;
        if (errno != EINTR)
            return LockResult::unavailable;
    }
}

LockResult lockFolder (const FolderHandle& folder, int patienceMs)
{
    constexpr int pollMs = 2;
    auto result = tryLockFolder (folder);
    // Waiting counts poll steps, not measured time: patienceMs 10 gives the first try plus five
    // sleeps and retries, and 0 gives a single try.
    for (int waited = 0; result == LockResult::heldElsewhere && waited < patienceMs; waited += pollMs)
    {
        juce::Thread::sleep (pollMs);
        result = tryLockFolder (folder);
    }
    return result;
}

#if ! JUCE_MAC
namespace
{
// lstat is used, so a dangling link still holds the name.
bool nameIsHeld (const juce::File& file)
{
    struct stat info {};
    return lstat (file.getFullPathName().toRawUTF8(), &info) == 0;
}

MoveResult checkThenMove (const char* source, const char* target, const juce::File& to)
{
    if (nameIsHeld (to))
        return MoveResult::targetTaken;
    return std::rename (source, target) == 0 ? MoveResult::moved : MoveResult::failed;
}
} // namespace
#endif

// Linux uses renameat2 with RENAME_NOREPLACE, macOS uses renamex_np with RENAME_EXCL, and other
// systems use an lstat check before std::rename.
MoveResult moveUnlessTaken (const juce::File& from, const juce::File& to)
{
    const auto source = from.getFullPathName().toRawUTF8();
    const auto target = to.getFullPathName().toRawUTF8();
#if JUCE_LINUX
    if (renameat2 (AT_FDCWD, source, AT_FDCWD, target, RENAME_NOREPLACE) == 0)
        return MoveResult::moved;
    if (errno == EEXIST)
        return MoveResult::targetTaken;
    // Some network and user-space file systems cannot promise "no replace"; check, then move.
    return errno == EINVAL ? checkThenMove (source, target, to) : MoveResult::failed;
#elif JUCE_MAC
    if (renamex_np (source, target, RENAME_EXCL) == 0)
        return MoveResult::moved;
    return errno == EEXIST ? MoveResult::targetTaken : MoveResult::failed;
#else
    return checkThenMove (source, target, to);
#endif
}

bool moveWithoutReplacing (const juce::File& from, const juce::File& to)
{
    return moveUnlessTaken (from, to) == MoveResult::moved;
}

juce::File resolvedFolder (const juce::File& folder)
{
    // realpath with a null buffer allocates its result, which the unique_ptr frees with std::free.
    std::unique_ptr<char, decltype (&std::free)> resolved (realpath (folder.getFullPathName().toRawUTF8(), nullptr), &std::free);
    return resolved != nullptr ? juce::File (juce::String::fromUTF8 (resolved.get())) : folder;
}
} // namespace Vexoran::Platform
