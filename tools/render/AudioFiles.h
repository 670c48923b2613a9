#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

namespace Vexoran::Render
{
struct LoadedAudio
{
    juce::AudioBuffer<float> audio;
    double sampleRate = 0.0;
    juce::String error;
};

/** Reads a WAV, AIFF or FLAC file whole. */
LoadedAudio readAudioFile (const juce::File& file);

/** Writes a WAV file (32 = float, 16/24 = integer PCM) through a temporary file beside it.
    Returns an error message, empty on success. */
juce::String writeWavFile (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate, int bitDepth);

/** True when both paths name the same file on disk (symbolic links and hard links included). */
bool isSameFile (const juce::File& a, const juce::File& b);
} // namespace Vexoran::Render
