/*
 * Turns a placement into a sprite and draws its image stretched over the art rectangle, mapped
 * from the design canvas onto any target size.
 */
#include "editor/art/Sprite.h"

namespace Vexoran::Art
{
Sprite Sprite::fromPlacement (const Placement& placement, juce::Image image)
{
    Sprite sprite;
    sprite.image = std::move (image);
    sprite.art = { placement.art.x, placement.art.y, placement.art.w, placement.art.h };
    // The canvas keeps only the placement's size; its origin is always zero.
    sprite.canvas = { 0.0f, 0.0f, placement.canvas.w, placement.canvas.h };
    sprite.content = { placement.content.x, placement.content.y, placement.content.w, placement.content.h };
    return sprite;
}

juce::Rectangle<float> Sprite::targetArea (float width, float height) const noexcept
{
    // A canvas with no area yields an empty target instead of a division by zero.
    if (canvas.getWidth() <= 0.0f || canvas.getHeight() <= 0.0f)
        return {};

    // A 2000-wide canvas on a 1000-wide target gives sx = 0.5, so art at x = 400 lands at 200.
    const auto sx = width / canvas.getWidth();
    const auto sy = height / canvas.getHeight();
    return { (art.getX() - canvas.getX()) * sx, (art.getY() - canvas.getY()) * sy, art.getWidth() * sx, art.getHeight() * sy };
}

void Sprite::draw (juce::Graphics& g, float width, float height) const
{
    if (! isLoaded())
        return;
    g.drawImage (image, targetArea (width, height), juce::RectanglePlacement::stretchToFit);
}
} // namespace Vexoran::Art
