/*
 * Builds ZIP archives byte by byte from ZipEntry descriptions and reads back the DOS time and date
 * fields they store. pack() compresses or copies one entry and computes its CRC and size.
 * assembleZip() writes each local header and its data, builds the central directory in a second
 * stream, then appends that directory and the end record. readZipTimeStamps() walks the same
 * layout using the size fields in the headers.
 */
#include "support/ZipAssembler.h"

#include <array>

namespace Vexoran::Testing
{
namespace
{
// Byte-at-a-time CRC-32 with a table built once. The value is inverted on entry and on exit, so
// passing a previous result continues it and 0 starts a fresh checksum.
uint32_t crc32Update (uint32_t crc, const void* data, size_t size)
{
    static const auto table = [] {
        std::array<uint32_t, 256> t {};
        for (uint32_t i = 0; i < 256; ++i)
        {
            auto c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1u) != 0 ? 0xedb88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();

    crc = ~crc;
    const auto* bytes = static_cast<const uint8_t*> (data);
    for (size_t i = 0; i < size; ++i)
        crc = table[(crc ^ bytes[i]) & 0xffu] ^ (crc >> 8);
    return ~crc;
}

struct Packed
{
    juce::MemoryBlock data;
    uint32_t crc = 0;
    uint32_t size = 0;
};

Packed pack (const ZipEntry& entry)
{
    Packed packed;
    juce::MemoryOutputStream out (packed.data, false);
    std::unique_ptr<juce::OutputStream> compressor;
    if (entry.deflate)
        compressor = std::make_unique<juce::GZIPCompressorOutputStream> (out, 9, juce::GZIPCompressorOutputStream::windowBitsRaw);
    auto& sink = compressor != nullptr ? *compressor : static_cast<juce::OutputStream&> (out);

    if (entry.zeroBytes > 0)
    {
        const juce::HeapBlock<char> zeros (1 << 20, true);
        for (auto left = entry.zeroBytes; left > 0;)
        {
            // Chunks of at most 1 MiB. For example, 3,000,000 zeros go out as 1,048,576, 1,048,576
            // and 902,848 bytes, and each chunk is also fed into the running CRC.
            const auto n = static_cast<size_t> (std::min<juce::int64> (left, 1 << 20));
            sink.write (zeros.get(), n);
            packed.crc = crc32Update (packed.crc, zeros.get(), n);
            left -= static_cast<juce::int64> (n);
        }
        packed.size = static_cast<uint32_t> (entry.zeroBytes);
    }
    else
    {
        sink.write (entry.content.getData(), entry.content.getSize());
        packed.crc = crc32Update (0, entry.content.getData(), entry.content.getSize());
        packed.size = static_cast<uint32_t> (entry.content.getSize());
    }

    if (compressor != nullptr)
        compressor->flush();
    // The compressor is destroyed before the memory stream is flushed, so its last output reaches
    // the block before it is returned.
    compressor.reset();
    out.flush();
    return packed;
}

// JUCE streams write these little-endian, the byte order ZIP uses.
void writeShort (juce::MemoryOutputStream& out, int value) { out.writeShort (static_cast<short> (value)); }
void writeInt (juce::MemoryOutputStream& out, uint32_t value) { out.writeInt (static_cast<int> (value)); }
} // namespace

juce::MemoryBlock assembleZip (const std::vector<ZipEntry>& entries)
{
    // The DOS date packs years since 1980, month and day into bit fields. Time and date are fixed,
    // so the same entries always give the same bytes.
    constexpr int dosTime = 0, dosDate = (2026 - 1980) << 9 | 12 << 5 | 13;
    constexpr int utf8NamesFlag = 0x800;

    juce::MemoryBlock archive;
    juce::MemoryOutputStream out (archive, false);
    juce::MemoryOutputStream directory;

    for (const auto& entry : entries)
    {
        const auto packed = pack (entry);
        // When rawName is set it replaces name in both headers, so bytes that are not valid UTF-8
        // can be stored.
        const auto name = entry.rawName.empty() ? entry.name.toRawUTF8() : entry.rawName.c_str();
        const auto nameLength = static_cast<int> (entry.rawName.empty() ? entry.name.getNumBytesAsUTF8() : entry.rawName.size());
        // The headers may declare an uncompressed size that differs from the bytes actually
        // stored.
        const auto declared = entry.declaredSize.value_or (packed.size);
        const auto method = entry.deflate ? 8 : 0;
        const auto offset = static_cast<uint32_t> (out.getPosition());

        // The fields the local header and the directory record share, from "flags" to the name's length.
        const auto writeSharedFields = [&] (juce::MemoryOutputStream& stream) {
            writeShort (stream, utf8NamesFlag);
            writeShort (stream, method);
            writeShort (stream, dosTime);
            writeShort (stream, dosDate);
            writeInt (stream, packed.crc);
            // The compressed size is the stored byte count; the field after it is the declared
            // uncompressed size.
            writeInt (stream, static_cast<uint32_t> (packed.data.getSize()));
            writeInt (stream, declared);
            writeShort (stream, nameLength);
        };

        writeInt (out, 0x04034b50u);
        writeShort (out, 20);
        writeSharedFields (out);
        writeShort (out, 0);
        out.write (name, static_cast<size_t> (nameLength));
        out.write (packed.data.getData(), packed.data.getSize());

        writeInt (directory, 0x02014b50u);
        writeShort (directory, 20);
        writeShort (directory, 20);
        writeSharedFields (directory);
        writeShort (directory, 0); // extra
        writeShort (directory, 0); // comment
        writeShort (directory, 0); // disk
        writeShort (directory, 0); // internal attributes
        writeInt (directory, 0);   // external attributes
        writeInt (directory, offset);
        directory.write (name, static_cast<size_t> (nameLength));
    }

    const auto directoryOffset = static_cast<uint32_t> (out.getPosition());
    out.write (directory.getData(), directory.getDataSize());
    // End record: two disk numbers, the entry count on this disk and in total, the directory's
    // size and offset, and a zero-length comment.
    writeInt (out, 0x06054b50u);
    writeShort (out, 0);
    writeShort (out, 0);
    writeShort (out, static_cast<int> (entries.size()));
    writeShort (out, static_cast<int> (entries.size()));
    writeInt (out, static_cast<uint32_t> (directory.getDataSize()));
    writeInt (out, directoryOffset);
    writeShort (out, 0);
    out.flush();
    return archive;
}

std::vector<ZipTimeStamp> readZipTimeStamps (const juce::MemoryBlock& archive)
{
    const auto* bytes = static_cast<const uint8_t*> (archive.getData());
    const auto size = archive.getSize();
    // Reads past the end give -1 or 0, so the loops below stop at truncated data instead of
    // reading outside the block.
    const auto u16 = [&] (size_t at) { return at + 2 <= size ? static_cast<int> (bytes[at] | bytes[at + 1] << 8) : -1; };
    const auto u32 = [&] (size_t at) {
        return at + 4 <= size ? static_cast<uint32_t> (u16 (at)) | static_cast<uint32_t> (u16 (at + 2)) << 16 : 0u;
    };

    std::vector<ZipTimeStamp> stamps;
    size_t at = 0;
    // Each local header takes 30 bytes plus the name length, extra length and compressed size. A
    // five-byte name with seven stored bytes puts the next header 42 bytes further on.
    for (; u32 (at) == 0x04034b50u; at += 30 + static_cast<size_t> (u16 (at + 26) + u16 (at + 28)) + u32 (at + 18))
        stamps.push_back ({ u16 (at + 10), u16 (at + 12) });

    // The end record, without an archive comment, closes the file.
    if (size < 22 || u32 (size - 22) != 0x06054b50u)
        return {};
    at = u32 (size - 22 + 16);
    // Each directory record is 46 bytes plus its name, extra and comment lengths.
    for (; u32 (at) == 0x02014b50u; at += 46 + static_cast<size_t> (u16 (at + 28) + u16 (at + 30) + u16 (at + 32)))
        stamps.push_back ({ u16 (at + 12), u16 (at + 14) });
    return stamps;
}
} // namespace Vexoran::Testing
