#pragma once

#include "engine/ParameterLayout.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>

namespace Vexoran::Editor
{
/** The live raw values of the 41 parameters, indexed by the engine's typed ids. Painting reads
    them dozens of times a frame, so the pointers are looked up once, when the window opens. */
class ParameterReadings
{
public:
    explicit ParameterReadings (juce::AudioProcessorValueTreeState& state)
    {
        const auto& specs = parameterSpecs();
        for (size_t i = 0; i < specs.size(); ++i)
        {
            values[i] = state.getRawParameterValue (specs[i].id);
            jassert (values[i] != nullptr);
        }
    }

    float operator[] (Param p) const noexcept { return values[static_cast<size_t> (p)]->load (std::memory_order_relaxed); }

private:
    std::array<std::atomic<float>*, numParameters> values {};
};
} // namespace Vexoran::Editor
