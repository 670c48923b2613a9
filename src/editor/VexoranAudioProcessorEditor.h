#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class VexoranAudioProcessor;

/** The plug-in's window. Until the sprite-art editor lands it lists every parameter
    with the framework's generic controls, so each one can be reached by hand. */
class VexoranAudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    explicit VexoranAudioProcessorEditor (VexoranAudioProcessor& processor);
    ~VexoranAudioProcessorEditor() override;

    void resized() override;

private:
    juce::GenericAudioProcessorEditor generic;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VexoranAudioProcessorEditor)
};
