/*
 * Draws the shared chrome of the editor's popups: a veil, a panel cut from the panel art in three
 * bands, a slanted title tab, sketched button faces and a close button. Sizes come from one of two
 * units. The chrome unit is a 400th of the panel's width. Art units are the panel art's 1800 by
 * 1355 design size, scaled to the loaded image. Every piece has a hand-drawn path for when its
 * image is invalid. Callers pick the images and states; nothing here keeps state between calls.
 */
#include "editor/windows/PopupDrawing.h"

#include "editor/art/SketchOutline.h"

#include "editor/LayoutRegistry.h"
#include "editor/art/ArtResources.h"

namespace Vexoran::PopupDrawing
{
namespace
{
using juce::Rectangle;

juce::Colour colour (uint32_t argb) { return juce::Colour (argb); }

/** Rows `from`..`to` (art units) of the panel art, in the image's own pixels. */
juce::Image artRows (const juce::Image& art, float from, float to)
{
    // Rows are scaled by the image's real height, so the same art units work for art loaded at any
    // scale; at 677.5 pixels high each art unit is half a pixel.
    const auto perUnit = (float) art.getHeight() / PanelArt::height;
    // Both edges are clamped into the image, and the bottom never above the top, so a crop cannot
    // leave the image.
    const auto top = juce::jlimit (0, art.getHeight(), Editor::roundEven (from * perUnit));
    const auto bottom = juce::jlimit (top, art.getHeight(), Editor::roundEven (to * perUnit));
    // An empty band gives a null image, which drawStretched then skips.
    if (bottom <= top)
        return {};
    return art.getClippedImage ({ 0, top, art.getWidth(), bottom - top });
}

/** The face texture part of the panel art, in the image's own pixels. */
juce::Image faceTexture (const juce::Image& art)
{
    if (art.isNull())
        return {};
    // Width and height are scaled separately, so a texture rectangle stays on the same part of an
    // image whose aspect differs from the design.
    const auto sx = (float) art.getWidth() / PanelArt::width, sy = (float) art.getHeight() / PanelArt::height;
    const auto& t = PanelArt::faceTexture;
    // The intersection keeps the crop inside the image even when rounding pushes its edge past the
    // last pixel.
    const auto area = Rectangle<int> (Editor::roundEven (t.x * sx), Editor::roundEven (t.y * sy), Editor::roundEven (t.w * sx),
                                      Editor::roundEven (t.h * sy))
                          .getIntersection (art.getBounds());
    return area.isEmpty() ? juce::Image() : art.getClippedImage (area);
}

void drawStretched (juce::Graphics& g, const juce::Image& image, Rectangle<float> target)
{
    // Invalid images and empty targets draw nothing, so a missing band or texture leaves the fill
    // below it visible.
    if (image.isValid() && ! target.isEmpty())
        g.drawImage (image, target, juce::RectanglePlacement::stretchToFit);
}

/** Paper and face texture over `box`, inside the current clip. */
void fillFace (juce::Graphics& g, Rectangle<float> box, const juce::Image& panelArt, float opacity)
{
    // The plain fill goes under the texture, so the face keeps its paper colour when the texture
    // is missing. Both take the same opacity, so a disabled face fades as a whole.
    g.setColour (colour (Colours::faceFill).withMultipliedAlpha (opacity));
    g.fillRect (box);
    g.setOpacity (opacity);
    drawStretched (g, faceTexture (panelArt), box);
}
} // namespace

juce::Font displayFont (float height)
{
    // Without a display typeface from the art, a bold default font of the same height is used.
    if (auto face = Art::displayTypeface())
        return juce::Font (face).withHeight (height);
    return juce::Font (height, juce::Font::bold);
}

juce::Path sketchOutline (Rectangle<float> box)
{
    return Art::sketchOutline (box);
}

void drawBackdrop (juce::Graphics& g, Rectangle<float> area)
{
    g.setColour (colour (Colours::backdrop));
    g.fillRect (area);
}

void drawPanel (juce::Graphics& g, Rectangle<float> panel, const juce::Image& panelArt)
{
    if (panel.isEmpty())
        return;

    // The bands keep the frame's proportions: their heights follow the panel's width. Their
    // edges sit on whole pixels, so neighbouring bands meet without a seam.
    const auto perArtUnit = panel.getWidth() / PanelArt::width;
    // Example: a 900 pixel wide panel has half a pixel per art unit, so the top band is about 68.5
    // pixels and the bottom band, 40 art rows, about 20, before rounding.
    const auto topHeight = (float) Editor::roundEven (PanelArt::topBandRows * perArtUnit);
    const auto bottomHeight = (float) Editor::roundEven ((PanelArt::height - PanelArt::bottomBandStart) * perArtUnit);
    // On a panel shorter than its bands, the top band takes the whole height first.
    const auto top = panel.withHeight (juce::jmin (topHeight, panel.getHeight()));
    // The bottom band never starts above the top band's end, so the bands cannot overlap and the
    // middle may shrink to nothing.
    const auto bottom = panel.withTop (juce::jmax (top.getBottom(), panel.getBottom() - bottomHeight));
    const auto middle = panel.withTop (top.getBottom()).withBottom (bottom.getY());

    // With art, the three bands cover the panel and the hand-drawn frame is skipped.
    if (panelArt.isValid())
    {
        g.setOpacity (1.0f);
        drawStretched (g, artRows (panelArt, 0.0f, PanelArt::topBandRows), top);
        drawStretched (g, artRows (panelArt, PanelArt::topBandRows, PanelArt::bottomBandStart), middle);
        drawStretched (g, artRows (panelArt, PanelArt::bottomBandStart, PanelArt::height), bottom);
        return;
    }

    // Without art: an ink block, then paper inset by frameSide units at the sides and bottom. The
    // top band's height is left as ink. On a 400 pixel panel u is 1, so the inset is 9 pixels.
    const auto u = chromeUnit (panel.getWidth());
    g.setColour (colour (Colours::ink));
    g.fillRect (panel);
    const auto paper = Rectangle<float>::leftTopRightBottom (panel.getX() + Metrics::frameSide * u, top.getBottom(),
                                                             panel.getRight() - Metrics::frameSide * u,
                                                             panel.getBottom() - Metrics::frameSide * u);
    // A very small panel can leave no paper, and then only the ink shows.
    if (! paper.isEmpty())
    {
        g.setColour (colour (Colours::panelInner));
        g.fillRect (paper);
    }
}

juce::Path titleTabOutline (Rectangle<float> panel)
{
    const auto u = chromeUnit (panel.getWidth());
    // The tab is a parallelogram. With u = 1 and the panel at the origin, its top edge runs from x
    // 15 to 184 at y 6 and its bottom edge from x 9 to 178 at y 31.
    const auto x0 = panel.getX() + Metrics::tabLeft * u, y0 = panel.getY() + Metrics::tabTop * u;
    juce::Path p;
    p.startNewSubPath (x0 + Metrics::tabSlant * u, y0);
    p.lineTo (x0 + Metrics::tabWidth * u, y0);
    p.lineTo (x0 + (Metrics::tabWidth - Metrics::tabSlant) * u, y0 + Metrics::tabHeight * u);
    p.lineTo (x0, y0 + Metrics::tabHeight * u);
    p.closeSubPath();
    return p;
}

void drawTitleTab (juce::Graphics& g, Rectangle<float> panel, const juce::String& title, const juce::Image& panelArt)
{
    if (panel.isEmpty())
        return;

    const auto u = chromeUnit (panel.getWidth());
    const auto x0 = panel.getX() + Metrics::tabLeft * u, y0 = panel.getY() + Metrics::tabTop * u;
    const auto outline = titleTabOutline (panel);
    {
        // Clipping to the outline gives the rectangular texture fill the tab's slanted shape. The
        // saved state also restores the opacity that fillFace set.
        juce::Graphics::ScopedSaveState clip (g);
        g.reduceClipRegion (outline);
        fillFace (g, { x0, y0, Metrics::tabWidth * u, Metrics::tabHeight * u }, panelArt, 1.0f);
        g.setColour (colour (Colours::titleTabTint));
        g.fillPath (outline);
    }
    // The outline is stroked after the clip is restored; inside the clip, half of the stroke's
    // width would be cut away.
    g.setColour (colour (Colours::ink));
    g.strokePath (outline, juce::PathStrokeType (Metrics::tabOutline * u));

    g.setFont (displayFont (Metrics::tabFont * u));
    // The text box starts tabTextInset units in and is narrower than the tab, so centred text
    // stays clear of the slanted edges.
    g.drawText (title, Rectangle<float> (x0 + Metrics::tabTextInset * u, y0, Metrics::tabTextWidth * u, Metrics::tabHeight * u),
                juce::Justification::centred, false);
}

float faceLineWidth (float faceHeight) noexcept
{
    // Example: a 32 pixel face gets 1.44 pixel lines. A 100 pixel face would get 4.5 and is held
    // at 3, and a 10 pixel face is held at 1.
    return juce::jlimit (Metrics::faceLineMin, Metrics::faceLineMax, Metrics::faceLineFraction * faceHeight);
}

Rectangle<float> faceBody (Rectangle<float> bounds, bool pressed) noexcept
{
    const auto t = faceLineWidth (bounds.getHeight());
    // Example: bounds of 100 by 32 give t = 1.44 and a body 97.12 by 29.12 at (1.44, 1.44), or at
    // (1.44, 2.88) while pressed. The size is clamped at zero for tiny bounds.
    return { bounds.getX() + t, bounds.getY() + t + (pressed ? t : 0.0f), juce::jmax (bounds.getWidth() - 2.0f * t, 0.0f),
             juce::jmax (bounds.getHeight() - 2.0f * t, 0.0f) };
}

void drawButtonFace (juce::Graphics& g, Rectangle<float> bounds, const FaceState& state, const juce::Image& panelArt)
{
    const auto t = faceLineWidth (bounds.getHeight());
    const auto body = faceBody (bounds, state.pressed);
    // Bounds no larger than two line widths leave an empty body, and nothing is drawn.
    if (body.isEmpty())
        return;

    const auto opacity = state.enabled ? 1.0f : Metrics::disabledOpacity;
    const auto ink = colour (Colours::ink).withMultipliedAlpha (opacity);
    const auto outline = sketchOutline (body);

    // The shadow stays where it is; a pressed body sinks onto it.
    g.setColour (ink);
    // Unpressed, the body's top is at t and the shadow is offset 2t, so the shadow's top is at 3t.
    // Pressed, the body's top is at 2t and the offset is t, which again gives 3t.
    g.fillPath (outline, juce::AffineTransform::translation (0.0f, state.pressed ? t : 2.0f * t));

    {
        juce::Graphics::ScopedSaveState clip (g);
        g.reduceClipRegion (outline);
        fillFace (g, body, panelArt, opacity);

        juce::Colour tint;
        // Only an enabled accent face gets the accent tint; a disabled accent face takes the plain
        // tint.
        if (state.kind == FaceState::Kind::accent && state.enabled)
            tint = colour (state.highlighted ? Colours::accentHighlighted : Colours::accent);
        else
            tint = colour (state.highlighted ? Colours::plainHighlighted : Colours::plainTint);
        g.setColour (tint.withMultipliedAlpha (opacity));
        g.fillPath (outline);
    }

    g.setColour (ink);
    g.strokePath (outline, juce::PathStrokeType (t));

    if (state.focused)
    {
        // The ring is inset by 2.5 line widths inside the body and drawn with the same sketched
        // shape.
        const auto inset = Metrics::focusRingInset * t;
        const auto ring = Rectangle<float> (body.getX() + inset, body.getY() + inset, juce::jmax (body.getWidth() - 2.0f * inset, 0.0f),
                                            juce::jmax (body.getHeight() - 2.0f * inset, 0.0f));
        g.setColour (colour (Colours::focusRing));
        g.strokePath (sketchOutline (ring), juce::PathStrokeType (t));
    }
}

void drawButtonLabel (juce::Graphics& g, Rectangle<float> bounds, const juce::String& text, float fontHeight, bool enabled)
{
    g.setColour (colour (Colours::ink).withMultipliedAlpha (enabled ? 1.0f : Metrics::disabledOpacity));
    g.setFont (displayFont (fontHeight));
    g.drawText (text, bounds, juce::Justification::centred, false);
}

Rectangle<int> closeButtonBounds (Rectangle<int> panel) noexcept
{
    // Example: on a 400 pixel panel u is 1, so the square is 23 pixels, 29 pixels left of the
    // right edge and 6.5 below the top, before rounding.
    const auto u = chromeUnit ((float) panel.getWidth());
    const auto side = Editor::roundEven (Metrics::closeSide * u);
    return { Editor::roundEven ((float) panel.getRight() - Metrics::closeFromRight * u),
             Editor::roundEven ((float) panel.getY() + Metrics::closeFromTop * u), side, side };
}

void drawCloseButton (juce::Graphics& g, Rectangle<float> square, const juce::Image& closeArt, bool hovered, bool pressed)
{
    if (square.isEmpty())
        return;

    if (closeArt.isValid())
    {
        // Pressed wins over hovered. Hovered art grows to 1.14 times the square, past its bounds.
        const auto scale = pressed ? Metrics::closePressedScale : (hovered ? Metrics::closeHoverScale : 1.0f);
        const auto area = square.withSizeKeepingCentre (square.getWidth() * scale, square.getHeight() * scale);
        g.setOpacity (1.0f);
        g.drawImage (closeArt, area, juce::RectanglePlacement::centred);
        return;
    }

    g.setColour (colour (Colours::closeFallback));
    g.fillEllipse (square);
    // The fallback cross is inset by a fixed 4 pixels whatever the square's size.
    const auto cross = square.reduced (Metrics::closeCrossInset);
    g.setColour (colour (Colours::ink));
    g.drawLine ({ cross.getTopLeft(), cross.getBottomRight() }, Metrics::closeCrossThickness);
    g.drawLine ({ cross.getTopRight(), cross.getBottomLeft() }, Metrics::closeCrossThickness);
}
} // namespace Vexoran::PopupDrawing
