#include "presets/PresetOperations.h"

#include "presets/PresetConstants.h"
#include "presets/PresetFiles.h"

namespace Vexoran
{
namespace
{
using Entry = PresetManager::PresetEntry;

bool anyEntryNamed (const std::vector<Entry>& entries, const juce::String& name)
{
    for (const auto& entry : entries)
        if (entry.name.equalsIgnoreCase (name))
            return true;
    return false;
}

juce::File presetFileFor (const PresetManager& manager, const juce::String& cleanedName)
{
    return manager.getUserFolder().getChildFile (cleanedName + Presets::presetExtension);
}

bool entryAt (const PresetManager& manager, int index, Entry& entry)
{
    const auto entries = manager.getEntries();
    if (! juce::isPositiveAndBelow (index, static_cast<int> (entries.size())))
        return false;
    entry = entries[static_cast<size_t> (index)];
    return true;
}

void refreshAndSelect (PresetManager& manager, const juce::String& name)
{
    manager.rescanUserPresets();
    manager.rebuildList();
    manager.selectFileEntry (name);
}
} // namespace

bool isNameTaken (const PresetManager& manager, const juce::String& typedName)
{
    const auto trimmed = typedName.trim();
    const auto cleaned = cleanPresetName (trimmed);

    if (! isValidPresetName (cleaned))
        return true;

    const auto entries = manager.getEntries();
    if (anyEntryNamed (entries, trimmed) || anyEntryNamed (entries, cleaned))
        return true;

    return presetFileFor (manager, cleaned).exists();
}

bool renamePreset (PresetManager& manager, int index, const juce::String& typedName)
{
    Entry entry;
    if (! entryAt (manager, index, entry) || ! entry.isFile())
        return false;

    const auto newName = cleanPresetName (typedName);
    if (! isValidPresetName (newName))
        return false;

    if (newName == entry.file.getFileNameWithoutExtension())
        return true;

    const auto target = presetFileFor (manager, newName);
    if (target.existsAsFile() || ! entry.file.moveFileTo (target))
        return false;

    if (manager.readStartupPreset() == entry.name)
        manager.writeStartupPreset (newName);

    refreshAndSelect (manager, newName);
    return true;
}

bool duplicatePreset (PresetManager& manager, int index)
{
    Entry entry;
    if (! entryAt (manager, index, entry))
        return false;

    const auto entries = manager.getEntries();
    auto candidate = entry.name + Presets::copySuffix;
    for (int n = 2; anyEntryNamed (entries, candidate); ++n)
        candidate = entry.name + Presets::copySuffix + " " + juce::String (n);

    const auto cleaned = cleanPresetName (candidate);
    if (! isValidPresetName (cleaned))
        return false;

    const auto target = presetFileFor (manager, cleaned);
    if (target.existsAsFile())
        return false;

    juce::String text = entry.data;
    if (entry.isFile() && ! readPresetFile (entry.file, text))
        return false;

    if (text.isEmpty() || ! replaceFileWithText (target, text))
        return false;

    refreshAndSelect (manager, cleaned);
    return true;
}

int deletePresetFiles (PresetManager& manager, const juce::Array<juce::File>& files)
{
    const auto previous = manager.getStateName();
    const auto& userFolder = manager.getUserFolder();
    const auto packs = userFolder.getChildFile (Presets::packsFolderName);

    int deleted = 0;
    juce::Array<juce::File> packFolders;

    for (const auto& file : files)
    {
        if (file.getFullPathName().isEmpty() || ! file.exists() || file.isDirectory() || ! file.isAChildOf (userFolder))
            continue;

        if (! file.deleteFile())
            continue;

        ++deleted;
        const auto folder = file.getParentDirectory();
        if (folder.getParentDirectory().getFullPathName().equalsIgnoreCase (packs.getFullPathName()))
            packFolders.addIfNotAlreadyThere (folder);
    }

    if (deleted == 0)
        return 0;

    for (const auto& folder : packFolders)
        PresetManager::deletePackFolderIfEmpty (folder, packs);

    manager.rescanUserPresets();
    manager.rebuildList();

    if (previous.isNotEmpty())
        manager.reselectByName (previous);

    return deleted;
}

juce::String removePresetQuestion (const juce::String& presetName)
{
    return "Remove \"" + presetName + "\" from disk? This can't be undone.";
}

juce::String removePresetsQuestion (int count)
{
    return "Remove " + juce::String (count) + (count == 1 ? " preset" : " presets") + " from disk? This can't be undone.";
}
} // namespace Vexoran
