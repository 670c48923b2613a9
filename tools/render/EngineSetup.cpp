#include "EngineSetup.h"

#include "ParameterSettings.h"
#include "PresetChoice.h"

#include "engine/VexoranAudioProcessor.h"

namespace Vexoran::Render
{
juce::String setUpEngine (VexoranAudioProcessor& processor, const RenderOptions& options)
{
    // The plug-in seeds from the system; a render repeats only from a seed of its own.
    processor.setRandomSeed (options.seed);

    if (options.presetName.isNotEmpty())
        if (const auto error = applyPreset (processor.getPresetManager(), options.presetName); error.isNotEmpty())
            return error;

    for (const auto& [id, value] : options.settings)
        if (const auto error = applySetting (processor.getParameters(), id, value); error.isNotEmpty())
            return error;
    return {};
}
} // namespace Vexoran::Render
