#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace Vexoran::Render
{
inline constexpr double demoSampleRate = 48000.0;

/** A short drum loop (kick, snare, hats) in stereo at 48 kHz, the same every time. */
juce::AudioBuffer<float> synthesiseDemoLoop (int bars = 4, double beatsPerMinute = 112.0);
} // namespace Vexoran::Render
