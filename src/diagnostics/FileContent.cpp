#include "diagnostics/FileContent.h"

#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Vexoran::Diagnostics
{
bool replaceFileContent (const juce::File& file, const std::string& content)
{
    juce::TemporaryFile temporary (file, juce::TemporaryFile::useHiddenFile);

    {
        juce::FileOutputStream out (temporary.getFile());
        if (! out.openedOk() || ! out.write (content.data(), content.size()))
            return false;

        out.flush();
        if (out.getStatus().failed())
            return false;
    }

    return temporary.overwriteTargetFileWithTemporary();
}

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
} // namespace

std::string readFileTail (const juce::File& file, size_t maxBytes)
{
    if (file == juce::File() || maxBytes == 0)
        return {};

    const Descriptor handle (::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat info {};
    if (handle.fd < 0 || ::fstat (handle.fd, &info) != 0 || ! S_ISREG (info.st_mode) || info.st_size <= 0)
        return {};

    const auto size = static_cast<size_t> (info.st_size);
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

std::string readFileBytes (const juce::File& file)
{
    juce::MemoryBlock data;
    if (! file.existsAsFile() || ! file.loadFileAsData (data) || data.getSize() == 0)
        return {};

    return std::string (static_cast<const char*> (data.getData()), data.getSize());
}
} // namespace Vexoran::Diagnostics
