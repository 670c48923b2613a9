#include "dsp/EQModule.h"

#include "dsp/BiquadDesign.h"

#include <cmath>

namespace Vexoran
{
namespace
{
constexpr double shelfGainDb = -6.0;
constexpr float lowSkipCorner = 21.0f;
constexpr float highSkipCorner = 19500.0f;

using BiquadDesign::store;

void runChannel (float* data, size_t numSamples, juce::dsp::IIR::Filter<float>& low, juce::dsp::IIR::Filter<float>& high, bool runLow, bool runHigh) noexcept
{
    if (runLow)
        for (size_t i = 0; i < numSamples; ++i)
            data[i] = low.processSample (data[i]);

    if (runHigh)
        for (size_t i = 0; i < numSamples; ++i)
            data[i] = high.processSample (data[i]);
}
} // namespace

void EQModule::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = spec.sampleRate;

    const auto low = limitedCorner (lowCorner);
    const auto high = limitedCorner (highCorner);
    lowCoefficients = new Coefficients (1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f);
    highCoefficients = new Coefficients (1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f);
    store (lowCoefficients.get(), BiquadDesign::highPass (low, sampleRate));
    store (highCoefficients.get(), BiquadDesign::lowPass (high, sampleRate));

    lowFilter0.coefficients = lowCoefficients;
    lowFilterOthers.coefficients = lowCoefficients;
    highFilter0.coefficients = highCoefficients;
    highFilterOthers.coefficients = highCoefficients;
    reset();

    recomputeLowSide();
    recomputeHighSide();
}

void EQModule::reset() noexcept
{
    lowFilter0.reset();
    lowFilterOthers.reset();
    highFilter0.reset();
    highFilterOthers.reset();
}

double EQModule::limitedCorner (float corner) const noexcept
{
    return juce::jlimit (1.0, std::max (1.0, 0.48 * sampleRate), static_cast<double> (corner));
}

void EQModule::recomputeLowSide() noexcept
{
    const auto f = limitedCorner (lowCorner);
    store (lowCoefficients.get(), lowMode == shelf ? BiquadDesign::lowShelf (std::max (2.0, f), shelfGainDb, sampleRate) : BiquadDesign::highPass (f, sampleRate));
}

void EQModule::recomputeHighSide() noexcept
{
    const auto f = limitedCorner (highCorner);
    store (highCoefficients.get(), highMode == shelf ? BiquadDesign::highShelf (std::max (2.0, f), shelfGainDb, sampleRate) : BiquadDesign::lowPass (f, sampleRate));
}

bool EQModule::isLowSideSkipped() const noexcept
{
    return lowMode == cut && lowCorner <= lowSkipCorner;
}

bool EQModule::isHighSideSkipped() const noexcept
{
    return highMode == cut && highCorner >= highSkipCorner;
}

void EQModule::process (const juce::dsp::AudioBlock<float>& block) noexcept
{
    const auto numChannels = block.getNumChannels();
    const auto numSamples = block.getNumSamples();

    if (numChannels == 0 || numSamples == 0 || lowCoefficients == nullptr)
        return;

    const bool runLow = ! isLowSideSkipped();
    const bool runHigh = ! isHighSideSkipped();

    if (! runLow && ! runHigh)
        return;

    // With one or two channels every channel owns its filters, so each can run as one tight loop.
    if (numChannels <= 2)
    {
        runChannel (block.getChannelPointer (0), numSamples, lowFilter0, highFilter0, runLow, runHigh);
        if (numChannels == 2)
            runChannel (block.getChannelPointer (1), numSamples, lowFilterOthers, highFilterOthers, runLow, runHigh);
        return;
    }

    // Channels beyond the first share one pair of filters, sample by sample.
    for (size_t i = 0; i < numSamples; ++i)
    {
        for (size_t ch = 0; ch < numChannels; ++ch)
        {
            auto* data = block.getChannelPointer (ch);
            auto x = data[i];

            if (runLow)
                x = (ch == 0 ? lowFilter0 : lowFilterOthers).processSample (x);
            if (runHigh)
                x = (ch == 0 ? highFilter0 : highFilterOthers).processSample (x);

            data[i] = x;
        }
    }
}
} // namespace Vexoran
