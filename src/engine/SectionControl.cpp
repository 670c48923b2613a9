#include "engine/VexoranAudioProcessor.h"

// The section hooks of the main chain. While no section switch is on they do nothing
// and add no latency; the drum buss, tape and resampler modules join here.

void VexoranAudioProcessor::constructSections() {}

void VexoranAudioProcessor::prepareSections (const juce::dsp::ProcessSpec&) {}

int VexoranAudioProcessor::largestDryPathDelay() const noexcept
{
    return 0;
}

VexoranAudioProcessor::SectionLatency VexoranAudioProcessor::computeSectionLatency() const noexcept
{
    return {};
}

void VexoranAudioProcessor::sectionUpkeep() noexcept {}

void VexoranAudioProcessor::processSections (const juce::dsp::AudioBlock<float>&) noexcept {}

void VexoranAudioProcessor::matchDryPathPhase (const juce::dsp::AudioBlock<float>&) noexcept {}

void VexoranAudioProcessor::addBypassDelay (const juce::dsp::AudioBlock<float>&) noexcept {}

void VexoranAudioProcessor::resetSections() noexcept {}
