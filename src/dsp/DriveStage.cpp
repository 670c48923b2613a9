#include "dsp/DriveStage.h"

#include "dsp/BiquadDesign.h"
#include "dsp/Quad.h"

#include <cmath>

namespace Vexoran
{
namespace
{
constexpr float activeThreshold = 0.001f;
constexpr float shapingThreshold = 1.001f; // below this gain the curves would only add rounding
constexpr double rampSeconds = 0.02;

constexpr float upTransitionWidth = 0.05f;
constexpr float upStopbandDb = -90.0f;
constexpr float downTransitionWidth = 0.06f;
constexpr float downStopbandDb = -75.0f;

constexpr double preShelfCorner = 100.0;
constexpr double preShelfGainDb = 4.0;
constexpr double dcBlockerCorner = 20.0;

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

template <int mode>
inline float shapeSample (float x, float gain, float compensation, juce::dsp::IIR::Filter<float>& preShelf, juce::dsp::IIR::Filter<float>& dcBlocker) noexcept
{
    if constexpr (mode == DriveStage::hard)
        x = preShelf.processSample (x);
    else
        juce::ignoreUnused (preShelf);

    return dcBlocker.processSample (curveSample<mode> (x, gain, compensation));
}

void filterChannel (juce::dsp::IIR::Filter<float>& filter, float* data, size_t numSamples) noexcept
{
    juce::dsp::AudioBlock<float> channel (&data, 1, numSamples);
    filter.process (juce::dsp::ProcessContextReplacing<float> (channel));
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

    oversampler = std::make_unique<juce::dsp::Oversampling<float>> (static_cast<size_t> (numChannels));
    oversampler->clearOversamplingStages();
    oversampler->addOversamplingStage (juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR,
                                       upTransitionWidth,
                                       upStopbandDb,
                                       downTransitionWidth,
                                       downStopbandDb);
    oversampler->setUsingIntegerLatency (true);
    oversampler->initProcessing (static_cast<size_t> (maximumBlockSize));

    latency = static_cast<int> (oversampler->getLatencyInSamples() + 0.5f);
    latencyDelay.prepare ({ spec.sampleRate, static_cast<juce::uint32> (maximumBlockSize), static_cast<juce::uint32> (numChannels) },
                          std::max (1, latency));
    latencyDelay.setDelay (latency);

    // Designed for the base rate but run on the 2x signal, so the shelf acts at 200 Hz
    // and the DC blocker at 40 Hz.
    const auto shelf = BiquadDesign::makeCoefficients (BiquadDesign::lowShelf (preShelfCorner, preShelfGainDb, sampleRate));
    const auto blocker = BiquadDesign::makeCoefficients (BiquadDesign::highPass (dcBlockerCorner, sampleRate));
    preShelf0.coefficients = shelf;
    preShelfOthers.coefficients = shelf;
    dcBlocker0.coefficients = blocker;
    dcBlockerOthers.coefficients = blocker;

    driveRamp.reset (static_cast<int> (std::floor (rampSeconds * sampleRate)));
    driveRamp.setCurrentAndTargetValue (0.0f);

    rampGains.assign (static_cast<size_t> (maximumBlockSize) * 2, 1.0f);
    rampCompensations.assign (rampGains.size(), 1.0f);

    reset();
}

void DriveStage::reset() noexcept
{
    if (oversampler != nullptr)
        oversampler->reset();

    latencyDelay.reset();
    preShelf0.reset();
    preShelfOthers.reset();
    dcBlocker0.reset();
    dcBlockerOthers.reset();
}

bool DriveStage::isActive() const noexcept
{
    return driveRamp.getTargetValue() > activeThreshold || driveRamp.getCurrentValue() > activeThreshold;
}

void DriveStage::process (const juce::dsp::AudioBlock<float>& block) noexcept
{
    if (oversampler == nullptr || block.getNumSamples() == 0 || block.getNumChannels() == 0)
        return;

    const auto channels = std::min (block.getNumChannels(), static_cast<size_t> (numChannels));
    const auto channelBlock = block.getSubsetChannelBlock (0, channels);

    if (! isActive())
    {
        if (latency > 0)
            latencyDelay.process (channelBlock);
        return;
    }

    const auto total = channelBlock.getNumSamples();
    const auto chunkSize = static_cast<size_t> (maximumBlockSize);

    for (size_t start = 0; start < total; start += chunkSize)
        processChunk (channelBlock.getSubBlock (start, std::min (chunkSize, total - start)));
}

void DriveStage::processChunk (const juce::dsp::AudioBlock<float>& chunk) noexcept
{
    auto up = oversampler->processSamplesUp (chunk);
    const auto numUp = up.getNumSamples();

    // The ramp advances once per oversampled sample, so 20 ms of steps pass in 10 ms of audio.
    const bool rampMoving = driveRamp.isSmoothing();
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
        constantGain = gainForDrive (driveRamp.getCurrentValue());
    }

    switch (mode)
    {
        case medium: shapeChannels<medium> (up, rampMoving, constantGain); break;
        case hard: shapeChannels<hard> (up, rampMoving, constantGain); break;
        case thickTube: shapeChannels<thickTube> (up, rampMoving, constantGain); break;
        default: shapeChannels<soft> (up, rampMoving, constantGain); break;
    }

    auto output = chunk;
    oversampler->processSamplesDown (output);
}

template <int curveMode>
void DriveStage::shapeChannels (const juce::dsp::AudioBlock<float>& up, bool rampMoving, float constantGain) noexcept
{
    const auto numUp = up.getNumSamples();
    const auto channels = up.getNumChannels();
    const auto constantCompensation = 1.0f / std::sqrt (constantGain);

    const auto gainAt = [&] (size_t i) { return rampMoving ? rampGains[i] : constantGain; };
    const auto compensationAt = [&] (size_t i) { return rampMoving ? rampCompensations[i] : constantCompensation; };

    // A channel that owns its filters (channel 0, and channel 1 of a stereo block) can run the
    // pre-shelf, the curve and the DC blocker over the whole channel in turn.
    const size_t ownFilters = channels == 2 ? 2 : 1;

    for (size_t ch = 0; ch < ownFilters; ++ch)
    {
        auto* data = up.getChannelPointer (ch);
        auto& preShelf = ch == 0 ? preShelf0 : preShelfOthers;
        auto& dcBlocker = ch == 0 ? dcBlocker0 : dcBlockerOthers;

        if constexpr (curveMode == hard)
            filterChannel (preShelf, data, numUp);
        else
            juce::ignoreUnused (preShelf);

        if (rampMoving)
        {
            for (size_t i = 0; i < numUp; ++i)
                data[i] = curveSample<curveMode> (data[i], rampGains[i], rampCompensations[i]);
        }
        else if (constantGain >= shapingThreshold)
        {
            shapeChannel<curveMode> (data, numUp, constantGain, constantCompensation);
        }

        filterChannel (dcBlocker, data, numUp);
    }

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
} // namespace Vexoran
