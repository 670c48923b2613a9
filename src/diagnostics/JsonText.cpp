/*
 * Writes a juce::var as JSON by hand. writeValue dispatches on the value's kind and recurses into
 * objects and arrays, and writeString quotes and escapes text. toJsonLine only starts the
 * recursion on an empty string.
 */
#include "diagnostics/JsonText.h"

#include <cmath>

namespace Vexoran::Diagnostics
{
namespace
{
void writeString (juce::String& out, const juce::String& text)
{
    out << '"';
    // Walks characters rather than bytes, so a multi-byte character is appended whole by
    // charToString.
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;
        if (c == '"')
            out << "\\\"";
        else if (c == '\\')
            out << "\\\\";
        else if (c == '\n')
            out << "\\n";
        else if (c == '\r')
            out << "\\r";
        else if (c == '\t')
            out << "\\t";
        else if (c < 0x20 || c == 0x7f)
            out << "\\u" << juce::String::toHexString ((int) c).paddedLeft ('0', 4);
        else
            out << juce::String::charToString (c);
    }
    out << '"';
}

void writeValue (juce::String& out, const juce::var& value)
{
    if (value.isString())
        writeString (out, value.toString());
    else if (value.isBool())
        out << ((bool) value ? "true" : "false");
    else if (value.isInt() || value.isInt64())
        out << value.toString();
    else if (value.isDouble())
    {
        const auto number = (double) value;
        // NaN and the infinities have no JSON form, so they are written as null.
        out << (std::isfinite (number) ? juce::String (number) : juce::String ("null"));
    }
    else if (auto* object = value.getDynamicObject())
    {
        out << '{';
        auto first = true;
        // Properties are written in their stored order, which keeps the object's key order.
        for (const auto& property : object->getProperties())
        {
            if (! first)
                out << ',';
            first = false;
            writeString (out, property.name.toString());
            out << ':';
            writeValue (out, property.value);
        }
        out << '}';
    }
    else if (auto* array = value.getArray())
    {
        out << '[';
        for (int i = 0; i < array->size(); ++i)
        {
            if (i > 0)
                out << ',';
            writeValue (out, array->getReference (i));
        }
        out << ']';
    }
    else
        out << "null";
}
} // namespace

juce::String toJsonLine (const juce::var& value)
{
    juce::String out;
    writeValue (out, value);
    return out;
}
} // namespace Vexoran::Diagnostics
