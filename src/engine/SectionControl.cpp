#include "engine/VexoranAudioProcessor.h"

// The section hooks of the main chain: the drum buss, tape and resampler run here, each
// only while its switch is on, scaled by the global macro and its own amount. The dry
// path and the bypass path are kept aligned with the latency the sections add.

using Vexoran::Param;

void VexoranAudioProcessor::constructSections()
{
    drumBuss.setAttack (1.0f);
    drumBuss.setRelease (80.0f);
    drumBuss.setDamp (20000.0f);

    resampler.targetRate = 48000.0f;
    resampler.bitDepth = 16.0f;
    resampler.setMix (0.0f);
}

void VexoranAudioProcessor::prepareSections (const juce::dsp::ProcessSpec& spec)
{
    drumBuss.prepare (spec);
    tape.prepare (spec);
    tape.reset();
    resampler.prepare (spec);
    resampler.reset();
    tapeWasEnabled = false;
}

int VexoranAudioProcessor::largestDryPathDelay() const noexcept
{
    return drumBuss.getLatencyInSamples();
}

bool VexoranAudioProcessor::anyDrumBussSectionOn() const noexcept
{
    return on (Param::compEnabled) || on (Param::distEnabled) || on (Param::boomEnabled);
}

VexoranAudioProcessor::SectionLatency VexoranAudioProcessor::computeSectionLatency() const noexcept
{
    SectionLatency latency;
    latency.dryPathDelay = anyDrumBussSectionOn() ? drumBuss.getLatencyInSamples() : 0;
    latency.total = latency.dryPathDelay + (on (Param::tapeEnabled) ? tape.getBaseDelay() : 0);
    return latency;
}

void VexoranAudioProcessor::sectionUpkeep() noexcept
{
    const auto tapeOn = on (Param::tapeEnabled);
    if (! tapeOn && tapeWasEnabled)
        tape.reset();
    tapeWasEnabled = tapeOn;
}

void VexoranAudioProcessor::configureDrumBuss (float scale) noexcept
{
    const auto comp = on (Param::compEnabled);
    const auto dist = on (Param::distEnabled);
    const auto boom = on (Param::boomEnabled);
    const auto scaled = [this, scale] (bool enabled, Param p, float low, float high) {
        return enabled ? juce::jlimit (low, high, raw (p) * scale) : 0.0f;
    };

    drumBuss.compressionAmount = scaled (comp, Param::compAmount, 0.0f, 100.0f);
    drumBuss.setAttack (juce::jlimit (0.1f, 50.0f, raw (Param::compAttack)));
    drumBuss.setRelease (juce::jlimit (20.0f, 500.0f, raw (Param::compRelease)));
    drumBuss.setDrive (scaled (dist, Param::distDrive, 0.0f, 100.0f));
    drumBuss.driveMode = Vexoran::choiceIndex (raw (Param::distMode));
    drumBuss.crunch = scaled (dist, Param::distCrunch, 0.0f, 100.0f);
    drumBuss.setDamp (juce::jlimit (2000.0f, 20000.0f, dist ? raw (Param::distDamp) : 20000.0f));
    drumBuss.boomAmount = scaled (boom, Param::compBoomAmount, 0.0f, 100.0f);
    drumBuss.setBoomFrequency (juce::jlimit (30.0f, 150.0f, raw (Param::compBoomFreq)));
    drumBuss.setBoomDecay (juce::jlimit (0.0f, 100.0f, raw (Param::compBoomDecay)));
    drumBuss.boomSolo = boom && on (Param::compBoomSolo);
    drumBuss.transients = scaled (comp, Param::compTransients, -100.0f, 100.0f);
}

void VexoranAudioProcessor::processSections (const juce::dsp::AudioBlock<float>& wet) noexcept
{
    const auto macro = raw (Param::magnitude) * 0.01f;

    if (anyDrumBussSectionOn())
    {
        configureDrumBuss (raw (Param::drumBussMagnitude) * 0.01f * macro);
        drumBuss.process (wet);
        drumBussActive = true;
    }
    else if (drumBussActive)
    {
        drumBuss.reset();
        drumBussActive = false;
    }

    if (on (Param::tapeEnabled))
    {
        const auto scale = raw (Param::tapeMagnitude) * 0.01f * macro;
        const auto amount = [this, scale] (Param p) { return juce::jlimit (0.0f, 100.0f, raw (p) * scale); };
        tape.saturation = amount (Param::tapeSat);
        tape.wow = amount (Param::tapeWow);
        tape.flutter = amount (Param::tapeFlutter);
        tape.wear = amount (Param::tapeWear);
        tape.flux = amount (Param::tapeFlux);
        tape.depthScale = juce::jlimit (0.0f, 1.0f, dryWetSmoother.getCurrentValue());

        const auto dry = juce::dsp::AudioBlock<float> (dryBuffer.getArrayOfWritePointers(), wet.getNumChannels(), wet.getNumSamples());
        tape.process (wet, &dry);
    }

    if (on (Param::resEnabled))
    {
        resampler.targetRate = juce::jlimit (4000.0f, 48000.0f, raw (Param::resSampleRate));
        resampler.bitDepth = juce::jlimit (4.0f, 16.0f, raw (Param::resBitDepth));
        resampler.setMix (juce::jlimit (0.0f, 100.0f, raw (Param::resMix) * raw (Param::resMagnitude) * 0.01f * macro));
        resampler.process (wet);
    }
}

void VexoranAudioProcessor::matchDryPathPhase (const juce::dsp::AudioBlock<float>& dry) noexcept
{
    if (! drumBussActive)
        return;

    // The band split shifts the wet signal's phase; the dry path gets the same shift so
    // that a mix of the two adds up instead of combing.
    if (drumBuss.isBandStageActive())
        drumBuss.matchDryPhase (dry);
    else
        drumBuss.stopDryPhaseMatching();
}

void VexoranAudioProcessor::addBypassDelay (const juce::dsp::AudioBlock<float>& block) noexcept
{
    if (on (Param::tapeEnabled))
        tape.processBypass (block);
}

void VexoranAudioProcessor::resetSections() noexcept
{
    drumBuss.reset();
    tape.reset();
    resampler.reset();
    drumBussActive = false;
}
