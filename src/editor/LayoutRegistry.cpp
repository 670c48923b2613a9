/*
 * Converts design-canvas rectangles to pixels, rounding ties to even, and keeps named rectangles
 * in registration order, with an index to the first of each name. loadOverrides reads a small JSON
 * object and replaces the rectangle of every item whose name maps to a usable x, y, w, h member.
 * placeComponents then sets the bounds of every item that has a component. Only items already
 * added can be moved, so overrides must load after all registrations and before placing.
 */
#include "editor/LayoutRegistry.h"

#include "diagnostics/FileContent.h"

#include <cmath>
#include <string>

namespace Vexoran::Editor
{
namespace
{
// 1 MiB, the largest override file read.
constexpr juce::int64 maxOverrideFileBytes = 1048576;
// Any override coordinate beyond ±100000 rejects the whole rectangle.
constexpr double maxOverrideMagnitude = 100000.0;
} // namespace

int roundEven (double value) noexcept
{
    // NaN and infinities give 0.
    if (! std::isfinite (value))
        return 0;
    // In the default rounding mode, nearbyint rounds ties to even, so 2.5 gives 2 and 3.5 gives 4.
    // The clamp to ±1e9 keeps the result inside int range.
    return (int) std::nearbyint (juce::jlimit (-1.0e9, 1.0e9, value));
}

juce::Rectangle<int> toBounds (juce::Rectangle<float> design, float canvasWidth, float canvasHeight, int width, int height) noexcept
{
    // Each axis has its own scale, so a window whose aspect differs from the canvas stretches the
    // rectangle.
    const auto sx = (double) width / canvasWidth, sy = (double) height / canvasHeight;
    // Position and size are rounded apart, so the right edge is round(x) + round(w): with x = 10.5
    // and w = 10.5 the rectangle ends at 20, not at round(21) = 21.
    return { roundEven (design.getX() * sx), roundEven (design.getY() * sy), roundEven (design.getWidth() * sx),
             roundEven (design.getHeight() * sy) };
}

juce::Rectangle<float> toArea (juce::Rectangle<float> design, float canvasWidth, float canvasHeight, float width, float height) noexcept
{
    const auto sx = width / canvasWidth, sy = height / canvasHeight;
    // Same scaling as toBounds, with no rounding.
    return { design.getX() * sx, design.getY() * sy, design.getWidth() * sx, design.getHeight() * sy };
}

bool isUsableOverride (double x, double y, double w, double h) noexcept
{
    // All four values must be finite and within the magnitude limit.
    for (auto v : { x, y, w, h })
        if (! std::isfinite (v) || std::abs (v) > maxOverrideMagnitude)
            return false;
    // Width and height must be positive; negative x or y is allowed.
    return w > 0.0 && h > 0.0;
}

juce::var readOverrideFile (const juce::File& file)
{
    // Opened the one careful way: a pipe, a link or a folder in the file's place reads as
    // absent instead of holding the window (and with it the host) while it opens.
    std::string bytes;
    // Any read failure gives an empty var, which loadOverrides treats as no overrides.
    if (! Diagnostics::readSmallFile (file, static_cast<size_t> (maxOverrideFileBytes), bytes))
        return {};

    auto parsed = juce::JSON::parse (juce::String::fromUTF8 (bytes.data(), static_cast<int> (bytes.size())));
    // Valid JSON that is an array or a scalar is refused as well.
    return parsed.isObject() ? parsed : juce::var();
}

bool readOverrideRect (const juce::var& document, const juce::String& name, juce::Rectangle<float>& rect)
{
    const auto* object = document.getDynamicObject();
    // A missing member leaves the item where it is.
    if (object == nullptr || ! object->hasProperty (name))
        return false;

    const auto member = object->getProperty (name);
    const auto* fields = member.getDynamicObject();
    if (fields == nullptr)
        return false;

    double values[4] {};
    const char* keys[] = { "x", "y", "w", "h" };
    for (size_t i = 0; i < 4; ++i)
    {
        const auto& v = fields->getProperty (keys[i]);
        // Only numbers count; a string such as "10" or a missing field refuses the whole member.
        if (! (v.isInt() || v.isInt64() || v.isDouble()))
            return false;
        values[i] = (double) v;
    }

    if (! isUsableOverride (values[0], values[1], values[2], values[3]))
        return false;

    // rect is written only on success, so a failed read leaves the caller's rectangle untouched.
    rect = { (float) values[0], (float) values[1], (float) values[2], (float) values[3] };
    return true;
}

LayoutRegistry::LayoutRegistry (juce::String overrideFileName, float width, float height)
    : fileName (std::move (overrideFileName)), canvasWidth (width), canvasHeight (height)
{
}

void LayoutRegistry::add (const juce::String& name, juce::Component* component, juce::Rectangle<float> rect)
{
    // The index keeps the first registration of a name; a later duplicate is still stored and
    // placed.
    if (index.find (name) == index.end())
        index.emplace (name, items.size());
    items.push_back ({ name, component, rect });
}

int LayoutRegistry::indexOf (const juce::String& name) const
{
    if (auto found = index.find (name); found != index.end())
        return (int) found->second;
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].name == name)
            return (int) i;
    return -1;
}

juce::Rectangle<float> LayoutRegistry::find (const juce::String& name) const
{
    const auto i = indexOf (name);
    // An unknown name gives an empty rectangle at the origin, which scales to zero size.
    return i >= 0 ? items[(size_t) i].rect : juce::Rectangle<float>();
}

juce::Rectangle<int> LayoutRegistry::boundsFor (const juce::String& name, int width, int height) const
{
    return toBounds (find (name), canvasWidth, canvasHeight, width, height);
}

juce::Rectangle<float> LayoutRegistry::areaFor (const juce::String& name, float width, float height) const
{
    return toArea (find (name), canvasWidth, canvasHeight, width, height);
}

int LayoutRegistry::loadOverrides (const juce::File& folder)
{
    const auto document = readOverrideFile (folder.getChildFile (fileName));
    // A missing or unreadable file moves nothing and returns 0.
    if (! document.isObject())
        return 0;

    int moved = 0;
    // Items sharing a name all take the same override.
    for (auto& item : items)
    {
        juce::Rectangle<float> rect;
        if (readOverrideRect (document, item.name, rect))
        {
            item.rect = rect;
            ++moved;
        }
    }
    // The count includes every duplicate that was moved.
    return moved;
}

void LayoutRegistry::placeComponents (int width, int height) const
{
    for (const auto& item : items)
        if (item.component != nullptr)
            item.component->setBounds (toBounds (item.rect, canvasWidth, canvasHeight, width, height));
}
} // namespace Vexoran::Editor
