/*
 * Renames, duplicates and batch-deletes presets through PresetManager, and supplies the name
 * checks and confirmation texts around them. Each change is made on disk first. Then
 * rescanUserPresets and rebuildList rebuild the entries, and selectFileEntry or reselectByName
 * picks the current preset, in that order because selection looks names up in the rebuilt list.
 * Name checks compare entry names ignoring case and also test the target file itself, so a file
 * the list does not show still blocks a name.
 */
#include "presets/PresetOperations.h"

#include "presets/PresetConstants.h"
#include "presets/PresetFiles.h"
#include "platform/SafeFiles.h"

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

// Every rename and copy lands directly in the user data folder, even when the source preset sits
// in a pack folder.
juce::File presetFileFor (const PresetManager& manager, const juce::String& cleanedName)
{
    return manager.getUserFolder().getChildFile (cleanedName + Presets::presetExtension);
}

/** Moves a preset file to a name no other file has. A change of letter case only ("kick" to
    "Kick" in the same folder) goes through a temporary name: where the file system ignores case
    the target exists as the file itself. Never replaces a file that appears meanwhile. */
bool moveToNewName (const juce::File& from, const juce::File& target)
{
    const auto caseOnly = from.getParentDirectory() == target.getParentDirectory()
                          && from.getFileName().equalsIgnoreCase (target.getFileName());
    if (! caseOnly)
        return ! target.exists() && Platform::moveWithoutReplacing (from, target);

    const auto temporary = from.getSiblingFile (".rename-" + juce::Uuid().toString() + Presets::presetExtension);
    if (! Platform::moveWithoutReplacing (from, temporary))
        return false;
    if (Platform::moveWithoutReplacing (temporary, target))
        return true;
    // Puts the file back under its old name; the move is reported as failed either way.
    Platform::moveWithoutReplacing (temporary, from);
    return false;
}

// Works on a copy of the list from getEntries, so the entry stays usable while files change; an
// index outside the list, such as -1 when no preset is current, gives false.
bool entryAt (const PresetManager& manager, int index, Entry& entry)
{
    const auto entries = manager.getEntries();
    if (! juce::isPositiveAndBelow (index, static_cast<int> (entries.size())))
        return false;
    entry = entries[static_cast<size_t> (index)];
    return true;
}

/** A copy's number as " Copy <n>" writes it: 2 or more, no leading zero. */
bool isCopyNumber (const juce::String& text)
{
    // Nine digits keep getIntValue inside int range: 999,999,999 fits.
    constexpr int maxDigits = 9;
    return text.isNotEmpty() && text.length() <= maxDigits && text.containsOnly ("0123456789") && ! text.startsWithChar ('0')
           && text.getIntValue() >= 2;
}

/** The name copies are counted from: a copy's name less its " Copy" or " Copy <n>" ending, so
    a copy of "Alpha Copy" is "Alpha Copy 2" rather than "Alpha Copy Copy". */
juce::String copyBaseName (const juce::String& name)
{
    const juce::String suffix (Presets::copySuffix);
    // Trace: "Alpha Copy 3" loses "3", then the suffix, giving "Alpha". "Take 02" keeps its whole
    // name because "02" has a leading zero. A name that is only the suffix is kept as it is
    // because of the length test.
    const auto last = name.fromLastOccurrenceOf (" ", false, false);
    const auto withoutNumber = isCopyNumber (last) ? name.upToLastOccurrenceOf (" ", false, false) : name;
    if (withoutNumber.endsWith (suffix) && withoutNumber.length() > suffix.length())
        return withoutNumber.dropLastCharacters (suffix.length());
    return name;
}

void refreshAndSelect (PresetManager& manager, const juce::String& name)
{
    manager.rescanUserPresets();
    manager.rebuildList();
    manager.selectFileEntry (name);
}
} // namespace

// Both the trimmed and the cleaned form are compared, since cleaning can turn a typed name into
// another entry's name.
NameProblem checkPresetName (const PresetManager& manager, const juce::String& typedName, const juce::File& renaming)
{
    const auto trimmed = typedName.trim();
    const auto cleaned = cleanPresetName (trimmed);

    if (! isValidPresetName (cleaned))
        return NameProblem::unusable;

    // Renaming a preset to its own name in other letters ("kick" to "Kick") is a rename, not a clash.
    const auto isOtherCaseOfRenamed = [&] (const juce::String& name, const juce::File& file)
    {
        // Exempts only the renamed file's own entry, and only when the letters differ; its exact
        // current name still counts as taken.
        return renaming != juce::File() && file == renaming && name != cleaned && name.equalsIgnoreCase (cleaned);
    };

    for (const auto& entry : manager.getEntries())
        if ((entry.name.equalsIgnoreCase (trimmed) || entry.name.equalsIgnoreCase (cleaned))
            && ! isOtherCaseOfRenamed (entry.name, entry.file))
            return NameProblem::taken;

    const auto target = presetFileFor (manager, cleaned);
    // The renamed file itself is exempt here when reached under other letter case, as on a file
    // system that ignores case.
    if (target.exists()
        && ! (renaming != juce::File() && target.getFullPathName().equalsIgnoreCase (renaming.getFullPathName())
              && renaming.getFileNameWithoutExtension() != cleaned))
        return NameProblem::taken;

    return NameProblem::none;
}

bool isNameTaken (const PresetManager& manager, const juce::String& typedName)
{
    return checkPresetName (manager, typedName) != NameProblem::none;
}

bool renamePreset (PresetManager& manager, int index, const juce::String& typedName)
{
    Entry entry;
    if (! entryAt (manager, index, entry) || ! entry.isFile())
        return false;

    const auto newName = cleanPresetName (typedName);
    if (! isValidPresetName (newName))
        return false;

    // Same file name: nothing to move, reported as success without rebuilding the list.
    if (newName == entry.file.getFileNameWithoutExtension())
        return true;

    const auto target = presetFileFor (manager, newName);
    if (! moveToNewName (entry.file, target))
        return false;

    // Matched exactly, so a startup name in other letters is left alone.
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
    const auto base = copyBaseName (entry.name);
    auto candidate = base + Presets::copySuffix;
    // "Pad" gives "Pad Copy", then "Pad Copy 2", "Pad Copy 3" while each is taken in the list,
    // ignoring case.
    for (int n = 2; anyEntryNamed (entries, candidate); ++n)
        candidate = base + Presets::copySuffix + " " + juce::String (n);

    const auto cleaned = cleanPresetName (candidate);
    if (! isValidPresetName (cleaned))
        return false;

    const auto target = presetFileFor (manager, cleaned);
    // A file not in the list fails the copy instead of being overwritten; no further number is
    // tried.
    if (target.existsAsFile())
        return false;

    // Factory entries carry their document in data; file entries are read from disk. Empty text
    // fails, so no blank preset is written.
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
    // Read before deleting so the current preset can be found again after the rebuild; empty when
    // none is current.
    const auto previous = manager.getStateName();
    const auto& userFolder = manager.getUserFolder();
    const auto packs = userFolder.getChildFile (Presets::packsFolderName);

    int deleted = 0;
    juce::Array<juce::File> packFolders;

    for (const auto& file : files)
    {
        // Only existing plain files inside the user data folder are deleted; folders and paths
        // elsewhere are skipped silently.
        if (file.getFullPathName().isEmpty() || ! file.exists() || file.isDirectory() || ! file.isAChildOf (userFolder))
            continue;

        if (! file.deleteFile())
            continue;

        ++deleted;
        const auto folder = file.getParentDirectory();
        // Only a folder directly inside "Packs" is marked for cleanup, compared ignoring case;
        // files in the user data folder itself mark nothing.
        if (folder.getParentDirectory().getFullPathName().equalsIgnoreCase (packs.getFullPathName()))
            packFolders.addIfNotAlreadyThere (folder);
    }

    // Nothing deleted: the list and the current preset are left as they were.
    if (deleted == 0)
        return 0;

    for (const auto& folder : packFolders)
        PresetManager::deletePackFolderIfEmpty (folder, packs);

    manager.rescanUserPresets();
    manager.rebuildList();

    // If the current preset was among the deleted, reselectByName leaves no preset current.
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
    // Singular only for exactly 1; 0 and any larger count take the plural.
    return "Remove " + juce::String (count) + (count == 1 ? " preset" : " presets") + " from disk? This can't be undone.";
}
} // namespace Vexoran
