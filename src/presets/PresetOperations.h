#pragma once

#include "presets/PresetManager.h"

// The preset operations the editor carries out on the library's data: the windows decide when
// to call them and show the messages below when one fails.
namespace Vexoran
{
enum class NameProblem
{
    none,
    unusable, // empty once cleaned, reserved, too long, or beginning with "."
    taken     // an entry's name in any letter case, or a file already in the user data folder
};

/** Why the popup must refuse a typed name. While renaming the preset file `renaming`, the
    same name in other letters is allowed (its own exact name still counts as taken). */
NameProblem checkPresetName (const PresetManager& manager, const juce::String& typedName, const juce::File& renaming = {});

/** True when the popup must refuse the typed name (checkPresetName finds a problem). */
bool isNameTaken (const PresetManager& manager, const juce::String& typedName);

/** Renames a file preset into the user data folder and makes it current; keeps "startup.txt"
    in step. False (show renameFailed*) for an invalid name, a taken file or a failed move. */
bool renamePreset (PresetManager& manager, int index, const juce::String& typedName);

/** Writes "<name> Copy" (or "Copy 2", "Copy 3", ...) into the user data folder and makes it
    current; a copy's copy counts on from the original's name ("Alpha Copy" gives "Alpha Copy 2").
    Silent: false when nothing could be written. */
bool duplicatePreset (PresetManager& manager, int index);

/** The batch delete once the user confirmed: removes the listed preset files inside the user
    data folder, then pack folders left without presets. Returns how many files were deleted. */
int deletePresetFiles (PresetManager& manager, const juce::Array<juce::File>& files);

/** "Remove "<name>" from disk? This can't be undone." */
juce::String removePresetQuestion (const juce::String& presetName);

/** "Remove <n> preset(s) from disk? This can't be undone." */
juce::String removePresetsQuestion (int count);
} // namespace Vexoran
