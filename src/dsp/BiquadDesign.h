#pragma once

#include "dsp/Bilinear.h"

#include <juce_dsp/juce_dsp.h>

#include <cmath>

namespace Vexoran::BiquadDesign
{
/** Q of every second-order section (master EQ and drum buss), written as 0.707 rather than
    1/sqrt(2). */
inline constexpr double q = 0.707;

/** Five coefficients normalised so that a0 = 1. */
struct Normalised
{
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
};

/** Second-order high-pass at f (Hz), bilinear with pre-warping. */
inline Normalised highPass (double f, double sampleRate) noexcept
{
    const auto k = Bilinear::warpedCorner (f, sampleRate);
    const auto n = 1.0 / (1.0 + k / q + k * k);
    return { n, -2.0 * n, n, 2.0 * n * (k * k - 1.0), n * (1.0 - k / q + k * k) };
}

/** Second-order low-pass at f (Hz), bilinear with pre-warping. */
inline Normalised lowPass (double f, double sampleRate) noexcept
{
    const auto k = 1.0 / Bilinear::warpedCorner (f, sampleRate);
    const auto n = 1.0 / (1.0 + k / q + k * k);
    return { n, 2.0 * n, n, 2.0 * n * (1.0 - k * k), n * (1.0 - k / q + k * k) };
}

/** Divides by a0; a set whose a0 is 0 within float precision becomes all zeros. */
inline Normalised normalise (double b0, double b1, double b2, double a0, double a1, double a2) noexcept
{
    if (std::abs (a0) <= std::numeric_limits<float>::epsilon())
        return { 0.0, 0.0, 0.0, 0.0, 0.0 };
    return { b0 / a0, b1 / a0, b2 / a0, a1 / a0, a2 / a0 };
}

/** Audio-EQ-cookbook low shelf at f (Hz) with the given gain in dB. */
inline Normalised lowShelf (double f, double gainDb, double sampleRate) noexcept
{
    const auto a = std::pow (10.0, gainDb / 40.0);
    const auto w = juce::MathConstants<double>::twoPi * f / sampleRate;
    const auto beta = std::sin (w) * std::sqrt (a) / q;
    const auto c = std::cos (w);

    return normalise (a * ((a + 1.0) - (a - 1.0) * c + beta),
                      2.0 * a * ((a - 1.0) - (a + 1.0) * c),
                      a * ((a + 1.0) - (a - 1.0) * c - beta),
                      (a + 1.0) + (a - 1.0) * c + beta,
                      -2.0 * ((a - 1.0) + (a + 1.0) * c),
                      (a + 1.0) + (a - 1.0) * c - beta);
}

/** Audio-EQ-cookbook high shelf at f (Hz) with the given gain in dB. */
inline Normalised highShelf (double f, double gainDb, double sampleRate) noexcept
{
    const auto a = std::pow (10.0, gainDb / 40.0);
    const auto w = juce::MathConstants<double>::twoPi * f / sampleRate;
    const auto beta = std::sin (w) * std::sqrt (a) / q;
    const auto c = std::cos (w);

    return normalise (a * ((a + 1.0) + (a - 1.0) * c + beta),
                      -2.0 * a * ((a - 1.0) + (a + 1.0) * c),
                      a * ((a + 1.0) + (a - 1.0) * c - beta),
                      (a + 1.0) - (a - 1.0) * c + beta,
                      2.0 * ((a - 1.0) - (a + 1.0) * c),
                      (a + 1.0) - (a - 1.0) * c - beta);
}

/** Writes the set into existing coefficients in place (no allocation); sets of fewer than
    five values are left alone. */
inline void store (juce::dsp::IIR::Coefficients<float>* set, const Normalised& c) noexcept
{
    if (set == nullptr || set->coefficients.size() < 5)
        return;

    auto* raw = set->coefficients.getRawDataPointer();
    raw[0] = static_cast<float> (c.b0);
    raw[1] = static_cast<float> (c.b1);
    raw[2] = static_cast<float> (c.b2);
    raw[3] = static_cast<float> (c.a1);
    raw[4] = static_cast<float> (c.a2);
}

/** One second-order section in transposed direct form II with double-precision state, for
    filters whose output must not depend on how the audio is cut into blocks: nothing is
    snapped to zero between blocks, and low corners keep their precision at high rates. */
struct Biquad
{
    Normalised c;
    double s1 = 0.0, s2 = 0.0;

    float processSample (float input) noexcept
    {
        const auto x = static_cast<double> (input);
        const auto y = c.b0 * x + s1;
        s1 = c.b1 * x - c.a1 * y + s2;
        s2 = c.b2 * x - c.a2 * y;
        return static_cast<float> (y);
    }

    void process (float* data, size_t numSamples) noexcept
    {
        for (size_t i = 0; i < numSamples; ++i)
            data[i] = processSample (data[i]);
    }

    void reset() noexcept { s1 = s2 = 0.0; }
};

/** Creates a coefficient set for IIR::Filter; call only while preparing (it allocates). */
inline juce::dsp::IIR::Coefficients<float>::Ptr makeCoefficients (const Normalised& c)
{
    return new juce::dsp::IIR::Coefficients<float> (static_cast<float> (c.b0),
                                                     static_cast<float> (c.b1),
                                                     static_cast<float> (c.b2),
                                                     1.0f,
                                                     static_cast<float> (c.a1),
                                                     static_cast<float> (c.a2));
}
} // namespace Vexoran::BiquadDesign
