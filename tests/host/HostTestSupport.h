#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

namespace Vexoran::HostTesting
{
/** A fresh folder under the test's temporary home, removed with the object. */
struct ScratchFolder
{
    ScratchFolder();
    ~ScratchFolder();
    juce::File file (const juce::String& name) const { return folder.getChildFile (name); }
    juce::File folder;
};

struct Audio
{
    juce::AudioBuffer<float> buffer;
    double sampleRate = 0.0;
};

bool writeWav (const juce::File& file, const juce::AudioBuffer<float>& buffer, double sampleRate, int bits = 32);
Audio readAudio (const juce::File& file);

/** A mono 16-bit WAV of white noise at 44.1 kHz, written a second at a time: long inputs
    without holding them in memory. */
bool writeNoiseWav (const juce::File& file, int seconds);

/** The binaries under test: the build's own, or installed ones named in the environment
    (VEXORAN_TEST_VST3, VEXORAN_TEST_LV2, VEXORAN_TEST_STANDALONE, VEXORAN_TEST_RENDER_TOOL),
    as the package check does with the system folders. */
juce::String vst3Bundle();
juce::String lv2Bundle();
juce::String standaloneProgram();
juce::String renderTool();

/** Where a program's art lives: Resources/art beside it, or PREFIX/share/vexoran/art for a
    program installed in PREFIX/bin (the product's own rule, restated for the installed layout). */
juce::File programArtFolder (const juce::File& program);

struct ToolRun
{
    int exitCode = -1;
    juce::String output; // stdout and stderr together
};

/** Runs vexoran-render with the arguments and waits for it. */
ToolRun runRenderTool (const juce::StringArray& arguments);

/** Loads the first plug-in found in the bundle with the format, prepared for the rate and block size. */
std::unique_ptr<juce::AudioPluginInstance> loadPlugin (juce::AudioPluginFormat& format, const juce::String& bundle, double sampleRate,
                                                       int blockSize, juce::String& error);

/** Runs the instance over the input in blocks and returns the raw output (latency kept). */
juce::AudioBuffer<float> processInBlocks (juce::AudioPluginInstance& plugin, const juce::AudioBuffer<float>& input, int blockSize);

/** Sets a hosted parameter from its display text, as a host's text entry would. */
bool setParameterFromText (juce::AudioPluginInstance& plugin, const juce::String& name, const juce::String& text);

/** Largest absolute difference between a and b, with b shifted left by `offset` samples. */
float maximumDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int offset, int length);
} // namespace Vexoran::HostTesting
