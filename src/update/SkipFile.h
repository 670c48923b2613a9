#pragma once

#include <juce_core/juce_core.h>

namespace Vexoran::Update
{
/** The version the user chose to skip, from "update-skip.txt": empty when the file is
    missing, a folder, 65 bytes or larger, or holds anything but a plain version ("1.2.3" or
    "v1.2.3", at most 3 dots, shorter than 33 characters). */
juce::String readSkippedVersion (const juce::File& file);

/** Replaces the file's content with the trimmed version, through a temporary file. False when
    there is nothing to write or the write failed. */
bool writeSkippedVersion (const juce::File& file, const juce::String& version);
} // namespace Vexoran::Update
