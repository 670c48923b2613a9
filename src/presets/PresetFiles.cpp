/*
 * Turns typed names into usable file names and checks them, reads preset text through a size limit
 * and the UTF-8 and markup gates, and writes files whole. readPresetFile copies the file into
 * memory and hands a stream over it to readPresetText, so files and other streams pass the same
 * gates. replaceFileWithText writes a hidden temporary sibling first and moves it over the target
 * only after the written size checks out.
 */
#include "presets/PresetFiles.h"

#include "diagnostics/FileContent.h"
#include "presets/PresetConstants.h"
#include "presets/PresetDocument.h"

namespace Vexoran
{
namespace
{
bool isDeviceName (const juce::String& stem)
{
    // Matched ignoring case, so "com1" is refused but "COM10" and "CONSOLE" are not.
    static const juce::StringArray deviceNames { "CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2", "COM3", "COM4",
                                                 "COM5", "COM6", "COM7", "COM8", "COM9", "LPT1", "LPT2", "LPT3",
                                                 "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9" };
    return deviceNames.contains (stem, true);
}
} // namespace

juce::String cleanPresetName (const juce::String& typedName)
{
    // Trimming runs last, so the name can still end up empty; isValidPresetName refuses that.
    return juce::File::createLegalFileName (typedName).trim();
}

bool isValidPresetName (const juce::String& name)
{
    // The temporary files written below and the import staging folders also start with a dot.
    if (name.isEmpty() || name.startsWithChar ('.'))
        return false;

    // The limit counts bytes, not characters: 100 two-byte characters pass, 101 do not.
    if (name.getNumBytesAsUTF8() > static_cast<size_t> (Presets::maxPresetNameBytes))
        return false;

    // Only the part before the first dot counts, trimmed: "NUL.txt" and "Con .x" are refused.
    return ! isDeviceName (name.upToFirstOccurrenceOf (".", false, false).trim());
}

bool readPresetText (juce::InputStream& stream, juce::String& text, const std::atomic<bool>* cancel)
{
    juce::MemoryBlock bytes;
    char chunk[Presets::readChunkBytes];

    for (;;)
    {
        // Checked before every read, so a cancel takes effect within one chunk.
        if (cancel != nullptr && cancel->load())
            return false;

        const auto got = stream.read (chunk, static_cast<int> (sizeof (chunk)));
        if (got < 0)
            return false;
        if (got == 0)
            break;

        // Checked before appending, so the buffer never grows past the limit; a stream of exactly
        // 262,144 bytes is accepted.
        if (bytes.getSize() + static_cast<size_t> (got) > Presets::maxDocumentBytes)
            return false;

        bytes.append (chunk, static_cast<size_t> (got));
    }

    juce::String candidate;
    if (! isWellFormedUtf8 (bytes.getData(), bytes.getSize(), candidate))
        return false;

    // The parsed tree is discarded; callers parse the returned text again.
    if (parseGuardedXml (candidate) == nullptr)
        return false;

    // Assigned only on success, so on failure the caller's text is left as it was.
    text = candidate;
    return true;
}

bool readPresetFile (const juce::File& file, juce::String& text)
{
    std::string bytes;
    if (! Diagnostics::readSmallFile (file, Presets::maxDocumentBytes, bytes))
        return false;

    // The stream reads the local copy in place, which outlives it.
    juce::MemoryInputStream stream (bytes.data(), bytes.size(), false);
    return readPresetText (stream, text);
}

bool replaceFileWithText (const juce::File& target, const juce::String& text)
{
    juce::MemoryOutputStream bytes;
    // UTF-8 with no byte order mark and CR LF line ends; bytesOnDisk in the manager repeats this
    // encoding.
    if (! bytes.writeText (text, false, false, "\r\n"))
        return false;

    // The temporary name does not end in ".preset", so a scan never lists a half-written file.
    const auto temporary = target.getParentDirectory().getNonexistentChildFile ("." + target.getFileName() + ".tmp", {}, false);

    const auto written = [&] {
        juce::FileOutputStream out (temporary);
        if (! out.openedOk())
            return false;
        const auto ok = out.write (bytes.getData(), bytes.getDataSize());
        // Flushed before the status is read, so buffered write errors show up.
        out.flush();
        return ok && out.getStatus().wasOk();
    }();

    // A short write does not always show in the stream's status: the size is the final word.
    if (! written || temporary.getSize() != static_cast<juce::int64> (bytes.getDataSize()) || ! temporary.replaceFileIn (target))
    {
        // On any failure the target is left as it was and the temporary file is removed.
        temporary.deleteFile();
        return false;
    }

    return true;
}
} // namespace Vexoran
