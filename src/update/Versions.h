#pragma once

#include <juce_core/juce_core.h>

namespace Vexoran::Update
{
/** Orders two version texts: -1, 0 or 1. A leading "v" is ignored, missing pieces count 0,
    pieces that are not numbers count 0, and a pre-release ("-beta.2") comes before its
    release: 1.2 equals v1.2.0, 1.10 is above 1.9, 1.2.0-beta.2 is below 1.2.0. */
int compareVersions (const juce::String& a, const juce::String& b);

/** Whether text from outside may be taken as a version: digits and dots with an optional "v",
    then optionally "-" and a label of letters, digits and dots; at most 32 characters. Anything
    else (line breaks, spaces, markup) is not a version and is never logged or shown. */
bool isVersionText (const juce::String& text);
} // namespace Vexoran::Update
