#pragma once

#include "engine/ParameterLayout.h"
#include "presets/PresetManager.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace Vexoran::Testing
{
/** The processor's parameter tree and preset library without its audio engine, its timer or the
    diagnostics start-up: what the preset readers work on, cheap enough for a fuzz run or a child
    process. */
class LibraryHost : public juce::AudioProcessor
{
public:
    LibraryHost()
        : juce::AudioProcessor (BusesProperties().withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                                 .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
    {
    }

    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    const juce::String getName() const override { return "Vexoran library host"; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    double getTailLengthSeconds() const override { return 0.0; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

    juce::AudioProcessorValueTreeState parameters { *this, nullptr, "Vexoran", buildParameterLayout() };
    PresetManager presets { parameters, *this };
};
} // namespace Vexoran::Testing
