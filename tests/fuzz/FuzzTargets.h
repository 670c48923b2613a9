#pragma once

#include <cstddef>
#include <cstdint>

// The fuzzed entry points, compiled with the preset code and JUCE into one library so that
// each fuzzer's own file stays free of JUCE headers.
namespace Vexoran::Fuzzing
{
/** Restores the bytes as host state; any state written afterwards must read back. */
void stateBlock (const uint8_t* data, size_t size);

/** Reads the bytes as a .preset file; an accepted text must sanitise to every parameter. */
void presetText (const uint8_t* data, size_t size);

/** Imports the bytes as a .zip pack into a staging folder; a success must hold only presets
    that read back, a failure must leave no staging folder behind. */
void packImport (const uint8_t* data, size_t size);

/** Reads the bytes as a property list; an accepted list must hold no more values, no deeper
    nesting and no other dictionary shape than the reader promises. */
void propertyList (const uint8_t* data, size_t size);
} // namespace Vexoran::Fuzzing
