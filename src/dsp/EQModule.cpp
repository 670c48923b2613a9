#include "dsp/EQModule.h"

#include <cmath>

namespace Vexoran
{
namespace
{
constexpr double eqQ = 0.707;
constexpr double shelfGain = 0.70794576; // 10^(-6/40)
constexpr float lowSkipCorner = 21.0f;
constexpr float highSkipCorner = 19500.0f;

struct Biquad
{
    double b0, b1, b2, a0, a1, a2;
};

void store (juce::dsp::IIR::Coefficients<float>* set, const Biquad& q) noexcept
{
    if (set == nullptr || set->coefficients.size() < 5)
        return;

    const auto normalise = [&q] (double v) {
        return std::abs (q.a0) <= std::numeric_limits<float>::epsilon() ? 0.0f : static_cast<float> (v / q.a0);
    };

    auto* c = set->coefficients.getRawDataPointer();
    c[0] = normalise (q.b0);
    c[1] = normalise (q.b1);
    c[2] = normalise (q.b2);
    c[3] = normalise (q.a1);
    c[4] = normalise (q.a2);
}

Biquad highPass (double f, double sampleRate) noexcept
{
    const auto k = std::tan (juce::MathConstants<double>::pi * f / sampleRate);
    const auto n = 1.0 / (1.0 + k / eqQ + k * k);
    return { n, -2.0 * n, n, 1.0, 2.0 * n * (k * k - 1.0), n * (1.0 - k / eqQ + k * k) };
}

Biquad lowPass (double f, double sampleRate) noexcept
{
    const auto k = 1.0 / std::tan (juce::MathConstants<double>::pi * f / sampleRate);
    const auto n = 1.0 / (1.0 + k / eqQ + k * k);
    return { n, 2.0 * n, n, 1.0, 2.0 * n * (1.0 - k * k), n * (1.0 - k / eqQ + k * k) };
}

struct ShelfTerms
{
    double a, beta, c;
};

ShelfTerms shelfTerms (double f, double sampleRate) noexcept
{
    const auto w = juce::MathConstants<double>::twoPi * std::max (2.0, f) / sampleRate;
    return { shelfGain, std::sin (w) * std::sqrt (shelfGain) / eqQ, std::cos (w) };
}

Biquad lowShelf (double f, double sampleRate) noexcept
{
    const auto [a, beta, c] = shelfTerms (f, sampleRate);
    return { a * ((a + 1) - (a - 1) * c + beta),
             2 * a * ((a - 1) - (a + 1) * c),
             a * ((a + 1) - (a - 1) * c - beta),
             (a + 1) + (a - 1) * c + beta,
             -2 * ((a - 1) + (a + 1) * c),
             (a + 1) + (a - 1) * c - beta };
}

Biquad highShelf (double f, double sampleRate) noexcept
{
    const auto [a, beta, c] = shelfTerms (f, sampleRate);
    return { a * ((a + 1) + (a - 1) * c + beta),
             -2 * a * ((a - 1) + (a + 1) * c),
             a * ((a + 1) + (a - 1) * c - beta),
             (a + 1) - (a - 1) * c + beta,
             2 * ((a - 1) - (a + 1) * c),
             (a + 1) - (a - 1) * c - beta };
}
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
    store (lowCoefficients.get(), highPass (low, sampleRate));
    store (highCoefficients.get(), lowPass (high, sampleRate));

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
    store (lowCoefficients.get(), lowMode == shelf ? lowShelf (f, sampleRate) : highPass (f, sampleRate));
}

void EQModule::recomputeHighSide() noexcept
{
    const auto f = limitedCorner (highCorner);
    store (highCoefficients.get(), highMode == shelf ? highShelf (f, sampleRate) : lowPass (f, sampleRate));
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
