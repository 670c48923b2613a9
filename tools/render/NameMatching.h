#pragma once

#include <juce_core/juce_core.h>

namespace Vexoran::Render
{
/** Letters changed, added or removed to turn one text into the other. */
int editDistance (const juce::String& a, const juce::String& b);

/** Lower case, every run of characters other than letters and digits as one space, trimmed:
    "Boom-Bap  Bus" and "boom bap bus" read the same. */
juce::String looseForm (const juce::String& text);

/** Up to `maximum` candidates closest to what was typed, closest first, ignoring case and
    punctuation: those that begin with it, then those that contain it, then those within a few
    typing slips of it, then those that share whole words with it (most shared first). */
juce::StringArray closestNames (const juce::StringArray& candidates, const juce::String& typed, int maximum);
} // namespace Vexoran::Render
