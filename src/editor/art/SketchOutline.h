#pragma once

// The hand-drawn box outline of the artwork and the popup chrome: a slightly bowed top edge
// and slanted sides. Header-only on the graphics module, so the art generator, which links no
// product code, draws the very same line as the windows.

#include <juce_graphics/juce_graphics.h>

namespace Vexoran::Art
{
/** `bow` scales the bend of the edges (1 = the windows' outline). */
inline juce::Path sketchOutline (juce::Rectangle<float> box, float bow = 1.0f)
{
    const auto x = box.getX(), y = box.getY(), w = box.getWidth(), h = box.getHeight();
    const auto e = 0.1f * h * bow;

    juce::Path p;
    p.startNewSubPath (x + e, y);
    p.quadraticTo (x + w * 0.5f, y - 0.15f * e, x + w - e, y + 0.12f * e);
    p.quadraticTo (x + w, y, x + w, y + e);
    p.lineTo (x + w - 0.12f * e, y + h - e);
    p.quadraticTo (x + w, y + h, x + w - e, y + h);
    p.lineTo (x + e, y + h - 0.12f * e);
    p.quadraticTo (x, y + h, x, y + h - e);
    p.lineTo (x + 0.12f * e, y + e);
    p.quadraticTo (x, y, x + e, y);
    p.closeSubPath();
    return p;
}
} // namespace Vexoran::Art
