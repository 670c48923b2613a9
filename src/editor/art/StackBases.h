#pragma once

#include "editor/art/ArtTable.h"
#include "editor/art/Sprite.h"

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <cstdint>
#include <functional>

namespace Vexoran::Art
{
/** The three things the module panels' look depends on. */
struct VisualState
{
    bool bypassOn = false;
    float magnitudeFraction = 1.0f; // magnitude / 100, within 0..1
    uint32_t moduleMask = 0;        // bit i: module i (ModuleIndex) enabled

    bool isModuleOn (int module) const noexcept { return (moduleMask >> module) & 1u; }
};

using StackSprites = std::array<Sprite, numStackLayers>;

/** Draws the static layers directly: background (black without it), I/O strip, the
    resampler, compressor and drive panels, the meter, the tape and boom panels, the top bar.
    Touches nothing but its arguments, so a worker may render with it too.
*/
void paintStackLayers (juce::Graphics& g, const StackSprites& layers, float width, float height, const VisualState& state);

/** An image that covers `area` of a pixel surface. */
struct PlacedImage
{
    juce::Image image;
    juce::Rectangle<int> area;

    bool isValid() const noexcept { return image.isValid() && ! area.isEmpty(); }
};

/** The static stack rendered once at a window's pixel size in the three looks that every
    visual state is mixed from: all modules off, all modules on at full magnitude (over the
    panels only), and the I/O strip as bypass shows it.

    Painting a state is then one plain copy plus, for each module that is on, the "on" look
    blended in at the magnitude inside that module's panel: the on panel is drawn over its opaque
    off panel at that opacity, and everything drawn after it works the same on either, so inside
    the panel the stack is exactly the blend of the two looks. Only where a later panel's
    translucent border lies over an earlier panel can the result differ from the layers drawn
    one by one, by the difference between that border's on and off versions.

    This is what keeps a Magnitude drag, a module switch and bypass within a frame at any
    window size, and what lets the fifteen layers go while the window idles without the next
    change having to decode them again.
*/
struct StackBases
{
    int width = 0, height = 0; // component size the looks were rendered for
    float displayScale = 1.0f;
    PlacedImage allOff, allOn, bypassStrip;

    bool isValid() const noexcept { return allOff.isValid() && allOn.isValid() && bypassStrip.isValid(); }

    /** True when they were rendered for exactly this component size and pixel scale. */
    bool fits (int componentWidth, int componentHeight, float scale) const noexcept
    {
        return isValid() && width == componentWidth && height == componentHeight && displayScale == scale;
    }

    /** Bytes of pixels they hold. */
    int64_t bytes() const noexcept;

    /** Bytes the three looks would take at this size, before rendering them. */
    static int64_t bytesFor (int componentWidth, int componentHeight, float scale) noexcept;

    /** Renders the looks from the layers. Safe on any thread: it reads the layers' pixels only.
        `shouldStop` is asked between the looks; an invalid result when it said yes or an image
        could not be allocated.
    */
    static StackBases render (const StackSprites& layers, int componentWidth, int componentHeight, float scale,
                              const std::function<bool()>& shouldStop);

    /** Paints `state` over a target of width x height: its own size gives exact copies,
        any other size stretches the looks (how a window that is being resized shows the old art).
    */
    void paint (juce::Graphics& g, float targetWidth, float targetHeight, const VisualState& state) const;
};
} // namespace Vexoran::Art
