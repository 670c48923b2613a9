#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <cmath>

namespace Vexoran::Testing
{
inline void fillSine (juce::AudioBuffer<float>& buffer, double frequency, double sampleRate, float amplitude, int startSample = 0)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (ch, i, amplitude * static_cast<float> (std::sin (2.0 * juce::MathConstants<double>::pi * frequency * (i + startSample) / sampleRate)));
}

inline void fillNoise (juce::AudioBuffer<float>& buffer, float amplitude, juce::int64 seed)
{
    juce::Random random (seed);
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (ch, i, amplitude * (random.nextFloat() * 2.0f - 1.0f));
}

inline double rms (const float* data, int numSamples)
{
    double sum = 0.0;
    for (int i = 0; i < numSamples; ++i)
        sum += static_cast<double> (data[i]) * data[i];
    return std::sqrt (sum / std::max (1, numSamples));
}

inline double toDecibels (double gain) { return 20.0 * std::log10 (gain); }

/** Peak of x high-passed at 8 kHz (second order, Q 0.707) over [from, min (to, length)): a
    click shows as a burst there that a clean low sine never has. */
inline double highPassedPeak (const float* x, int length, double sampleRate, int from, int to)
{
    const auto k = std::tan (juce::MathConstants<double>::pi * 8000.0 / sampleRate);
    const auto norm = 1.0 / (1.0 + k / 0.707 + k * k);
    const auto b0 = norm, b1 = -2.0 * norm, a1 = 2.0 * norm * (k * k - 1.0), a2 = norm * (1.0 - k / 0.707 + k * k);
    double s1 = 0.0, s2 = 0.0, peak = 0.0;

    for (int i = 0; i < std::min (length, to); ++i)
    {
        const auto y = b0 * x[i] + s1;
        s1 = b1 * x[i] - a1 * y + s2;
        s2 = b0 * x[i] - a2 * y;
        if (i >= from)
            peak = std::max (peak, std::abs (y));
    }
    return peak;
}

/** Sets a parameter by its value in real units, as the host would. */
inline void setParameter (juce::AudioProcessorValueTreeState& tree, const char* id, float value)
{
    auto* p = tree.getParameter (id);
    jassert (p != nullptr);
    p->setValueNotifyingHost (p->convertTo0to1 (value));
}
} // namespace Vexoran::Testing
