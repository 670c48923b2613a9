/*
 * Paints the static stack from its layers and pre-renders it as three looks. The first has all
 * modules off over the whole surface, the second all on over the module panels' bounding box, the
 * third the bypassed strip over the I/O-off art. paint rebuilds a state from them: the off look,
 * then either the strip or the on look, clipped to each switched-on module's region at the
 * magnitude's opacity. bytesFor measures the same three areas render allocates, so the cost can be
 * checked first. render returns an invalid StackBases when any look fails or shouldStop ends it.
 */
#include "editor/art/StackBases.h"

#include <cmath>

namespace Vexoran::Art
{
namespace
{
// The order in which the stack is painted; each module panel follows the module rule.
constexpr int modulesUnderMeter[] = { moduleResampler, moduleCompressor, moduleDrive };
constexpr int modulesOverMeter[] = { moduleTape, moduleBoom };
constexpr int modulesInPaintOrder[] = { moduleResampler, moduleCompressor, moduleDrive, moduleTape, moduleBoom };

// A mask with the lowest numModules bits set, one per module.
constexpr uint32_t allModulesOn = (1u << numModules) - 1u;

void paintModule (juce::Graphics& g, const StackSprites& layers, float width, float height, const VisualState& state, int module)
{
    const auto& art = moduleArt[module];
    // The off panel is always drawn; the on panel blends over it only without bypass, with the
    // module on and a positive magnitude.
    layers[(size_t) art.offLayer].draw (g, width, height);

    if (state.bypassOn || ! state.isModuleOn (module) || state.magnitudeFraction <= 0.0f)
        return;

    g.setOpacity (juce::jmin (1.0f, state.magnitudeFraction));
    layers[(size_t) art.onLayer].draw (g, width, height);
    // Opacity is restored so the layers painted after this module draw opaque.
    g.setOpacity (1.0f);
}

int pixels (int size, float scale) noexcept
{
    // Rounded and at least 1: 333 at scale 1.5 gives 499.5, which rounds to 500.
    return std::max (1, (int) std::lround ((float) size * scale));
}

/** A design rectangle on a surface of width x height, rounded outwards to whole units. */
juce::Rectangle<int> onSurface (DesignRect r, float width, float height) noexcept
{
    const auto sx = width / editorCanvas.w, sy = height / editorCanvas.h;
    // Outward rounding makes the rectangle cover every partly touched unit.
    return juce::Rectangle<float> (r.x * sx, r.y * sy, r.w * sx, r.h * sy).getSmallestIntegerContainer();
}

juce::Rectangle<int> onSurface (IntRect r, float width, float height) noexcept
{
    return onSurface (DesignRect { (float) r.x, (float) r.y, (float) r.w, (float) r.h }, width, height);
}

juce::Rectangle<int> modulePanelsArea (float width, float height) noexcept
{
    juce::Rectangle<int> area;
    // The union of all modules' on and off art, the area the on look must cover.
    for (auto module : modulesInPaintOrder)
        for (auto layer : { moduleArt[module].onLayer, moduleArt[module].offLayer })
            area = area.getUnion (onSurface (stackPlacements[layer].art, width, height));
    return area;
}

/** Where a module's own panel decides the pixels: its panel, less the panels painted over it
    (the whole panel of one that is on, which blends there itself; the opaque part of one that
    is off, which hides it). */
juce::RectangleList<int> moduleRegion (int module, const VisualState& state, float width, float height)
{
    juce::RectangleList<int> region (onSurface (stackPlacements[moduleArt[module].onLayer].art, width, height));
    // `later` turns true only once the module itself is passed, so only panels painted after it
    // are subtracted: for the compressor, drive, tape and boom subtract, the resampler does not.
    auto later = false;
    for (auto other : modulesInPaintOrder)
    {
        if (later)
        {
            const auto& placement = stackPlacements[moduleArt[other].onLayer];
            region.subtract (state.isModuleOn (other) ? onSurface (placement.art, width, height)
                                                      : onSurface (placement.content, width, height));
        }
        later = later || other == module;
    }
    return region;
}

/** Renders the stack in one state over `area` of a pixel surface of pw x ph. */
PlacedImage renderLook (const StackSprites& layers, int componentWidth, int componentHeight, float scale,
                        juce::Rectangle<int> area, const VisualState& state)
{
    PlacedImage look;
    look.area = area;
    try
    {
        look.image = juce::Image (juce::Image::ARGB, area.getWidth(), area.getHeight(), true);
    }
    catch (...)
    {
        // An allocation that throws or gives a null image yields an invalid look, which render
        // treats as failure.
        return {};
    }
    if (look.image.isNull())
        return {};

    juce::Graphics g (look.image);
    // Scales component units to pixels, then shifts by the area's origin so its top-left lands at
    // the image's 0,0.
    g.addTransform (juce::AffineTransform::scale (scale).translated ((float) -area.getX(), (float) -area.getY()));
    paintStackLayers (g, layers, (float) componentWidth, (float) componentHeight, state);
    return look;
}

void drawPlaced (juce::Graphics& g, const PlacedImage& look, float sx, float sy)
{
    // The area is in look pixels; sx and sy carry it into target units.
    const auto a = look.area.toFloat();
    g.drawImage (look.image, { a.getX() * sx, a.getY() * sy, a.getWidth() * sx, a.getHeight() * sy },
                 juce::RectanglePlacement::stretchToFit);
}
} // namespace

void paintStackLayers (juce::Graphics& g, const StackSprites& layers, float width, float height, const VisualState& state)
{
    if (layers[stackBackground].isLoaded())
        layers[stackBackground].draw (g, width, height);
    else
    {
        g.setColour (juce::Colours::black);
        g.fillRect (juce::Rectangle<float> (0.0f, 0.0f, width, height));
    }

    // The bypassed I/O art is used only when loaded; otherwise the normal strip shows even in
    // bypass.
    const auto& io = state.bypassOn && layers[stackIOOff].isLoaded() ? layers[stackIOOff] : layers[stackIO];
    io.draw (g, width, height);

    for (auto module : modulesUnderMeter)
        paintModule (g, layers, width, height, state, module);

    // The meter lies above the resampler, compressor and drive panels and under tape and boom.
    layers[stackVU].draw (g, width, height);

    for (auto module : modulesOverMeter)
        paintModule (g, layers, width, height, state, module);

    layers[stackTopBar].draw (g, width, height);
}

int64_t StackBases::bytes() const noexcept
{
    int64_t total = 0;
    for (const auto* look : { &allOff, &allOn, &bypassStrip })
        if (look->isValid())
            total += (int64_t) look->image.getWidth() * look->image.getHeight() * 4;
    return total;
}

int64_t StackBases::bytesFor (int componentWidth, int componentHeight, float scale) noexcept
{
    // Mirrors render's three areas: 1000 x 600 at scale 2 costs 2000 x 1200 x 4 = 9,600,000 bytes
    // for the off look alone, plus the panels and the strip.
    const auto pw = pixels (componentWidth, scale), ph = pixels (componentHeight, scale);
    const auto panels = modulePanelsArea ((float) pw, (float) ph).getIntersection ({ pw, ph });
    const auto strip = onSurface (stackPlacements[stackIOOff].art, (float) pw, (float) ph).getIntersection ({ pw, ph });
    return 4 * ((int64_t) pw * ph + (int64_t) panels.getWidth() * panels.getHeight() + (int64_t) strip.getWidth() * strip.getHeight());
}

StackBases StackBases::render (const StackSprites& layers, int componentWidth, int componentHeight, float scale,
                               const std::function<bool()>& shouldStop)
{
    const auto pw = pixels (componentWidth, scale), ph = pixels (componentHeight, scale);
    const juce::Rectangle<int> surface (pw, ph);

    StackBases bases;
    bases.width = componentWidth;
    bases.height = componentHeight;
    bases.displayScale = scale;

    // A null shouldStop never stops.
    const auto stopped = [&shouldStop] { return shouldStop != nullptr && shouldStop(); };

    // Each look that fails or is stopped returns an empty, invalid StackBases, so no partial set
    // is kept.
    bases.allOff = renderLook (layers, componentWidth, componentHeight, scale, surface, { false, 1.0f, 0u });
    if (! bases.allOff.isValid() || stopped())
        return {};

    const auto panels = modulePanelsArea ((float) pw, (float) ph).getIntersection (surface);
    bases.allOn = renderLook (layers, componentWidth, componentHeight, scale, panels, { false, 1.0f, allModulesOn });
    if (! bases.allOn.isValid() || stopped())
        return {};

    const auto strip = onSurface (stackPlacements[stackIOOff].art, (float) pw, (float) ph).getIntersection (surface);
    bases.bypassStrip = renderLook (layers, componentWidth, componentHeight, scale, strip, { true, 1.0f, 0u });
    // No stop check follows the last look, since all three are done by then.
    if (! bases.bypassStrip.isValid())
        return {};
    return bases;
}

void StackBases::paint (juce::Graphics& g, float targetWidth, float targetHeight, const VisualState& state) const
{
    if (! isValid())
        return;

    // From the looks' pixels to the target's units.
    const auto sx = targetWidth / (float) allOff.image.getWidth();
    const auto sy = targetHeight / (float) allOff.image.getHeight();

    drawPlaced (g, allOff, sx, sy);
    // Under bypass every module shows off, as in paintModule, so the strip over the off look is
    // the whole state.
    if (state.bypassOn)
    {
        drawPlaced (g, bypassStrip, sx, sy);
        return;
    }
    // With no magnitude no on panel shows, and the off look alone matches the state.
    if (state.magnitudeFraction <= 0.0f)
        return;

    for (auto module : modulesInPaintOrder)
    {
        if (! state.isModuleOn (module))
            continue;
        juce::Graphics::ScopedSaveState saved (g);
        // Each on module's part of the on look is clipped to the pixels its own panel decides,
        // then blended over the off look at the magnitude.
        g.reduceClipRegion (moduleRegion (module, state, targetWidth, targetHeight));
        g.setOpacity (juce::jmin (1.0f, state.magnitudeFraction));
        drawPlaced (g, allOn, sx, sy);
    }
}
} // namespace Vexoran::Art
