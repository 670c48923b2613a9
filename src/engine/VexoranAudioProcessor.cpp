/*
 * Implements the plug-in's audio processor, taking the host's audio through input gain, the EQ,
 * the section hooks, a soft clip and a dry/wet, width and output-gain stage, then crossfading with
 * a bypass path. prepareToPlay must run first: it sizes every buffer, smoother, delay line and
 * fade for the largest block, and processBlock turns out silence until then. The bypass path is
 * the untouched input delayed by the reported latency. It is captured every block, so switching
 * bypass either way can crossfade without a timing jump. The audio thread recomputes latency each
 * block into an atomic, and a message-thread timer hands it to the host.
 */
#include "engine/VexoranAudioProcessor.h"

#include "diagnostics/DiagnosticsTexts.h"
#include "diagnostics/InstanceLifecycle.h"
#include "dsp/SoftClip.h"
#include "editor/EditorFrame.h"
#include "editor/VexoranAudioProcessorEditor.h"
#include "engine/ParameterIDs.h"
#include "presets/StateBlock.h"

using Vexoran::Param;
namespace Diagnostics = Vexoran::Diagnostics;
namespace EventText = Vexoran::Diagnostics::Texts;

namespace
{
constexpr int maxChunkChannels = 31; // an AudioBuffer view of up to 31 channels needs no heap memory
constexpr double rampSeconds = 0.02;
// Meter ballistics, applied once per block: a louder peak closes 60% of the gap to the level and a
// quieter one 5%.
constexpr float meterRise = 0.6f;
constexpr float meterFall = 0.05f;
constexpr float audiblePeak = 1.0e-5f; // -100 dBFS

// Anything at or below -100 dB maps to a gain of exactly 0.
float dbToGain (float decibels) noexcept
{
    return juce::Decibels::decibelsToGain (decibels, -100.0f);
}

// A view over the buffer's own memory with nothing copied, so the buffer must have at least this
// many channels and samples.
juce::dsp::AudioBlock<float> blockOf (juce::AudioBuffer<float>& buffer, int channels, int numSamples) noexcept
{
    return juce::dsp::AudioBlock<float> (buffer.getArrayOfWritePointers(), static_cast<size_t> (channels), static_cast<size_t> (numSamples));
}
} // namespace

VexoranAudioProcessor::VexoranAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, "Vexoran", Vexoran::buildParameterLayout())
{
    // raw() indexes this array by the Param value, so the spec order has to match the enum order.
    const auto& specs = Vexoran::parameterSpecs();
    for (size_t i = 0; i < specs.size(); ++i)
        rawValues[i] = parameters.getRawParameterValue (specs[i].id);

    constructSections();

    Diagnostics::instanceCreated();

    // Every 150 ms on the message thread the timer hands latency to the host, announces tail
    // changes and drains diagnostics.
    startTimer (150);
}

VexoranAudioProcessor::~VexoranAudioProcessor()
{
    // Stopped first, so no callback can reach members while they are being destroyed.
    stopTimer();
    Diagnostics::instanceDestroying();
}

// Mono or stereo only, with the input matching the output; mono in with stereo out is rejected.
bool VexoranAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto& output = layouts.getMainOutputChannelSet();
    if (output != juce::AudioChannelSet::mono() && output != juce::AudioChannelSet::stereo())
        return false;

    return layouts.getMainInputChannelSet() == output;
}

void VexoranAudioProcessor::prepareToPlay (double sampleRate, int maximumBlockSize)
{
    // At 48 kHz this is floor(0.02 * 48000) = 960 samples per ramp.
    const auto rampLength = static_cast<int> (std::floor (rampSeconds * sampleRate));
    for (auto* smoother : { &outputGainSmoother, &inputGainSmoother, &dryWetSmoother, &widthSmoother })
        smoother->reset (rampLength);

    // Current and target are both set, so the first block starts at the parameter values instead
    // of ramping from stale ones.
    outputGainSmoother.setCurrentAndTargetValue (dbToGain (raw (Param::outputGain)));
    inputGainSmoother.setCurrentAndTargetValue (dbToGain (raw (Param::inputGain)));
    // Start where the first block's target will be, so a reduced output amount does not
    // ramp in from fully wet after every prepare.
    dryWetSmoother.setCurrentAndTargetValue (dryWetTarget());
    widthSmoother.setCurrentAndTargetValue (raw (Param::stereoWidth) / 100.0f);

    // At least one channel, so the spec and buffers stay valid even when the bus reports none.
    const auto channels = std::max (1, getMainBusNumOutputChannels());
    const juce::dsp::ProcessSpec spec { sampleRate, static_cast<juce::uint32> (std::max (1, maximumBlockSize)), static_cast<juce::uint32> (channels) };

    eq.prepare (spec);
    prepareSections (spec);

    // Sized for the largest block; copyDryInput later resizes within this memory.
    dryBuffer.setSize (std::max (2, channels), std::max (1, maximumBlockSize));
    dryDelay.prepare (spec, std::max (1, largestDryPathDelay()));
    dryDelay.reset();
    alignedInput.setSize (std::max (2, channels), std::max (1, maximumBlockSize));
    // Room for the full reported latency: the dry path's delay plus the tape's base delay.
    bypassDelay.prepare (spec, std::max (1, largestDryPathDelay() + tape.getBaseDelay()));
    bypassDelay.reset();
    // One weight per sample of the largest block; fadeWithBypass relies on no block going past
    // maximumBlockSize, which processBlock's chunking ensures.
    processWeights.assign (static_cast<size_t> (std::max (1, maximumBlockSize)), 1.0f);
    processFade.weight.reset (static_cast<int> (std::floor (rampSeconds * sampleRate)));
    processFade.settle (! on (Param::bypass));
    // The first block re-settles the bypass fade to the state it finds, so it does not crossfade
    // in from the prepare-time state.
    freshStart = true;

    updateLatency();
    // The host may only be told from the message thread; otherwise the timer reports the value
    // later.
    if (juce::MessageManager::existsAndIsCurrentThread())
        setLatencySamples (latencyToReport.load());

    // preparedBlockSize above 0 is what isPrepared and processBlock take as "prepared".
    preparedSampleRate = sampleRate;
    preparedBlockSize = maximumBlockSize;
    preparedChannels = channels;

    // On record before the host goes on: a crash right after this prepare is a crash of a
    // session that was used, not an idle host exit. Never the audio thread, so it may write.
    Diagnostics::logEvent (EventText::prepareToPlay, sampleRate, maximumBlockSize, channels, latencyToReport.load());
}

// For example, an output amount of 50 and a dry/wet of 80 give 0.5 * 0.8 = 0.4, so 40% wet.
float VexoranAudioProcessor::dryWetTarget() const noexcept
{
    // The output amount scales the mix; the global macro does not enter it.
    return raw (Param::outMagnitude) * 0.01f * raw (Param::masterDryWet) / 100.0f;
}

void VexoranAudioProcessor::releaseResources()
{
    resetModules();
    dryDelay.reset();
    dryBuffer.clear();
    bypassDelay.reset();

    // Zeroing these makes processBlock clear its output until the next prepare.
    preparedSampleRate = 0.0;
    preparedBlockSize = 0;
    preparedChannels = 0;

    Diagnostics::breadcrumb (EventText::releaseResources);
}

void VexoranAudioProcessor::resetModules() noexcept
{
    eq.reset();
    resetSections();
}

// Runs every block, so a section's latency change reaches the delay lines at once; the host hears
// of it through the timer.
void VexoranAudioProcessor::updateLatency() noexcept
{
    const auto latency = computeSectionLatency();
    latencyToReport.store (latency.total, std::memory_order_relaxed);
    dryDelay.setDelay (latency.dryPathDelay);
    bypassDelay.setDelay (latency.total);
}

void VexoranAudioProcessor::timerCallback()
{
    const auto latency = latencyToReport.load (std::memory_order_relaxed);
    // Compared first, so the host only hears of a change when the value actually moves.
    if (latency != getLatencySamples())
        setLatencySamples (latency);
    announceTailChange();

    Diagnostics::timedDrain();
}

juce::AudioProcessorParameter* VexoranAudioProcessor::getBypassParameter() const
{
    return parameters.getParameter (Vexoran::ParamID::bypass);
}

void VexoranAudioProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    // The flag makes processChain treat the block as bypassed while still running the normal
    // chain, so host bypass gets the same crossfade and latency-aligned output.
    hostBypassActive = true;
    processBlock (buffer, midi);
    hostBypassActive = false;
}

void VexoranAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    const auto numSamples = buffer.getNumSamples();

    // Unprepared or empty blocks are silenced rather than processed.
    if (preparedBlockSize <= 0 || numSamples <= 0)
    {
        Diagnostics::breadcrumb (EventText::renderWhileUnprepared, numSamples, preparedBlockSize);
        buffer.clear();
        return;
    }

    if (numSamples <= preparedBlockSize)
    {
        processChain (buffer);
        return;
    }

    Diagnostics::breadcrumb (EventText::oversizedBlock, numSamples, preparedBlockSize);

    // Chunk views hold at most 31 channels; the channels beyond that are cleared once here. For
    // example, 1000 samples with a prepared size of 512 run as chunks of 512 and 488.
    const auto chunkChannels = std::min (buffer.getNumChannels(), maxChunkChannels);
    if (! buffer.hasBeenCleared())
        for (int ch = maxChunkChannels; ch < buffer.getNumChannels(); ++ch)
            buffer.clear (ch, 0, numSamples);

    for (int start = 0; start < numSamples; start += preparedBlockSize)
    {
        const auto length = std::min (preparedBlockSize, numSamples - start);
        juce::AudioBuffer<float> chunk (buffer.getArrayOfWritePointers(), chunkChannels, start, length);
        processChain (chunk);
    }
}

void VexoranAudioProcessor::processChain (juce::AudioBuffer<float>& buffer) noexcept
{
    const auto numSamples = buffer.getNumSamples();
    // Only channels that the prepare, the input bus and the buffer all have are processed.
    const auto channels = juce::jmin (preparedChannels, getMainBusNumInputChannels(), buffer.getNumChannels());

    // Output channels past the processed ones are cleared, so they carry no leftover input.
    const auto lastOutput = std::min (buffer.getNumChannels(), getTotalNumOutputChannels());
    for (int ch = std::max (0, channels); ch < lastOutput; ++ch)
        buffer.clear (ch, 0, numSamples);

    // True while the processed path must run: when not bypassed, or while it is still fading out.
    const auto processing = followBypass (hostBypassActive || on (Param::bypass));
    sectionUpkeep (! processing);
    updateLatency();
    // Captured before anything changes the buffer, and on every block, so the bypass delay line
    // always has the untouched input's history.
    captureAlignedInput (buffer, channels);

    if (! processing)
    {
        processBypassPath (buffer, channels);
        return;
    }

    // The dry copy is taken before input gain, so input gain reaches the wet path only.
    copyDryInput (buffer, channels);
    applyInputGain (buffer, channels);

    updateEQSettings();
    auto wet = blockOf (buffer, channels, numSamples);
    eq.process (wet);

    // Set before the sections run: the tape's modulation depth follows the dry/wet ramp.
    outputGainSmoother.setTargetValue (dbToGain (raw (Param::outputGain)));
    dryWetSmoother.setTargetValue (dryWetTarget());
    widthSmoother.setTargetValue (raw (Param::stereoWidth) / 100.0f);

    processSections (wet, blockOf (dryBuffer, channels, numSamples));

    // Clipping is on the wet path only; the dry signal is mixed in afterwards unclipped.
    for (int ch = 0; ch < channels; ++ch)
        Vexoran::SoftClip::process (buffer.getWritePointer (ch), numSamples);

    mixWidthAndGain (buffer, channels);
    // Mix and gain come first, so the crossfade runs between the finished output and the aligned
    // input.
    fadeWithBypass (buffer, channels);
    guardAndMeter (buffer, channels);
}

bool VexoranAudioProcessor::followBypass (bool bypassWanted) noexcept
{
    // Bypass crossfades with the processed path both ways. Going into bypass, the sections run
    // on until the processed path has faded out; coming out of a settled bypass they start from
    // silence, and the aligned input plays on until their delays have filled, as when a section
    // is switched on.
    if (freshStart)
    {
        // The first block after prepare takes the wanted state at once, with no fade.
        freshStart = false;
        processFade.settle (! bypassWanted);
    }

    if (bypassWanted)
    {
        // The fade-out needs no hold; the processed path keeps running until the weight reaches 0.
        processFade.fadeTo (false, 0);
        return ! processFade.hasFadedOut();
    }

    if (processFade.hasFadedOut())
    {
        // Fully bypassed: the sections restart and the fade-in waits bypassReturnHold samples
        // before it ramps.
        restartSectionsAfterBypass();
        processFade.fadeTo (true, bypassReturnHold());
    }
    else
    {
        // A fade-out still under way is turned back without restarting the sections.
        processFade.fadeTo (true, 0);
    }
    return true;
}

void VexoranAudioProcessor::captureAlignedInput (const juce::AudioBuffer<float>& buffer, int channels) noexcept
{
    const auto numSamples = buffer.getNumSamples();
    auto aligned = blockOf (alignedInput, channels, numSamples);

    // A buffer flagged as cleared is not read; the aligned copy is simply zeroed before the delay.
    if (buffer.hasBeenCleared())
        aligned.clear();
    else
        for (int ch = 0; ch < channels; ++ch)
            juce::FloatVectorOperations::copy (aligned.getChannelPointer (static_cast<size_t> (ch)), buffer.getReadPointer (ch), numSamples);

    // The delay is the total latency, so this copy lines up with the processed output.
    bypassDelay.process (aligned);
}

void VexoranAudioProcessor::processBypassPath (juce::AudioBuffer<float>& buffer, int channels) noexcept
{
    const auto numSamples = buffer.getNumSamples();
    // Bypass plays the aligned input but still goes through the non-finite guard and the meter.
    for (int ch = 0; ch < channels; ++ch)
        buffer.copyFrom (ch, 0, alignedInput, ch, 0, numSamples);
    guardAndMeter (buffer, channels);
}

void VexoranAudioProcessor::fadeWithBypass (juce::AudioBuffer<float>& buffer, int channels) noexcept
{
    // Nothing to blend once the weight rests at 1 with no hold pending.
    if (! processFade.isPartial())
        return;

    const auto numSamples = buffer.getNumSamples();
    for (int i = 0; i < numSamples; ++i)
        processWeights[static_cast<size_t> (i)] = processFade.next();

    for (int ch = 0; ch < channels; ++ch)
    {
        auto* out = buffer.getWritePointer (ch);
        const auto* bypassed = alignedInput.getReadPointer (ch);
        for (int i = 0; i < numSamples; ++i)
            out[i] = bypassed[i] + processWeights[static_cast<size_t> (i)] * (out[i] - bypassed[i]);
    }
}

void VexoranAudioProcessor::copyDryInput (const juce::AudioBuffer<float>& buffer, int channels) noexcept
{
    const auto numSamples = buffer.getNumSamples();
    if (dryBuffer.getNumChannels() != channels || dryBuffer.getNumSamples() != numSamples)
        dryBuffer.setSize (channels, numSamples, false, false, true);

    // A cleared input gives a silent dry copy without reading the buffer.
    if (buffer.hasBeenCleared())
    {
        dryBuffer.clear();
        return;
    }

    for (int ch = 0; ch < channels; ++ch)
        dryBuffer.copyFrom (ch, 0, buffer, ch, 0, numSamples);
}

void VexoranAudioProcessor::applyInputGain (juce::AudioBuffer<float>& buffer, int channels) noexcept
{
    // An input gain of -100 dB or lower mutes the wet path.
    inputGainSmoother.setTargetValue (dbToGain (raw (Param::inputGain)));
    const auto numSamples = buffer.getNumSamples();

    if (! inputGainSmoother.isSmoothing())
    {
        // Multiplying by exactly 1 changes nothing, so unity gain skips the pass.
        const auto gain = inputGainSmoother.getTargetValue();
        if (gain != 1.0f)
            for (int ch = 0; ch < channels; ++ch)
                juce::FloatVectorOperations::multiply (buffer.getWritePointer (ch), gain, numSamples);
        return;
    }

    auto* const* data = buffer.getArrayOfWritePointers();
    // One gain value per sample is shared by every channel, so the channels stay in step through
    // the ramp.
    for (int i = 0; i < numSamples; ++i)
    {
        const auto gain = inputGainSmoother.getNextValue();
        for (int ch = 0; ch < channels; ++ch)
            data[ch][i] *= gain;
    }
}

void VexoranAudioProcessor::updateEQSettings() noexcept
{
    // Corner frequencies are held between 20 Hz and 20 kHz whatever the parameter holds.
    const auto lowCorner = juce::jlimit (20.0f, 20000.0f, raw (Param::eqHpfFreq));
    const auto highCorner = juce::jlimit (20.0f, 20000.0f, raw (Param::eqLpfFreq));
    const auto lowMode = Vexoran::choiceIndex (raw (Param::eqLowMode));
    const auto highMode = Vexoran::choiceIndex (raw (Param::eqHighMode));

    eq.setLowSide (lowCorner, lowMode);
    eq.setHighSide (highCorner, highMode);
}

void VexoranAudioProcessor::mixWidthAndGain (juce::AudioBuffer<float>& buffer, int channels) noexcept
{
    const auto numSamples = buffer.getNumSamples();
    auto* const* wet = buffer.getArrayOfWritePointers();
    const auto* const* dry = dryBuffer.getArrayOfReadPointers();
    const bool stereo = channels == 2;

    // A width of exactly 1 leaves both channels as they are; the mid/side round trip
    // would only add rounding, so it is skipped.
    const auto widen = [] (float& left, float& right, float width) noexcept {
        const auto mid = (left + right) * 0.5f;
        const auto side = (left - right) * 0.5f * width;
        left = mid + side;
        right = mid - side;
    };

    // Fast path, taken only when all three smoothers have settled.
    if (! outputGainSmoother.isSmoothing() && ! dryWetSmoother.isSmoothing() && ! widthSmoother.isSmoothing())
    {
        const auto g = outputGainSmoother.getTargetValue();
        const auto d = dryWetSmoother.getTargetValue();
        const auto s = widthSmoother.getTargetValue();

        for (int ch = 0; ch < channels; ++ch)
        {
            auto* out = wet[ch];
            const auto* in = dry[ch];
            for (int i = 0; i < numSamples; ++i)
                out[i] = out[i] * d + in[i] * (1.0f - d);
        }

        // Width applies only to stereo; a width of 0 makes both channels (L + R) / 2.
        if (stereo && s != 1.0f)
            for (int i = 0; i < numSamples; ++i)
                widen (wet[0][i], wet[1][i], s);

        if (g != 1.0f)
            for (int ch = 0; ch < channels; ++ch)
                juce::FloatVectorOperations::multiply (wet[ch], g, numSamples);
        return;
    }

    // Each smoother advances every sample, even for mono, so all three ramps finish together.
    for (int i = 0; i < numSamples; ++i)
    {
        const auto g = outputGainSmoother.getNextValue();
        const auto d = dryWetSmoother.getNextValue();
        const auto s = widthSmoother.getNextValue();

        for (int ch = 0; ch < channels; ++ch)
            wet[ch][i] = wet[ch][i] * d + dry[ch][i] * (1.0f - d);

        if (stereo && s != 1.0f)
            widen (wet[0][i], wet[1][i], s);

        if (g != 1.0f)
            for (int ch = 0; ch < channels; ++ch)
                wet[ch][i] *= g;
    }
}

void VexoranAudioProcessor::guardAndMeter (juce::AudioBuffer<float>& buffer, int channels) noexcept
{
    const auto numSamples = buffer.getNumSamples();
    float peak = 0.0f;
    float nonFinite = 0.0f; // stays 0 unless a sample is infinite or NaN (x * 0 is then NaN)

    for (int ch = 0; ch < channels; ++ch)
    {
        const auto* data = buffer.getReadPointer (ch);
        for (int i = 0; i < numSamples; ++i)
        {
            peak = std::max (peak, std::abs (data[i]));
            // Accumulating x * 0 in one sum checks the whole block for infinities or NaNs with no
            // branch per sample.
            nonFinite += data[i] * 0.0f;
        }
    }

    if (nonFinite != 0.0f || std::isnan (nonFinite))
    {
        // A bad block is silenced and the meter update is skipped.
        handleNonFiniteOutput (buffer, channels);
        return;
    }

    auto level = outputLevel.load (std::memory_order_relaxed);
    // For example, a level of 0.5 and a peak of 0.1 give 0.5 + (0.1 - 0.5) * 0.05 = 0.48.
    level += (peak - level) * (peak > level ? meterRise : meterFall);
    outputLevel.store (level, std::memory_order_relaxed);
    if (peak > audiblePeak)
        audibleBlocks.fetch_add (1, std::memory_order_relaxed);
}

void VexoranAudioProcessor::handleNonFiniteOutput (juce::AudioBuffer<float>& buffer, int channels) noexcept
{
    Diagnostics::breadcrumb (EventText::nonFiniteAudio);
    // Every filter, section and delay line is cleared, so no later block reuses the bad values
    // stored in them.
    resetModules();
    dryDelay.reset();
    dryBuffer.clear();
    bypassDelay.reset();

    for (int ch = 0; ch < channels; ++ch)
        buffer.clear (ch, 0, buffer.getNumSamples());

    outputLevel.store (0.0f, std::memory_order_relaxed);
}

juce::AudioProcessorEditor* VexoranAudioProcessor::createEditor()
{
    // The host takes ownership of the frame, which wraps the editor.
    return new Vexoran::Editor::EditorFrame (*this, std::make_unique<VexoranAudioProcessorEditor> (*this));
}

void VexoranAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // Saved state carries the parameters, the preset state and the A/B compare pair.
    Vexoran::writeStateBlock (parameters, presetManager, destData, &abCompare);
}

void VexoranAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // An empty state block leaves the current settings unchanged.
    if (sizeInBytes > 0)
        Vexoran::restoreStateBlock (data, static_cast<size_t> (sizeInBytes), parameters, presetManager, &abCompare);
}

// JUCE's plug-in wrappers call this factory to create each instance.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new VexoranAudioProcessor();
}
