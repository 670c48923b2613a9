/*
 * Helpers for tests that drive the built binaries. They provide a scratch folder under the test's
 * temporary home, WAV writing and reading through JUCE's audio formats, and the binaries'
 * locations from the environment or build-time paths. They also run the render tool, load a
 * plug-in instance, process audio in blocks and compare buffers. Each function stands alone, and
 * their only shared state is the files they write.
 */
#include "host/HostTestSupport.h"

#include "support/TestEnvironment.h"

#include <cstdlib>

namespace Vexoran::HostTesting
{
// getNonexistentChildFile picks an unused name starting with scratch, so two scratch folders alive
// at once never coincide.
ScratchFolder::ScratchFolder()
    : folder (juce::File (juce::String (Vexoran::Testing::temporaryHome())).getNonexistentChildFile ("scratch", ""))
{
    folder.createDirectory();
}

ScratchFolder::~ScratchFolder() { folder.deleteRecursively(); }

bool writeWav (const juce::File& file, const juce::AudioBuffer<float>& buffer, double sampleRate, int bits)
{
    // The old file is deleted first because a JUCE file output stream appends to an existing file
    // instead of replacing it.
    file.deleteFile();
    auto stream = file.createOutputStream();
    if (stream == nullptr)
        return false;

    juce::WavAudioFormat wav;
    // The writer owns the stream only if it is created, so the pointer is released into raw and
    // deleted by hand when creation fails.
    auto* raw = stream.release();
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (raw, sampleRate, static_cast<unsigned int> (buffer.getNumChannels()), bits, {}, 0));
    if (writer == nullptr)
    {
        delete raw;
        return false;
    }
    // The writer is destroyed on return, which finishes the file after the samples are written.
    return writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
}

bool writeNoiseWav (const juce::File& file, int seconds)
{
    constexpr int rate = 44100;
    file.deleteFile();
    auto stream = file.createOutputStream();
    if (stream == nullptr)
        return false;

    juce::WavAudioFormat wav;
    // Here the stream is released only after the writer exists, so on failure the unique_ptr still
    // owns and closes it.
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), rate, 1, 16, {}, 0));
    if (writer == nullptr)
        return false;
    stream.release();

    // The fixed seed makes the same number of seconds give the same file on every run.
    juce::Random random (42);
    // One one-second buffer is refilled and written on each pass, so memory stays at 44100 samples
    // however long the file is.
    juce::AudioBuffer<float> second (1, rate);
    for (int s = 0; s < seconds; ++s)
    {
        for (int i = 0; i < rate; ++i)
            second.setSample (0, i, 0.5f * (random.nextFloat() * 2.0f - 1.0f));
        if (! writer->writeFromAudioSampleBuffer (second, 0, rate))
            return false;
    }
    return true;
}

Audio readAudio (const juce::File& file)
{
    Audio audio;
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    // A missing or unreadable file gives an empty buffer and a sample rate of 0.
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr)
        return audio;

    audio.buffer.setSize (static_cast<int> (reader->numChannels), static_cast<int> (reader->lengthInSamples));
    reader->read (&audio.buffer, 0, audio.buffer.getNumSamples(), 0, true, true);
    audio.sampleRate = reader->sampleRate;
    return audio;
}

namespace
{
juce::String fromEnvironmentOr (const char* name, const char* builtPath)
{
    const auto* value = std::getenv (name);
    // An unset or empty variable falls back to the path compiled into the build.
    return value != nullptr && *value != 0 ? juce::String (value) : juce::String (builtPath);
}
} // namespace

juce::String vst3Bundle() { return fromEnvironmentOr ("VEXORAN_TEST_VST3", VEXORAN_VST3_BUNDLE); }
juce::String lv2Bundle() { return fromEnvironmentOr ("VEXORAN_TEST_LV2", VEXORAN_LV2_BUNDLE); }
juce::String standaloneProgram() { return fromEnvironmentOr ("VEXORAN_TEST_STANDALONE", VEXORAN_STANDALONE_APP); }
juce::String renderTool() { return fromEnvironmentOr ("VEXORAN_TEST_RENDER_TOOL", VEXORAN_RENDER_TOOL); }

juce::File programArtFolder (const juce::File& program)
{
    const auto folder = program.getParentDirectory();
    // For example, /usr/bin/vexoran-render gives /usr/share/vexoran/art, while
    // build/vexoran-render gives build/Resources/art.
    if (folder.getFileName() == "bin")
        return folder.getSiblingFile ("share").getChildFile ("vexoran/art");
    return folder.getChildFile ("Resources/art");
}

ToolRun runRenderTool (const juce::StringArray& arguments)
{
    ToolRun run;
    juce::StringArray command { renderTool() };
    command.addArray (arguments);

    juce::ChildProcess process;
    // If the process cannot start, exitCode stays -1 and output stays empty.
    if (! process.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return run;

    // Reading all the output drains the pipe until the tool closes it. The wait then allows up to
    // 60 s before the exit code is read.
    run.output = process.readAllProcessOutput();
    process.waitForProcessToFinish (60000);
    run.exitCode = static_cast<int> (process.getExitCode());
    return run;
}

std::unique_ptr<juce::AudioPluginInstance> loadPlugin (juce::AudioPluginFormat& format, const juce::String& bundle, double sampleRate,
                                                       int blockSize, juce::String& error)
{
    juce::OwnedArray<juce::PluginDescription> types;
    // The bundle string may also be an LV2 plug-in URI, as the LV2 test passes. The first
    // description found is the one loaded.
    format.findAllTypesForFile (types, bundle);
    if (types.isEmpty())
    {
        error = "no plug-in found in " + bundle;
        return {};
    }

    // On failure createInstanceFromDescription fills error and returns null, and callers check for
    // that.
    auto instance = format.createInstanceFromDescription (*types[0], sampleRate, blockSize, error);
    return instance;
}

juce::AudioBuffer<float> processInBlocks (juce::AudioPluginInstance& plugin, const juce::AudioBuffer<float>& input, int blockSize)
{
    const auto channels = input.getNumChannels();
    const auto length = input.getNumSamples();
    juce::AudioBuffer<float> output (channels, length);
    // The block has at least as many channels as the plug-in's outputs. Only the input's channels
    // are filled and copied back, and any extra channels stay zero.
    juce::AudioBuffer<float> block (std::max (channels, plugin.getTotalNumOutputChannels()), blockSize);
    juce::MidiBuffer midi;

    for (int start = 0; start < length; start += blockSize)
    {
        // The last block may be short: 1000 samples at 512 give blocks of 512 and 488.
        const auto n = std::min (blockSize, length - start);
        // Keeping the allocation avoids reallocating on the short last block. The clear zeroes
        // channels beyond the input's channel count.
        block.setSize (block.getNumChannels(), n, false, false, true);
        block.clear();
        for (int ch = 0; ch < channels; ++ch)
            block.copyFrom (ch, 0, input, ch, start, n);

        plugin.processBlock (block, midi);

        for (int ch = 0; ch < channels; ++ch)
            output.copyFrom (ch, start, block, ch, 0, n);
    }
    return output;
}

bool setParameterFromText (juce::AudioPluginInstance& plugin, const juce::String& name, const juce::String& text)
{
    for (auto* p : plugin.getParameters())
        if (p->getName (100) == name)
        {
            // getValueForText turns the text into a normalised value, which is then set as a host
            // change.
            p->setValueNotifyingHost (p->getValueForText (text));
            return true;
        }
    return false;
}

float maximumDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int offset, int length)
{
    float worst = 0.0f;
    // Compares a[i] with b[i + offset] over the channels both have, so the caller must keep offset
    // + length within b. With offset 1056, b delayed by 1056 samples lines up with a.
    for (int ch = 0; ch < std::min (a.getNumChannels(), b.getNumChannels()); ++ch)
        for (int i = 0; i < length; ++i)
            worst = std::max (worst, std::abs (a.getSample (ch, i) - b.getSample (ch, i + offset)));
    return worst;
}
} // namespace Vexoran::HostTesting
