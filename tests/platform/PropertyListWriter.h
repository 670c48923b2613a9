/*
 * Each method appends one object to a vector and returns its index, which other objects use as
 * their reference. Indices are plain ints, so a reference can name any index, including one not
 * yet added or the referring object itself. Scalar helpers encode their bytes at once, while array
 * and dictionary keep reference lists until build. build writes objects in index order, records
 * each start offset, and chooses reference and offset widths from the object count and the table's
 * position.
 */
#pragma once

// Writes binary property lists for tests, straight from the layout of the format: the
// "bplist00" header, the objects, the offset table and the 32-byte trailer. Objects are added
// one by one and referred to by their index, so tests can also build shared, cyclic or
// otherwise hostile structures (raw() takes any object bytes).

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace Vexoran::Testing
{
class BinaryPropertyList
{
public:
    // Picks the smallest of 1, 2, 4 or 8 bytes for a non-negative value. Negatives always take 8
    // bytes as their two's complement pattern, so −5 becomes 0xFFFFFFFFFFFFFFFB.
    int integer (std::int64_t value)
    {
        if (value >= 0 && value <= 0xff)
            return raw (marker (0x10, 0) + bigEndian (static_cast<std::uint64_t> (value), 1));
        if (value >= 0 && value <= 0xffff)
            return raw (marker (0x10, 1) + bigEndian (static_cast<std::uint64_t> (value), 2));
        if (value >= 0 && value <= 0xffffffffLL)
            return raw (marker (0x10, 2) + bigEndian (static_cast<std::uint64_t> (value), 4));
        return raw (marker (0x10, 3) + bigEndian (static_cast<std::uint64_t> (value), 8));
    }

    // Low nibble 4 means 16 bytes: the high half, then the low half, each big-endian.
    int unsigned128 (std::uint64_t high, std::uint64_t low) { return raw (marker (0x10, 4) + bigEndian (high, 8) + bigEndian (low, 8)); }

    // Copies the double's bits into an integer so they are written big-endian whatever the host
    // byte order.
    int real (double value)
    {
        std::uint64_t bits = 0;
        std::memcpy (&bits, &value, sizeof (bits));
        return raw (marker (0x20, 3) + bigEndian (bits, 8));
    }

    int real32 (float value)
    {
        std::uint32_t bits = 0;
        std::memcpy (&bits, &value, sizeof (bits));
        return raw (marker (0x20, 2) + bigEndian (bits, 4));
    }

    // Booleans are single marker bytes with no payload: 0x09 for true, 0x08 for false.
    int boolean (bool value) { return raw (std::string (1, static_cast<char> (value ? 0x09 : 0x08))); }
    int data (const std::string& bytes) { return raw (counted (0x40, bytes.size()) + bytes); }
    int ascii (const std::string& text) { return raw (counted (0x50, text.size()) + text); }

    int utf16 (const std::u16string& text)
    {
        std::string body;
        for (const auto unit : text)
            body += bigEndian (unit, 2);
        return raw (counted (0x60, text.size()) + body);
    }

    int array (std::vector<int> elements) { return add ({ 0xa0, std::move (elements), {} }); }

    // Writes every key reference first, then every value reference in the same order. The stored
    // count is the number of pairs, which build gets by halving the list.
    int dictionary (const std::vector<std::pair<int, int>>& keyValues)
    {
        Object o { 0xd0, {}, {} };
        for (const auto& kv : keyValues)
            o.references.push_back (kv.first);
        for (const auto& kv : keyValues)
            o.references.push_back (kv.second);
        return add (std::move (o));
    }

    /** A dictionary from ASCII keys to objects already added. */
    int dictionaryOf (const std::vector<std::pair<std::string, int>>& entries)
    {
        std::vector<std::pair<int, int>> keyValues;
        for (const auto& e : entries)
            keyValues.emplace_back (ascii (e.first), e.second);
        return dictionary (keyValues);
    }

    int raw (std::string bytes) { return add ({ 0, {}, std::move (bytes) }); }

    std::string build (int topObject) const
    {
        const auto referenceSize = objects.size() <= 0xff ? 1u : 2u;
        std::string out = "bplist00";
        std::vector<std::uint64_t> offsets;

        for (const auto& o : objects)
        {
            // Offsets are recorded before each object is appended, so entry i is where object i
            // starts.
            offsets.push_back (out.size());
            if (o.marker == 0)
            {
                out += o.bytes;
                continue;
            }

            const auto count = o.marker == 0xd0 ? o.references.size() / 2 : o.references.size();
            out += counted (o.marker, count);
            for (const auto r : o.references)
                out += bigEndian (static_cast<std::uint64_t> (r), referenceSize);
        }

        const auto tableOffset = out.size();
        // No offset exceeds tableOffset, so a width that fits it fits all of them; the 46-byte
        // file above has its table at 12 and one byte per entry.
        const auto offsetSize = tableOffset <= 0xff ? 1u : (tableOffset <= 0xffff ? 2u : 4u);
        for (const auto offset : offsets)
            out += bigEndian (offset, offsetSize);

        // The 32-byte trailer: six unused zero bytes, the offset width, the reference width, then
        // the object count, top index and table position as 8-byte big-endian values.
        out += std::string (6, '\0');
        out += static_cast<char> (offsetSize);
        out += static_cast<char> (referenceSize);
        out += bigEndian (objects.size(), 8);
        out += bigEndian (static_cast<std::uint64_t> (topObject), 8);
        out += bigEndian (tableOffset, 8);
        return out;
    }

    // Writes the low width bytes of value, most significant first: bigEndian (513, 2) gives 0x02
    // 0x01.
    static std::string bigEndian (std::uint64_t value, unsigned width)
    {
        std::string out;
        for (unsigned i = width; i-- > 0;)
            out += static_cast<char> ((value >> (8 * i)) & 0xff);
        return out;
    }

    static std::string marker (unsigned type, unsigned low) { return std::string (1, static_cast<char> (type | low)); }

    // Counts of 15 and more follow the marker as an integer object.
    static std::string counted (unsigned type, size_t count)
    {
        // Below 15 the count fits the marker's low nibble; 300 instead gives type | 15, then 0x11
        // and the bytes 0x01 0x2C.
        if (count < 15)
            return marker (type, static_cast<unsigned> (count));
        if (count <= 0xff)
            return marker (type, 15) + marker (0x10, 0) + bigEndian (count, 1);
        if (count <= 0xffff)
            return marker (type, 15) + marker (0x10, 1) + bigEndian (count, 2);
        return marker (type, 15) + marker (0x10, 2) + bigEndian (count, 4);
    }

private:
    // Holds either finished bytes (marker 0) or a container marker whose references become bytes
    // only in build.
    struct Object
    {
        unsigned marker; // 0 for raw bytes
        std::vector<int> references;
        std::string bytes;
    };

    int add (Object o)
    {
        objects.push_back (std::move (o));
        // The new object's index is its reference number.
        return static_cast<int> (objects.size()) - 1;
    }

    std::vector<Object> objects;
};

/** The host preset dictionary in binary form, with the four numbers and the data given. */
inline std::string binaryHostPreset (std::int64_t type, std::int64_t subtype, std::int64_t manufacturer, std::int64_t version, const std::string& data)
{
    BinaryPropertyList plist;
    // All six values are added while the list is built, then dictionaryOf adds the six key strings
    // and finally the dictionary, so the top object has the highest index.
    const auto top = plist.dictionaryOf ({
        { "data", plist.data (data) },
        { "manufacturer", plist.integer (manufacturer) },
        { "name", plist.ascii ("Kick") },
        { "subtype", plist.integer (subtype) },
        { "type", plist.integer (type) },
        { "version", plist.integer (version) },
    });
    return plist.build (top);
}
} // namespace Vexoran::Testing
