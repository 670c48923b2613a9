#pragma once

#include "presets/PresetManager.h"

// The block the host stores with its project: "VC2!", a little-endian 32-bit text length L,
// then L bytes of single-line XML and a zero byte.
namespace Vexoran
{
/** Checks the header and runs the text gate. Nothing is allocated before the size, magic and
    length have passed. On success `text` holds the document text. */
bool readStateBlockText (const void* data, size_t size, juce::String& text);

/** The parameters, plus the current preset's name and changed mark, as a state block. */
void writeStateBlock (juce::AudioProcessorValueTreeState& parameters, const PresetManager& presets, juce::MemoryBlock& destination);

/** Restores a state block; a refused block changes nothing. Returns whether it was applied. */
bool restoreStateBlock (const void* data, size_t size, juce::AudioProcessorValueTreeState& parameters, PresetManager& presets);
} // namespace Vexoran
