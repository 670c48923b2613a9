#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Vexoran::Platform
{
/** One value of a property list, as read from an XML ("<plist>") or binary ("bplist00") file.
    A plain tree: containers hold their children by value, dictionaries keep file order.
*/
struct PropertyListValue
{
    enum class Kind
    {
        invalid,
        boolean,
        integer,
        real,
        date,
        data,
        string,
        uid,
        array,
        dictionary
    };

    Kind kind = Kind::invalid;
    bool boolean = false;
    /** Integers and UIDs; when isUnsigned64 is set the bits hold a value above the int64 range. */
    std::int64_t integer = 0;
    bool isUnsigned64 = false;
    /** Reals, and dates as seconds since 2001-01-01 00:00:00 UTC. */
    double real = 0.0;
    juce::String string;
    juce::MemoryBlock data;
    /** Array elements, or dictionary values in the order of keys. */
    std::vector<PropertyListValue> items;
    juce::StringArray keys;

    bool isValid() const noexcept { return kind != Kind::invalid; }
    bool isNumber() const noexcept { return kind == Kind::integer || kind == Kind::real; }

    /** True for an integer or a real whose value is exactly the given one. */
    bool isNumberEqualTo (std::int64_t value) const noexcept;

    /** The value stored under the key of a dictionary, or nullptr. */
    const PropertyListValue* find (const juce::String& key) const noexcept;
};

/** Reads a whole property list in the XML or the binary form. Anything malformed, truncated,
    cyclic, nested more than maximumPropertyListDepth deep or holding more than
    maximumPropertyListValues values (keys included) gives an invalid value.
    Dictionaries that repeat a key are refused too, so that no reader can see a different
    value for it than this one does.
*/
PropertyListValue parsePropertyList (const void* bytes, size_t numBytes);

inline constexpr int maximumPropertyListDepth = 256;

// Presets hold a handful of values; the bound keeps hostile files from costing much memory.
inline constexpr size_t maximumPropertyListValues = 100000;
} // namespace Vexoran::Platform
