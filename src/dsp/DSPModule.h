#pragma once

#include <juce_dsp/juce_dsp.h>

namespace Vexoran
{
/** The shape every effect module of the chain shares.

    Settings live in plain fields that the processor writes before calling process();
    a module never reads parameters itself.
*/
class DSPModule
{
public:
    virtual ~DSPModule() = default;

    /** Sizes the state for the processing spec given; runs while audio is stopped. */
    virtual void prepare (const juce::dsp::ProcessSpec& spec) = 0;

    /** Processes the block in place on the audio thread. */
    virtual void process (const juce::dsp::AudioBlock<float>& block) noexcept = 0;

    /** Returns the state to silence without changing settings. */
    virtual void reset() noexcept = 0;
};
} // namespace Vexoran
