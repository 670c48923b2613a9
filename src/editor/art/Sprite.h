#pragma once

#include "editor/art/ArtTable.h"

#include <juce_graphics/juce_graphics.h>

namespace Vexoran::Art
{
/** One image placed on a design canvas. The image is stretched over its art rectangle
    whatever its pixel size, which is what lets art decoded at any tier keep its place.
*/
struct Sprite
{
    juce::Image image;
    juce::Rectangle<float> art;
    juce::Rectangle<float> canvas { 0.0f, 0.0f, editorCanvas.w, editorCanvas.h };
    juce::Rectangle<int> content;

    static Sprite fromPlacement (const Placement& placement, juce::Image image = {});

    bool isLoaded() const noexcept { return image.isValid(); }

    /** The art rectangle scaled from the canvas onto a target of width x height. */
    juce::Rectangle<float> targetArea (float width, float height) const noexcept;

    /** Draws the image over its scaled art rectangle at the context's current opacity;
        an empty sprite draws nothing.
    */
    void draw (juce::Graphics& g, float width, float height) const;
};
} // namespace Vexoran::Art
