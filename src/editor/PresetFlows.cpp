/*
 * Carries out the editor's preset actions through PresetManager and shows a Dialogs message when
 * one fails. Save, rename, load, duplicate and startup call the library directly, and where a
 * popup is involved they return whether it may close. Actions that wait on a dialog capture their
 * files up front, together with a weak pointer to a shared flag; the destructor clears the flag,
 * so a late answer does nothing. Imports start from a chooser callback and are collected later
 * through collectFinishedImport, which the editor's timer calls.
 */
#include "editor/PresetFlows.h"

#include "presets/PresetConstants.h"
#include "presets/PresetPacks.h"

namespace Vexoran::Editor
{
namespace T = Vexoran::Presets::Texts;

// alive is the only owning reference to the flag; callbacks hold only weak pointers.
PresetFlows::PresetFlows (PresetManager& l, Dialogs& d) : library (l), dialogs (d), alive (std::make_shared<bool> (true)) {}

PresetFlows::~PresetFlows()
{
    *alive = false;
}

juce::String PresetFlows::nameProblem (const juce::String& typedName, const juce::File& renaming) const
{
    // Maps the check's result to the line to show; none falls through to an empty string, which
    // callers read as acceptable.
    switch (checkPresetName (library, typedName, renaming))
    {
        case NameProblem::unusable: return T::nameUnusableText;
        case NameProblem::taken: return T::nameTakenText;
        case NameProblem::none: break;
    }
    return {};
}

bool PresetFlows::savePresetAs (const juce::String& typedName)
{
    // The name is trimmed before saving; a failure keeps the popup open and shows a warning.
    if (library.saveUserPreset (typedName.trim()))
        return true;
    dialogs.showMessage (Dialogs::Icon::warning, T::saveFailedTitle, T::saveFailedText);
    return false;
}

bool PresetFlows::renamePresetFile (const juce::File& file, const juce::String& typedName)
{
    const auto index = indexOfFile (file);
    // The rename goes ahead only if the file is still in the list, the name passes the same check
    // the popup shows, and the library rename succeeds. Any failure gives one generic warning.
    if (index >= 0 && nameProblem (typedName, file).isEmpty() && renamePreset (library, index, typedName))
        return true;
    dialogs.showMessage (Dialogs::Icon::warning, T::renameFailedTitle, T::renameFailedText);
    return false;
}

bool PresetFlows::loadPreset (int index)
{
    if (library.loadPreset (index))
        return true;
    dialogs.showMessage (Dialogs::Icon::warning, T::loadFailedTitle, T::loadFailedText);
    return false;
}

void PresetFlows::duplicate (int index)
{
    duplicatePreset (library, index);
}

void PresetFlows::toggleStartup (int index)
{
    // auto makes a local copy of the list, so name stays valid while the startup preset is
    // written. Out-of-range indices do nothing.
    const auto entries = library.getEntries();
    if (! juce::isPositiveAndBelow (index, (int) entries.size()))
        return;
    const auto& name = entries[(size_t) index].name;
    // Choosing the current startup preset again clears it by writing an empty name; any other
    // entry becomes the startup preset.
    library.writeStartupPreset (library.readStartupPreset() == name ? juce::String() : name);
}

int PresetFlows::indexOfFile (const juce::File& file) const
{
    // A default File never matches, and only file-backed entries are compared, so entries without
    // a file are never returned.
    if (file == juce::File())
        return -1;
    const auto entries = library.getEntries();
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].isFile() && entries[i].file == file)
            return (int) i;
    return -1;
}

void PresetFlows::confirmRemovePreset (int index)
{
    const auto entries = library.getEntries();
    // Only file-backed entries can be removed; other entries and bad indices return without any
    // dialog.
    if (! juce::isPositiveAndBelow (index, (int) entries.size()) || ! entries[(size_t) index].isFile())
        return;

    // The file is captured now: by the time the answer comes the list may have been rebuilt.
    const auto file = entries[(size_t) index].file;
    std::weak_ptr<bool> living = alive;
    dialogs.askOkCancel (T::removePresetTitle, removePresetQuestion (entries[(size_t) index].name),
                         [this, living, file] (bool ok)
                         {
                             // Holding the locked pointer keeps the flag alive for the check;
                             // Cancel does nothing.
                             const auto stillHere = living.lock();
                             if (ok && stillHere != nullptr && *stillHere)
                                 deletePresetFiles (library, juce::Array<juce::File> { file });
                         });
}

void PresetFlows::confirmBatchDelete (const juce::Array<juce::File>& files)
{
    // An empty selection shows an info message instead of asking.
    if (files.isEmpty())
    {
        dialogs.showMessage (Dialogs::Icon::info, T::nothingSelectedTitle, T::nothingSelectedText);
        return;
    }

    std::weak_ptr<bool> living = alive;
    dialogs.askOkCancel (T::removePresetsTitle, removePresetsQuestion (files.size()),
                         [this, living, files] (bool ok)
                         {
                             const auto stillHere = living.lock();
                             if (ok && stillHere != nullptr && *stillHere)
                                 deletePresetFiles (library, files);
                         });
}

void PresetFlows::openImportChooser()
{
    std::weak_ptr<bool> living = alive;
    dialogs.chooseImportSource ([this, living] (const juce::File& source)
                                {
                                    const auto stillHere = living.lock();
                                    // A default File passed to the callback starts no import.
                                    if (source != juce::File() && stillHere != nullptr && *stillHere)
                                        library.startImport (source);
                                });
}

juce::String PresetFlows::collectFinishedImport()
{
    // Returns at once when no import exists, so the timer can call this every tick.
    if (! library.hasImportJob())
        return {};

    const auto outcome = finishImport (library);
    // An import that has not finished returns empty and is checked again on the next call.
    if (! outcome.finished)
        return {};
    if (! outcome.ok)
    {
        dialogs.showMessage (Dialogs::Icon::warning, T::importFailedTitle, T::importFailedText);
        return {};
    }
    return outcome.group;
}

void PresetFlows::exportSelectedPresets (const juce::Array<juce::File>& files)
{
    if (files.isEmpty())
    {
        dialogs.showMessage (Dialogs::Icon::info, T::nothingSelectedTitle, T::nothingSelectedExportText);
        return;
    }

    std::weak_ptr<bool> living = alive;
    dialogs.chooseExportTarget ([this, living, files] (const juce::File& chosen)
                                {
                                    const auto stillHere = living.lock();
                                    // Nothing is exported when the chooser gave a default File or
                                    // the flows object is gone. Otherwise the outcome's title and
                                    // text are shown, as info on success and as a warning on
                                    // failure.
                                    if (chosen == juce::File() || stillHere == nullptr || ! *stillHere)
                                        return;
                                    const auto outcome = exportPresetPack (files, chosen);
                                    dialogs.showMessage (outcome.ok ? Dialogs::Icon::info : Dialogs::Icon::warning, outcome.title, outcome.text);
                                });
}
} // namespace Vexoran::Editor
