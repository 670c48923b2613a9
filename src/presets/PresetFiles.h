#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

// Reading and writing the preset subsystem's files.
namespace Vexoran
{
/** A typed name made usable as a file name: JUCE's legal-file-name rule, then trimmed. */
juce::String cleanPresetName (const juce::String& typedName);

/** False for an empty name, a leading ".", more than 200 bytes of UTF-8, or a device name
    (CON, PRN, AUX, NUL, COM1-9, LPT1-9) before the first "." in any letter case. */
bool isValidPresetName (const juce::String& cleanedName);

/** Reads at most 262,144 bytes in 8 KiB chunks, then runs the text and markup gates.
    Fails as soon as the stream is too long or `cancel` is set before a chunk. */
bool readPresetText (juce::InputStream& stream, juce::String& text, const std::atomic<bool>* cancel = nullptr);

/** A preset file's text: the file must exist, not be a folder, be small enough and pass the gates. */
bool readPresetFile (const juce::File& file, juce::String& text);

/** Replaces the file whole with the text (CR LF line ends) through a hidden temporary file in the
    same folder, moved over the target only once every byte is written. */
bool replaceFileWithText (const juce::File& target, const juce::String& text);
} // namespace Vexoran
