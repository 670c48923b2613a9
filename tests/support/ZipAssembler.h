#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Vexoran::Testing
{
/** One entry of a hand-assembled archive. JUCE's ZIP writer will not produce the hostile
    layouts the import must refuse (duplicate names, "..", backslashes, sizes that lie), so
    the tests write the format themselves. */
struct ZipEntry
{
    juce::String name;
    juce::MemoryBlock content;
    bool deflate = true;
    juce::int64 zeroBytes = 0;                 // when > 0, the content is this many zero bytes, never held in memory
    std::optional<uint32_t> declaredSize;      // the uncompressed size written in the headers, when it should lie
    std::string rawName;                       // when set, written instead of name: bytes that need not be UTF-8
};

inline ZipEntry zipEntry (const juce::String& name, const juce::String& text, bool deflate = true)
{
    return { name, juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8()), deflate, 0, std::nullopt, {} };
}

/** A standard ZIP archive (local headers, central directory, end record) of the entries in order. */
juce::MemoryBlock assembleZip (const std::vector<ZipEntry>& entries);

/** The DOS time and date fields of every entry as stored: local headers first, in archive order,
    then the central directory's records. Empty when the bytes do not parse as an archive. */
struct ZipTimeStamp
{
    int time = 0;
    int date = 0;
};
std::vector<ZipTimeStamp> readZipTimeStamps (const juce::MemoryBlock& archive);

inline bool writeZip (const juce::File& file, const std::vector<ZipEntry>& entries)
{
    const auto archive = assembleZip (entries);
    return file.replaceWithData (archive.getData(), archive.getSize());
}
} // namespace Vexoran::Testing
