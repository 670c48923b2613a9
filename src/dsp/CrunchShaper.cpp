#include "dsp/CrunchShaper.h"

#include "dsp/Quad.h"

#include <array>
#include <cmath>

namespace Vexoran
{
namespace
{
constexpr double kaiserBeta = 7.857;
constexpr double emphasisCorner = 5500.0;
constexpr float emphasisGain = 3.311311f; // +10.4 dB
constexpr float lowCorner = 150.0f;
constexpr float highCorner = 6000.0f;
constexpr float maximumExtraDrive = 12.6f;
constexpr float halfPi = juce::MathConstants<float>::halfPi;

} // namespace

double CrunchShaper::besselI0 (double x) noexcept
{
    // Power series: sum over m of ((x/2)^m / m!)^2, which converges quickly for the betas in use.
    const auto half = x * 0.5;
    auto term = 1.0;
    auto sum = 1.0;

    for (int m = 1; m < 200; ++m)
    {
        const auto factor = half / m;
        term *= factor * factor;
        sum += term;

        if (term < sum * 1.0e-17)
            break;
    }

    return sum;
}

CrunchShaper::Kernel CrunchShaper::designKernel()
{
    constexpr int centre = numTaps / 2;
    const auto windowScale = 1.0 / besselI0 (kaiserBeta);

    std::array<double, numTaps> taps {};
    auto sum = 0.0;

    for (int i = 0; i < numTaps; ++i)
    {
        const auto k = i - centre;
        const auto ratio = static_cast<double> (k) / centre;
        const auto window = besselI0 (kaiserBeta * std::sqrt (1.0 - ratio * ratio)) * windowScale;
        // The quarter-band sinc is exactly zero at every fourth tap; sin (m pi) in floating point is not.
        const auto sinc = k == 0 ? 0.25
                        : k % 4 == 0 ? 0.0
                                     : std::sin (juce::MathConstants<double>::pi * k / 4.0) / (juce::MathConstants<double>::pi * k);
        taps[static_cast<size_t> (i)] = window * sinc;
        sum += taps[static_cast<size_t> (i)];
    }

    Kernel result {};
    for (size_t i = 0; i < taps.size(); ++i)
        result[i] = static_cast<float> (taps[i] / sum);

    return result;
}

void CrunchShaper::prepare (const juce::dsp::ProcessSpec& spec)
{
    bandHighPass.prepare (lowCorner, spec.sampleRate);
    bandLowPass.prepare (highCorner, spec.sampleRate);

    emphasisCoefficient = static_cast<float> (std::exp (-juce::MathConstants<double>::twoPi * emphasisCorner / spec.sampleRate));

    const auto kernel = designKernel();

    // y[4n + r] = sum over d of 4 h[4d + r] e[n - d], with e[n - d] at window position 24 - d.
    interpolation.fill (0.0f);
    for (size_t j = 0; j < inputHistory; ++j)
        for (size_t r = 0; r < factor; ++r)
        {
            const auto tap = factor * (inputHistory - 1 - j) + r;
            if (tap < numTaps)
                interpolation[j * factor + r] = static_cast<float> (factor) * kernel[tap];
        }

    // r[n] = sum over j of h[j] s[4n - j]. Frame i of the window is base sample n - 24 + i;
    // its phase p is s[4n - j] with j = 4 (24 - i) - p. The frame of n itself is stored only
    // afterwards: of it, only s[4n] would count, and it meets the zero tap h[0].
    decimation.fill (0.0f);
    for (size_t i = 0; i < shapedFrames; ++i)
        for (size_t p = 0; p < factor; ++p)
        {
            const auto tap = factor * (shapedFrames - i) - p;
            if (tap < numTaps)
                decimation[i * factor + p] = kernel[tap];
        }

    reset();
}

void CrunchShaper::reset() noexcept
{
    bandHighPass.reset();
    bandLowPass.reset();
    clearHistories();
}

void CrunchShaper::clearHistories() noexcept
{
    for (auto& state : channels)
        state = ChannelState {};
}

void CrunchShaper::setAmount (float crunch) noexcept
{
    drive = 1.0f + maximumExtraDrive * juce::jlimit (0.0f, 100.0f, crunch) / 100.0f;
    compensation = 1.0f / std::sqrt (drive);
}

inline float CrunchShaper::emphasiseSample (LinkwitzRiley& highPass, LinkwitzRiley& lowPass, float& preEmphasis, int channel, float x) const noexcept
{
    const auto m = lowPass.lowPass (channel, highPass.highPass (channel, x));
    preEmphasis = m + emphasisCoefficient * (preEmphasis - m);
    return preEmphasis + emphasisGain * (m - preEmphasis);
}

float CrunchShaper::emphasise (int channel, float x) noexcept
{
    return emphasiseSample (bandHighPass, bandLowPass, channels[static_cast<size_t> (channel)].preEmphasis, channel, x);
}

void CrunchShaper::emphasise (int channel, const float* input, float* emphasised, int numSamples) noexcept
{
    // Worked on copies: the states then stay in registers instead of being stored and loaded
    // again around every write through the output pointer, which might alias them.
    auto highPass = bandHighPass;
    auto lowPass = bandLowPass;
    auto pre = channels[static_cast<size_t> (channel)].preEmphasis;

    for (int i = 0; i < numSamples; ++i)
        emphasised[i] = emphasiseSample (highPass, lowPass, pre, channel, input[i]);

    bandHighPass = highPass;
    bandLowPass = lowPass;
    channels[static_cast<size_t> (channel)].preEmphasis = pre;
}

void CrunchShaper::emphasisePair (const float* left, const float* right, float* emphasisedLeft, float* emphasisedRight, int numSamples) noexcept
{
    auto highPass = bandHighPass;
    auto lowPass = bandLowPass;
    auto preLeft = channels[0].preEmphasis;
    auto preRight = channels[1].preEmphasis;

    for (int i = 0; i < numSamples; ++i)
    {
        emphasisedLeft[i] = emphasiseSample (highPass, lowPass, preLeft, 0, left[i]);
        emphasisedRight[i] = emphasiseSample (highPass, lowPass, preRight, 1, right[i]);
    }

    bandHighPass = highPass;
    bandLowPass = lowPass;
    channels[0].preEmphasis = preLeft;
    channels[1].preEmphasis = preRight;
}

float CrunchShaper::shapeEmphasised (int channel, float emphasised) noexcept
{
    auto& state = channels[static_cast<size_t> (channel)];
    const auto a = emphasisCoefficient;

    state.input[static_cast<size_t> (state.inputPosition)] = emphasised;
    state.input[static_cast<size_t> (state.inputPosition + inputHistory)] = emphasised;
    state.inputPosition = state.inputPosition + 1 == inputHistory ? 0 : state.inputPosition + 1;
    const auto* window = state.input.data() + state.inputPosition; // e[n - 24] .. e[n]

    // Zero-stuffing by 4 and filtering, all four phases at once. Four running sums keep the
    // additions from waiting on one another.
    const auto tapsFor = [this] (size_t j) { return Quad::load (interpolation.data() + j * factor); };
    Quad sums[4] { 0.0f, 0.0f, 0.0f, 0.0f };
    for (size_t j = 0; j + 4 <= inputHistory; j += 4)
        for (size_t k = 0; k < 4; ++k)
            sums[k] = sums[k] + tapsFor (j + k) * Quad (window[j + k]);
    sums[0] = sums[0] + tapsFor (inputHistory - 1) * Quad (window[inputHistory - 1]);

    const auto y = (sums[0] + sums[1]) + (sums[2] + sums[3]);
    const auto shaped = quarterTurnSine (clampMagnitude (Quad (drive) * y, halfPi)) * Quad (compensation);

    const auto* frames = state.shaped.data() + state.shapedPosition * factor; // frames n - 24 .. n - 1
    Quad decimatedSums[4] { 0.0f, 0.0f, 0.0f, 0.0f };
    for (size_t i = 0; i < shapedFrames; i += 4)
        for (size_t k = 0; k < 4; ++k)
            decimatedSums[k] = decimatedSums[k] + Quad::load (decimation.data() + (i + k) * factor) * Quad::load (frames + (i + k) * factor);
    const auto decimated = ((decimatedSums[0] + decimatedSums[1]) + (decimatedSums[2] + decimatedSums[3])).sum();

    shaped.store (state.shaped.data() + state.shapedPosition * factor);
    shaped.store (state.shaped.data() + (state.shapedPosition + shapedFrames) * factor);
    state.shapedPosition = state.shapedPosition + 1 == shapedFrames ? 0 : state.shapedPosition + 1;

    state.deEmphasis = decimated + a * (state.deEmphasis - decimated);
    return state.deEmphasis + (decimated - state.deEmphasis) / emphasisGain;
}
} // namespace Vexoran
