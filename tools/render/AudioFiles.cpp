/*
 * Reads a whole WAV, AIFF or FLAC file into memory, writes a WAV through a temporary file that
 * replaces its target only on commit, and tells whether two paths reach the same file on disk.
 * readAudioFile stops at the first problem and puts its message in LoadedAudio.error. WavOutput
 * keeps its first failure in error, after which write returns false and commit returns that
 * message without touching the target. A WavOutput is built, fed with write in sample order, then
 * committed.
 */
#include "AudioFiles.h"

#include <sys/stat.h>

namespace Vexoran::Render
{
namespace
{
// Lengths must stay below 2^31 frames so that the int cast when sizing the buffer keeps the value.
constexpr juce::int64 maximumFrames = juce::int64 (1) << 31;
}

LoadedAudio readAudioFile (const juce::File& file)
{
    LoadedAudio loaded;
    const auto name = "'" + file.getFullPathName() + "'";

    // A folder is caught first, so its message can point at --out-dir rather than calling the
    // folder an unreadable file.
    if (file.isDirectory())
    {
        loaded.error = "cannot open " + name + ": it is a folder; to render the audio files in it, name an output folder with --out-dir";
        return loaded;
    }
    if (! file.existsAsFile())
    {
        loaded.error = "cannot open " + name + ": no such file";
        return loaded;
    }

    // Only these three formats are registered, so any other file yields no reader.
    juce::AudioFormatManager formats;
    formats.registerFormat (new juce::WavAudioFormat(), true);
    formats.registerFormat (new juce::AiffAudioFormat(), false);
    formats.registerFormat (new juce::FlacAudioFormat(), false);

    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr)
    {
        loaded.error = "cannot read " + name + ": not a readable WAV, AIFF or FLAC file";
        return loaded;
    }

    const auto channels = static_cast<int> (reader->numChannels);
    if (channels != 1 && channels != 2)
    {
        loaded.error = name + " has " + juce::String (channels) + " channels; only mono and stereo are supported";
        return loaded;
    }

    // Empty files, lengths too long for an int and a missing sample rate all get the same message.
    if (reader->lengthInSamples <= 0 || reader->lengthInSamples >= maximumFrames || reader->sampleRate <= 0.0)
    {
        loaded.error = name + " holds no usable audio";
        return loaded;
    }

    loaded.audio.setSize (channels, static_cast<int> (reader->lengthInSamples));
    // Reads the whole file from frame 0 in one call; the two true flags take both the left and the
    // right channel from the reader.
    if (! reader->read (&loaded.audio, 0, loaded.audio.getNumSamples(), 0, true, true))
    {
        loaded.error = "cannot read " + name + ": the file is damaged";
        return loaded;
    }

    // The rate is set only on success, so a failed result keeps 0.0.
    loaded.sampleRate = reader->sampleRate;
    return loaded;
}

// TemporaryFile names a sibling of the target; the target itself is not opened here.
WavOutput::WavOutput (const juce::File& file, double sampleRate, int channels, int bitDepth)
    : target (file), temporary (file)
{
    auto stream = temporary.getFile().createOutputStream();
    if (stream == nullptr)
    {
        error = "cannot write '" + target.getFullPathName() + "'";
        return;
    }

    juce::WavAudioFormat wav;
    // The writer gets a raw pointer to the stream; if it cannot be made, the stream is still owned
    // by the local unique_ptr and is deleted on return.
    writer.reset (wav.createWriterFor (stream.get(), sampleRate, static_cast<unsigned int> (channels), bitDepth, {}, 0));
    if (writer == nullptr)
    {
        error = "cannot write a " + juce::String (bitDepth) + "-bit WAV at " + juce::String (sampleRate) + " Hz";
        return;
    }
    stream.release(); // the writer owns the stream now
}

WavOutput::~WavOutput()
{
    writer.reset(); // closes the file before the temporary object deletes it
}

bool WavOutput::write (const juce::AudioBuffer<float>& audio, int start, int numSamples)
{
    // writer is null only when error is set, so once error is empty writer can be used; any
    // earlier failure makes every later write return false.
    if (error.isNotEmpty())
        return false;

    if (! writer->writeFromAudioSampleBuffer (audio, start, numSamples))
    {
        error = "cannot write '" + target.getFullPathName() + "': the disk refused the data";
        return false;
    }
    return true;
}

juce::String WavOutput::commit()
{
    if (error.isNotEmpty())
        return error;

    // The writer completes the header's sizes as it closes.
    writer.reset();
    // On failure the message is kept in error and returned.
    if (! temporary.overwriteTargetFileWithTemporary())
        error = "cannot replace '" + target.getFullPathName() + "'";
    return error;
}

// Equal paths answer at once, even for paths that do not exist; otherwise both must stat and share
// device and inode, so a path missing on either side gives false.
bool isSameFile (const juce::File& a, const juce::File& b)
{
    if (a == b)
        return true;

    struct stat sa {}, sb {};
    if (stat (a.getFullPathName().toRawUTF8(), &sa) != 0 || stat (b.getFullPathName().toRawUTF8(), &sb) != 0)
        return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}
} // namespace Vexoran::Render
