#pragma once

#include "platform/SafeFiles.h"
#include "presets/PresetManager.h"

#include <atomic>
#include <set>

namespace Vexoran
{
/** True only for a name that can stand as one folder or file name of an imported pack: not
    empty, valid UTF-8 without control characters, no surrounding white space, no leading or
    trailing ".", no "..", no slash or backslash, and unchanged by JUCE's legal-file-name rule. */
bool isSafePathComponent (const juce::String& component);

/** True for the name of an import's staging folder: ".import-" and 32 lowercase hexadecimal
    digits, exactly as startImport makes it. */
bool isStagingFolderName (const std::string& name);

/** Brings an archive, a single .preset file or a folder of them into a private staging folder,
    on its own thread and behind hard limits. Nothing outside the staging folder is touched;
    the message thread reads the result only once the thread has ended.
    The job holds the staging folder's lock from the moment it makes the folder until the job is
    deleted, so that no library mistakes the folder for one an interrupted import left behind. */
class PresetManager::ImportJob : public juce::Thread
{
public:
    ImportJob (const juce::File& sourceToImport, const juce::File& stagingToMake);
    /** Removes the staging folder when it is still there, and releases its lock. */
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
    bool createStagingFolder();
    bool importFolder();
    bool importSingleFile (const juce::File& file);
    bool importArchive();
    bool isCancelled() const noexcept { return cancelled.load() || threadShouldExit(); }

    Platform::FolderHandle stagingFolder; // open and locked while the job lives
    int filesWritten = 0;
    juce::int64 bytesWritten = 0;
    std::set<juce::String> usedKeys;

    JUCE_DECLARE_NON_COPYABLE (ImportJob)
};
} // namespace Vexoran
