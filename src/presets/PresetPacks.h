#pragma once

#include "presets/PresetManager.h"

// Packs: ZIP archives of .preset files. The editor's choosers and message boxes call these and
// show the texts they return; everything else happens here.
namespace Vexoran
{
/** True when a pack folder of that name would clash: a reserved group name, the group of any
    entry (in any letter case), or a folder of that name already in "Packs". */
bool isPackNameTaken (const PresetManager& manager, const juce::String& name);

/** The wanted name made legal and trimmed ("Imported" when nothing is left), then the first of
    it, "<name> 2", "<name> 3", ... that is not taken. */
juce::String makeUniquePackName (const PresetManager& manager, const juce::String& wanted);

struct ImportOutcome
{
    bool finished = false; // false while there is no job or its thread still runs
    bool ok = false;
    juce::String group;    // the group the browser shows after a success
};

/** For the editor's timer: once the import thread has ended, moves the staged presets into the
    user data folder (a single preset among the user presets, a flat archive or a folder as one
    new pack, a "Packs" archive as one pack per folder), rescans and drops the job. A failure
    leaves the user data folder as it was; show Presets::Texts::importFailed*. */
ImportOutcome finishImport (PresetManager& manager);

struct ExportOutcome
{
    bool ok = false;
    juce::File target;    // the archive actually written
    int presetCount = 0;  // ticked files handed over, skipped ones included
    int entriesWritten = 0;
    juce::String title;   // the message box to show
    juce::String text;
};

/** The chosen export file with ".zip" as its extension: "mypack.tar" becomes "mypack.zip". */
juce::File exportTargetFor (const juce::File& chosen);

/** Writes the readable ones of the ticked preset files into one flat archive at
    exportTargetFor (chosen), replacing what the user chose to overwrite only once the new
    archive is complete. */
ExportOutcome exportPresetPack (const juce::Array<juce::File>& tickedFiles, const juce::File& chosen);
} // namespace Vexoran
