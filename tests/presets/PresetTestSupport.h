#pragma once

#include "engine/VexoranAudioProcessor.h"
#include "platform/FolderListing.h"
#include "presets/PresetManager.h"
#include "support/AudioTestUtils.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace Vexoran::Testing
{
/** A processor whose library works on a fresh, empty user data folder under the test home. */
class PresetLibraryFixture : public ::testing::Test
{
protected:
    juce::File userFolder = PresetManager::defaultUserFolder();
    juce::File scratch; // a folder outside the library, for files to import or export
    std::unique_ptr<VexoranAudioProcessor> processor;

    void SetUp() override
    {
        // Never let a test near a real user's presets.
        ASSERT_TRUE (userFolder.getFullPathName().startsWith (juce::String (temporaryHome()))) << userFolder.getFullPathName();
        Platform::deleteFolderTree (userFolder);
        ASSERT_TRUE (userFolder.createDirectory());
        scratch = juce::File (juce::String (temporaryHome())).getNonexistentChildFile ("scratch", "");
        ASSERT_TRUE (scratch.createDirectory());
        reopen();
    }

    void TearDown() override
    {
        // Not JUCE's deleteRecursively: some tests leave names that are not UTF-8, which JUCE's
        // own listing cannot hold.
        processor.reset();
        Platform::deleteFolderTree (userFolder);
        Platform::deleteFolderTree (scratch);
    }

    /** A new instance, as when the host loads the plug-in again: the folder is scanned afresh. */
    void reopen()
    {
        processor.reset();
        processor = std::make_unique<VexoranAudioProcessor>();
    }

    PresetManager& library() { return processor->getPresetManager(); }
    juce::AudioProcessorValueTreeState& tree() { return processor->getParameters(); }
    const juce::Array<juce::AudioProcessorParameter*>& hostParameters() { return static_cast<juce::AudioProcessor&> (*processor).getParameters(); }
    float value (const char* id) { return tree().getRawParameterValue (id)->load(); }
    void set (const char* id, float v) { setParameter (tree(), id, v); }

    juce::File writeFile (const juce::String& relativePath, const juce::String& text)
    {
        const auto file = userFolder.getChildFile (relativePath);
        file.getParentDirectory().createDirectory();
        file.replaceWithText (text);
        return file;
    }

    juce::File writePreset (const juce::String& relativePath, const juce::String& body = {})
    {
        return writeFile (relativePath, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Vexoran>" + body + "</Vexoran>\n");
    }

    void rescan()
    {
        library().rescanUserPresets();
        library().rebuildList();
    }

    juce::StringArray names()
    {
        juce::StringArray result;
        for (const auto& entry : library().getEntries())
            result.add (entry.name);
        return result;
    }

    /** The first entry with the name, optionally only among file presets. */
    int indexOf (const juce::String& name, bool filesOnly = false)
    {
        const auto entries = library().getEntries();
        for (size_t i = 0; i < entries.size(); ++i)
            if (entries[i].name == name && (! filesOnly || entries[i].isFile()))
                return static_cast<int> (i);
        return -1;
    }

    juce::String currentName() { return library().getCurrentPresetName(); }
};

/** Counts the library's notifications. */
struct CountingListener : PresetManager::Listener
{
    int listChanges = 0;
    int currentChanges = 0;
    void presetListChanged() override { ++listChanges; }
    void currentPresetChanged() override { ++currentChanges; }
};

inline juce::String fileBytes (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return block.toString();
}
} // namespace Vexoran::Testing
