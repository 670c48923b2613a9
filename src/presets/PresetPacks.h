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
    leaves the user data folder as it was; show Presets::Texts::importFailed*.
    Each move is one rename that never replaces anything; when another import takes the chosen
    name first, the next free name is tried (at most 100 names per move). */
ImportOutcome finishImport (PresetManager& manager);

/** Where the packs of a "Packs" archive are going. It is written into the staging folder before
    the first pack moves and removed once the last one has: while it exists the import is
    unfinished, and the sweep below takes back what it had published. */
struct PackPublishPlan
{
    juce::StringArray stagedFolders; // pack folders inside the staging folder
    juce::StringArray packNames;     // the name each one gets inside "Packs", in the same order
};

bool writePackPublishPlan (const juce::File& staging, const PackPublishPlan& plan);
/** False when there is no plan, or it is not one this program wrote. */
bool readPackPublishPlan (const juce::File& staging, PackPublishPlan& plan);

/** Run while the library is built: removes what interrupted imports left in the user data folder.
    Only folders named as staging folders (isStagingFolderName), found directly in the user data
    folder and not through a link, whose lock nobody holds: the import that made such a folder
    ended without finishing (its process was killed, or crashed). A pack its publish plan shows as
    already moved into "Packs" goes back into it first, so the import is gone whole. Staging
    folders of running imports, in this process or another, hold their lock and stay. */
void removeInterruptedImports (const juce::File& userFolder);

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
    archive is complete. Every entry carries the time stamp (local time, to the even second
    below, as the format keeps it). */
ExportOutcome exportPresetPack (const juce::Array<juce::File>& tickedFiles, const juce::File& chosen,
                                juce::Time stamp = juce::Time::getCurrentTime());
} // namespace Vexoran
