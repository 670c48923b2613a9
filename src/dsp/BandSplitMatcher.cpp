#include "dsp/BandSplitMatcher.h"

#include "dsp/EnvelopeCoefficient.h"

namespace Vexoran
{
void BandSplitMatcher::prepare (double sampleRate) noexcept
{
    split150.prepare ({ 150.0, 150.0, 150.0, 150.0 }, sampleRate);
    allPass6000.prepare ({ 6000.0, 6000.0, 6000.0, 6000.0 }, sampleRate);
    reset();
}

void BandSplitMatcher::reset() noexcept
{
    split150.reset();
    allPass6000.reset();
    for (auto& allPass : dampPhase)
        allPass.reset();
}

void BandSplitMatcher::process (const juce::dsp::AudioBlock<float>& dry, StageFade::Replay fade, float dampB0) noexcept
{
    const auto channels = std::min (dry.getNumChannels(), static_cast<size_t> (2));
    const auto numSamples = dry.getNumSamples();
    if (channels == 0)
        return;

    // The damp low-pass at tan(pi f / fs) = n lags by atan(t / n). An all-pass at 5n follows it
    // best where it matters, weighed by the damp's own loss: a half mix then stays within
    // 0.25 dB of the two paths in phase, for every damp setting, up to 0.9 x Nyquist. With
    // b0 = n / (n + 1), its coefficient (5n - 1) / (5n + 1) is (6 b0 - 1) / (4 b0 + 1).
    const auto b0 = static_cast<double> (dampB0);
    for (auto& allPass : dampPhase)
        allPass.a = (6.0 * b0 - 1.0) / (4.0 * b0 + 1.0);

    auto* left = dry.getChannelPointer (0);
    auto* right = channels > 1 ? dry.getChannelPointer (1) : nullptr;

    // On copies, so the states stay in registers (see CrunchShaper::emphasise); the damp's
    // all-passes of both channels in one pair (a lone channel's partner runs on silence).
    auto split = split150;
    auto allPass = allPass6000;
    FirstOrderAllPassPair damped (dampPhase[0], dampPhase[1]);
    alignas (16) std::array<float, 4> lows, uppers;

    for (size_t i = 0; i < numSamples; ++i)
    {
        Quad low (0.0f), rest (0.0f);
        split.split (Quad (left[i], right != nullptr ? right[i] : 0.0f, 0.0f, 0.0f), low, rest);
        low.store (lows.data());
        allPass.allPass (rest).store (uppers.data());

        const auto position = fade.advance();
        const auto weight = position >= 1.0f ? 1.0f : fadeCurve (position);

        std::array<float, 2> phased;
        damped.processSample (DoublePair::fromFloats (uppers[0], uppers[1])).toFloats (phased[0], phased[1]);

        for (size_t ch = 0; ch < channels; ++ch)
        {
            auto* data = ch == 0 ? left : right;
            const auto matched = lows[ch] + phased[ch];
            data[i] = position >= 1.0f ? matched : data[i] + (matched - data[i]) * weight;
        }
    }

    split150 = split;
    allPass6000 = allPass;
    damped.storeInto (dampPhase[0], dampPhase[1]);
}
} // namespace Vexoran
