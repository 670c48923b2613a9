#include "dsp/DrumBussModule.h"

namespace Vexoran
{
void DrumBussModule::prepare (const juce::dsp::ProcessSpec& spec)
{
    compressor.prepare (spec.sampleRate);
    driveStage.setDryPathOffset (bandStageDelay);
    driveStage.prepare (spec);
    passBandSettings(); // the boom ramp starts at the amount set before prepare
    bandStage.prepare (spec);
    splitMatcher.prepare (spec.sampleRate);

    prepared = true;
    reset();
}

void DrumBussModule::reset() noexcept
{
    compressor.reset();
    driveStage.reset();
    bandStage.reset();
    clearMatchingFilters();
    matchingActive = false;
}

void DrumBussModule::process (const juce::dsp::AudioBlock<float>& block) noexcept
{
    if (! prepared || block.getNumChannels() == 0 || block.getNumSamples() == 0)
        return;

    juce::ScopedNoDenormals noDenormals;

    compressor.amount = compressionAmount;
    compressor.process (block);

    driveStage.setMode (driveMode);
    driveStage.process (block);

    passBandSettings();
    bandStage.process (block);
}

void DrumBussModule::passBandSettings() noexcept
{
    bandStage.crunch = crunch;
    bandStage.boomAmount = boomAmount;
    bandStage.boomSolo = boomSolo;
    bandStage.transients = transients;
}

void DrumBussModule::clearMatchingFilters() noexcept
{
    splitMatcher.reset();
    matchFiltersClear = true;
}

void DrumBussModule::matchDryPhase (const juce::dsp::AudioBlock<float>& dry) noexcept
{
    if (! prepared)
        return;

    matchingActive = true;

    if (dry.getNumChannels() == 0)
        return;

    juce::ScopedNoDenormals noDenormals;

    // The wet path runs the drive before the band stage; both are linear here, so the order
    // on the dry path does not matter, only that each follows its own fade.
    driveStage.matchDry (dry);

    if (! bandStage.isActive())
    {
        if (! matchFiltersClear)
            clearMatchingFilters();
        return;
    }

    matchFiltersClear = false;
    splitMatcher.process (dry, bandStage.fadeReplay(), bandStage.getDampB0());
}

void DrumBussModule::captureDryInput (const juce::dsp::AudioBlock<const float>& undelayed) noexcept
{
    if (prepared)
        driveStage.captureDry (undelayed);
}

void DrumBussModule::stopDryPhaseMatching() noexcept
{
    if (! matchingActive)
        return;

    clearMatchingFilters();
    matchingActive = false;
}
} // namespace Vexoran
