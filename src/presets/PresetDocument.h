#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <utility>
#include <vector>

// The preset document: root "Vexoran" with one PARAM (id, value) per parameter. Every reader
// of a document - host state, .preset files, factory data - passes the same three steps.
namespace Vexoran
{
/** The text gate: 1 to 262,144 bytes of well-formed UTF-8 with no zero byte before the last.
    On success `text` holds the bytes (a final zero byte just ends the text). */
bool isWellFormedUtf8 (const void* bytes, size_t length, juce::String& text);

/** The markup scan alone: at most 1,024 openings, comments closed, no "<!" other than comments,
    every tag closed, depth never below 0 or above 8 and back to 0 at the end. */
bool passesMarkupGate (const char* text, size_t length) noexcept;

/** The markup gate, the XML parse and the schema check. Nothing is allocated for the parse
    until the text has passed the size, opening-count and depth limits. */
std::unique_ptr<juce::XmlElement> parseGuardedXml (const juce::String& text);

/** Turns an accepted document into a complete tree: root attributes carried over, then exactly
    one PARAM per parameter in layout order, each from the last matching child or the default. */
juce::ValueTree sanitiseState (const juce::XmlElement& accepted, const juce::AudioProcessorValueTreeState& parameters);

/** Reads a PARAM value text: trimmed, a plain decimal number and nothing else, finite as a float. */
bool parsePresetValue (const juce::String& text, float& value);

/** A document holding only the listed (ID, value) pairs, in the multi-line file form. */
juce::String createPresetDocument (const std::vector<std::pair<const char*, float>>& values);

/** The multi-line form used by .preset files and factory data: declaration, blank line, indented children. */
juce::String toPresetFileText (const juce::XmlElement& document);
} // namespace Vexoran
