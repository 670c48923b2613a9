#pragma once

#include "presets/AbCompare.h"
#include "presets/PresetManager.h"

// The block the host stores with its project: "VC2!", a little-endian 32-bit text length L,
// then L bytes of single-line XML and a zero byte.
namespace Vexoran
{
/** Checks the header and runs the text gate. Nothing is allocated before the size, magic and
    length have passed. On success `text` holds the document text. */
bool readStateBlockText (const void* data, size_t size, juce::String& text);

/** The parameters, plus the current preset's name and changed mark, as a state block; with
    the A/B compare's pair as optional root attributes when one is given. */
void writeStateBlock (juce::AudioProcessorValueTreeState& parameters, const PresetManager& presets, juce::MemoryBlock& destination,
                      const AbCompare* abCompare = nullptr);

/** Restores a state block; a refused block changes nothing. Returns whether it was applied.
    A given A/B store takes the block's pair, or a fresh one when the block has none. */
bool restoreStateBlock (const void* data, size_t size, juce::AudioProcessorValueTreeState& parameters, PresetManager& presets,
                        AbCompare* abCompare = nullptr);
} // namespace Vexoran
