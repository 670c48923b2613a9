#include "dsp/DrumBussModule.h"

#include <cmath>

namespace Vexoran
{
namespace
{
constexpr float lowCorner = 150.0f;
constexpr float highCorner = 6000.0f;
constexpr float dampBypassCorner = 19000.0f;
constexpr float crunchOnThreshold = 0.001f;
constexpr float boomOutputScale = 6.0f;
constexpr float minimumSoloAmount = 0.001f;
constexpr double rampSeconds = 0.02;

void prepareFilter (juce::dsp::LinkwitzRileyFilter<float>& filter,
                    juce::dsp::LinkwitzRileyFilterType type,
                    float corner,
                    const juce::dsp::ProcessSpec& spec)
{
    filter.setType (type);
    filter.prepare (spec);
    // Keeps the corner below Nyquist at unusually low rates, where the split would turn unstable.
    filter.setCutoffFrequency (static_cast<float> (std::min (static_cast<double> (corner), 0.48 * spec.sampleRate)));
}
} // namespace

DrumBussModule::DrumBussModule()
{
    boom.setFrequency (60.0f);
    boom.setDecay (50.0f);
    boomRamp.setCurrentAndTargetValue (0.0f);
}

void DrumBussModule::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = spec.sampleRate;

    updateDampCoefficients();

    using Type = juce::dsp::LinkwitzRileyFilterType;
    const juce::dsp::ProcessSpec bandSpec { spec.sampleRate, spec.maximumBlockSize, bandStageChannels };
    prepareFilter (splitLow150, Type::lowpass, lowCorner, bandSpec);
    prepareFilter (splitHigh150, Type::highpass, lowCorner, bandSpec);
    prepareFilter (splitLow6000, Type::lowpass, highCorner, bandSpec);
    prepareFilter (splitHigh6000, Type::highpass, highCorner, bandSpec);
    prepareFilter (matchLow150, Type::lowpass, lowCorner, bandSpec);
    prepareFilter (matchHigh150, Type::highpass, lowCorner, bandSpec);
    prepareFilter (matchAll6000, Type::allpass, highCorner, bandSpec);

    crunchShaper.prepare (bandSpec);
    compressor.prepare (sampleRate);
    transientShaper.prepare (sampleRate);
    driveStage.prepare (spec);

    boomRamp.reset (static_cast<int> (std::floor (rampSeconds * sampleRate)));
    boomRamp.setCurrentAndTargetValue (juce::jlimit (0.0f, 100.0f, boomAmount) / 100.0f);
    boom.prepare (sampleRate);

    prepared = true;
    reset();
}

void DrumBussModule::reset() noexcept
{
    compressor.reset();
    driveStage.reset();
    transientShaper.reset();
    crunchShaper.reset();
    crunchFade.reset();
    boom.reset();

    for (auto* filter : { &splitLow150, &splitHigh150, &splitLow6000, &splitHigh6000, &matchLow150, &matchHigh150, &matchAll6000 })
        filter->reset();

    for (auto& ring : delayRings)
        ring.fill (0.0f);
    delayPosition = 0;

    for (auto& states : dampStates)
        states.fill (0.0f);

    bandStageActive = false;
    matchingActive = false;
}

void DrumBussModule::setDamp (float hz) noexcept
{
    if (hz == damp)
        return;

    damp = hz;
    updateDampCoefficients();
}

void DrumBussModule::updateDampCoefficients() noexcept
{
    const auto f = juce::jlimit (1.0, std::max (1.0, 0.48 * sampleRate), static_cast<double> (damp));
    const auto n = std::tan (juce::MathConstants<double>::pi * f / sampleRate);
    const auto denominator = n + 1.0;

    if (std::abs (denominator) <= std::numeric_limits<float>::epsilon())
    {
        dampCoefficients = {};
        return;
    }

    dampCoefficients.b0 = static_cast<float> (n / denominator);
    dampCoefficients.a1 = static_cast<float> ((n - 1.0) / denominator);
}

float DrumBussModule::dampSample (float x, float& state) const noexcept
{
    const auto y = dampCoefficients.b0 * x + state;
    state = dampCoefficients.b0 * x - dampCoefficients.a1 * y;
    return y;
}

bool DrumBussModule::decideBandStageActive() const noexcept
{
    // A crunch that is still fading out keeps the stage running, so turning crunch off
    // fades instead of dropping straight back to the plain delay.
    return boomAmount > 0.0f
        || boomRamp.isSmoothing()
        || crunch > 0.0f
        || crunchFade.getState() != CrunchFade::off
        || transients != 0.0f
        || damp < dampBypassCorner
        || transientShaper.isRampMoving()
        || boomSolo;
}

void DrumBussModule::process (const juce::dsp::AudioBlock<float>& block) noexcept
{
    const auto numChannels = block.getNumChannels();
    const auto numSamples = block.getNumSamples();

    if (! prepared || numChannels == 0 || numSamples == 0)
        return;

    juce::ScopedNoDenormals noDenormals;

    compressor.amount = compressionAmount;
    compressor.process (block);

    driveStage.setMode (driveMode);
    driveStage.process (block);

    transientShaper.setAmount (transients);
    boomRamp.setTargetValue (juce::jlimit (0.0f, 100.0f, boomAmount) / 100.0f);
    crunchShaper.setAmount (crunch);

    const auto channels = std::min (numChannels, static_cast<size_t> (bandStageChannels));
    bandStageActive = decideBandStageActive();

    if (bandStageActive)
        runBandStage (block, channels);
    else
        delayOnly (block, channels);
}

void DrumBussModule::delayOnly (const juce::dsp::AudioBlock<float>& block, size_t channels) noexcept
{
    const auto numSamples = block.getNumSamples();
    auto position = delayPosition;

    for (size_t ch = 0; ch < channels; ++ch)
    {
        auto* data = block.getChannelPointer (ch);
        auto& ring = delayRings[ch];
        position = delayPosition;

        for (size_t i = 0; i < numSamples; ++i)
        {
            const auto delayed = ring[static_cast<size_t> (position)];
            ring[static_cast<size_t> (position)] = data[i];
            data[i] = delayed;
            position = position + 1 == bandStageDelay ? 0 : position + 1;
        }
    }

    delayPosition = position;
}

void DrumBussModule::runBandStage (const juce::dsp::AudioBlock<float>& block, size_t channels) noexcept
{
    const auto numSamples = block.getNumSamples();
    const bool crunchOn = crunch > crunchOnThreshold;

    if (crunchFade.startBlock (crunchOn))
        crunchShaper.clearHistories();

    const auto detectorScale = 1.0f / static_cast<float> (channels);
    std::array<float*, bandStageChannels> data {};
    for (size_t ch = 0; ch < channels; ++ch)
        data[ch] = block.getChannelPointer (ch);

    for (size_t i = 0; i < numSamples; ++i)
    {
        const auto fade = crunchFade.next (crunchOn);
        const bool runCrunch = crunchFade.getState() != CrunchFade::off || fade > 0.0f;

        std::array<float, bandStageChannels> input {}, delayed {};
        auto detectorSum = 0.0f;

        for (size_t ch = 0; ch < channels; ++ch)
        {
            auto& slot = delayRings[ch][static_cast<size_t> (delayPosition)];
            input[ch] = data[ch][i];
            delayed[ch] = slot;
            slot = input[ch];
            detectorSum += delayed[ch];
        }

        delayPosition = delayPosition + 1 == bandStageDelay ? 0 : delayPosition + 1;

        const auto dynamicsGain = transientShaper.processSample (detectorSum * detectorScale);
        const auto boomLevel = boomRamp.getNextValue();

        for (size_t ch = 0; ch < channels; ++ch)
        {
            const auto c = static_cast<int> (ch);
            const auto x24 = delayed[ch];

            // The crunch path lags its input by 24 samples, so it lines up with x24.
            const auto crunched = runCrunch ? crunchShaper.processSample (c, input[ch]) : 0.0f;

            const auto low = splitLow150.processSample (c, x24);
            const auto rest = splitHigh150.processSample (c, x24);
            const auto mid = splitLow6000.processSample (c, rest);
            const auto high = splitHigh6000.processSample (c, rest);

            auto midMixed = mid;
            if (fade >= 1.0f)
                midMixed = crunched;
            else if (fade > 0.0f)
                midMixed = mid + (crunched - mid) * fade;

            const auto resonance = boom.processSample (c, low);
            float output;

            if (boomSolo)
            {
                output = boomOutputScale * std::max (boomLevel, minimumSoloAmount) * resonance;
            }
            else
            {
                auto& states = dampStates[ch];
                const auto damped = dampSample (midMixed, states[0]) + dampSample (high, states[1]);
                output = low + damped * dynamicsGain + boomOutputScale * boomLevel * resonance;
            }

            data[ch][i] = output;
        }
    }
}

float DrumBussModule::matchSample (int set, float x) noexcept
{
    return matchLow150.processSample (set, x) + matchAll6000.processSample (set, matchHigh150.processSample (set, x));
}

void DrumBussModule::matchDryPhase (const juce::dsp::AudioBlock<float>& dry) noexcept
{
    if (! prepared)
        return;

    matchingActive = true;

    const auto numChannels = dry.getNumChannels();
    const auto numSamples = dry.getNumSamples();

    if (numChannels == 0)
        return;

    auto* first = dry.getChannelPointer (0);
    for (size_t i = 0; i < numSamples; ++i)
        first[i] = matchSample (0, first[i]);

    if (numChannels == 2)
    {
        auto* second = dry.getChannelPointer (1);
        for (size_t i = 0; i < numSamples; ++i)
            second[i] = matchSample (1, second[i]);
        return;
    }

    // Channels beyond the first share one set of filters, sample by sample.
    for (size_t i = 0; i < numSamples; ++i)
        for (size_t ch = 1; ch < numChannels; ++ch)
        {
            auto* data = dry.getChannelPointer (ch);
            data[i] = matchSample (1, data[i]);
        }
}

void DrumBussModule::stopDryPhaseMatching() noexcept
{
    if (! matchingActive)
        return;

    matchLow150.reset();
    matchHigh150.reset();
    matchAll6000.reset();
    matchingActive = false;
}
} // namespace Vexoran
