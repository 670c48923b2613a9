#include "diagnostics/FileContent.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Vexoran::Diagnostics
{
namespace
{
struct Descriptor
{
    explicit Descriptor (int f) : fd (f) {}
    ~Descriptor()
    {
        if (fd >= 0)
            ::close (fd);
    }
    Descriptor (const Descriptor&) = delete;
    Descriptor& operator= (const Descriptor&) = delete;
    const int fd;
};

bool readFully (int fd, char* destination, size_t numBytes, off_t offset)
{
    size_t done = 0;
    while (done < numBytes)
    {
        const auto got = ::pread (fd, destination + done, numBytes - done, offset + static_cast<off_t> (done));
        if (got <= 0)
            return false;
        done += static_cast<size_t> (got);
    }
    return true;
}

/** Opens a plain file for reading without following a final link or blocking on a pipe;
    returns its size, or -1 (and no descriptor kept open) for anything else. */
juce::int64 openPlainFile (const juce::File& file, int& fd)
{
    fd = file == juce::File() ? -1 : ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat info {};
    if (fd >= 0 && ::fstat (fd, &info) == 0 && S_ISREG (info.st_mode))
        return static_cast<juce::int64> (info.st_size);
    if (fd >= 0)
        ::close (fd);
    fd = -1;
    return -1;
}
} // namespace

bool readSmallFile (const juce::File& file, size_t maxBytes, std::string& content)
{
    int fd = -1;
    const auto size = openPlainFile (file, fd);
    const Descriptor handle (fd);
    if (size < 0 || static_cast<juce::uint64> (size) > maxBytes)
        return false;

    content.assign (static_cast<size_t> (size), '\0');
    return size == 0 || readFully (handle.fd, content.data(), content.size(), 0);
}

std::string readFileTail (const juce::File& file, size_t maxBytes)
{
    int fd = -1;
    const auto fileSize = openPlainFile (file, fd);
    const Descriptor handle (fd);
    if (fileSize <= 0 || maxBytes == 0)
        return {};

    const auto size = static_cast<size_t> (fileSize);
    const auto count = std::min (size, maxBytes);
    std::string bytes (count, '\0');
    if (! readFully (handle.fd, bytes.data(), count, static_cast<off_t> (size - count)))
        return {};

    if (count < size)
    {
        const auto lineEnd = bytes.find ('\n');
        bytes.erase (0, lineEnd == std::string::npos ? bytes.size() : lineEnd + 1);
    }
    return bytes;
}

bool replaceFileContent (const juce::File& file, const std::string& content)
{
    // A private temporary beside the target, created exclusively and never through a link,
    // then moved over the target in one step: a reader sees the old or the new content, and a
    // link in the target's place is replaced rather than written through.
    static std::atomic<unsigned> counter { 0 };
    const auto temporary = file.getSiblingFile ("." + file.getFileName() + ".tmp-" + juce::String (::getpid()) + "-" + juce::String (counter++));
    const auto temporaryPath = temporary.getFullPathName();

    const auto fd = ::open (temporaryPath.toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;

    auto ok = true;
    for (size_t done = 0; ok && done < content.size();)
    {
        const auto written = ::write (fd, content.data() + done, content.size() - done);
        if (written < 0 && errno == EINTR)
            continue;
        ok = written > 0;
        if (ok)
            done += static_cast<size_t> (written);
    }
    ok = (::close (fd) == 0) && ok;

    if (ok && ::rename (temporaryPath.toRawUTF8(), file.getFullPathName().toRawUTF8()) == 0)
        return true;

    ::unlink (temporaryPath.toRawUTF8());
    return false;
}

} // namespace Vexoran::Diagnostics
