#include "diagnostics/FileContent.h"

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

std::string readFileBytes (const juce::File& file)
{
    juce::MemoryBlock data;
    if (! file.existsAsFile() || ! file.loadFileAsData (data) || data.getSize() == 0)
        return {};

    return std::string (static_cast<const char*> (data.getData()), data.getSize());
}
} // namespace Vexoran::Diagnostics
