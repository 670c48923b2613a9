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

/** A WAV file (32 = float, 16/24 = integer PCM) written a stretch at a time into a temporary
    file beside it ("<name>_temp<hex>.wav"). Only commit() replaces the file; until then it
    stays as it was, and the temporary file goes with the object. */
class WavOutput
{
public:
    WavOutput (const juce::File& file, double sampleRate, int channels, int bitDepth);
    ~WavOutput();

    /** Empty when the temporary file is open for writing. */
    const juce::String& getError() const noexcept { return error; }

    /** Appends `numSamples` samples of every channel from `start`; false once anything failed. */
    bool write (const juce::AudioBuffer<float>& audio, int start, int numSamples);

    /** Finishes the file and moves it over the target. Returns an error message, empty on success. */
    juce::String commit();

    const juce::File& getTemporaryFile() const noexcept { return temporary.getFile(); }

private:
    const juce::File target;
    juce::TemporaryFile temporary;
    std::unique_ptr<juce::AudioFormatWriter> writer; // after temporary: closed before the file goes
    juce::String error;

    JUCE_DECLARE_NON_COPYABLE (WavOutput)
};

/** True when both paths name the same file on disk (symbolic links and hard links included). */
bool isSameFile (const juce::File& a, const juce::File& b);
} // namespace Vexoran::Render
