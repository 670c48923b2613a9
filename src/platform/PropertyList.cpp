/*
 * Parses a property list held in memory into a tree of PropertyListValue. Bytes that begin with
 * "bplist" go to the binary reader; any other input must be valid UTF-8 with no NUL byte and goes
 * to the XML reader. A value keeps scalars inline, and keeps data, array items and dictionary keys
 * in one shared const Contents block, so copies of a value share it. Both readers charge each
 * value and each estimated allocation to an Allowance sized from the input length. A parse returns
 * a default-constructed value as soon as it breaks a limit, the depth bound or a format rule.
 */
#include "platform/PropertyList.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <unordered_map>

namespace Vexoran::Platform
{
using Value = PropertyListValue;
using Kind = PropertyListValue::Kind;

// Only the member that matches the value's kind is filled. For a dictionary, keys[i] names
// items[i], so the two arrays stay the same length and in the same order.
struct PropertyListValue::Contents
{
    juce::MemoryBlock data;
    std::vector<PropertyListValue> items;
    juce::StringArray keys;
};

// One static empty block serves every value without contents, such as scalars and default values.
// The accessors below can then return references without allocating or checking the kind.
const PropertyListValue::Contents& PropertyListValue::noContents() noexcept
{
    static const Contents none;
    return none;
}

bool PropertyListValue::isNumberEqualTo (std::int64_t value) const noexcept
{
    if (kind == Kind::integer)
        return ! isUnsigned64 && integer == value;

    return kind == Kind::real && real == static_cast<double> (value);
}

// A linear search through the keys by indexOf. It returns null for a value that is not a
// dictionary, for a missing key, or when the key's index lies beyond items. The pointer refers
// into the shared block, so it stays valid only while some value holding that block is alive.
const PropertyListValue* PropertyListValue::find (const juce::String& key) const noexcept
{
    if (kind != Kind::dictionary)
        return nullptr;

    const auto index = keys().indexOf (key);
    return index >= 0 && static_cast<size_t> (index) < items().size() ? &items()[static_cast<size_t> (index)] : nullptr;
}

const juce::MemoryBlock& PropertyListValue::data() const noexcept
{
    // Falls back to the empty block, so a scalar or default value yields an empty MemoryBlock
    // instead of a null dereference.
    return (contents != nullptr ? *contents : noContents()).data;
}

const std::vector<PropertyListValue>& PropertyListValue::items() const noexcept
{
    return (contents != nullptr ? *contents : noContents()).items;
}

const juce::StringArray& PropertyListValue::keys() const noexcept
{
    return (contents != nullptr ? *contents : noContents()).keys;
}

// Starts from a default value, so every scalar field keeps its default, and only kind and the
// shared block are set.
PropertyListValue PropertyListValue::withContents (Kind kind, std::shared_ptr<const Contents> contents)
{
    PropertyListValue value;
    value.kind = kind;
    value.contents = std::move (contents);
    return value;
}

// The bytes move into a fresh block; later copies of the returned value share it.
PropertyListValue PropertyListValue::dataValue (juce::MemoryBlock bytes)
{
    auto shared = std::make_shared<Contents>();
    shared->data = std::move (bytes);
    return withContents (Kind::data, std::move (shared));
}

PropertyListValue PropertyListValue::arrayValue (std::vector<PropertyListValue> elements)
{
    auto shared = std::make_shared<Contents>();
    shared->items = std::move (elements);
    return withContents (Kind::array, std::move (shared));
}

// jassert checks only in debug builds. In release builds a length mismatch passes through, and
// find's bounds check is what stops an index past items.
PropertyListValue PropertyListValue::dictionaryValue (juce::StringArray keys, std::vector<PropertyListValue> values)
{
    jassert (keys.size() >= 0 && static_cast<size_t> (keys.size()) == values.size());

    auto shared = std::make_shared<Contents>();
    shared->keys = std::move (keys);
    shared->items = std::move (values);
    return withContents (Kind::dictionary, std::move (shared));
}

namespace
{
// Dates are stored as seconds relative to 2001, so parseDate subtracts this from seconds counted
// since 1970.
constexpr double unixSecondsAt2001 = 978307200.0;

// Sorting a copy keeps the check O(n log n) for dictionaries with very many keys.
bool hasDuplicateKeys (const juce::StringArray& keys)
{
    std::vector<juce::String> sorted (keys.begin(), keys.end());
    // Sorting puts equal keys next to each other, so adjacent_find (which uses String equality)
    // finds any pair. For example, ["b","a","b"] sorts to ["a","b","b"] and reports a duplicate.
    // Zero or one key always reports none.
    std::sort (sorted.begin(), sorted.end(), [] (const juce::String& a, const juce::String& b) { return a.compare (b) < 0; });
    return std::adjacent_find (sorted.begin(), sorted.end()) != sorted.end();
}

// UTF-8 needs at most four bytes per code point, so the zeroed eight-byte buffer always suffices.
// Only the counted bytes are appended; U+00E9 adds two bytes.
void appendUtf8 (std::string& out, juce::juce_wchar c)
{
    char buffer[8] = {};
    const auto length = juce::CharPointer_UTF8 (buffer).getBytesRequiredFor (c);
    juce::CharPointer_UTF8 (buffer).write (c);
    out.append (buffer, length);
}

// Refuses NUL, anything past U+10FFFF and the surrogate range D800–DFFF. Both readers call it, so
// strings carry only encodable scalar values; 0xD800 fails and 0x10FFFF passes.
bool isAcceptableCodePoint (std::uint32_t c) noexcept
{
    return c != 0 && c <= 0x10ffff && (c < 0xd800 || c > 0xdfff);
}

// What one parse builds, in bytes: a slot in a container, a key beside it, the text of a string
// with its header, the block that data and containers share between copies (with its control
// block and the allocator's share), and the cache entry that lets later references share it.
constexpr std::uint64_t slotBytes = sizeof (PropertyListValue);
constexpr std::uint64_t keyBytes = sizeof (juce::String);
// A flat estimate charged once for each data block or container built.
constexpr std::uint64_t sharedBlockBytes = 128;
// One cached value plus a fixed estimate for the map entry that holds it.
constexpr std::uint64_t cacheEntryBytes = sizeof (PropertyListValue) + 64;

// Text bytes plus a fixed header estimate, so a ten-byte string costs 42.
constexpr std::uint64_t stringBytes (std::uint64_t utf8Bytes) noexcept
{
    return utf8Bytes + 32;
}

// The limits of one parse. Values are counted at every place they appear, so that walking the
// result stays cheap; bytes are counted once, when they are built.
class Allowance
{
public:
    // propertyListByteBudget derives the byte limit from the input size. The value limit starts at
    // maximumPropertyListValues regardless of size.
    explicit Allowance (size_t fileBytes) : bytesLeft (propertyListByteBudget (fileBytes)) {}

    bool takeValues (std::uint64_t count) noexcept { return take (valuesLeft, count); }
    bool takeBytes (std::uint64_t count) noexcept { return take (bytesLeft, count); }

    // Readers subtract two readings of this to learn how many values one object's subtree charged.
    std::uint64_t valuesTaken() const noexcept { return maximumPropertyListValues - valuesLeft; }

private:
    // Checking before subtracting keeps the unsigned counter from wrapping. A request equal to
    // what is left succeeds and leaves zero; a failed request changes nothing.
    static bool take (std::uint64_t& left, std::uint64_t count) noexcept
    {
        if (count > left)
            return false;

        left -= count;
        return true;
    }

    std::uint64_t valuesLeft = maximumPropertyListValues;
    std::uint64_t bytesLeft;
};

//==============================================================================
// The binary form: "bplist00", the objects, a table of object offsets and a 32-byte trailer
// that says how wide offsets and object references are, how many objects there are, which one
// is the top object and where the offset table starts. Objects may be referred to from many
// places; each is built once and its copies share what it holds.
class BinaryReader
{
public:
    // The bytes are borrowed, not copied, and must outlive read(). The allowance is sized from the
    // whole file.
    BinaryReader (const std::uint8_t* b, size_t n) : bytes (b), size (n), allowance (n) {}

    Value read()
    {
        constexpr size_t trailerSize = 32;
        // The smallest acceptable file is 42 bytes: the eight-byte header, at least one object
        // byte, at least one offset-table byte and the trailer.
        if (size < 8 + 1 + 1 + trailerSize || std::memcmp (bytes, "bplist00", 8) != 0)
            return {};

        const auto* trailer = bytes + size - trailerSize;
        // Trailer bytes 6 and 7 give the offset and reference widths. Bytes 8, 16 and 24 start
        // big-endian eight-byte fields for the object count, top object and table offset.
        offsetSize = trailer[6];
        referenceSize = trailer[7];
        numObjects = bigEndian (trailer + 8, 8);
        const auto topObject = bigEndian (trailer + 16, 8);
        tableOffset = bigEndian (trailer + 24, 8);

        // The offset table must sit between the header and the trailer, and hold numObjects
        // entries. The check divides rather than multiplies so a huge count cannot overflow. For
        // example, with size 100 the limit is 68, and a table at 60 with one-byte offsets allows
        // at most eight objects.
        const auto tableLimit = size - trailerSize;
        if (offsetSize < 1 || offsetSize > 8 || referenceSize < 1 || referenceSize > 8
            || numObjects == 0 || topObject >= numObjects
            || tableOffset < 9 || tableOffset >= tableLimit
            || numObjects > (tableLimit - tableOffset) / offsetSize)
            return {};

        // One flag per object marks the containers being read, which is how a reference back to an
        // ancestor is caught.
        inProgress.assign (static_cast<size_t> (numObjects), false);

        Value result;
        // The top object's height is required by readObject's signature but not used here.
        int height = 0;
        if (! readObject (topObject, 0, result, height))
            return {};

        return result;
    }

private:
    // An object already read, with what it costs wherever it appears again.
    struct Built
    {
        Value value;
        std::uint64_t values = 0;
        int height = 0;
    };

    // Combines up to eight bytes, most significant first, so {0x01, 0x02} gives 258. Callers must
    // first make sure the bytes lie inside the buffer.
    static std::uint64_t bigEndian (const std::uint8_t* p, size_t width) noexcept
    {
        std::uint64_t v = 0;
        for (size_t i = 0; i < width; ++i)
            v = (v << 8) | p[i];
        return v;
    }

    // Object bytes lie between the header and the offset table.
    bool fits (size_t position, std::uint64_t length) const noexcept
    {
        return position <= tableOffset && length <= tableOffset - position;
    }

    // Because read() proved the table fits before the trailer, any index below numObjects reads
    // its entry in bounds. The offset must land in [8, tableOffset), so the object's marker byte
    // is always readable.
    bool objectOffset (std::uint64_t index, size_t& offset) const noexcept
    {
        const auto at = static_cast<size_t> (tableOffset + index * offsetSize);
        const auto value = bigEndian (bytes + at, offsetSize);
        if (value < 8 || value >= tableOffset)
            return false;

        offset = static_cast<size_t> (value);
        return true;
    }

    // Low nibbles 0 to 14 are the count itself, and 15 means an integer object follows. For
    // example, 0x5F followed by 0x10 0x20 gives a count of 32 and advances position by two. The
    // position moves only in that extended form.
    bool readCount (size_t& position, unsigned lowNibble, std::uint64_t& count) const noexcept
    {
        if (lowNibble != 0x0f)
        {
            count = lowNibble;
            return true;
        }

        // A larger count follows as an integer object of 1, 2, 4 or 8 bytes.
        if (! fits (position, 1) || (bytes[position] & 0xf0) != 0x10 || (bytes[position] & 0x0f) > 3)
            return false;

        const auto width = size_t (1) << (bytes[position] & 0x0f);
        if (! fits (position + 1, width))
            return false;

        count = bigEndian (bytes + position + 1, width);
        position += 1 + width;
        return true;
    }

    // height: how many levels the object reaches below itself.
    bool readObject (std::uint64_t index, int depth, Value& out, int& height)
    {
        if (depth > maximumPropertyListDepth || index >= numObjects)
            return false;

        if (const auto found = built.find (index); found != built.end())
            return reuse (found->second, depth, out, height);

        // Only containers set inProgress while reading their children, so an object that refers to
        // one of its ancestors fails here instead of recursing forever.
        if (inProgress[static_cast<size_t> (index)] || ! allowance.takeValues (1))
            return false;

        // The minus one counts this object's own charge. An array of two integers thus records
        // three values: itself and both elements.
        const auto valuesBefore = allowance.valuesTaken() - 1;
        height = 0;
        if (! buildObject (index, depth, out, height))
            return false;

        // Numbers and booleans cost no more to read again than to look up.
        const auto holdsMemory = out.kind == Kind::string || out.kind == Kind::data || out.kind == Kind::array || out.kind == Kind::dictionary;
        return ! holdsMemory || remember (index, out, allowance.valuesTaken() - valuesBefore, height);
    }

    bool remember (std::uint64_t index, const Value& value, std::uint64_t values, int height)
    {
        // The cache entry is charged to the byte budget like any other allocation, so caching
        // cannot grow past it.
        if (! allowance.takeBytes (cacheEntryBytes))
            return false;

        built.emplace (index, Built { value, values, height });
        return true;
    }

    // A shared object still counts its values and depth wherever it appears; only its bytes are not built again.
    bool reuse (const Built& object, int depth, Value& out, int& height)
    {
        // depth plus the stored height is the deepest level this copy would reach, so reuse cannot
        // bypass the depth bound. Charging the whole subtree's value count again means many
        // references to one large array still run into the value limit.
        if (depth + object.height > maximumPropertyListDepth || ! allowance.takeValues (object.values))
            return false;

        out = object.value;
        height = object.height;
        return true;
    }

    // Dispatches on the marker byte's high nibble, with the low nibble as a size or count.
    // position starts just after the marker, and each case checks fits before reading.
    bool buildObject (std::uint64_t index, int depth, Value& out, int& height)
    {
        size_t offset = 0;
        if (! objectOffset (index, offset))
            return false;

        const auto marker = bytes[offset];
        const unsigned type = marker >> 4;
        const unsigned low = marker & 0x0fu;
        auto position = offset + 1;

        switch (type)
        {
            case 0x0:
                // Low nibble 8 means false and 9 means true. Every other low value in this type,
                // null included, is refused.
                if (low != 0x8 && low != 0x9)
                    return false;
                out.kind = Kind::boolean;
                out.boolean = low == 0x9;
                return true;

            case 0x1:
                return readInteger (position, low, out);

            case 0x2:
            case 0x3:
            {
                // Reals may be 4 or 8 bytes (low 2 or 3), while dates must be 8. The bits are
                // assembled as a big-endian integer and then copied bit for bit into the floating
                // type.
                if ((type == 0x2 && low != 2 && low != 3) || (type == 0x3 && low != 3))
                    return false;

                const size_t width = size_t (1) << low;
                if (! fits (position, width))
                    return false;

                const auto bits = bigEndian (bytes + position, width);
                if (width == 4)
                {
                    // A four-byte value is first copied into a float and then widened to double.
                    const auto narrow = static_cast<std::uint32_t> (bits);
                    float f = 0;
                    std::memcpy (&f, &narrow, sizeof (f));
                    out.real = f;
                }
                else
                {
                    std::memcpy (&out.real, &bits, sizeof (out.real));
                }

                out.kind = type == 0x2 ? Kind::real : Kind::date;
                return true;
            }

            case 0x4:
            case 0x5:
            {
                std::uint64_t count = 0;
                // Data keeps its bytes as they are. A type-5 string accepts only bytes 1 to 127,
                // so each byte is one character and the string needs no decoding.
                if (! readCount (position, low, count) || ! fits (position, count))
                    return false;

                const auto* start = bytes + position;
                if (type == 0x4)
                {
                    if (! allowance.takeBytes (sharedBlockBytes + count))
                        return false;

                    out = Value::dataValue (juce::MemoryBlock (start, static_cast<size_t> (count)));
                    return true;
                }

                if (std::any_of (start, start + count, [] (std::uint8_t c) { return c == 0 || c >= 0x80; })
                    || ! allowance.takeBytes (stringBytes (count)))
                    return false;

                out.kind = Kind::string;
                out.string = juce::String (reinterpret_cast<const char*> (start), static_cast<size_t> (count));
                return true;
            }

            case 0x6:
                return readUtf16 (position, low, out);

            case 0x8:
            {
                // Widths run from 1 to 16 by the low nibble, and anything over 8 is refused. An
                // eight-byte value above INT64_MAX comes out negative and is flagged isUnsigned64.
                const size_t width = low + 1u;
                if (width > 8 || ! fits (position, width))
                    return false;

                out.kind = Kind::uid;
                out.integer = static_cast<std::int64_t> (bigEndian (bytes + position, width));
                out.isUnsigned64 = out.integer < 0;
                return true;
            }

            case 0xa:
            case 0xd:
                // 0xa is an array and 0xd is a dictionary; both share one reader, which differs
                // only in how many references it reads.
                return readContainer (index, position, low, type == 0xd, depth, out, height);

            default:
                return false;
        }
    }

    // Low nibbles 0 to 4 give widths 1, 2, 4, 8 and 16. Widths below 8 are zero-extended, so they
    // are never negative. An eight-byte value is read as signed, so all 0xFF bytes give -1.
    bool readInteger (size_t position, unsigned low, Value& out) const noexcept
    {
        if (low > 4)
            return false;

        const size_t width = size_t (1) << low;
        if (! fits (position, width))
            return false;

        out.kind = Kind::integer;

        if (width < 8)
        {
            out.integer = static_cast<std::int64_t> (bigEndian (bytes + position, width));
            return true;
        }

        if (width == 8)
        {
            out.integer = static_cast<std::int64_t> (bigEndian (bytes + position, 8));
            return true;
        }

        // 16 bytes carry unsigned 64-bit values; the upper half is only ever a sign extension.
        const auto high = bigEndian (bytes + position, 8);
        const auto lowHalf = bigEndian (bytes + position + 8, 8);
        out.integer = static_cast<std::int64_t> (lowHalf);

        // A zero upper half means the lower half is an unsigned value; 0x8000000000000000 is
        // stored negative and flagged.
        if (high == 0)
        {
            out.isUnsigned64 = out.integer < 0;
            return true;
        }

        // An all-ones upper half is accepted only when the lower half is itself negative, that is,
        // a true sign extension of a signed 64-bit value.
        return high == std::numeric_limits<std::uint64_t>::max() && out.integer < 0;
    }

    bool readUtf16 (size_t position, unsigned low, Value& out)
    {
        std::uint64_t units = 0;
        // The count is in UTF-16 units. Bounding it by tableOffset/2 keeps units*2 from
        // overflowing before fits runs.
        if (! readCount (position, low, units) || units > tableOffset / 2 || ! fits (position, units * 2))
            return false;

        std::string text;
        for (std::uint64_t i = 0; i < units; ++i)
        {
            std::uint32_t c = static_cast<std::uint32_t> (bigEndian (bytes + position + 2 * i, 2));

            // A high surrogate must be followed by a low one. For example, D83D DE00 combines to
            // 0x10000 + 0xF400 + 0x200 = 0x1F600. A trailing high surrogate fails here, and a lone
            // low surrogate fails the acceptability check.
            if (c >= 0xd800 && c <= 0xdbff)
            {
                if (i + 1 >= units)
                    return false;

                const auto next = static_cast<std::uint32_t> (bigEndian (bytes + position + 2 * (i + 1), 2));
                if (next < 0xdc00 || next > 0xdfff)
                    return false;

                c = 0x10000 + ((c - 0xd800) << 10) + (next - 0xdc00);
                ++i;
            }

            if (! isAcceptableCodePoint (c))
                return false;

            appendUtf8 (text, static_cast<juce::juce_wchar> (c));
        }

        // The charge uses the UTF-8 size, which is known only after conversion.
        if (! allowance.takeBytes (stringBytes (text.size())))
            return false;

        out.kind = Kind::string;
        out.string = juce::String::fromUTF8 (text.data(), static_cast<int> (text.size()));
        return true;
    }

    // An array has count references. A dictionary has count key references followed by count value
    // references. Children are read depth-first, one level deeper each time.
    bool readContainer (std::uint64_t index, size_t position, unsigned low, bool isDictionary, int depth, Value& out, int& height)
    {
        std::uint64_t count = 0;
        if (! readCount (position, low, count))
            return false;

        const auto references = isDictionary ? 2 : 1;
        // The count bound makes count*referenceSize at most tableOffset, so doubling it for
        // dictionaries cannot overflow. Bytes for the block and every slot are charged before any
        // child is read.
        if (count > tableOffset / referenceSize || ! fits (position, count * referenceSize * references)
            || ! allowance.takeBytes (sharedBlockBytes + count * (isDictionary ? slotBytes + keyBytes : slotBytes)))
            return false;

        const auto reference = [&] (std::uint64_t i) { return bigEndian (bytes + position + i * referenceSize, referenceSize); };

        std::vector<Value> values;
        values.reserve (static_cast<size_t> (count));
        juce::StringArray keys;
        if (isDictionary)
            keys.ensureStorageAllocated (static_cast<int> (count));

        // Set only while the children are read. Cleared afterwards, so later references to this
        // object that are not nested inside it are allowed.
        inProgress[static_cast<size_t> (index)] = true;

        bool ok = true;
        for (std::uint64_t i = 0; ok && i < count; ++i)
        {
            int below = 0;
            if (isDictionary)
            {
                Value key;
                // A key must be a string object, and it is charged as a value like any other.
                ok = readObject (reference (i), depth + 1, key, below) && key.kind == Kind::string;
                keys.add (key.string);
            }

            values.emplace_back();
            // ok short-circuits, so after a failed key the value read is skipped and the loop
            // ends.
            ok = ok && readObject (reference (isDictionary ? count + i : i), depth + 1, values.back(), below);
            // A container's height is one more than its tallest child; an empty container keeps
            // height 0.
            height = std::max (height, below + 1);
        }

        inProgress[static_cast<size_t> (index)] = false;
        if (! ok || (isDictionary && hasDuplicateKeys (keys)))
            return false;

        out = isDictionary ? Value::dictionaryValue (std::move (keys), std::move (values)) : Value::arrayValue (std::move (values));
        return true;
    }

    const std::uint8_t* bytes;
    size_t size;
    unsigned offsetSize = 0, referenceSize = 0;
    std::uint64_t numObjects = 0, tableOffset = 0;
    std::vector<bool> inProgress;
    // Keyed by object index; only strings, data and containers are stored.
    std::unordered_map<std::uint64_t, Built> built;
    Allowance allowance;
};

//==============================================================================
// The XML form: a small reader for exactly what property lists use. It accepts no document
// type with an internal subset and no entities beyond XML's five and character references,
// so nothing in a file can make it expand text, fetch anything or recurse without bound.
class XmlReader
{
public:
    // p is the cursor and end is one past the last byte. Every reading step advances p and never
    // reads beyond end.
    XmlReader (const char* b, size_t n) : p (b), end (b + n), allowance (n) {}

    // Accepts, in order, an optional UTF-8 byte-order mark, miscellany, an optional document type,
    // and a non-self-closing plist root whose attributes are ignored. Then come exactly one value,
    // the closing tag and trailing miscellany, and the input must be used up to the last byte.
    Value read()
    {
        if (startsWith ("\xef\xbb\xbf"))
            p += 3;

        if (! skipMisc())
            return {};

        if (startsWith ("<!DOCTYPE"))
            if (! skipDoctype() || ! skipMisc())
                return {};

        Tag root;
        if (! readStartTag (root) || root.name != "plist" || root.selfClosing || ! skipMisc())
            return {};

        Value result;
        if (! readValue (0, result) || ! skipMisc() || ! readEndTag ("plist") || ! skipMisc() || p != end)
            return {};

        return result;
    }

private:
    struct Tag
    {
        std::string name;
        bool selfClosing = false;
    };

    // Compares only when enough bytes remain, so it never reads past end.
    bool startsWith (const char* text) const noexcept
    {
        const auto length = std::strlen (text);
        return static_cast<size_t> (end - p) >= length && std::memcmp (p, text, length) == 0;
    }

    static bool isSpace (char c) noexcept { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

    void skipSpace() noexcept
    {
        while (p < end && isSpace (*p))
            ++p;
    }

    bool skipPast (const char* terminator) noexcept
    {
        const auto length = std::strlen (terminator);
        // If the terminator is missing, p stays where it was and the caller fails.
        const auto* found = std::search (p, end, terminator, terminator + length);
        if (found == end)
            return false;

        p = found + length;
        return true;
    }

    // White space, comments and processing instructions (the XML declaration among them).
    bool skipMisc() noexcept
    {
        // Loops until nothing more can be skipped, so comments and instructions may come in any
        // mix or order. An unterminated one fails the parse.
        for (;;)
        {
            skipSpace();

            if (startsWith ("<!--"))
            {
                p += 4;
                if (! skipPast ("-->"))
                    return false;
            }
            else if (startsWith ("<?"))
            {
                if (! skipPast ("?>"))
                    return false;
            }
            else
            {
                return true;
            }
        }
    }

    // Scans to the first '>' outside quotes, so quoted identifiers may contain '>' or '['. A '['
    // outside quotes starts an internal subset and is refused, as is a document type with no
    // closing '>'.
    bool skipDoctype() noexcept
    {
        char quote = 0;
        for (; p < end; ++p)
        {
            if (quote != 0)
            {
                if (*p == quote)
                    quote = 0;
            }
            else if (*p == '"' || *p == '\'')
            {
                quote = *p;
            }
            else if (*p == '[')
            {
                return false;
            }
            else if (*p == '>')
            {
                ++p;
                return true;
            }
        }

        return false;
    }

    // ASCII only. The first character must be a letter, '_' or ':', and later ones may also be
    // digits, '-' or '.'. An empty name fails.
    bool readName (std::string& name)
    {
        const auto isNameChar = [] (char c, bool first) {
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':'
                   || (! first && ((c >= '0' && c <= '9') || c == '-' || c == '.'));
        };

        const auto* start = p;
        while (p < end && isNameChar (*p, p == start))
            ++p;

        name.assign (start, p);
        return ! name.empty();
    }

    bool readStartTag (Tag& tag)
    {
        // Refuses end tags, so a caller expecting a value meets "</..." as an error.
        if (! startsWith ("<") || startsWith ("</"))
            return false;

        ++p;
        if (! readName (tag.name))
            return false;

        // Attributes are parsed only to be skipped. A quoted value may not contain '<', and
        // references inside it are not decoded.
        for (;;)
        {
            skipSpace();

            if (startsWith ("/>"))
            {
                p += 2;
                tag.selfClosing = true;
                return true;
            }

            if (startsWith (">"))
            {
                ++p;
                return true;
            }

            std::string attribute;
            if (! readName (attribute))
                return false;

            skipSpace();
            if (! startsWith ("="))
                return false;

            ++p;
            skipSpace();
            if (p == end || (*p != '"' && *p != '\''))
                return false;

            const auto quote = *p++;
            const auto* close = std::find (p, end, quote);
            if (close == end || std::find (p, close, '<') != close)
                return false;

            p = close + 1;
        }
    }

    bool readEndTag (const std::string& name)
    {
        if (! startsWith ("</"))
            return false;

        p += 2;
        std::string found;
        if (! readName (found) || found != name)
            return false;

        // White space is allowed between the name and '>', as in "</key >".
        skipSpace();
        if (! startsWith (">"))
            return false;

        ++p;
        return true;
    }

    bool readReference (std::string& out)
    {
        // The longest reference there is, "&#x10FFFF;", fits in twelve characters.
        const auto* searchEnd = p + std::min<std::ptrdiff_t> (12, end - p);
        // p points at '&', so the name runs from the next character to the semicolon, and a
        // reference with no semicolon within the window fails.
        const auto* semicolon = std::find (p, searchEnd, ';');
        if (semicolon == searchEnd)
            return false;

        const std::string name (p + 1, semicolon);
        p = semicolon + 1;

        if (name == "lt")   { out += '<';  return true; }
        if (name == "gt")   { out += '>';  return true; }
        if (name == "amp")  { out += '&';  return true; }
        if (name == "quot") { out += '"';  return true; }
        if (name == "apos") { out += '\''; return true; }

        if (name.size() < 2 || name[0] != '#')
            return false;

        // Only a lowercase 'x' marks hex. At most eight digits keeps c within 32 bits, so "&#x41;"
        // and "&#65;" both give 'A' without any overflow.
        const auto hex = name[1] == 'x';
        const auto digits = name.substr (hex ? 2 : 1);
        if (digits.empty() || digits.size() > 8)
            return false;

        std::uint32_t c = 0;
        for (const auto d : digits)
        {
            const auto value = juce::CharacterFunctions::getHexDigitValue (static_cast<juce::juce_wchar> (d));
            // getHexDigitValue also accepts a to f, so decimal references reject any digit value
            // above 9 themselves.
            if (value < 0 || (! hex && value > 9))
                return false;

            c = c * (hex ? 16u : 10u) + static_cast<std::uint32_t> (value);
        }

        if (! isAcceptableCodePoint (c))
            return false;

        appendUtf8 (out, static_cast<juce::juce_wchar> (c));
        return true;
    }

    // Character data up to the matching end tag; elements inside are refused.
    bool readText (const Tag& tag, std::string& out)
    {
        if (tag.selfClosing)
            return true;

        // Text ends only at an end tag, which must carry this tag's name; reaching the end of
        // input fails. CDATA is copied verbatim, comments are dropped, references are decoded and
        // a self-closing tag yields empty text.
        while (p < end)
        {
            if (startsWith ("</"))
                return readEndTag (tag.name);

            if (startsWith ("<![CDATA["))
            {
                p += 9;
                const auto* start = p;
                if (! skipPast ("]]>"))
                    return false;

                // p already sits past "]]>", so the last three bytes are left out.
                out.append (start, p - 3);
            }
            else if (startsWith ("<!--"))
            {
                p += 4;
                if (! skipPast ("-->"))
                    return false;
            }
            else if (*p == '<')
            {
                return false;
            }
            else if (*p == '&')
            {
                if (! readReference (out))
                    return false;
            }
            else
            {
                out += *p++;
            }
        }

        return false;
    }

    static std::string trimmed (const std::string& text)
    {
        // Text made only of white space becomes empty, which each parser then refuses or reads as
        // empty.
        const auto first = text.find_first_not_of (" \t\r\n");
        if (first == std::string::npos)
            return {};

        return text.substr (first, text.find_last_not_of (" \t\r\n") - first + 1);
    }

    // Accepts an optional sign and decimal digits only. The overflow test runs before each
    // multiply, so values past 2^64-1 fail. For example, "18446744073709551615" is stored as -1
    // with isUnsigned64 set, and "-9223372036854775808" becomes INT64_MIN through unsigned
    // negation.
    static bool parseInteger (const std::string& text, Value& out)
    {
        auto digits = trimmed (text);
        const auto negative = ! digits.empty() && digits[0] == '-';
        if (! digits.empty() && (digits[0] == '-' || digits[0] == '+'))
            digits.erase (0, 1);

        if (digits.empty())
            return false;

        std::uint64_t magnitude = 0;
        for (const auto d : digits)
        {
            if (d < '0' || d > '9')
                return false;

            const auto digit = static_cast<std::uint64_t> (d - '0');
            if (magnitude > (std::numeric_limits<std::uint64_t>::max() - digit) / 10)
                return false;

            magnitude = magnitude * 10 + digit;
        }

        constexpr auto int64Limit = static_cast<std::uint64_t> (std::numeric_limits<std::int64_t>::max());
        if (negative && magnitude > int64Limit + 1)
            return false;

        out.kind = Kind::integer;
        out.integer = negative ? static_cast<std::int64_t> (0 - magnitude) : static_cast<std::int64_t> (magnitude);
        out.isUnsigned64 = ! negative && magnitude > int64Limit;
        return true;
    }

    static bool parseReal (const std::string& text, Value& out)
    {
        const auto number = trimmed (text);
        const auto lower = juce::String (number).toLowerCase();
        const auto sign = lower.startsWithChar ('-') ? -1.0 : 1.0;
        const auto withoutSign = lower.trimCharactersAtStart ("+-");

        out.kind = Kind::real;
        // Only an unsigned "nan", in any case, is NaN. Infinity accepts "inf" or "infinity" with
        // the sign taken from the first character.
        if (lower == "nan")
        {
            out.real = std::numeric_limits<double>::quiet_NaN();
            return true;
        }

        if (withoutSign == "inf" || withoutSign == "infinity")
        {
            out.real = sign * std::numeric_limits<double>::infinity();
            return true;
        }

        // Digits, one point, an optional exponent: refuse anything a number reader would half-read.
        size_t i = 0;
        const auto skipDigits = [&] { const auto from = i; while (i < number.size() && number[i] >= '0' && number[i] <= '9') ++i; return i - from; };
        if (i < number.size() && (number[i] == '-' || number[i] == '+'))
            ++i;

        // At least one mantissa digit is required, so ".5" and "5." pass while "." and "e3" fail.
        // An exponent needs at least one digit, and nothing may follow it.
        auto mantissaDigits = skipDigits();
        if (i < number.size() && number[i] == '.')
        {
            ++i;
            mantissaDigits += skipDigits();
        }

        if (mantissaDigits == 0)
            return false;

        auto readable = number;
        if (i < number.size() && (number[i] == 'e' || number[i] == 'E'))
        {
            ++i;
            if (i < number.size() && (number[i] == '-' || number[i] == '+'))
                ++i;

            const auto exponentStart = i;
            if (skipDigits() == 0)
                return false;

            // Only the exponent digits are rewritten, so "1e00012" is read as "1e12".
            readable = number.substr (0, exponentStart) + boundedExponent (number.substr (exponentStart, i - exponentStart));
        }

        if (i != number.size())
            return false;

        auto start = juce::CharPointer_UTF8 (readable.c_str());
        out.real = juce::CharacterFunctions::readDoubleValue (start);
        return true;
    }

    // JUCE's number reader gathers the exponent in an int without a bound. No double needs more
    // than four digits: a longer exponent becomes 9999, which still reads as infinity or zero.
    static std::string boundedExponent (const std::string& digits)
    {
        // Leading zeros go first so they do not count toward the four-digit limit. "00005" stays
        // 5, all zeros become "0", and "123456" becomes 9999.
        const auto firstSignificant = digits.find_first_not_of ('0');
        if (firstSignificant == std::string::npos)
            return "0";

        const auto significant = digits.substr (firstSignificant);
        return significant.size() > 4 ? "9999" : significant;
    }

    // "YYYY-MM-DDTHH:MM:SSZ", the only form property lists write.
    static bool parseDate (const std::string& text, Value& out)
    {
        // Each field has a fixed width and each separator must match exactly. The day is checked
        // only against 31, not the month's length, and a second of 60 is allowed.
        const auto date = trimmed (text);
        int fields[6] = {};
        const char* separators = "--T::Z";
        size_t i = 0;

        for (int f = 0; f < 6; ++f)
        {
            const auto width = f == 0 ? 4u : 2u;
            for (unsigned d = 0; d < width; ++d, ++i)
            {
                if (i >= date.size() || date[i] < '0' || date[i] > '9')
                    return false;
                fields[f] = fields[f] * 10 + (date[i] - '0');
            }

            if (i >= date.size() || date[i++] != separators[f])
                return false;
        }

        if (i != date.size() || fields[1] < 1 || fields[1] > 12 || fields[2] < 1 || fields[2] > 31
            || fields[3] > 23 || fields[4] > 59 || fields[5] > 60)
            return false;

        // Days from the civil date (proleptic Gregorian), counted from 1970-01-01.
        const int y = fields[0] - (fields[1] <= 2 ? 1 : 0);
        const int era = y / 400;
        const int yearOfEra = y - era * 400;
        const int monthIndex = (fields[1] + 9) % 12;
        const int dayOfYear = (153 * monthIndex + 2) / 5 + fields[2] - 1;
        const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
        const auto days = static_cast<double> (era) * 146097.0 + dayOfEra - 719468.0;

        out.kind = Kind::date;
        out.real = days * 86400.0 + fields[3] * 3600.0 + fields[4] * 60.0 + fields[5] - unixSecondsAt2001;
        return true;
    }

    static bool parseData (const std::string& text, Value& out)
    {
        // Only the four XML white-space characters are removed before the length must be a
        // multiple of four; empty text gives empty data.
        std::string compact;
        compact.reserve (text.size());
        for (const auto c : text)
            if (! isSpace (c))
                compact += c;

        if (compact.size() % 4 != 0)
            return false;

        juce::MemoryOutputStream decoded;
        if (! juce::Base64::convertFromBase64 (decoded, compact.c_str()))
            return false;

        out = Value::dataValue (decoded.getMemoryBlock());
        return true;
    }

    // Each element is charged one value before its tag is read, and the tag's name picks the
    // parser. Unknown names fail.
    bool readValue (int depth, Value& out)
    {
        Tag tag;
        if (depth > maximumPropertyListDepth || ! allowance.takeValues (1) || ! readStartTag (tag))
            return false;

        if (tag.name == "dict" || tag.name == "array")
            return readContainer (tag, depth, out);

        if (tag.name == "true" || tag.name == "false")
        {
            out.kind = Kind::boolean;
            out.boolean = tag.name == "true";
            // Booleans take no text: <true/> passes, and <true></true> passes only with nothing
            // between the tags.
            return tag.selfClosing || readEndTag (tag.name);
        }

        std::string text;
        if (! readText (tag, text))
            return false;

        if (tag.name == "string")
        {
            if (! allowance.takeBytes (stringBytes (text.size())))
                return false;

            out.kind = Kind::string;
            out.string = juce::String::fromUTF8 (text.data(), static_cast<int> (text.size()));
            return true;
        }

        if (tag.name == "integer")
            return parseInteger (text, out);

        if (tag.name == "real")
            return parseReal (text, out);

        if (tag.name == "date")
            return parseDate (text, out);

        if (tag.name == "data")
            return parseData (text, out) && allowance.takeBytes (sharedBlockBytes + out.data().getSize());

        return false;
    }

    bool readContainer (const Tag& tag, int depth, Value& out)
    {
        // The block estimate is charged up front. Each entry then costs a slot, and in a
        // dictionary also a value and the key's bytes. A self-closing tag gives an empty
        // container.
        const auto isDictionary = tag.name == "dict";
        std::vector<Value> values;
        juce::StringArray keys;
        if (! allowance.takeBytes (sharedBlockBytes))
            return false;

        while (! tag.selfClosing)
        {
            if (! skipMisc())
                return false;

            if (startsWith ("</"))
            {
                if (! readEndTag (tag.name))
                    return false;
                break;
            }

            if (isDictionary)
            {
                Tag keyTag;
                std::string key;
                // Each dictionary entry must be a <key> element followed by a value, so a key
                // directly before "</dict>" fails when readValue finds no start tag.
                if (! readStartTag (keyTag) || keyTag.name != "key" || ! readText (keyTag, key) || ! skipMisc()
                    || ! allowance.takeValues (1) || ! allowance.takeBytes (keyBytes + stringBytes (key.size())))
                    return false;

                keys.add (juce::String::fromUTF8 (key.data(), static_cast<int> (key.size())));
            }

            if (! allowance.takeBytes (slotBytes))
                return false;

            values.emplace_back();
            if (! readValue (depth + 1, values.back()))
                return false;
        }

        // Duplicates are checked once all keys are read, and any duplicate fails the whole parse.
        if (isDictionary && hasDuplicateKeys (keys))
            return false;

        out = isDictionary ? Value::dictionaryValue (std::move (keys), std::move (values)) : Value::arrayValue (std::move (values));
        return true;
    }

    const char* p;
    const char* end;
    Allowance allowance;
};
} // namespace

PropertyListValue parsePropertyList (const void* bytes, size_t numBytes)
{
    // Null, empty and over-large input give a default value. The int bound matters because later
    // calls take int lengths.
    if (bytes == nullptr || numBytes == 0 || numBytes > static_cast<size_t> (std::numeric_limits<int>::max()))
        return {};

    const auto* raw = static_cast<const std::uint8_t*> (bytes);
    // Any "bplist" prefix selects the binary reader, which then accepts only "bplist00"; other
    // versions give a default value.
    if (numBytes >= 8 && std::memcmp (raw, "bplist", 6) == 0)
        return BinaryReader (raw, numBytes).read();

    const auto* text = static_cast<const char*> (bytes);
    // NUL bytes are refused anywhere, which the XML reader relies on since no valid text contains
    // them.
    if (! juce::CharPointer_UTF8::isValidString (text, static_cast<int> (numBytes)) || std::memchr (text, 0, numBytes) != nullptr)
        return {};

    return XmlReader (text, numBytes).read();
}
} // namespace Vexoran::Platform
