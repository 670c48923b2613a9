#pragma once

#include "editor/Dialogs.h"
#include "presets/PresetManager.h"
#include "presets/PresetOperations.h"

#include <functional>
#include <memory>

namespace Vexoran::Editor
{
/** What the editor does with presets when its windows ask: save, rename, duplicate, delete
    with confirmation, load, startup, import and export, each reporting failures in a message
    box. Actions that wait for an answer act on the preset files captured when they began, so a
    list rebuilt meanwhile (an import finishing, another instance saving) cannot redirect them. */
class PresetFlows
{
public:
    PresetFlows (PresetManager& library, Dialogs& dialogs);
    ~PresetFlows();

    /** The popup's check: empty when the name can be used, otherwise the line to show. While
        renaming `renaming`, its own name in other letters can be used. */
    juce::String nameProblem (const juce::String& typedName, const juce::File& renaming = {}) const;

    /** Saves the current sound under a new name; true when the popup can close. */
    bool savePresetAs (const juce::String& typedName);
    /** Renames the preset file captured when the popup opened; true when the popup can close. */
    bool renamePresetFile (const juce::File& file, const juce::String& typedName);

    bool loadPreset (int index);
    void duplicate (int index);
    void toggleStartup (int index);

    /** Asks, then removes the preset (one line, OK / Cancel). */
    void confirmRemovePreset (int index);
    /** Asks, then removes the listed preset files. */
    void confirmBatchDelete (const juce::Array<juce::File>& files);

    void openImportChooser();
    /** For the editor's timer: once an import has ended, moves it into place or reports the
        failure. Returns the group to show after a success, otherwise an empty string. */
    juce::String collectFinishedImport();

    void exportSelectedPresets (const juce::Array<juce::File>& files);

    /** The entry whose file is `file` in the current list, or -1. */
    int indexOfFile (const juce::File& file) const;

private:
    PresetManager& library;
    Dialogs& dialogs;
    std::shared_ptr<bool> alive; // answers that arrive after the editor closed do nothing
};
} // namespace Vexoran::Editor
