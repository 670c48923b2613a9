#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace Vexoran::Platform
{
/** One value of a property list, as read from an XML ("<plist>") or binary ("bplist00") file.
    Dictionaries keep file order. The bytes of a data value and the children of a container live
    in one block that every copy of the value shares, so copying a value is cheap and an object a
    binary file refers to many times is held once.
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
    /** Copies of a juce::String share its text. */
    juce::String string;

    bool isValid() const noexcept { return kind != Kind::invalid; }
    bool isNumber() const noexcept { return kind == Kind::integer || kind == Kind::real; }

    /** True for an integer or a real whose value is exactly the given one. */
    bool isNumberEqualTo (std::int64_t value) const noexcept;

    /** The value stored under the key of a dictionary, or nullptr. */
    const PropertyListValue* find (const juce::String& key) const noexcept;

    /** The bytes of a data value; empty for every other kind. */
    const juce::MemoryBlock& data() const noexcept;

    /** Array elements, or dictionary values in the order of keys; empty for other kinds. */
    const std::vector<PropertyListValue>& items() const noexcept;

    /** Dictionary keys in file order; empty for other kinds. */
    const juce::StringArray& keys() const noexcept;

    static PropertyListValue dataValue (juce::MemoryBlock bytes);
    static PropertyListValue arrayValue (std::vector<PropertyListValue> elements);
    static PropertyListValue dictionaryValue (juce::StringArray keys, std::vector<PropertyListValue> values);

private:
    struct Contents;
    static const Contents& noContents() noexcept;
    static PropertyListValue withContents (Kind kind, std::shared_ptr<const Contents> contents);

    std::shared_ptr<const Contents> contents;
};

/** Reads a whole property list in the XML or the binary form. Anything malformed, truncated,
    cyclic, nested more than maximumPropertyListDepth deep, holding more than
    maximumPropertyListValues values (keys included, an object counted at every place it is
    referred to) or building more than propertyListByteBudget bytes gives an invalid value.
    Dictionaries that repeat a key are refused too, so that no reader can see a different
    value for it than this one does.
*/
PropertyListValue parsePropertyList (const void* bytes, size_t numBytes);

inline constexpr int maximumPropertyListDepth = 256;

// Presets hold a handful of values; the bound keeps any walk over a parsed list short.
inline constexpr size_t maximumPropertyListValues = 100000;

/** The memory one parse may build for a file of the given size: strings, data, container slots
    and the bookkeeping per object, each object counted once however often it is referred to.
    A few times the file itself, so that no file can describe more than it holds.
*/
constexpr size_t propertyListByteBudget (size_t fileBytes) noexcept
{
    return 4 * fileBytes + 262144;
}
} // namespace Vexoran::Platform
