#pragma once

#include "presets/PresetManager.h"

#include <functional>

namespace Vexoran::PresetsTool
{
struct CommandResult
{
    int exitCode = 0;
    juce::String output; // for standard output
    juce::String error;  // one line for standard error, without the tool's name
    bool interrupted = false; // a stop request ended the command with nothing changed
};

/** Asked where a command can still end with nothing changed; true ends it there. */
using StopCheck = std::function<bool()>;

juce::String usageText();

/** Every group and its presets, a line each; favourites and the startup preset are marked. */
juce::String listPresets (const PresetManager& presets);

/** Imports an archive, a .preset file or a folder and waits for the import to end. A stop
    request while it runs cancels it as closing the editor does, waits for its thread, and
    leaves the library as it was, with no staging folder behind. */
CommandResult importPresets (PresetManager& presets, const juce::File& source, const StopCheck& stopRequested = {});

/** Exports the named user or pack presets (a group name stands for all its presets). */
CommandResult exportPresets (const PresetManager& presets, const juce::File& target, const juce::StringArray& names);

/** Parses the arguments and runs the command on a library of the user's presets. Once a
    command changes files (an import moving its presets in, an export replacing its archive), it
    finishes whatever stopRequested says. */
CommandResult runCommand (const juce::StringArray& arguments, const StopCheck& stopRequested = {});
} // namespace Vexoran::PresetsTool
