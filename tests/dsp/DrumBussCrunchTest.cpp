#include "dsp/CrunchShaper.h"
#include "dsp/DrumBussModule.h"
#include "dsp/DrumBussTestSupport.h"

#include <complex>
#include <gtest/gtest.h>

using namespace Vexoran;
using namespace Vexoran::Testing::DrumBuss;

namespace
{
constexpr double fs = 48000.0;

// |H| of the kernel at w radians per sample of the 4x rate.
double kernelResponse (const CrunchShaper::Kernel& h, double w)
{
    std::complex<double> sum;
    for (size_t i = 0; i < h.size(); ++i)
        sum += static_cast<double> (h[i]) * std::polar (1.0, -w * static_cast<double> (i));
    return std::abs (sum);
}
} // namespace

TEST (DrumBussCrunch, KernelIsAKaiserWindowedQuarterBandSinc)
{
    EXPECT_NEAR (CrunchShaper::besselI0 (7.857), 374.07371, 1.0e-4);
    EXPECT_DOUBLE_EQ (CrunchShaper::besselI0 (0.0), 1.0);

    const auto h = CrunchShaper::designKernel();
    ASSERT_EQ (h.size(), 97u);

    double sum = 0.0;
    for (size_t i = 0; i < h.size(); ++i)
    {
        EXPECT_EQ (h[i], h[96 - i]) << i;
        sum += h[i];
    }
    EXPECT_NEAR (sum, 1.0, 1.0e-6);

    // Sinc zeros every 4 taps from the centre; the window's shape fixes the ratio of neighbours:
    // h[49] / h[48] = (I0 (7.857 sqrt (1 - 1/48^2)) / I0 (7.857)) x (sin (pi/4) / pi) / 0.25.
    for (int k = 4; k <= 48; k += 4)
        EXPECT_NEAR (h[static_cast<size_t> (48 + k)], 0.0f, 1.0e-9f) << k;
    EXPECT_NEAR (h[49] / h[48], CrunchShaper::besselI0 (7.857 * std::sqrt (1.0 - 1.0 / 2304.0)) / 374.07371 * (std::sin (juce::MathConstants<double>::pi / 4.0) / juce::MathConstants<double>::pi) / 0.25, 1.0e-6);
    EXPECT_NEAR (h[0] / h[48], CrunchShaper::besselI0 (0.0) / 374.07371 * (std::sin (-12.0 * juce::MathConstants<double>::pi) / (-48.0 * juce::MathConstants<double>::pi)) / 0.25, 1.0e-7);

    // Flat below about 0.6 of the base Nyquist, at least 75 dB down above about 1.25 of it.
    for (double w = 0.0; w <= 0.5; w += 0.01)
        EXPECT_NEAR (decibels (kernelResponse (h, w)), 0.0, 0.01) << w;
    for (double w = 1.0; w <= juce::MathConstants<double>::pi; w += 0.01)
        EXPECT_LT (decibels (kernelResponse (h, w)), -75.0) << w;
}

TEST (DrumBussCrunch, FadePrimesFadesInAndFadesOutOver64Samples)
{
    CrunchFade fade;
    EXPECT_FALSE (fade.startBlock (false));
    EXPECT_TRUE (fade.startBlock (true));

    for (int i = 0; i < 64; ++i)
        ASSERT_EQ (fade.next (true), 0.0f) << "priming sample " << i;

    for (int i = 1; i <= 64; ++i)
        ASSERT_FLOAT_EQ (fade.next (true), static_cast<float> (i) / 64.0f) << "fade-in sample " << i;
    EXPECT_EQ (fade.getState(), CrunchFade::on);
    EXPECT_FALSE (fade.startBlock (true));
    EXPECT_EQ (fade.next (true), 1.0f);

    for (int i = 1; i <= 64; ++i)
        ASSERT_FLOAT_EQ (fade.next (false), 1.0f - static_cast<float> (i) / 64.0f) << "fade-out sample " << i;
    EXPECT_EQ (fade.getState(), CrunchFade::off);

    // Turning off halfway through the fade-in turns back from where it was.
    fade.startBlock (true);
    for (int i = 0; i < 64 + 40; ++i)
        fade.next (true);
    EXPECT_FLOAT_EQ (fade.next (false), 39.0f / 64.0f);
    for (int i = 0; i < 38; ++i)
        fade.next (false);
    EXPECT_FLOAT_EQ (fade.next (false), 0.0f);
    EXPECT_EQ (fade.getState(), CrunchFade::off);

    // Turning off while priming returns to rest at once.
    fade.startBlock (true);
    fade.next (true);
    EXPECT_EQ (fade.next (false), 0.0f);
    EXPECT_EQ (fade.getState(), CrunchFade::off);
}

TEST (DrumBussCrunch, ModuleIsSilentFor64SamplesThenFadesInAndOutOver20Ms)
{
    // Both modules run the band stage (damp 18 kHz); only one crunches.
    DrumBussModule plain, crunched;
    for (auto* m : { &plain, &crunched })
    {
        prepare (*m, fs, 32);
        m->setDamp (18000.0f);
        processStereo (*m, sine (1000.0, fs, 0.8f, 4800), 32);
    }

    const auto fade = static_cast<size_t> (0.02 * fs);
    crunched.crunch = 100.0f;
    const auto input = sine (1000.0, fs, 0.8f, 64 + fade + 256);
    const auto a = processStereo (plain, input, 32);
    const auto b = processStereo (crunched, input, 32);

    for (size_t i = 0; i < 64; ++i)
        ASSERT_EQ (a[i], b[i]) << i;

    const auto largestDifference = [] (const Signal& x, const Signal& y, size_t from, size_t to) {
        auto largest = 0.0;
        for (size_t i = from; i < to; ++i)
            largest = std::max (largest, static_cast<double> (std::abs (x[i] - y[i])));
        return largest;
    };

    const auto fullDifference = largestDifference (a, b, 64 + fade, input.size());
    EXPECT_GT (largestDifference (a, b, 64, 64 + fade / 2), 0.01);
    EXPECT_GT (fullDifference, 0.1);
    EXPECT_LT (largestDifference (a, b, 64, 64 + fade / 8), 0.1 * fullDifference);

    crunched.crunch = 0.0f;
    const auto tail = sine (1000.0, fs, 0.8f, fade + 256);
    const auto c = processStereo (plain, tail, 32);
    const auto d = processStereo (crunched, tail, 32);

    EXPECT_GT (largestDifference (c, d, 0, fade / 2), 0.01);

    // Only the damp filter's short memory of the crunched band remains after the fade.
    for (size_t i = fade + 16; i < tail.size(); ++i)
        ASSERT_NEAR (c[i], d[i], 1.0e-5f) << i;
}

TEST (DrumBussCrunch, CrunchPathLinesUpWithTheOtherBands)
{
    // Quiet noise keeps the sine shaper nearly linear. With the crunch fully in, the output
    // must line up with the same module's output without crunch (both run the band split);
    // the emphasis pair bends the phase a little, hence the loose correlation.
    const auto input = noise (0.002f, 19200, 9);

    DrumBussModule plain, crunched;
    for (auto* m : { &plain, &crunched })
    {
        prepare (*m, fs);
        m->transients = 1.0e-6f; // keeps the band stage running with gains of 1 +- 1e-5
    }
    crunched.crunch = 100.0f;

    const auto a = processStereo (plain, input);
    const auto b = processStereo (crunched, input);

    double correlation = 0.0;
    EXPECT_EQ (bestLag (b, a, 20, 9600, 9600, &correlation), 0);
    EXPECT_EQ (bestLag (a, b, 20, 9600, 9600), 0);
    EXPECT_GT (correlation, 0.8);
}

TEST (DrumBussCrunch, QuietSignalsMatchTheBaseRatePathDelayedBy24)
{
    // At low level the sine is a gain of sqrt (g) (g = 13.6 at crunch 100), so the whole 4x
    // round trip must reduce to the band filters, the emphasis pair and a 24-sample delay.
    CrunchShaper shaper;
    shaper.prepare ({ fs, 512, 2 });
    shaper.setAmount (100.0f);

    juce::dsp::LinkwitzRileyFilter<float> highPass, lowPass;
    highPass.setType (juce::dsp::LinkwitzRileyFilterType::highpass);
    highPass.prepare ({ fs, 512, 1 });
    highPass.setCutoffFrequency (150.0f);
    lowPass.prepare ({ fs, 512, 1 });
    lowPass.setCutoffFrequency (6000.0f);

    const auto a = static_cast<float> (std::exp (-twoPi * 5500.0 / fs));
    const auto k = 3.311311f;
    float pre = 0.0f, de = 0.0f;

    const size_t length = 9600;
    Signal input (length), output (length), reference (length);
    for (size_t i = 0; i < length; ++i)
    {
        double x = 0.0;
        for (const auto f : { 300.0, 2000.0, 5000.0, 9000.0, 13000.0 })
            x += 0.0002 * std::sin (twoPi * f * static_cast<double> (i) / fs + f);
        input[i] = static_cast<float> (x);
        output[i] = shaper.processSample (1, input[i]);

        const auto m = lowPass.processSample (0, highPass.processSample (0, input[i]));
        pre = m + a * (pre - m);
        const auto e = std::sqrt (13.6f) * (pre + k * (m - pre));
        de = e + a * (de - e);
        reference[i] = de + (e - de) / k;
    }

    Signal error (length);
    for (size_t i = 24; i < length; ++i)
        error[i] = output[i] - reference[i - 24];

    EXPECT_LT (decibels (rms (error, 4800, 4800) / rms (output, 4800, 4800)), -60.0);
}
