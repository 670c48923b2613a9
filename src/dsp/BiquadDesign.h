#pragma once

#include <juce_dsp/juce_dsp.h>

#include <cmath>

namespace Vexoran::BiquadDesign
{
/** Q of every second-order section in the drum buss, written as 0.707 rather than 1/sqrt(2)
    so that corners match the master EQ's filters exactly. */
inline constexpr double q = 0.707;

/** Five coefficients normalised so that a0 = 1. */
struct Normalised
{
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
};

/** Second-order high-pass at f (Hz), bilinear with pre-warping. */
inline Normalised highPass (double f, double sampleRate) noexcept
{
    const auto k = std::tan (juce::MathConstants<double>::pi * f / sampleRate);
    const auto n = 1.0 / (1.0 + k / q + k * k);
    return { n, -2.0 * n, n, 2.0 * n * (k * k - 1.0), n * (1.0 - k / q + k * k) };
}

/** Audio-EQ-cookbook low shelf at f (Hz) with the given gain in dB. */
inline Normalised lowShelf (double f, double gainDb, double sampleRate) noexcept
{
    const auto a = std::pow (10.0, gainDb / 40.0);
    const auto w = juce::MathConstants<double>::twoPi * f / sampleRate;
    const auto beta = std::sin (w) * std::sqrt (a) / q;
    const auto c = std::cos (w);

    const auto a0 = (a + 1.0) + (a - 1.0) * c + beta;
    if (std::abs (a0) <= std::numeric_limits<float>::epsilon())
        return { 0.0, 0.0, 0.0, 0.0, 0.0 };

    return { a * ((a + 1.0) - (a - 1.0) * c + beta) / a0,
             2.0 * a * ((a - 1.0) - (a + 1.0) * c) / a0,
             a * ((a + 1.0) - (a - 1.0) * c - beta) / a0,
             -2.0 * ((a - 1.0) + (a + 1.0) * c) / a0,
             ((a + 1.0) + (a - 1.0) * c - beta) / a0 };
}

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
