#include "editor/VexoranAudioProcessorEditor.h"

#include "engine/VexoranAudioProcessor.h"

VexoranAudioProcessorEditor::VexoranAudioProcessorEditor (VexoranAudioProcessor& p)
    : juce::AudioProcessorEditor (p), generic (p)
{
    addAndMakeVisible (generic);
    setResizable (true, true);
    setSize (600, 800);
}

VexoranAudioProcessorEditor::~VexoranAudioProcessorEditor() = default;

void VexoranAudioProcessorEditor::resized()
{
    generic.setBounds (getLocalBounds());
}
