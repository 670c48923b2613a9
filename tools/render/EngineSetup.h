#pragma once

#include "RenderOptions.h"

class VexoranAudioProcessor;

namespace Vexoran::Render
{
/** Readies a fresh processor as the options ask: the tape's random generator seeded with
    --seed (or the default seed), then the preset, then the --set values on top. Returns an
    error message, empty on success. */
juce::String setUpEngine (VexoranAudioProcessor& processor, const RenderOptions& options);
} // namespace Vexoran::Render
