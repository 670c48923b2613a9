#pragma once

#include <juce_core/juce_core.h>

#include <string>

namespace Vexoran::Platform
{
/** The user data folder (presets, packs, favourites, the editor's files). On Linux
    $XDG_DATA_HOME/vexoran, or ~/.local/share/vexoran when that is unset or not absolute; on
    macOS ~/Library/Audio/Presets/Vexoran Audio/Vexoran. Only looks the folder up. */
juce::File dataFolder();

/** The folder of the log and the other diagnostics files. On Linux $XDG_STATE_HOME/vexoran, or
    ~/.local/state/vexoran; on macOS ~/Library/Application Support/Vexoran Audio/Vexoran. */
juce::File stateFolder();

/** Where earlier releases kept the same files on Linux: the macOS layout below ~/.config (or
    $XDG_CONFIG_HOME). On macOS these are the folders above. */
juce::File legacyDataFolder();
juce::File legacyStateFolder();

/** `folder` below an XDG base directory: the variable's value when it is an absolute path,
    otherwise home/fallback. */
juce::File xdgFolder (const char* variableValue, const juce::File& home, const char* fallbackBelowHome, const char* folder);

struct FolderMove
{
    bool happened = false; // false: nothing to move, or the new folder already existed
    int moved = 0; // entries now in the new folder
    int left = 0; // entries that stay in the old folder (a name taken, a link across file systems)
};

/** Moves the contents of `from` into `to` when `from` exists and `to` does not, entry by entry,
    each in one step: rename within a file system, else a copy to a temporary name beside the
    target, a rename, and only then the removal of the source. The entries gather in a sibling
    "<to>.moving" that becomes `to` in one rename at the end, so a move cut short (even by
    SIGKILL) is taken up again by the next call, and every file is always in exactly one of the
    two places. Links are moved as links, never followed. */
FolderMove moveFolderContents (const juce::File& from, const juce::File& to);
} // namespace Vexoran::Platform
