#pragma once

#include "diagnostics/InstanceLifecycle.h"
#include "dsp/DrumBussModule.h"
#include "dsp/EQModule.h"
#include "dsp/ResamplerModule.h"
#include "dsp/SampleDelay.h"
#include "dsp/TapeModule.h"
#include "engine/ParameterLayout.h"
#include "presets/AbCompare.h"
#include "presets/PresetManager.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <vector>

class VexoranAudioProcessor : public juce::AudioProcessor,
                              private juce::Timer
{
public:
    VexoranAudioProcessor();
    ~VexoranAudioProcessor() override;

    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    using juce::AudioProcessor::processBlockBypassed;

    /** The plug-in's own "Bypass", so a host's bypass switch and the power button are one
        parameter (JUCE's wrappers then add no bypass of their own). */
    juce::AudioProcessorParameter* getBypassParameter() const override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    const juce::String getName() const override { return "Vexoran"; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    /** How long the output rings on after the input stops, down to -90 dBFS, from the
        settings as they stand (at least 1 s); lock-free, any thread. */
    double getTailLengthSeconds() const override;

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    juce::AudioProcessorValueTreeState& getParameters() noexcept { return parameters; }
    Vexoran::PresetManager& getPresetManager() noexcept { return presetManager; }
    /** The A/B compare's pair, kept with the host's state. */
    Vexoran::AbCompare& getAbCompare() noexcept { return abCompare; }

    /** Smoothed peak of the output, for the meters; written once per block. */
    float getOutputLevel() const noexcept { return outputLevel.load (std::memory_order_relaxed); }

    /** How many blocks have carried sound (a peak above -100 dBFS) since the processor was
        made; it stands still while the host plays silence or stops calling. For the tape reels. */
    uint32_t getAudibleBlockCount() const noexcept { return audibleBlocks.load (std::memory_order_relaxed); }

    /** The chain latency the audio path last computed; the timer reports it to the host. */
    int getLatencyToReport() const noexcept { return latencyToReport.load (std::memory_order_relaxed); }

    bool isPrepared() const noexcept { return preparedBlockSize > 0; }

    /** The compressor's gain reduction over the last block in dB (0 or below), for the meters. */
    float getGainReductionDb() const noexcept { return drumBuss.getGainReductionDb(); }

    /** For renders that must repeat exactly: replaces the tape's system-seeded random generator. */
    void setRandomSeed (juce::int64 seed) noexcept { tape.setRandomSeed (seed); }

private:
    void timerCallback() override;

    float raw (Vexoran::Param p) const noexcept { return rawValues[static_cast<size_t> (p)]->load (std::memory_order_relaxed); }
    bool on (Vexoran::Param p) const noexcept { return Vexoran::isOn (raw (p)); }

    void processChain (juce::AudioBuffer<float>& buffer) noexcept;
    bool followBypass (bool bypassWanted) noexcept;
    void captureAlignedInput (const juce::AudioBuffer<float>& buffer, int channels) noexcept;
    void processBypassPath (juce::AudioBuffer<float>& buffer, int channels) noexcept;
    void fadeWithBypass (juce::AudioBuffer<float>& buffer, int channels) noexcept;
    void copyDryInput (const juce::AudioBuffer<float>& buffer, int channels) noexcept;
    void applyInputGain (juce::AudioBuffer<float>& buffer, int channels) noexcept;
    void updateEQSettings() noexcept;
    float dryWetTarget() const noexcept;
    void mixWidthAndGain (juce::AudioBuffer<float>& buffer, int channels) noexcept;
    void guardAndMeter (juce::AudioBuffer<float>& buffer, int channels) noexcept;
    void handleNonFiniteOutput (juce::AudioBuffer<float>& buffer, int channels) noexcept;
    void updateLatency() noexcept;
    void resetModules() noexcept;

    // Section hooks: the points where the drum buss, tape and resampler join the chain.
    struct SectionLatency
    {
        int dryPathDelay = 0; // delay of the processor's own dry line
        int total = 0;        // the latency the chain reports
    };
    void constructSections();
    void prepareSections (const juce::dsp::ProcessSpec& spec);
    int largestDryPathDelay() const noexcept;
    SectionLatency computeSectionLatency() const noexcept;
    void sectionUpkeep (bool bypassed) noexcept;
    void processSections (const juce::dsp::AudioBlock<float>& wet, const juce::dsp::AudioBlock<float>& dry) noexcept;
    void processSectionRange (const juce::dsp::AudioBlock<float>& wet, int offset, float depthScale) noexcept;
    void alignDryPath (const juce::dsp::AudioBlock<float>& dry) noexcept;
    void resetSections() noexcept;
    void announceTailChange();
    void restartSectionsAfterBypass() noexcept;
    int bypassReturnHold() const noexcept;
    bool anyDrumBussSectionOn() const noexcept;
    int wantedOversamplingFactor() const noexcept;
    void configureDrumBuss (float scale) noexcept;

    // While a section switches on or off, the paths with and without it both run and the
    // output crossfades between their alignments, so the latency change never jumps.
    struct AlignmentFade
    {
        juce::LinearSmoothedValue<float> weight; // of the path through the section
        int hold = 0; // a fade-in waits until the section's own delay has filled

        void settle (bool sectionOn) noexcept;
        void fadeTo (bool sectionOn, int holdSamples) noexcept;
        bool isPartial() const noexcept { return hold > 0 || weight.isSmoothing() || weight.getTargetValue() < 1.0f; }
        bool hasFadedOut() const noexcept { return hold == 0 && ! weight.isSmoothing() && weight.getTargetValue() <= 0.0f; }
        float next() noexcept;
    };

    void followSwitch (bool wanted, bool& running, AlignmentFade& fade, Vexoran::DSPModule& module, int delay) noexcept;

    // First member, so destroyed last: the session closes only after everything else is released.
    Vexoran::Diagnostics::SessionCloser sessionCloser;

    juce::AudioProcessorValueTreeState parameters;
    Vexoran::PresetManager presetManager { parameters, *this };
    Vexoran::AbCompare abCompare;
    std::array<std::atomic<float>*, Vexoran::numParameters> rawValues {};

    juce::LinearSmoothedValue<float> outputGainSmoother, dryWetSmoother, widthSmoother, inputGainSmoother;
    std::atomic<float> outputLevel { 0.0f };
    std::atomic<uint32_t> audibleBlocks { 0 };

    Vexoran::EQModule eq;
    Vexoran::DrumBussModule drumBuss;
    Vexoran::TapeModule tape;
    Vexoran::ResamplerModule resampler;
    bool drumBussActive = false; // the drum buss runs: on, or fading in or out
    bool tapeRunning = false;    // the tape runs: on, or fading in or out
    bool drumBussFading = false; // this block crossfades the drum buss's alignment
    bool resamplerRunning = false; // the resampler runs: on, or fading out on its mix ramp
    AlignmentFade drumBussFade, tapeFade;
    // Weight of the processed path against the bypass path; the sections rest only once it is 0.
    AlignmentFade processFade;
    bool freshStart = true; // nothing heard since prepare: the first block's bypass state lands at once
    int settleSamples = 0; // how long a section switched on runs before its fade-in begins, besides its delay
    juce::LinearSmoothedValue<float> tapeScale, resamplerScale;
    juce::AudioBuffer<float> wetScratch, dryScratch;
    std::vector<float> drumBussWeights, tapeWeights; // the block's fade weights, shared by the wet and the dry path
    std::vector<float> processWeights;
    juce::AudioBuffer<float> dryBuffer;
    Vexoran::SampleDelay dryDelay;
    // The input delayed by the reported latency: what bypass plays. Fed every block, so a
    // bypass fading in has its history.
    juce::AudioBuffer<float> alignedInput;
    Vexoran::SampleDelay bypassDelay;

    bool hostBypassActive = false;
    std::atomic<int> latencyToReport { 0 };
    double announcedTail = 1.0; // message thread only

    double preparedSampleRate = 0.0;
    int preparedBlockSize = 0;
    int preparedChannels = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VexoranAudioProcessor)
};
