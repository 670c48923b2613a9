#include "dsp/DrumBussModule.h"

#include "dsp/EnvelopeCoefficient.h"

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
    rampSteps = std::max (1, static_cast<int> (std::floor (rampSeconds * sampleRate)));
    fadeStep = 1.0f / static_cast<float> (rampSteps);

    dampStepsLeft = 0;
    updateDampCoefficients();

    const juce::dsp::ProcessSpec bandSpec { spec.sampleRate, spec.maximumBlockSize, bandStageChannels };
    for (auto* filter : { &split150, &matchSplit150 })
        filter->prepare (lowCorner, sampleRate);
    for (auto* filter : { &split6000, &matchAll6000 })
        filter->prepare (highCorner, sampleRate);

    crunchShaper.prepare (bandSpec);
    crunchFade.setFadeLength (rampSteps);
    compressor.prepare (sampleRate);
    transientShaper.prepare (sampleRate);
    driveStage.setDryPathOffset (bandStageDelay);
    driveStage.prepare (spec);

    boomRamp.reset (rampSteps);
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

    for (auto* filter : { &split150, &split6000 })
        filter->reset();
    clearMatchingFilters();

    for (auto& ring : delayRings)
        ring.fill (0.0f);
    delayPosition = 0;

    for (auto& states : dampStates)
        states.fill (0.0f);

    bandFade = 0.0f;
    soloFade = 0.0f;
    dryBandFadeStart = 0.0f;
    dryBandFadeRising = false;
    freshStart = true;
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
        dampTarget = {};
    else
        dampTarget = { static_cast<float> (n / denominator), static_cast<float> ((n - 1.0) / denominator) };

    // While the band stage is heard the corner glides there over 20 ms: a first-order
    // low-pass stays stable for any b0 in 0..1 with a1 = 2 b0 - 1, so a straight line in
    // b0 is a safe path. Otherwise nothing is heard and it can jump.
    if (bandFade <= 0.0f || ! prepared)
    {
        dampCoefficients = dampTarget;
        dampStepsLeft = 0;
        return;
    }

    dampStepsLeft = rampSteps;
    dampIncrement.b0 = (dampTarget.b0 - dampCoefficients.b0) / static_cast<float> (rampSteps);
}

void DrumBussModule::advanceDamp() noexcept
{
    if (--dampStepsLeft <= 0)
    {
        dampCoefficients = dampTarget;
        dampStepsLeft = 0;
        return;
    }

    dampCoefficients.b0 += dampIncrement.b0;
    dampCoefficients.a1 = 2.0f * dampCoefficients.b0 - 1.0f;
}

float DrumBussModule::dampSample (float x, float& state) const noexcept
{
    const auto y = dampCoefficients.b0 * x + state;
    state = dampCoefficients.b0 * x - dampCoefficients.a1 * y;
    return y;
}

float DrumBussModule::nextFade (float value, bool rising) const noexcept
{
    return rising ? std::min (1.0f, value + fadeStep) : std::max (0.0f, value - fadeStep);
}

bool DrumBussModule::isBandStageWanted() const noexcept
{
    // Ramps and the crunch fade run out inside the stage's own 20 ms fade, so only the
    // settings decide whether it should be heard.
    return boomAmount > 0.0f
        || crunch > 0.0f
        || transients != 0.0f
        || damp < dampBypassCorner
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
    // Turned off, the crunch fades out at the drive it had rather than jumping to none.
    if (crunch > crunchOnThreshold)
        crunchShaper.setAmount (crunch);

    const auto channels = std::min (numChannels, static_cast<size_t> (bandStageChannels));
    const auto wanted = isBandStageWanted();

    if (wanted && bandFade <= 0.0f)
    {
        startBandStage (channels);

        // Straight after a reset there is nothing to fade from: the stage starts fully on.
        if (freshStart)
        {
            bandFade = 1.0f;
            soloFade = boomSolo ? 1.0f : 0.0f;
        }
    }

    freshStart = false;
    dryBandFadeStart = bandFade;
    dryBandFadeRising = wanted;
    bandStageActive = wanted || bandFade > 0.0f;

    if (! bandStageActive)
    {
        delayOnly (block, channels);
        return;
    }

    runBandStage (block, channels, wanted);

    if (! wanted && bandFade <= 0.0f)
        stopBandStage();
}

void DrumBussModule::startBandStage (size_t channels) noexcept
{
    // The split, damp, boom and detector states are cleared, then primed with the 24 samples
    // waiting in the delay ring, so the stage never resumes from audio of its last run.
    for (auto* filter : { &split150, &split6000 })
        filter->reset();
    for (auto& states : dampStates)
        states.fill (0.0f);
    boom.reset();
    transientShaper.reset();
    crunchFade.reset();
    soloFade = boomSolo ? 1.0f : 0.0f;

    for (int k = 0; k < bandStageDelay; ++k)
    {
        const auto position = static_cast<size_t> ((delayPosition + k) % bandStageDelay);

        for (size_t ch = 0; ch < channels; ++ch)
        {
            const auto c = static_cast<int> (ch);
            const auto x = delayRings[ch][position];
            float low, rest, mid, high;
            split150.split (c, x, low, rest);
            split6000.split (c, rest, mid, high);
            dampSample (mid, dampStates[ch][0]);
            dampSample (high, dampStates[ch][1]);
            boom.processSample (c, low);
        }
    }
}

void DrumBussModule::stopBandStage() noexcept
{
    // Whatever was still gliding has been faded out with the stage; it rests at its target.
    boomRamp.setCurrentAndTargetValue (boomRamp.getTargetValue());
    transientShaper.settleRamps();
    crunchFade.reset();
    dampCoefficients = dampTarget;
    dampStepsLeft = 0;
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

void DrumBussModule::runBandStage (const juce::dsp::AudioBlock<float>& block, size_t channels, bool wanted) noexcept
{
    const auto numSamples = block.getNumSamples();
    const bool crunchOn = crunch > crunchOnThreshold;

    // A crunch path that starts again begins from clear band filters and histories; its
    // first 64 samples are not heard, which covers the filters' start.
    if (crunchFade.startBlock (crunchOn))
        crunchShaper.reset();

    // Within a block the crunch can only stop, never start: its filters run for the whole block
    // while it is anything but off (after it stops they are cleared before it starts again).
    const bool crunchFilters = crunchFade.getState() != CrunchFade::off;

    std::array<float*, bandStageChannels> data {};
    for (size_t ch = 0; ch < channels; ++ch)
        data[ch] = block.getChannelPointer (ch);

    for (size_t start = 0; start < numSamples; start += chunkLength)
    {
        const auto length = std::min (chunkLength, numSamples - start);
        Chunk chunk;

        // The filters whose states chain from sample to sample run first over the whole chunk,
        // so their chains overlap; then the shaping goes sample by sample.
        splitChunk (data, channels, start, length, chunk);
        if (crunchFilters && channels == 2)
            crunchShaper.emphasisePair (data[0] + start, data[1] + start, chunk.crunchInput[0].data(), chunk.crunchInput[1].data(), static_cast<int> (length));
        else if (crunchFilters)
            crunchShaper.emphasise (0, data[0] + start, chunk.crunchInput[0].data(), static_cast<int> (length));

        shapeChunk (data, channels, start, length, chunk, wanted, crunchOn);
    }
}

void DrumBussModule::splitChunk (const std::array<float*, bandStageChannels>& data, size_t channels, size_t start, size_t length, Chunk& chunk) noexcept
{
    auto position = delayPosition;

    for (size_t ch = 0; ch < channels; ++ch)
    {
        auto& ring = delayRings[ch];
        position = delayPosition;

        for (size_t i = 0; i < length; ++i)
        {
            auto& slot = ring[static_cast<size_t> (position)];
            chunk.delayed[ch][i] = slot;
            slot = data[ch][start + i];
            position = position + 1 == bandStageDelay ? 0 : position + 1;
        }
    }

    delayPosition = position;

    // On copies, so the states stay in registers (see CrunchShaper::emphasise).
    auto low150 = split150;
    auto high6000 = split6000;
    for (size_t i = 0; i < length; ++i)
        for (size_t ch = 0; ch < channels; ++ch)
        {
            const auto c = static_cast<int> (ch);
            float rest;
            low150.split (c, chunk.delayed[ch][i], chunk.low[ch][i], rest);
            high6000.split (c, rest, chunk.mid[ch][i], chunk.high[ch][i]);
        }
    split150 = low150;
    split6000 = high6000;
}

void DrumBussModule::shapeChunk (const std::array<float*, bandStageChannels>& data, size_t channels, size_t start, size_t length,
                                 const Chunk& chunk, bool wanted, bool crunchOn) noexcept
{
    const auto detectorScale = 1.0f / static_cast<float> (channels);

    for (size_t i = 0; i < length; ++i)
    {
        const auto position = crunchFade.next (crunchOn);
        const bool runCrunch = crunchFade.getState() != CrunchFade::off || position > 0.0f;
        const auto fade = position > 0.0f && position < 1.0f ? fadeCurve (position) : position;

        bandFade = nextFade (bandFade, wanted);
        soloFade = nextFade (soloFade, boomSolo);
        if (dampStepsLeft > 0)
            advanceDamp();

        auto detectorSum = 0.0f;
        for (size_t ch = 0; ch < channels; ++ch)
            detectorSum += chunk.delayed[ch][i];

        const auto dynamicsGain = transientShaper.processSample (detectorSum * detectorScale);
        const auto boomLevel = boomRamp.getNextValue();

        for (size_t ch = 0; ch < channels; ++ch)
        {
            const auto c = static_cast<int> (ch);
            const auto x24 = chunk.delayed[ch][i];
            const auto low = chunk.low[ch][i];
            const auto mid = chunk.mid[ch][i];
            const auto high = chunk.high[ch][i];

            // The crunch path lags its input by 24 samples, so it lines up with x24.
            const auto crunched = runCrunch ? crunchShaper.shapeEmphasised (c, chunk.crunchInput[ch][i]) : 0.0f;

            auto midMixed = mid;
            if (fade >= 1.0f)
                midMixed = crunched;
            else if (fade > 0.0f)
                midMixed = mid + (crunched - mid) * fade;

            const auto resonance = boom.processSample (c, low);
            auto output = 0.0f;

            if (soloFade < 1.0f)
            {
                auto& states = dampStates[ch];
                const auto damped = dampSample (midMixed, states[0]) + dampSample (high, states[1]);
                output = low + damped * dynamicsGain + boomOutputScale * boomLevel * resonance;
            }

            if (soloFade > 0.0f)
            {
                const auto solo = boomOutputScale * std::max (boomLevel, minimumSoloAmount) * resonance;
                output = soloFade >= 1.0f ? solo : output + (solo - output) * fadeCurve (soloFade);
            }

            // Both paths are 24 samples late, so they fade without a comb at the crossovers'
            // delay; at rest the stage's own output passes untouched.
            data[ch][start + i] = bandFade >= 1.0f ? output : x24 + (output - x24) * fadeCurve (bandFade);
        }
    }
}

void DrumBussModule::clearMatchingFilters() noexcept
{
    matchSplit150.reset();
    matchAll6000.reset();
    for (auto& allPass : matchDamp)
        allPass.reset();
    matchFiltersClear = true;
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

    juce::ScopedNoDenormals noDenormals;

    // The wet path runs the drive before the band stage; both are linear here, so the order
    // on the dry path does not matter, only that each follows its own fade.
    driveStage.matchDry (dry);

    if (! bandStageActive)
    {
        if (! matchFiltersClear)
            clearMatchingFilters();
        return;
    }

    matchFiltersClear = false;

    // The damp low-pass at tan(pi f / fs) = n lags by atan(t / n). An all-pass at 5n follows it
    // best where it matters, weighed by the damp's own loss: a half mix then stays within
    // 0.25 dB of the two paths in phase, for every damp setting, up to 0.9 x Nyquist. With
    // b0 = n / (n + 1), its coefficient (5n - 1) / (5n + 1) is (6 b0 - 1) / (4 b0 + 1).
    const auto b0 = static_cast<double> (dampCoefficients.b0);
    for (auto& allPass : matchDamp)
        allPass.a = (6.0 * b0 - 1.0) / (4.0 * b0 + 1.0);

    // Channel 0 has its own filters, every further channel shares the second set. The channels
    // go sample by sample together, so the filters' chains of one overlap with the other's.
    // On copies, so the states stay in registers (see CrunchShaper::emphasise).
    auto split = matchSplit150;
    auto allPass = matchAll6000;
    auto damped = matchDamp;
    const auto match = [&] (int set, float x) {
        float low, rest;
        split.split (set, x, low, rest);
        const auto upper = allPass.allPass (set, rest);
        return low + static_cast<float> (damped[static_cast<size_t> (set)].processSample (upper));
    };

    auto value = dryBandFadeStart;
    for (size_t i = 0; i < numSamples; ++i)
    {
        value = nextFade (value, dryBandFadeRising);
        const auto weight = value >= 1.0f ? 1.0f : fadeCurve (value);

        for (size_t ch = 0; ch < numChannels; ++ch)
        {
            auto* data = dry.getChannelPointer (ch);
            const auto matched = match (ch == 0 ? 0 : 1, data[i]);
            data[i] = value >= 1.0f ? matched : data[i] + (matched - data[i]) * weight;
        }
    }

    matchSplit150 = split;
    matchAll6000 = allPass;
    matchDamp = damped;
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
