#pragma once

#include <juce_core/juce_core.h>

namespace Vexoran::Diagnostics
{
/** The places the support files may live, most preferred first, without repeats:
    application data/Application Support/Vexoran Audio/Vexoran,
    application data/Audio/Presets/Vexoran Audio/Vexoran, and home/.vexoran.
    The overload without arguments uses the user's own folders.
*/
juce::Array<juce::File> supportCandidates (const juce::File& applicationData, const juce::File& home);
juce::Array<juce::File> supportCandidates();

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
