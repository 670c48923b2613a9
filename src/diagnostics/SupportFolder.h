#pragma once

#include <juce_core/juce_core.h>

namespace Vexoran::Diagnostics
{
/** The places the support files may live, most preferred first, without repeats: the state
    folder, the user data folder, and home/.vexoran. The overload without arguments uses the
    user's own folders (Platform::stateFolder and dataFolder), after settleUserFolders.
*/
juce::Array<juce::File> supportCandidates (const juce::File& stateFolder, const juce::File& dataFolder, const juce::File& home);
juce::Array<juce::File> supportCandidates();

/** Once per process (per pair of folders, should its environment change): moves the user data and state folders of earlier releases (Linux only) to
    their places. The build's LV2 helper (vexoran-lv2-ttl), which only describes the plug-in, moves nothing and
    gets private temporary folders, so a build machine's own folders stay as they are. Every look-up of the user's folders
    calls this first. */
void settleUserFolders();

/** The log line describing the move settleUserFolders made, once; empty when none was made. */
juce::String takeFolderMoveNote();

/** Creates the folder when needed; true only when it then exists and may be written into. */
bool ensureFolder (const juce::File& folder);

/** The first candidate that ensureFolder accepts, or the first candidate when none does. */
juce::File supportFolder (const juce::Array<juce::File>& candidates);
juce::File supportFolder();

/** The newest existing file of that name among the candidates (the earlier candidate on a
    tie); when none exists, that name inside supportFolder().
*/
juce::File resolveSupportFile (const juce::String& name, const juce::Array<juce::File>& candidates);
juce::File resolveSupportFile (const juce::String& name);
} // namespace Vexoran::Diagnostics
