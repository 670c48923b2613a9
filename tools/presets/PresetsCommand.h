#pragma once

#include "presets/PresetManager.h"

namespace Vexoran::PresetsTool
{
struct CommandResult
{
    int exitCode = 0;
    juce::String output; // for standard output
    juce::String error;  // one line for standard error, without the tool's name
};

juce::String usageText();

/** Every group and its presets, a line each; favourites and the startup preset are marked. */
juce::String listPresets (const PresetManager& presets);

/** Imports an archive, a .preset file or a folder and waits for the import to end. */
CommandResult importPresets (PresetManager& presets, const juce::File& source);

/** Exports the named user or pack presets (a group name stands for all its presets). */
CommandResult exportPresets (const PresetManager& presets, const juce::File& target, const juce::StringArray& names);

/** Parses the arguments and runs the command on a library of the user's presets. */
CommandResult runCommand (const juce::StringArray& arguments);
} // namespace Vexoran::PresetsTool
