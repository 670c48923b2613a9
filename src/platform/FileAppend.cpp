#include "platform/FileAppend.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Vexoran::Platform
{
bool appendToFile (const juce::File& file, const void* data, size_t numBytes) noexcept
{
    // O_APPEND moves to the end inside each write, so lines from other processes
    // appending at the same moment are never overwritten (a seek-then-write would race).
    // A link in the file's place is never followed (our lines would land in someone else's
    // file), a pipe never blocks, and only a plain file is written; a new file is private.
    const auto fd = open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd < 0)
        return false;

    struct stat info {};
    if (fstat (fd, &info) != 0 || ! S_ISREG (info.st_mode))
    {
        close (fd);
        return false;
    }

    auto* bytes = static_cast<const char*> (data);
    auto remaining = numBytes;
    bool ok = true;

    while (remaining > 0)
    {
        const auto written = write (fd, bytes, remaining);
        if (written < 0 && errno == EINTR)
            continue;

        if (written <= 0)
        {
            ok = false;
            break;
        }

        bytes += written;
        remaining -= static_cast<size_t> (written);
    }

    close (fd);
    return ok;
}
} // namespace Vexoran::Platform
