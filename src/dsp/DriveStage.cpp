#include "dsp/DriveStage.h"

#include "dsp/BiquadDesign.h"
#include "dsp/DoublePair.h"
#include "dsp/EnvelopeCoefficient.h"
#include "dsp/PrimingHistory.h"
#include "dsp/Quad.h"

#include <cmath>

namespace Vexoran
{
namespace
{
constexpr float activeThreshold = 0.001f;
constexpr float shapingThreshold = 1.001f; // below this gain the curves would only add rounding
constexpr double rampSeconds = 0.02;

constexpr double preShelfCorner = 100.0;
constexpr double preShelfGainDb = 4.0;
constexpr double dcBlockerCorner = 20.0;

// The oversampler's filters ring for about 200 samples; this much recent input settles them.
constexpr int primeLength = 256;

// The curves are written once for single samples and for Quads of four.

// Positive half-waves meet a stiffer curve than negative ones, which is what makes
// "Medium" and "Thick Tube" add even harmonics.
template <typename T>
inline T asymmetricSoft (T v) noexcept
{
    const T q = choosePositive (v, 1.5f, 0.7f);
    return v / squareRoot (q * v * v + T (1.0f));
}

// The framework's rational tanh (FastMathApproximations::tanh), on floats or Quads.
template <typename T>
inline T rationalTanh (T x) noexcept
{
    const auto x2 = x * x;
    const auto numerator = x * (T (135135.0f) + x2 * (T (17325.0f) + x2 * (T (378.0f) + x2)));
    const auto denominator = T (135135.0f) + x2 * (T (62370.0f) + x2 * (T (3150.0f) + T (28.0f) * x2));
    return numerator / denominator;
}

template <int mode, typename T>
inline T shape (T v) noexcept
{
    if constexpr (mode == DriveStage::soft)
    {
        return v / squareRoot (v * v + T (1.0f));
    }
    else if constexpr (mode == DriveStage::medium)
    {
        return asymmetricSoft (v);
    }
    else if constexpr (mode == DriveStage::hard)
    {
        // (|v|^8 + 1)^(1/8) is |v| to float precision long before v^8 could overflow, so the
        // curve is flat at +-1 beyond +-100.
        const auto c = clampMagnitude (v, 100.0f);
        const auto c2 = c * c;
        const auto c4 = c2 * c2;
        return c / squareRoot (squareRoot (squareRoot (c4 * c4 + T (1.0f))));
    }
    else
    {
        // u stays within (-1.2, 0.82), so the argument stays within (-2.4, 1.1), where the
        // rational tanh is within 1e-7 of the exact one at a fraction of the cost.
        const auto u = asymmetricSoft (v);
        return rationalTanh (T (1.6f) * (u - T (0.2f) * u * u));
    }
}

template <int mode>
inline float curveSample (float x, float gain, float compensation) noexcept
{
    return gain < shapingThreshold ? x : shape<mode> (gain * x) * compensation;
}

// The curve over a whole channel at one gain (at least the shaping threshold), four at a time.
template <int mode>
void shapeChannel (float* data, size_t numSamples, float gain, float compensation) noexcept
{
    size_t i = 0;

    for (; i + 4 <= numSamples; i += 4)
        (shape<mode> (Quad (gain) * Quad::loadUnaligned (data + i)) * Quad (compensation)).storeUnaligned (data + i);

    for (; i < numSamples; ++i)
        data[i] = shape<mode> (gain * data[i]) * compensation;
}

// One filter on each of two channels in one pass, so their chains overlap (one channel's filter
// alone waits on its own state every sample). Without a second channel, the first alone.
void processPair (BiquadDesign::Biquad& first, BiquadDesign::Biquad& second, float* a, float* b, size_t numSamples) noexcept
{
    if (b == nullptr)
    {
        first.process (a, numSamples);
        return;
    }

    // Biquad::processSample() with each channel in one half of every pair.
    const DoublePair b0 (first.c.b0, second.c.b0), b1 (first.c.b1, second.c.b1), b2 (first.c.b2, second.c.b2);
    const DoublePair a1 (first.c.a1, second.c.a1), a2 (first.c.a2, second.c.a2);
    DoublePair s1 (first.s1, second.s1), s2 (first.s2, second.s2);

    for (size_t i = 0; i < numSamples; ++i)
    {
        const auto x = DoublePair::fromFloats (a[i], b[i]);
        const auto y = b0 * x + s1;
        s1 = b1 * x - a1 * y + s2;
        s2 = b2 * x - a2 * y;
        y.toFloats (a[i], b[i]);
    }

    first.s1 = s1.first();
    second.s1 = s1.second();
    first.s2 = s2.first();
    second.s2 = s2.second();
}

template <int mode>
inline float shapeSample (float x, float gain, float compensation, BiquadDesign::Biquad& preShelf, BiquadDesign::Biquad& dcBlocker) noexcept
{
    if constexpr (mode == DriveStage::hard)
        x = preShelf.processSample (x);
    else
        juce::ignoreUnused (preShelf);

    return dcBlocker.processSample (curveSample<mode> (x, gain, compensation));
}
} // namespace

float DriveStage::gainForDrive (float drive) noexcept
{
    const auto d = juce::jlimit (0.0f, 100.0f, drive) / 100.0f;
    return std::pow (10.0f, 0.297f * std::pow (d, 1.6f));
}

float DriveStage::curve (int curveMode, float v) noexcept
{
    switch (curveMode)
    {
        case medium: return shape<medium> (v);
        case hard: return shape<hard> (v);
        case thickTube: return shape<thickTube> (v);
        default: return shape<soft> (v);
    }
}


void DriveStage::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = spec.sampleRate;
    maximumBlockSize = std::max (1, static_cast<int> (spec.maximumBlockSize));
    numChannels = std::max (1, static_cast<int> (spec.numChannels));

    oversampler.prepare (numChannels, maximumBlockSize);
    wholeLatency.prepare (0.0f, numChannels);
    dryFollower.prepare (spec, dryOffset);
    latencyDelay.prepare ({ spec.sampleRate, static_cast<juce::uint32> (maximumBlockSize), static_cast<juce::uint32> (numChannels) },
                          std::max (1, getLargestLatency()));
    applyFactor();

    const auto rampSteps = static_cast<int> (std::floor (rampSeconds * sampleRate));
    driveRamp.setCurrentAndTargetValue (0.0f);
    fade.setLength (rampSteps);

    rampGains.assign (static_cast<size_t> (maximumBlockSize) * DriveOversampler::maximumFactor, 1.0f);
    rampCompensations.assign (rampGains.size(), 1.0f);

    through.setSize (numChannels, maximumBlockSize);
    recentInput.prepare (numChannels, primeLength);
    primeScratch.setSize (numChannels, primeLength);

    prepared = true;
    reset();
}

int DriveStage::getLatency (int factor) const noexcept
{
    const auto uncompensated = oversampler.getLatencyInSamples (factor);
    return static_cast<int> (uncompensated + WholeLatency::compensationFor (uncompensated) + 0.5f);
}

int DriveStage::getLargestLatency() const noexcept
{
    return std::max ({ getLatency (1), getLatency (2), getLatency (4) });
}

void DriveStage::setOversamplingFactor (int factor) noexcept
{
    const auto before = oversampler.getFactor();
    oversampler.setFactor (factor);
    dryFollower.setFactor (factor);
    if (oversampler.getFactor() == before || ! prepared)
        return;

    applyFactor();
    reset();
}

void DriveStage::applyFactor() noexcept
{
    const auto factor = oversampler.getFactor();
    const auto uncompensated = oversampler.getLatencyInSamples();
    wholeLatency.prepare (uncompensated, numChannels);
    dryFollower.setFactor (factor);
    latency = static_cast<int> (uncompensated + wholeLatency.delay + 0.5f);
    latencyDelay.setDelay (latency);

    // Designed for half the oversampled rate, so at every factor the shelf acts at 200 Hz
    // and the DC blocker at 40 Hz (at 2x: designed for the base rate, run on the 2x signal).
    const auto designRate = sampleRate * factor / 2.0;
    const auto shelf = BiquadDesign::lowShelf (preShelfCorner, preShelfGainDb, designRate);
    const auto blocker = BiquadDesign::highPass (dcBlockerCorner, designRate);
    preShelf0.c = shelf;
    preShelfOthers.c = shelf;
    dcBlocker0.c = blocker;
    dcBlockerOthers.c = blocker;

    // The ramp steps once per oversampled sample; its steps scale with the factor so that it
    // always takes 10 ms of audio.
    const auto rampSteps = static_cast<int> (std::floor (rampSeconds * sampleRate));
    driveRamp.reset (std::max (1, rampSteps * factor / 2));
}

void DriveStage::reset() noexcept
{
    oversampler.reset();
    wholeLatency.reset();
    dryFollower.reset();

    latencyDelay.reset();
    preShelf0.reset();
    preShelfOthers.reset();
    dcBlocker0.reset();
    dcBlockerOthers.reset();
    recentInput.clear();

    settleMode();
    fade.settle (0.0f);
    running = false;
    freshStart = true;
}

void DriveStage::setMode (int newMode) noexcept
{
    requestedMode = juce::jlimit (0, 3, newMode);

    // Unheard, the curve may change at once.
    if (! running)
    {
        settleMode();
        return;
    }

    if (modeFade >= 1.0f && requestedMode != mode)
    {
        fadingFromMode = mode;
        mode = requestedMode;
        modeFade = 0.0f;

        // The pre-shelf has not run since Hard was last heard: it starts clear, under the fade.
        if (mode == hard)
        {
            preShelf0.reset();
            preShelfOthers.reset();
        }
    }
}

void DriveStage::settleMode() noexcept
{
    mode = fadingFromMode = requestedMode;
    modeFade = 1.0f;
}

void DriveStage::process (const juce::dsp::AudioBlock<float>& block) noexcept
{
    if (! prepared || block.getNumSamples() == 0 || block.getNumChannels() == 0)
        return;

    const auto channels = std::min (block.getNumChannels(), static_cast<size_t> (numChannels));
    const auto channelBlock = block.getSubsetChannelBlock (0, channels);

    // Straight after a reset the first chunk starts the fade at 1 (see processChunk()).
    const auto rising = driveRamp.getTargetValue() > activeThreshold;
    fade.beginBlock (rising);
    if (freshStart && rising)
        fade.blockStart = 1.0f;

    const auto total = channelBlock.getNumSamples();
    const auto chunkSize = static_cast<size_t> (maximumBlockSize);

    for (size_t start = 0; start < total; start += chunkSize)
        processChunk (channelBlock.getSubBlock (start, std::min (chunkSize, total - start)));
}

void DriveStage::processChunk (const juce::dsp::AudioBlock<float>& chunk) noexcept
{
    const auto wanted = driveRamp.getTargetValue() > activeThreshold;
    const auto numSamples = chunk.getNumSamples();
    const auto channels = chunk.getNumChannels();

    if (! running && wanted)
    {
        // Straight after a reset there is nothing to fade from: the stage starts fully on.
        if (freshStart)
        {
            fade.position = 1.0f;
        }
        else
        {
            prime();
            // The fade does the glide from the plain path, so the drive starts at its value:
            // ramping it up from 0 would cross the step where the curves switch in.
            driveRamp.setCurrentAndTargetValue (driveRamp.getTargetValue());
        }
        running = true;
    }
    freshStart = false;

    // The plain delay always runs, so the path faded to is never stale.
    auto plain = juce::dsp::AudioBlock<float> (through).getSubsetChannelBlock (0, channels).getSubBlock (0, numSamples);
    plain.copyFrom (chunk);
    if (latency > 0)
        latencyDelay.process (plain);

    recentInput.keep (chunk);

    if (! running)
    {
        chunk.copyFrom (plain);
        return;
    }

    // Fading out, the drive holds its value for the same reason.
    runOversampled (chunk, wanted);

    if (wanted && fade.position >= 1.0f)
        return;

    fadeWithPlain (chunk, plain, wanted);

    if (! wanted && fade.position <= 0.0f)
    {
        running = false;
        driveRamp.setCurrentAndTargetValue (driveRamp.getTargetValue());
    }
}

void DriveStage::fadeWithPlain (const juce::dsp::AudioBlock<float>& chunk, const juce::dsp::AudioBlock<float>& plain, bool wanted) noexcept
{
    const auto numSamples = chunk.getNumSamples();

    // A fade in either direction, sample by sample; the same sequence is replayed on the dry path.
    for (size_t ch = 0; ch < chunk.getNumChannels(); ++ch)
    {
        auto* data = chunk.getChannelPointer (ch);
        const auto* delayed = plain.getChannelPointer (ch);
        auto value = fade.position;

        for (size_t i = 0; i < numSamples; ++i)
        {
            value = fade.next (value, wanted);
            data[i] = delayed[i] + fadeCurve (value) * (data[i] - delayed[i]);
        }
    }

    for (size_t i = 0; i < numSamples; ++i)
        fade.advance (wanted);
}

void DriveStage::prime() noexcept
{
    // Restarting from old filter states would replay audio from the last time the drive ran;
    // instead the oversampler and filters start clear and hear the recent input first, as
    // if they had been running all along (the ramp sits at 0 here, so nothing is shaped).
    oversampler.reset();
    wholeLatency.reset();
    preShelf0.reset();
    preShelfOthers.reset();
    dcBlocker0.reset();
    dcBlockerOthers.reset();

    recentInput.copyOldestFirst (primeScratch);
    juce::dsp::AudioBlock<float> history (primeScratch);

    for (int start = 0; start < primeLength; start += maximumBlockSize)
        runOversampled (history.getSubBlock (static_cast<size_t> (start),
                                             static_cast<size_t> (std::min (maximumBlockSize, primeLength - start))),
                        false);
}

void DriveStage::runOversampled (const juce::dsp::AudioBlock<float>& chunk, bool moving) noexcept
{
    auto up = oversampler.processSamplesUp (chunk);
    const auto numUp = up.getNumSamples();

    // The ramp advances once per oversampled sample, so 20 ms of steps pass in 10 ms of audio.
    // Without `moving` the drive holds its current value (and is 1 while priming, ramp at 0).
    const bool rampMoving = moving && driveRamp.isSmoothing();
    auto constantGain = 1.0f;

    if (rampMoving)
    {
        for (size_t i = 0; i < numUp; ++i)
        {
            const auto gain = gainForDrive (driveRamp.getNextValue());
            rampGains[i] = gain;
            rampCompensations[i] = 1.0f / std::sqrt (gain);
        }
    }
    else
    {
        constantGain = steadyGain();
    }

    if (modeFade < 1.0f)
    {
        // The fade is timed in base-rate samples, whatever the oversampling factor.
        crossfadeCurves (up, rampMoving, constantGain, fade.getStep() * static_cast<float> (chunk.getNumSamples()) / static_cast<float> (numUp));
    }
    else switch (mode)
    {
        case medium: shapeChannels<medium> (up, rampMoving, constantGain); break;
        case hard: shapeChannels<hard> (up, rampMoving, constantGain); break;
        case thickTube: shapeChannels<thickTube> (up, rampMoving, constantGain); break;
        default: shapeChannels<soft> (up, rampMoving, constantGain); break;
    }

    oversampler.processSamplesDown (chunk);
    wholeLatency.process (chunk);
}

template <int curveMode>
void DriveStage::shapeChannels (const juce::dsp::AudioBlock<float>& up, bool rampMoving, float constantGain) noexcept
{
    const auto numUp = up.getNumSamples();
    const auto channels = up.getNumChannels();
    const auto constantCompensation = 1.0f / std::sqrt (constantGain);

    const auto gainAt = [&] (size_t i) { return rampMoving ? rampGains[i] : constantGain; };
    const auto compensationAt = [&] (size_t i) { return rampMoving ? rampCompensations[i] : constantCompensation; };

    // The channels that own their filters (channel 0, and channel 1 of a stereo block) run the
    // pre-shelf, the curve and the DC blocker over the whole block in turn.
    const size_t ownFilters = channels == 2 ? 2 : 1;
    auto* second = ownFilters == 2 ? up.getChannelPointer (1) : nullptr;

    if constexpr (curveMode == hard)
        processPair (preShelf0, preShelfOthers, up.getChannelPointer (0), second, numUp);

    for (size_t ch = 0; ch < ownFilters; ++ch)
    {
        auto* data = up.getChannelPointer (ch);

        if (rampMoving)
        {
            for (size_t i = 0; i < numUp; ++i)
                data[i] = curveSample<curveMode> (data[i], rampGains[i], rampCompensations[i]);
        }
        else if (constantGain >= shapingThreshold)
        {
            shapeChannel<curveMode> (data, numUp, constantGain, constantCompensation);
        }
    }

    processPair (dcBlocker0, dcBlockerOthers, up.getChannelPointer (0), second, numUp);

    if (channels <= 2)
        return;

    // With more channels, channel 1 and up share one pair of filter states, sample by sample.
    for (size_t i = 0; i < numUp; ++i)
        for (size_t ch = 1; ch < channels; ++ch)
        {
            auto* data = up.getChannelPointer (ch);
            data[i] = shapeSample<curveMode> (data[i], gainAt (i), compensationAt (i), preShelfOthers, dcBlockerOthers);
        }
}

void DriveStage::crossfadeCurves (const juce::dsp::AudioBlock<float>& up, bool rampMoving, float constantGain, float step) noexcept
{
    // Both curves run on the same input (the Hard one after its pre-shelf) and their outputs
    // are blended before the DC blocker, sample by sample: a change of curve is not a step.
    const auto numUp = up.getNumSamples();
    const auto channels = up.getNumChannels();
    const auto constantCompensation = 1.0f / std::sqrt (constantGain);
    const auto shelved = mode == hard || fadingFromMode == hard;

    const auto shaped = [] (int curveMode, float x, float gain, float compensation) noexcept {
        return gain < shapingThreshold ? x : curve (curveMode, gain * x) * compensation;
    };

    auto weight = modeFade;
    for (size_t i = 0; i < numUp; ++i)
    {
        weight = std::min (1.0f, weight + step);
        const auto blend = fadeCurve (weight);
        const auto gain = rampMoving ? rampGains[i] : constantGain;
        const auto compensation = rampMoving ? rampCompensations[i] : constantCompensation;

        for (size_t ch = 0; ch < channels; ++ch)
        {
            auto* data = up.getChannelPointer (ch);
            const auto x = data[i];
            const auto s = shelved ? (ch == 0 ? preShelf0 : preShelfOthers).processSample (x) : x;
            const auto from = shaped (fadingFromMode, fadingFromMode == hard ? s : x, gain, compensation);
            const auto to = shaped (mode, mode == hard ? s : x, gain, compensation);
            data[i] = (ch == 0 ? dcBlocker0 : dcBlockerOthers).processSample (from + blend * (to - from));
        }
    }

    modeFade = weight;
    if (modeFade >= 1.0f)
        setMode (requestedMode); // one asked for meanwhile
}

float DriveStage::steadyGain() noexcept
{
    // Called every chunk: the powers are worked out again only when the drive has moved.
    const auto drive = driveRamp.getCurrentValue();
    if (drive != steadyGainDrive)
    {
        steadyGainDrive = drive;
        steadyGainValue = gainForDrive (drive);
    }
    return steadyGainValue;
}

void DriveStage::captureDry (const juce::dsp::AudioBlock<const float>& undelayed) noexcept
{
    if (prepared)
        dryFollower.capture (undelayed, needsDryMatching());
}

void DriveStage::matchDry (const juce::dsp::AudioBlock<float>& dry) noexcept
{
    dryFollower.match (dry, fade.replay());
}
} // namespace Vexoran
