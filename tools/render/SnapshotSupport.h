#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace Vexoran::Render
{
inline constexpr int snapshotBlockSize = 512;
inline constexpr double snapshotAudioSeconds = 1.0;

/** Runs the demo loop through a processor in blocks of at most 512, a little at a time, as a
    host's audio thread would while the editor watches; the loop wraps around. */
class DemoFeeder
{
public:
    /** Prepares the processor for stereo at 48 kHz. */
    explicit DemoFeeder (juce::AudioProcessor& processor);

    void play (double seconds);

private:
    juce::AudioProcessor& processor;
    juce::AudioBuffer<float> loop, block;
    juce::MidiBuffer midi;
    int position = 0;
};

/** Prepares the processor and runs the first second of the demo loop through it, so its
    meters stand where that audio puts them. The processor is left prepared. */
void playDemoIntoMeters (juce::AudioProcessor& processor);

/** Writes the image as PNG, replacing the file whole through a temporary file beside it.
    Returns an error message, empty on success. */
juce::String writePngFile (const juce::File& file, const juce::Image& image);
} // namespace Vexoran::Render
