#include "engine/VexoranAudioProcessor.h"

#include <cmath>
#include <utility>

// The section hooks of the main chain: the drum buss, tape and resampler run here, each
// only while its switch is on, scaled by the global macro and its own amount. The dry
// path and the bypass path are kept aligned with the latency the sections add; a section
// that switches on or off crossfades from the old alignment to the new one, and so does bypass.

using Vexoran::Param;

namespace
{
constexpr double rampSeconds = 0.02;

// While a scale moves, the tape and the resampler get fresh settings this often, so that
// a change reaches them as a line instead of one step.
constexpr int settingsInterval = 16;

void copyBlock (const juce::dsp::AudioBlock<float>& from, juce::AudioBuffer<float>& to, int offset) noexcept
{
    for (size_t ch = 0; ch < from.getNumChannels(); ++ch)
        juce::FloatVectorOperations::copy (to.getWritePointer (static_cast<int> (ch), offset), from.getChannelPointer (ch),
                                           static_cast<int> (from.getNumSamples()));
}

// block = w × block + (1 − w) × other, with w read from weights.
void crossfade (const juce::dsp::AudioBlock<float>& block, const juce::AudioBuffer<float>& other, int offset, const float* weights) noexcept
{
    const auto numSamples = static_cast<int> (block.getNumSamples());
    for (size_t ch = 0; ch < block.getNumChannels(); ++ch)
    {
        auto* out = block.getChannelPointer (ch);
        const auto* in = other.getReadPointer (static_cast<int> (ch), offset);
        for (int i = 0; i < numSamples; ++i)
            out[i] = in[i] + weights[i] * (out[i] - in[i]);
    }
}
} // namespace

void VexoranAudioProcessor::AlignmentFade::settle (bool sectionOn) noexcept
{
    hold = 0;
    weight.setCurrentAndTargetValue (sectionOn ? 1.0f : 0.0f);
}

void VexoranAudioProcessor::AlignmentFade::fadeTo (bool sectionOn, int holdSamples) noexcept
{
    const auto target = sectionOn ? 1.0f : 0.0f;
    if (target == weight.getTargetValue())
        return;

    weight.setTargetValue (target);
    hold = sectionOn ? holdSamples : 0;
}

float VexoranAudioProcessor::AlignmentFade::next() noexcept
{
    if (hold > 0)
    {
        --hold;
        return weight.getCurrentValue();
    }
    return weight.getNextValue();
}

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
    drumBuss.setOversamplingFactor (wantedOversamplingFactor());
    drumBuss.prepare (spec);
    tape.prepare (spec);
    tape.reset();
    resampler.prepare (spec);
    resampler.reset();

    const auto rampLength = static_cast<int> (std::floor (rampSeconds * spec.sampleRate));
    for (auto* fade : { &drumBussFade, &tapeFade })
        fade->weight.reset (rampLength);
    settleSamples = rampLength / 2;

    const auto macro = raw (Param::magnitude) * 0.01f;
    const std::pair<juce::LinearSmoothedValue<float>*, Param> scales[] = { { &tapeScale, Param::tapeMagnitude },
                                                                          { &resamplerScale, Param::resMagnitude } };
    for (const auto& [scale, amount] : scales)
    {
        scale->reset (rampLength);
        scale->setCurrentAndTargetValue (raw (amount) * 0.01f * macro);
    }

    const auto channels = std::max (2, static_cast<int> (spec.numChannels));
    const auto samples = std::max (1, static_cast<int> (spec.maximumBlockSize));
    wetScratch.setSize (channels, samples);
    dryScratch.setSize (channels, samples);
    drumBussWeights.assign (static_cast<size_t> (samples), 1.0f);
    tapeWeights.assign (static_cast<size_t> (samples), 1.0f);

    // Sections already on start on, with nothing to fade from.
    drumBussActive = anyDrumBussSectionOn();
    tapeRunning = on (Param::tapeEnabled);
    resamplerRunning = on (Param::resEnabled);
    drumBussFade.settle (drumBussActive);
    tapeFade.settle (tapeRunning);
    drumBussFading = false;
}

int VexoranAudioProcessor::largestDryPathDelay() const noexcept
{
    return drumBuss.getLargestLatencyInSamples();
}

int VexoranAudioProcessor::wantedOversamplingFactor() const noexcept
{
    return Vexoran::DriveOversampler::factorForChoice (Vexoran::choiceIndex (raw (Param::oversampling)));
}

bool VexoranAudioProcessor::anyDrumBussSectionOn() const noexcept
{
    return on (Param::compEnabled) || on (Param::distEnabled) || on (Param::boomEnabled);
}

VexoranAudioProcessor::SectionLatency VexoranAudioProcessor::computeSectionLatency() const noexcept
{
    SectionLatency latency;
    // The dry line keeps the drum buss's delay while the drum buss fades out; the host
    // hears of the new latency at once.
    latency.dryPathDelay = drumBussActive ? drumBuss.getLatencyInSamples() : 0;
    latency.total = (anyDrumBussSectionOn() ? drumBuss.getLatencyInSamples (wantedOversamplingFactor()) : 0)
                    + (on (Param::tapeEnabled) ? tape.getBaseDelay() : 0);
    return latency;
}

void VexoranAudioProcessor::sectionUpkeep (bool bypassed) noexcept
{
    const auto drumBussWanted = anyDrumBussSectionOn();
    const auto tapeWanted = on (Param::tapeEnabled);
    const auto factor = wantedOversamplingFactor();
    const auto resamplerWanted = on (Param::resEnabled);

    if (bypassed)
    {
        // The bypass path runs no section, so there is nothing to fade: every change lands.
        if (factor != drumBuss.getOversamplingFactor())
        {
            drumBuss.reset();
            drumBuss.setOversamplingFactor (factor);
        }
        if (drumBussActive && ! drumBussWanted)
            drumBuss.reset();
        if (tapeRunning && ! tapeWanted)
            tape.reset();

        drumBussActive = drumBussWanted;
        tapeRunning = tapeWanted;
        resamplerRunning = resamplerWanted;
        drumBussFade.settle (drumBussWanted);
        tapeFade.settle (tapeWanted);
        drumBussFading = false;
        return;
    }

    // The resampler has no delay: its own mix ramp is its fade. Switched on, it holds nothing
    // from the last time it ran and rises from a mix of 0; switched off, it runs until the mix
    // has fallen to 0.
    if (resamplerWanted && ! resamplerRunning)
    {
        resampler.restart();
        resamplerRunning = true;
    }
    else if (! resamplerWanted && resamplerRunning && resampler.hasFadedOut())
    {
        resamplerRunning = false;
    }

    // A new oversampling factor moves the drum buss's latency: it fades out as if switched
    // off, takes the factor while at rest, and fades in again at the new alignment.
    if (! drumBussActive)
        drumBuss.setOversamplingFactor (factor);
    const auto factorPending = factor != drumBuss.getOversamplingFactor();
    followSwitch (drumBussWanted && ! factorPending, drumBussActive, drumBussFade, drumBuss, drumBuss.getLatencyInSamples());
    if (! drumBussActive)
        drumBuss.setOversamplingFactor (factor);
    // The modulated read position reaches back up to twice the base delay.
    followSwitch (tapeWanted, tapeRunning, tapeFade, tape, 2 * tape.getBaseDelay());

    drumBussFading = drumBussActive && drumBussFade.isPartial();
}

void VexoranAudioProcessor::followSwitch (bool wanted, bool& running, AlignmentFade& fade, Vexoran::DSPModule& module, int delay) noexcept
{
    // A section switched on starts from silence: the old path plays on until the section's
    // delay has filled and its filters have settled, then the fade begins. Switched off, it
    // runs until it has faded out, then rests cleared.
    if (wanted)
    {
        fade.fadeTo (true, running ? 0 : delay + settleSamples);
        running = true;
    }
    else if (running)
    {
        if (fade.hasFadedOut())
        {
            module.reset();
            running = false;
        }
        else
        {
            fade.fadeTo (false, 0);
        }
    }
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

void VexoranAudioProcessor::processSections (const juce::dsp::AudioBlock<float>& wet, const juce::dsp::AudioBlock<float>& dry) noexcept
{
    const auto macro = raw (Param::magnitude) * 0.01f;
    const auto numSamples = static_cast<int> (wet.getNumSamples());

    // The drum buss ramps its own settings sample by sample, and matches the dry path to
    // what its last block did, so it takes the whole block at once.
    if (drumBussActive)
    {
        configureDrumBuss (raw (Param::drumBussMagnitude) * 0.01f * macro);

        if (drumBussFading)
        {
            for (int i = 0; i < numSamples; ++i)
                drumBussWeights[static_cast<size_t> (i)] = drumBussFade.next();

            copyBlock (wet, wetScratch, 0);
            drumBuss.process (wet);
            crossfade (wet, wetScratch, 0, drumBussWeights.data());
        }
        else
        {
            drumBuss.process (wet);
        }
    }

    // The dry path takes the drum buss's delay and phase before the tape, as the wet path does:
    // the tape modulates both at the same moment, so they reach the mix in phase.
    alignDryPath (dry);

    tapeScale.setTargetValue (raw (Param::tapeMagnitude) * 0.01f * macro);
    resamplerScale.setTargetValue (raw (Param::resMagnitude) * 0.01f * macro);

    // The tape and the resampler ramp their own settings sample by sample, so a moving section
    // amount only needs its new value often enough for those ramps to follow it smoothly. The
    // tape's modulation depth glides to the dry/wet target on its own ramp.
    const auto moving = tapeScale.isSmoothing() || resamplerScale.isSmoothing();
    const auto interval = moving ? settingsInterval : numSamples;
    const auto depth = dryWetSmoother.getTargetValue();

    for (int start = 0; start < numSamples; start += interval)
    {
        const auto length = std::min (interval, numSamples - start);
        processSectionRange (wet.getSubBlock (static_cast<size_t> (start), static_cast<size_t> (length)), start, depth);

        for (auto* smoother : { &tapeScale, &resamplerScale })
            smoother->skip (length);
    }
}

void VexoranAudioProcessor::processSectionRange (const juce::dsp::AudioBlock<float>& wet, int offset, float depthScale) noexcept
{
    const auto numSamples = static_cast<int> (wet.getNumSamples());

    if (tapeRunning)
    {
        const auto scale = tapeScale.getCurrentValue();
        const auto amount = [this, scale] (Param p) { return juce::jlimit (0.0f, 100.0f, raw (p) * scale); };
        tape.saturation = amount (Param::tapeSat);
        tape.wow = amount (Param::tapeWow);
        tape.flutter = amount (Param::tapeFlutter);
        tape.wear = amount (Param::tapeWear);
        tape.flux = amount (Param::tapeFlux);
        tape.depthScale = juce::jlimit (0.0f, 1.0f, depthScale);

        const auto dry = juce::dsp::AudioBlock<float> (dryBuffer.getArrayOfWritePointers(), wet.getNumChannels(),
                                                       static_cast<size_t> (offset), wet.getNumSamples());

        if (tapeFade.isPartial())
        {
            // The tape delays the dry path too, so both cross over to the new alignment together.
            auto* weights = tapeWeights.data() + offset;
            for (int i = 0; i < numSamples; ++i)
                weights[i] = tapeFade.next();

            copyBlock (wet, wetScratch, offset);
            copyBlock (dry, dryScratch, offset);
            tape.process (wet, &dry);
            crossfade (wet, wetScratch, offset, weights);
            crossfade (dry, dryScratch, offset, weights);
        }
        else
        {
            tape.process (wet, &dry);
        }
    }

    if (resamplerRunning)
    {
        const auto mix = on (Param::resEnabled) ? raw (Param::resMix) * resamplerScale.getCurrentValue() : 0.0f;
        resampler.targetRate = juce::jlimit (4000.0f, 48000.0f, raw (Param::resSampleRate));
        resampler.bitDepth = juce::jlimit (4.0f, 16.0f, raw (Param::resBitDepth));
        resampler.setMix (juce::jlimit (0.0f, 100.0f, mix));
        resampler.process (wet);
    }
}

void VexoranAudioProcessor::alignDryPath (const juce::dsp::AudioBlock<float>& dry) noexcept
{
    if (drumBussFading)
        copyBlock (dry, dryScratch, 0);

    // The band split and the drive's oversampler shift the wet signal's phase; the dry path
    // gets the same shift so that a mix of the two adds up instead of combing.
    if (drumBussActive)
        drumBuss.captureDryInput (dry);

    dryDelay.process (dry);

    if (drumBussActive)
        drumBuss.matchDryPhase (dry);

    if (drumBussFading)
        crossfade (dry, dryScratch, 0, drumBussWeights.data());
}

void VexoranAudioProcessor::resetSections() noexcept
{
    drumBuss.reset();
    drumBuss.setOversamplingFactor (wantedOversamplingFactor());
    tape.reset();
    resampler.reset();

    // Whatever was fading lands where its switch is: the modules start again from silence.
    drumBussActive = anyDrumBussSectionOn();
    tapeRunning = on (Param::tapeEnabled);
    resamplerRunning = on (Param::resEnabled);
    drumBussFade.settle (drumBussActive);
    tapeFade.settle (tapeRunning);
    drumBussFading = false;
}

namespace
{
// The tail never reads shorter than this: the filters' own ring and the one second hosts were told before.
constexpr double shortestTail = 1.0;
constexpr double silenceDb = 90.0;
// The boom's ring where the input leaves it: its saturated states hold it near full scale
// (a 30 Hz kick through +24 dB of input gain leaves it at about 0 dBFS), with 6 dB to spare.
constexpr double boomHeadroomDb = 6.0;
// The drum buss's latency (34 samples at 4x: under 2 ms from 22.05 kHz up) and the tape's
// delay with its furthest modulated reach (twice 22 ms), in time.
constexpr double drumBussDelaySeconds = 0.002;
constexpr double tapeDelaySeconds = 0.044;
} // namespace

double VexoranAudioProcessor::getTailLengthSeconds() const
{
    // Read from the raw values alone, so any thread may ask at any time without a lock.
    const auto macro = raw (Param::magnitude) * 0.01f;
    const auto boomAmount = raw (Param::compBoomAmount) * raw (Param::drumBussMagnitude) * 0.01f * macro;
    const auto boomRings = on (Param::boomEnabled) && (boomAmount > 0.0f || on (Param::compBoomSolo));
    if (! boomRings)
        return shortestTail;

    const auto outputGainDb = static_cast<double> (std::max (0.0f, raw (Param::outputGain)));
    const auto ring = Vexoran::BoomResonator::ringSeconds (juce::jlimit (30.0f, 150.0f, raw (Param::compBoomFreq)),
                                                           juce::jlimit (0.0f, 100.0f, raw (Param::compBoomDecay)),
                                                           silenceDb + boomHeadroomDb + outputGainDb);
    const auto delay = drumBussDelaySeconds + (on (Param::tapeEnabled) ? tapeDelaySeconds : 0.0);
    return std::max (shortestTail, ring + delay);
}

void VexoranAudioProcessor::announceTailChange()
{
    // On the message thread: hosts learn of a new tail as of a new latency (JUCE's wrappers
    // have no notice of their own for it).
    const auto tail = getTailLengthSeconds();
    if (tail == announcedTail)
        return;

    announcedTail = tail;
    updateHostDisplay (ChangeDetails {}.withLatencyChanged (true));
}

void VexoranAudioProcessor::restartSectionsAfterBypass() noexcept
{
    // Whatever the sections held is from before the bypass; the aligned input covers for them
    // while they fill again (see bypassReturnHold()).
    drumBuss.reset();
    tape.reset();
    resampler.restart();
    dryDelay.reset();
    drumBussFading = false;
}

int VexoranAudioProcessor::bypassReturnHold() const noexcept
{
    // As a section switched on: its delay fills, its filters settle. The tape's modulated read
    // reaches back up to twice its base delay, and it reads what the drum buss wrote.
    return settleSamples + (anyDrumBussSectionOn() ? drumBuss.getLatencyInSamples() : 0)
           + (on (Param::tapeEnabled) ? 2 * tape.getBaseDelay() : 0);
}
