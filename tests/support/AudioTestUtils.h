#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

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

/** Sets a parameter by its value in real units, as the host would. */
inline void setParameter (juce::AudioProcessorValueTreeState& tree, const char* id, float value)
{
    auto* p = tree.getParameter (id);
    jassert (p != nullptr);
    p->setValueNotifyingHost (p->convertTo0to1 (value));
}
} // namespace Vexoran::Testing
