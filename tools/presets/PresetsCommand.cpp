/*
 * Runs the command-line preset tool. runCommand checks the arguments, builds a processor to reach
 * its PresetManager, and hands off to listing, importing or exporting; each path returns a
 * CommandResult holding an exit code, text for standard output and one error line. Import starts a
 * background job and polls finishImport until it reports finished. The optional stop check is
 * asked only where stopping still leaves the library unchanged, and a stop during an import
 * cancels the job and waits for its thread. Export resolves every name to preset files, by preset
 * name first and then by group, before writing a single pack.
 */
#include "PresetsCommand.h"

#include "diagnostics/OrphanedThreads.h"
#include "engine/VexoranAudioProcessor.h"
#include "presets/PresetConstants.h"
#include "presets/PresetPacks.h"

namespace Vexoran::PresetsTool
{
namespace
{
// Delay between finishImport polls while the import runs.
constexpr int importPollMs = 10;
constexpr int cancelledImportWaitMs = 10000; // a cancelled import checks between entries and reads

// Exit code 1 with the message as the error line and no output.
CommandResult failure (const juce::String& message) { return { 1, {}, message, false }; }

// Exit code 1, no message, and the interrupted flag set.
CommandResult interrupted() { return { 1, {}, {}, true }; }

// A null StopCheck never asks to stop, so the default {} lets every command run to its end.
bool asked (const StopCheck& stopRequested) { return stopRequested != nullptr && stopRequested(); }

/** Cancels the running import as the editor does when it closes, then waits for a thread that
    did not stop within the editor's short wait: its job removes the staging folder when it is
    deleted, which a process that has ended would never do. */
CommandResult cancelImport (PresetManager& presets)
{
    // Stop the job first, then give any thread left running up to 10 seconds to finish.
    presets.stopImportJob();
    Diagnostics::orphanedThreads().finishAll (cancelledImportWaitMs);
    return interrupted();
}

// Name matches come first; a matching entry that is not a file marks a factory preset. Only if no
// file matched by name are the files of a group with that name used, and factoryOnly stays true
// only when a factory preset had the name and neither way found a file.
juce::Array<juce::File> filesNamed (const std::vector<PresetManager::PresetEntry>& entries, const juce::String& name, bool& factoryOnly)
{
    juce::Array<juce::File> files;
    factoryOnly = false;
    for (const auto& entry : entries)
        if (entry.name == name)
        {
            if (entry.isFile())
                files.add (entry.file);
            else
                factoryOnly = true;
        }

    if (files.isEmpty())
        for (const auto& entry : entries)
            if (entry.isFile() && entry.group == name)
                files.add (entry.file);

    factoryOnly = factoryOnly && files.isEmpty();
    return files;
}
} // namespace

juce::String usageText()
{
    return "usage: vexoran-presets list\n"
           "       vexoran-presets import PATH          (a .zip pack, a .preset file or a folder of them)\n"
           "       vexoran-presets export OUT.zip NAME... (user or pack presets; a group name exports the group)\n";
}

juce::String listPresets (const PresetManager& presets)
{
    const auto entries = presets.getEntries();
    const auto startup = presets.readStartupPreset();

    juce::String text;
    // Groups print in getGroupNames order, and an entry whose group is not in that list is not
    // printed.
    for (const auto& group : presets.getGroupNames())
    {
        text << group << "\n";
        for (const auto& entry : entries)
            if (entry.group == group)
            {
                text << "  " << entry.name;
                if (presets.isFavourite (entry.name))
                    text << "  [favourite]";
                // With no startup preset set, the empty string is skipped so nothing is marked.
                if (startup.isNotEmpty() && entry.name == startup)
                    text << "  [startup]";
                text << "\n";
            }
    }
    return text;
}

CommandResult importPresets (PresetManager& presets, const juce::File& source, const StopCheck& stopRequested)
{
    if (! source.exists())
        return failure ("'" + source.getFullPathName() + "' does not exist");
    // Checked before startImport, so a stop here leaves nothing started to undo.
    if (asked (stopRequested))
        return interrupted();

    presets.startImport (source);

    ImportOutcome outcome;
    while (! outcome.finished)
    {
        // Checked only before finishImport: once it moves the staged presets in, it finishes.
        if (asked (stopRequested))
            return cancelImport (presets);

        // Called on every pass until it reports finished; each unfinished pass sleeps 10 ms first.
        outcome = finishImport (presets);
        if (! outcome.finished)
            juce::Thread::sleep (importPollMs);
    }

    if (! outcome.ok)
        return failure (juce::String (Presets::Texts::importFailedTitle) + ": " + Presets::Texts::importFailedText);

    return { 0, "imported into \"" + outcome.group + "\"\n", {}, false };
}

CommandResult exportPresets (const PresetManager& presets, const juce::File& target, const juce::StringArray& names)
{
    const auto entries = presets.getEntries();
    juce::Array<juce::File> files;
    // One bad name fails the whole export before any archive is written.
    for (const auto& name : names)
    {
        bool factoryOnly = false;
        const auto found = filesNamed (entries, name, factoryOnly);
        if (factoryOnly)
            return failure ("'" + name + "' is a factory preset; only user and pack presets are files that can be exported");
        if (found.isEmpty())
            return failure ("no user or pack preset or group is named '" + name + "'");
        files.addArray (found);
    }

    const auto outcome = exportPresetPack (files, target);
    if (! outcome.ok)
        return failure (outcome.title + ": " + outcome.text);

    return { 0, outcome.text + "\n", {}, false };
}

CommandResult runCommand (const juce::StringArray& arguments, const StopCheck& stopRequested)
{
    // A juce::StringArray gives an empty string past its end, so no arguments at all falls through
    // to the usage error with exit code 2.
    const auto command = arguments[0];
    if (command == "--help" || command == "-h")
        return { 0, usageText(), {}, false };

    const auto cwd = juce::File::getCurrentWorkingDirectory();
    // list takes no operands, import exactly one path, and export an archive plus at least one
    // name.
    const auto argumentsOk = (command == "list" && arguments.size() == 1)
                          || (command == "import" && arguments.size() == 2)
                          || (command == "export" && arguments.size() >= 3);
    if (! argumentsOk)
        return { 2, {}, "expected 'list', 'import PATH' or 'export OUT.zip NAME...' (see --help)", false };

    VexoranAudioProcessor processor;
    auto& presets = processor.getPresetManager();

    if (command == "import")
        return importPresets (presets, cwd.getChildFile (arguments[1]), stopRequested);

    // The library is read (and a first run's legacy presets copied) by now; nothing else changes
    // before the command's own work.
    if (asked (stopRequested))
        return interrupted();

    if (command == "list")
        return { 0, listPresets (presets), {}, false };

    juce::StringArray names (arguments);
    // Dropping the command and the archive path leaves only the preset or group names.
    names.removeRange (0, 2);
    return exportPresets (presets, cwd.getChildFile (arguments[1]), names);
}
} // namespace Vexoran::PresetsTool
