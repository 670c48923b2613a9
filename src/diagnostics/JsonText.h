#pragma once

#include <juce_core/juce_core.h>

namespace Vexoran::Diagnostics
{
/** Writes a value as JSON text on one line, UTF-8, that any strict parser accepts: control
    characters become \u00XX escapes (the framework's writer emits "\a", which JSON does not
    have, and a log may hold such bytes), other characters are written as they are. Objects keep
    their key order. Values JSON cannot hold (undefined, methods, binary data) are written as null. */
juce::String toJsonLine (const juce::var& value);
} // namespace Vexoran::Diagnostics
