/*
 * Distorts the 150 Hz to 6 kHz band at four times the sample rate. Each channel is band-limited by
 * a Linkwitz-Riley high-pass and low-pass, then pre-emphasised by a one-pole shelf. A polyphase
 * Kaiser-windowed quarter-band FIR interpolates it to 4x. The samples are then driven, clamped and
 * shaped, decimated through the same kernel, and de-emphasised. Each channel's ChannelState keeps
 * the input and shaped lines, whose leading history samples let each run's FIR read across the run
 * boundary. prepare() must design the taps before any processing, and setAmount() sets drive and
 * compensation.
 */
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

// Successive terms differ by the factor (x / 2m)^2. For beta 7.857 they peak near m = 4, and the
// loop stops once a term falls under 1e-17 of the sum, which is below double rounding.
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
    // At the outermost taps the ratio is +-1, so the window there is I0 (0) / I0 (beta) = 1 / I0
    // (beta); at the centre it is exactly 1.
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
    // Dividing by the sum gives the kernel a DC gain of exactly 1.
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
    // The interpolation taps are scaled by the factor because each 4x output takes a quarter of
    // the kernel's taps, so unscaled they would lose three quarters of the level. Index 48 is the
    // centre tap and the only non-zero one on phase 0.
    interpolationCentre = static_cast<float> (factor) * kernel[48];
    decimationCentre = kernel[48];

    for (size_t phase = 1; phase < factor; ++phase)
        for (size_t tap = 0; tap < tapsPerPhase; ++tap)
        {
            // Each coefficient is stored four times, so one aligned load gives the same tap in
            // every lane. Phase p's block starts at (p - 1) x tapsPerPhase x 4.
            const auto at = ((phase - 1) * tapsPerPhase + tap) * 4;
            std::fill_n (interpolationTaps.begin() + static_cast<std::ptrdiff_t> (at), 4, static_cast<float> (factor) * kernel[factor * tap + phase]);
            // Decimating sums h[j] s[4n - j], and samples of phase p meet the taps j = 4 tap + 4 -
            // p. For example, tap 0 of phase 1 uses kernel[3] here but kernel[1] for
            // interpolation.
            std::fill_n (decimationTaps.begin() + static_cast<std::ptrdiff_t> (at), 4, kernel[factor * tap + factor - phase]);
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
    // Crunch 0 gives drive 1. Crunch 50 gives drive 7.3 and compensation 1 / sqrt (7.3), about
    // 0.37, which trims the louder shaped level.
    drive = 1.0f + maximumExtraDrive * juce::jlimit (0.0f, 100.0f, crunch) / 100.0f;
    compensation = 1.0f / std::sqrt (drive);
}

inline float CrunchShaper::emphasiseSample (LinkwitzRiley& highPass, LinkwitzRiley& lowPass, float& preEmphasis, int channel, float x) const noexcept
{
    const auto m = lowPass.lowPass (channel, highPass.highPass (channel, x));
    // pre is a one-pole low-pass of the band. The return adds back the part above it, the band
    // minus pre, multiplied by emphasisGain, which forms a high shelf.
    preEmphasis = m + emphasisCoefficient * (preEmphasis - m);
    return preEmphasis + emphasisGain * (m - preEmphasis);
}

float CrunchShaper::processSample (int channel, float x) noexcept
{
    auto emphasised = emphasiseSample (bandHighPass, bandLowPass, channels[static_cast<size_t> (channel)].preEmphasis, channel, x);
    // Runs a single sample through the full 4x run path, so the channel's histories advance by
    // one.
    shapeRun (channel, &emphasised, &emphasised, 1);
    return emphasised;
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
    // emphasiseSample()'s arithmetic with channels 0 and 1 in lanes 0 and 1 (lanes 2 and 3 idle
    // at 0), so each step is one pass instead of two, and each lane the same to the bit.
    auto highPass = LinkwitzRileyQuad::ofChannels (bandHighPass);
    auto lowPass = LinkwitzRileyQuad::ofChannels (bandLowPass);
    Quad pre (channels[0].preEmphasis, channels[1].preEmphasis, 0.0f, 0.0f);
    const Quad coefficient (emphasisCoefficient), gain (emphasisGain);
    alignas (16) std::array<float, 4> emphasised;

    for (int i = 0; i < numSamples; ++i)
    {
        const auto m = lowPass.lowPass (highPass.highPass (Quad (left[i], right[i], 0.0f, 0.0f)));
        pre = m + coefficient * (pre - m);
        (pre + gain * (m - pre)).store (emphasised.data());
        emphasisedLeft[i] = emphasised[0];
        emphasisedRight[i] = emphasised[1];
    }

    highPass.storeChannels (bandHighPass);
    lowPass.storeChannels (bandLowPass);
    alignas (16) std::array<float, 4> states;
    pre.store (states.data());
    channels[0].preEmphasis = states[0];
    channels[1].preEmphasis = states[1];
}

void CrunchShaper::shapeRun (int channel, const float* emphasised, float* shaped, int numSamples) noexcept
{
    // Long inputs are cut into pieces of at most runCapacity samples, the most that one pass
    // through the 4x stage takes.
    for (int start = 0; start < numSamples; start += runCapacity)
        shapePiece (channel, emphasised + start, shaped + start, std::min (runCapacity, numSamples - start));
}

void CrunchShaper::shapePiece (int channel, const float* emphasised, float* shaped, int numSamples) noexcept
{
    auto& state = channels[static_cast<size_t> (channel)];
    // New input goes in after the history samples, so reads of e[n - d] reach back into the
    // previous run.
    std::copy_n (emphasised, numSamples, state.input.begin() + history);

    // Four spare slots are kept because the four-lane loops write in steps of four and can pass
    // numSamples.
    alignas (16) std::array<float, runCapacity + 4> decimated;
    interpolateAndShape (channel, numSamples);
    decimate (channel, decimated.data(), numSamples);
    deEmphasise (channel, decimated.data(), shaped, numSamples);
    keepHistory (channel, numSamples);
}

void CrunchShaper::shapeRunPair (float* left, float* right, int numSamples) noexcept
{
    for (int start = 0; start < numSamples; start += runCapacity)
    {
        const auto length = std::min (runCapacity, numSamples - start);
        alignas (16) std::array<std::array<float, runCapacity + 4>, maximumChannels> decimated;

        // Both channels go through the 4x stage in turn; only the de-emphasis is interleaved.
        for (int channel = 0; channel < maximumChannels; ++channel)
        {
            const auto* emphasised = (channel == 0 ? left : right) + start;
            std::copy_n (emphasised, length, channels[static_cast<size_t> (channel)].input.begin() + history);
            interpolateAndShape (channel, length);
            decimate (channel, decimated[static_cast<size_t> (channel)].data(), length);
            keepHistory (channel, length);
        }

        deEmphasisePair (decimated[0].data(), decimated[1].data(), left + start, right + start, length);
    }
}

void CrunchShaper::interpolateAndShape (int channel, int numSamples) noexcept
{
    auto& state = channels[static_cast<size_t> (channel)];
    const auto shape = [this] (Quad y) { return quarterTurnSine (clampMagnitude (Quad (drive) * y, halfPi)) * Quad (compensation); };

    // Lanes are four neighbouring base-rate samples n .. n + 3. The three phases read the same
    // inputs e[n - d], so each is loaded once for all three; two running sums per phase (even
    // and odd taps) keep the additions from waiting on one another.
    const auto* taps1 = interpolationTaps.data();
    const auto* taps2 = taps1 + tapsPerPhase * 4;
    const auto* taps3 = taps2 + tapsPerPhase * 4;

    for (int n = 0; n < numSamples; n += 4)
    {
        const auto* e = state.input.data() + history + n; // e[n]; e - d is e[n - d]
        // Phase 0 of the kernel holds only the centre tap, so this phase is the centre tap times
        // e[n - 12]; 48 / 4 gives the 12-sample delay.
        shape (Quad (interpolationCentre) * Quad::loadUnaligned (e - 12)).store (state.shaped[0].data() + history + n);

        Quad even1 (0.0f), odd1 (0.0f), even2 (0.0f), odd2 (0.0f), even3 (0.0f), odd3 (0.0f);
        // d goes up by 2: the even taps multiply a = e[n - d] and the odd taps multiply b = e[n -
        // d - 1].
        for (size_t d = 0; d < tapsPerPhase; d += 2)
        {
            const auto a = Quad::loadUnaligned (e - d);
            const auto b = Quad::loadUnaligned (e - d - 1);
            even1 = even1 + Quad::load (taps1 + 4 * d) * a;
            odd1 = odd1 + Quad::load (taps1 + 4 * d + 4) * b;
            even2 = even2 + Quad::load (taps2 + 4 * d) * a;
            odd2 = odd2 + Quad::load (taps2 + 4 * d + 4) * b;
            even3 = even3 + Quad::load (taps3 + 4 * d) * a;
            odd3 = odd3 + Quad::load (taps3 + 4 * d + 4) * b;
        }
        shape (even1 + odd1).storeUnaligned (state.shaped[1].data() + history + n);
        shape (even2 + odd2).storeUnaligned (state.shaped[2].data() + history + n);
        shape (even3 + odd3).storeUnaligned (state.shaped[3].data() + history + n);
    }
}

void CrunchShaper::decimate (int channel, float* decimated, int numSamples) const noexcept
{
    const auto& state = channels[static_cast<size_t> (channel)];

    // r[n] = sum over j of h[j] s[4n - j]: the centre tap on phase 0, 24 taps on each other
    // phase. The frame of n itself would meet only h[0] = 0, so it is never read.
    // The three phases' sums run side by side, two each (even and odd taps), so no addition
    // waits on the one before it; they are added up in the phases' order.
    const auto* taps1 = decimationTaps.data();
    const auto* taps2 = taps1 + tapsPerPhase * 4;
    const auto* taps3 = taps2 + tapsPerPhase * 4;

    for (int n = 0; n < numSamples; n += 4)
    {
        const auto* s1 = state.shaped[1].data() + history + n - 1; // s[4 (n - 1) + 1]
        const auto* s2 = state.shaped[2].data() + history + n - 1;
        const auto* s3 = state.shaped[3].data() + history + n - 1;
        Quad even1 (0.0f), odd1 (0.0f), even2 (0.0f), odd2 (0.0f), even3 (0.0f), odd3 (0.0f);

        for (size_t k = 0; k < tapsPerPhase; k += 2)
        {
            even1 = even1 + Quad::load (taps1 + 4 * k) * Quad::loadUnaligned (s1 - k);
            odd1 = odd1 + Quad::load (taps1 + 4 * k + 4) * Quad::loadUnaligned (s1 - k - 1);
            even2 = even2 + Quad::load (taps2 + 4 * k) * Quad::loadUnaligned (s2 - k);
            odd2 = odd2 + Quad::load (taps2 + 4 * k + 4) * Quad::loadUnaligned (s2 - k - 1);
            even3 = even3 + Quad::load (taps3 + 4 * k) * Quad::loadUnaligned (s3 - k);
            odd3 = odd3 + Quad::load (taps3 + 4 * k + 4) * Quad::loadUnaligned (s3 - k - 1);
        }

        // Decimation also reduces phase 0 to the centre tap, 12 base samples back, so the two
        // stages together delay by 24 samples.
        const auto centre = Quad (decimationCentre) * Quad::loadUnaligned (state.shaped[0].data() + history + n - 12);
        (((centre + (even1 + odd1)) + (even2 + odd2)) + (even3 + odd3)).store (decimated + n);
    }
}

void CrunchShaper::deEmphasise (int channel, const float* decimated, float* shaped, int numSamples) noexcept
{
    auto& state = channels[static_cast<size_t> (channel)];
    const auto a = emphasisCoefficient;
    auto de = state.deEmphasis;

    for (int n = 0; n < numSamples; ++n)
    {
        // de follows the decimated signal through the same one-pole as the emphasis. The output
        // divides the part above it by emphasisGain instead of multiplying it.
        de = decimated[n] + a * (de - decimated[n]);
        shaped[n] = de + (decimated[n] - de) / emphasisGain;
    }

    state.deEmphasis = de;
}

void CrunchShaper::deEmphasisePair (const float* decimatedLeft, const float* decimatedRight, float* left, float* right, int numSamples) noexcept
{
    // deEmphasise() on both channels in one loop, so each chain runs while the other waits.
    const auto a = emphasisCoefficient;
    auto deLeft = channels[0].deEmphasis, deRight = channels[1].deEmphasis;

    for (int n = 0; n < numSamples; ++n)
    {
        deLeft = decimatedLeft[n] + a * (deLeft - decimatedLeft[n]);
        deRight = decimatedRight[n] + a * (deRight - decimatedRight[n]);
        left[n] = deLeft + (decimatedLeft[n] - deLeft) / emphasisGain;
        right[n] = deRight + (decimatedRight[n] - deRight) / emphasisGain;
    }

    channels[0].deEmphasis = deLeft;
    channels[1].deEmphasis = deRight;
}

void CrunchShaper::keepHistory (int channel, int numSamples) noexcept
{
    auto& state = channels[static_cast<size_t> (channel)];
    const auto from = static_cast<std::ptrdiff_t> (numSamples);

    // The last history samples of the input and of all four shaped lines move to the front for the
    // next run. This must come after decimate(), which reads them.
    std::copy_n (state.input.begin() + from, history, state.input.begin());
    for (auto& line : state.shaped)
        std::copy_n (line.begin() + from, history, line.begin());
}
} // namespace Vexoran
