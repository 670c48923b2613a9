#pragma once

#include "presets/PresetManager.h"

#include <atomic>
#include <set>

namespace Vexoran
{
/** True only for a name that can stand as one folder or file name of an imported pack: not
    empty, valid UTF-8 without control characters, no surrounding white space, no leading or
    trailing ".", no "..", no slash or backslash, and unchanged by JUCE's legal-file-name rule. */
bool isSafePathComponent (const juce::String& component);

/** Brings an archive, a single .preset file or a folder of them into a private staging folder,
    on its own thread and behind hard limits. Nothing outside the staging folder is touched;
    the message thread reads the result only once the thread has ended. */
class PresetManager::ImportJob : public juce::Thread
{
public:
    ImportJob (const juce::File& sourceToImport, const juce::File& stagingFolder);
    /** Removes the staging folder when it is still there. */
    ~ImportJob() override;

    void run() override;

    /** Places one preset text into the staging folder, counted against the limits. */
    bool writeImportedPreset (const juce::String& fileName, const juce::String& text, const juce::String& packFolder);

    const juce::File source;
    const juce::File staging;
    std::atomic<bool> cancelled { false };
    juce::String stagingPath;
    juce::String name;
    bool isPresetFile = false;
    bool ok = false;
    juce::StringArray packFolders;

private:
    bool importFolder();
    bool importSingleFile (const juce::File& file);
    bool importArchive();
    bool isCancelled() const noexcept { return cancelled.load() || threadShouldExit(); }

    int filesWritten = 0;
    juce::int64 bytesWritten = 0;
    std::set<juce::String> usedKeys;

    JUCE_DECLARE_NON_COPYABLE (ImportJob)
};
} // namespace Vexoran
