#include "dsp/TapeModule.h"

#include <cmath>

namespace Vexoran
{
namespace
{
constexpr int mask = TapeModule::ringSize - 1;
constexpr float twoPi = juce::MathConstants<float>::twoPi;
constexpr int wet0 = 0, wetOthers = 1, dry0 = 2, dryOthers = 3;

void advancePhase (float& phase, float increment) noexcept
{
    phase += increment;
    if (phase > twoPi)
        phase -= twoPi;
}
} // namespace

TapeModule::TapeModule() = default;

void TapeModule::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = spec.sampleRate;
    rings.assign (4 * static_cast<size_t> (ringSize), 0.0f);
    saturationRamp.reset (static_cast<int> (std::floor (0.02 * sampleRate)));
    saturationRamp.setCurrentAndTargetValue (saturation);
    reset();
}

void TapeModule::reset() noexcept
{
    std::fill (rings.begin(), rings.end(), 0.0f);
    writePosition = 0;
    wowPhase1 = wowPhase2 = flutterPhase1 = flutterPhase2 = 0.0f;
    drift = flutterNoise = scrape = HeldRandom {};
    dropoutGain = dropoutTarget = 1.0f;
    dropoutCounter = 0;
    wearState = {};
    saturationRamp.setCurrentAndTargetValue (saturation);
}

int TapeModule::getBaseDelay() const noexcept
{
    return static_cast<int> (0.022 * sampleRate + 0.5);
}

float TapeModule::uniform() noexcept
{
    return std::min (random.nextFloat(), 0.9999999f);
}

TapeModule::Saturation TapeModule::Saturation::at (float rampValue) noexcept
{
    const auto s = rampValue * 0.01f;
    Saturation sat;
    sat.g = std::pow (10.0f, 0.3f * std::pow (s, 1.2f));
    sat.o = std::pow (std::max (sat.g, 1.0f), 0.4f);
    sat.p = std::pow (s, 0.6f);
    return sat;
}

float TapeModule::Saturation::apply (float y) const noexcept
{
    const auto v = g * y;
    return (std::tanh (v) - 0.1f * std::tanh (v * v)) / o * p + y * (1.0f - p);
}

float TapeModule::readInterpolated (const float* ring, double position) noexcept
{
    const auto floorPosition = std::floor (position);
    const auto f = static_cast<float> (position - floorPosition);
    const auto i = static_cast<int> (floorPosition) & mask;

    const auto a = ring[(i - 1) & mask];
    const auto b = ring[i];
    const auto c = ring[(i + 1) & mask];
    const auto d = ring[(i + 2) & mask];
    return b + 0.5f * f * (c - a + f * (2.0f * a - 5.0f * b + 4.0f * c - d + f * (3.0f * (b - c) + d - a)));
}

void TapeModule::process (const juce::dsp::AudioBlock<float>& wet) noexcept
{
    process (wet, nullptr);
}

void TapeModule::processQuiet (const juce::dsp::AudioBlock<float>& wet, const juce::dsp::AudioBlock<float>* dry) noexcept
{
    const auto delay = getBaseDelay();
    const auto numChannels = wet.getNumChannels();

    for (size_t i = 0; i < wet.getNumSamples(); ++i)
    {
        const auto readPosition = (writePosition - delay) & mask;

        for (size_t ch = 0; ch < numChannels; ++ch)
        {
            auto* w = ring (ch == 0 ? wet0 : wetOthers);
            w[writePosition] = wet.getSample (static_cast<int> (ch), static_cast<int> (i));
            wet.setSample (static_cast<int> (ch), static_cast<int> (i), w[readPosition]);

            if (dry != nullptr && ch < dry->getNumChannels())
            {
                auto* d = ring (ch == 0 ? dry0 : dryOthers);
                d[writePosition] = dry->getSample (static_cast<int> (ch), static_cast<int> (i));
                dry->setSample (static_cast<int> (ch), static_cast<int> (i), d[readPosition]);
            }
        }

        writePosition = (writePosition + 1) & mask;
    }
}

void TapeModule::processBypass (const juce::dsp::AudioBlock<float>& block) noexcept
{
    if (rings.empty())
        return;

    const auto delay = getBaseDelay();

    for (size_t i = 0; i < block.getNumSamples(); ++i)
    {
        const auto readPosition = (writePosition - delay) & mask;

        for (size_t ch = 0; ch < block.getNumChannels(); ++ch)
        {
            auto* data = block.getChannelPointer (ch);
            const auto x = data[i];
            ring (ch == 0 ? wet0 : wetOthers)[writePosition] = x;
            auto* d = ring (ch == 0 ? dry0 : dryOthers);
            d[writePosition] = x;
            data[i] = d[readPosition];
        }

        writePosition = (writePosition + 1) & mask;
    }
}

void TapeModule::process (const juce::dsp::AudioBlock<float>& wet, const juce::dsp::AudioBlock<float>* dry) noexcept
{
    if (rings.empty() || wet.getNumChannels() == 0 || wet.getNumSamples() == 0)
        return;

    if (saturation != saturationRamp.getTargetValue())
        saturationRamp.setTargetValue (saturation);

    const bool rampMoving = saturationRamp.isSmoothing();
    if (saturation == 0.0f && wow == 0.0f && flutter == 0.0f && wear == 0.0f && flux == 0.0f && ! rampMoving)
    {
        processQuiet (wet, dry);
        return;
    }

    const auto fs = static_cast<float> (sampleRate);
    const auto wearAmount = wear / 100.0f;
    const auto fluxAmount = flux / 100.0f;

    auto sat = Saturation::at (saturationRamp.getCurrentValue());
    const auto wowDepth = std::min (1.0f, wow / 100.0f + 0.45f * fluxAmount);
    const auto flutterDepth = std::min (1.0f, flutter / 100.0f + 0.45f * fluxAmount);
    const auto wearCoefficient = std::exp (-twoPi * (20000.0f - 17500.0f * wearAmount) / fs);

    const auto baseDelay = getBaseDelay();
    const auto excursion = static_cast<float> (std::max (baseDelay - 8, 0));

    const auto a1 = 0.012f * wowDepth * fs;
    const auto a2 = 0.0045f * wowDepth * fs;
    const auto a3 = 0.0015f * flutterDepth * fs;
    const auto a4 = 0.0007f * flutterDepth * fs;

    const auto wowIncrement1 = twoPi * wowRate1 * (1.0f + 0.35f * fluxAmount) / fs;
    const auto wowIncrement2 = twoPi * wowRate2 * (1.0f + 0.55f * fluxAmount) / fs;
    const auto jitter1 = 0.35f * fluxAmount;
    const auto jitter2 = 0.55f * fluxAmount;

    const auto driftHold = static_cast<int> (0.5 * sampleRate);
    const auto noiseHold = static_cast<int> (0.012 * sampleRate);
    const auto dropoutHold = static_cast<int> (0.025 * sampleRate);
    const auto scrapeMinimum = static_cast<int> (0.06 * sampleRate);
    const auto scrapeRandomRange = std::max (1, static_cast<int> (0.14 * sampleRate));

    const auto driftRange = 0.7f * fluxAmount + 0.3f;
    const auto dropoutDepth = 0.45f * wearAmount * wearAmount;

    const auto numChannels = wet.getNumChannels();
    const auto dryChannels = dry != nullptr ? dry->getNumChannels() : 0;

    for (size_t i = 0; i < wet.getNumSamples(); ++i)
    {
        if (drift.counter < driftHold)
            ++drift.counter;
        else
        {
            drift.target = (uniform() - 0.5f) * 2.0f * driftRange;
            drift.counter = 0;
        }
        drift.smoothed += (drift.target - drift.smoothed) * 0.00006f;

        advancePhase (wowPhase1, wowIncrement1);
        advancePhase (wowPhase2, wowIncrement2);

        if (flutterNoise.counter < noiseHold)
            ++flutterNoise.counter;
        else
        {
            flutterNoise.target = (uniform() - 0.5f) * 2.0f;
            flutterNoise.counter = 0;
        }
        flutterNoise.smoothed += (flutterNoise.target - flutterNoise.smoothed) * 0.06f;

        const auto n = flutterNoise.smoothed;
        advancePhase (flutterPhase1, twoPi * flutterRate1 * (1.0f + n * jitter1) / fs);
        advancePhase (flutterPhase2, twoPi * flutterRate2 * (1.0f + n * jitter2) / fs);

        if (scrape.counter > 1)
            --scrape.counter;
        else
        {
            scrape.counter = scrapeMinimum + random.nextInt (scrapeRandomRange);
            scrape.target = (uniform() - 0.5f) * 2.0f * fluxAmount * 0.0035f * fs;
        }
        scrape.smoothed += (scrape.target - scrape.smoothed) * 0.0004f;

        if (dropoutCounter > 1)
            --dropoutCounter;
        else
        {
            dropoutTarget = 1.0f - dropoutDepth * uniform();
            dropoutCounter = dropoutHold;
        }
        dropoutGain += (dropoutTarget - dropoutGain) * 0.02f;

        const auto modulation = (a4 * std::sin (flutterPhase2) + a3 * std::sin (flutterPhase1) + 0.4f * a1 * drift.smoothed
                                 + a1 * std::sin (wowPhase1) + 0.7f * a2 * std::sin (wowPhase2) + scrape.smoothed)
                                * depthScale;
        const auto m = juce::jlimit (-excursion, excursion, modulation);
        const auto d = juce::jlimit (4.0f, 16380.0f, static_cast<float> (baseDelay) + m);
        const auto position = static_cast<double> (writePosition) - static_cast<double> (d) + ringSize;

        if (rampMoving)
            sat = Saturation::at (saturationRamp.getNextValue());

        for (size_t ch = 0; ch < numChannels; ++ch)
        {
            const auto others = ch > 0;
            auto* w = ring (others ? wetOthers : wet0);
            auto* data = wet.getChannelPointer (ch);

            w[writePosition] = data[i];
            auto y = sat.apply (readInterpolated (w, position));

            if (wearAmount > 0.0f)
            {
                auto& state = wearState[others ? 1 : 0];
                state = y * (1.0f - wearCoefficient) + state * wearCoefficient;
                y = state * wearAmount + y * (1.0f - wearAmount);
            }

            data[i] = y * dropoutGain;

            if (ch < dryChannels)
            {
                auto* r = ring (others ? dryOthers : dry0);
                auto* dryData = dry->getChannelPointer (ch);
                r[writePosition] = dryData[i];
                dryData[i] = readInterpolated (r, position);
            }
        }

        writePosition = (writePosition + 1) & mask;
    }
}
} // namespace Vexoran
