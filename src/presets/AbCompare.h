#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

namespace Vexoran
{
/** Which of the two compared settings is live, and the one put aside. The live one is the
    parameters themselves, so only the other is kept. */
struct AbMark
{
    int active = 0; // 0: A, 1: B
    std::vector<float> otherValues; // plain values, in parameterSpecs() order
    juce::String otherPreset; // empty: no preset was current
    bool otherPresetDirty = false;
};

/** The A/B compare's store, on the processor's side so it outlives the window and travels in
    the host's saved state. Read and written on the message thread and the host's state thread,
    never on the audio thread. */
class AbCompare
{
public:
    /** Empty until the window first opens or a state brings a pair. */
    bool isInitialised() const;
    /** B becomes a copy of the current settings, and A is live; does nothing once initialised. */
    void initialiseFrom (const juce::AudioProcessorValueTreeState& parameters, const juce::String& presetName, bool presetDirty);

    AbMark get() const;
    /** The live letter alone (0: A, 1: B), for a window that draws it each tick. */
    int activeLetter() const;
    void set (const AbMark& mark);

    /** Adds the pair to a state tree about to be written, as root attributes (nothing before
        initialisation). */
    void writeTo (juce::ValueTree& state) const;
    /** Takes the pair from a restored document; a document without it (one saved by an earlier
        release) starts a fresh pair from the settings just restored. */
    void readFrom (const juce::XmlElement& document, const juce::AudioProcessorValueTreeState& parameters, const juce::String& presetName,
                   bool presetDirty);

    /** The current settings as plain values, in parameterSpecs() order. */
    static std::vector<float> plainValuesOf (const juce::AudioProcessorValueTreeState& parameters);

private:
    mutable juce::CriticalSection lock;
    bool initialised = false;
    AbMark mark;
};
} // namespace Vexoran
