/*
 * Drawing helpers that paint the generator's art in a hand-drawn style: text in a font embedded as
 * binary data, outlines with a seeded wobble, strokes with an offset shadow, and composite parts
 * such as panels, screws, dial wells, lamps and buttons. The composite drawers call the lower
 * helpers in a fixed layer order, shadows first and the ink outline last, so each layer covers the
 * one before it. renderLayer maps a design rectangle onto a new image at a pixel scale. dimmed and
 * addGrain then edit pixels directly, dimmed on a copy and addGrain on the image passed in.
 */
#include "ArtKit.h"

#include "editor/art/SketchOutline.h"

#include <BinaryData.h>

#include <cmath>

namespace Vexoran::ArtGen
{
juce::Font displayFont (float height)
{
    // The typeface is built from the embedded font data on the first call and shared by every
    // later call.
    static const juce::Typeface::Ptr face = juce::Typeface::createSystemTypefaceFor (BinaryData::Bangers_ttf,
                                                                                      (size_t) BinaryData::Bangers_ttfSize);
    return juce::Font (face).withHeight (height);
}

juce::Path sketchBox (juce::Rectangle<float> box, float bow)
{
    return Art::sketchOutline (box, bow);
}

// Rounded rectangle whose edge is pushed along its normal by the sum of two sines of the distance
// travelled; the same seed always gives the same outline.
juce::Path wobblyRoundedRect (juce::Rectangle<float> box, float corner, float wobble, int seed)
{
    juce::Path base;
    base.addRoundedRectangle (box, corner);

    juce::Random random (seed);
    // Phases and frequencies come from the seed; the offset peaks at wobble × (0.65 + 0.35), so
    // wobble is the largest displacement either way.
    const float phase1 = random.nextFloat() * 6.28f, phase2 = random.nextFloat() * 6.28f;
    const float freq1 = 0.011f + random.nextFloat() * 0.004f, freq2 = 0.027f + random.nextFloat() * 0.01f;

    juce::Path out;
    // The base outline is flattened into straight segments with a 0.5 tolerance, so its curved
    // corners become lines too.
    juce::PathFlatteningIterator it (base, {}, 0.5f);
    float travelled = 0.0f;
    juce::Point<float> last;
    bool first = true;
    while (it.next())
    {
        const juce::Point<float> a (it.x1, it.y1), b (it.x2, it.y2);
        const auto length = a.getDistanceFrom (b);
        // Each segment is cut into pieces of about 6 units, with at least one piece: a 20-unit
        // segment gets 3 steps, at t = 0, 1/3 and 2/3.
        const int steps = juce::jmax (1, (int) (length / 6.0f));
        // Unit normal perpendicular to the segment; a zero-length segment gets a zero normal, and
        // so no offset, instead of a division by zero.
        const auto normal = length > 0.0f ? juce::Point<float> ((b.y - a.y) / length, -(b.x - a.x) / length) : juce::Point<float>();
        // Only points from t = 0 up to just before 1 are emitted; each segment's end is the next
        // segment's start, and closeSubPath joins the last point back to the first.
        for (int i = 0; i < steps; ++i)
        {
            const auto t = (float) i / (float) steps;
            // The offset uses distance along the whole outline, not position within the segment,
            // so the wobble runs on smoothly across segment joins.
            const auto s = travelled + length * t;
            const auto offset = wobble * (0.65f * std::sin (s * freq1 + phase1) + 0.35f * std::sin (s * freq2 + phase2));
            const auto q = a + (b - a) * t + normal * offset;
            if (first)
                out.startNewSubPath (q);
            else
                out.lineTo (q);
            first = false;
            last = q;
        }
        travelled += length;
    }
    out.closeSubPath();
    return out;
}

// Draws a faint, thinner copy of the path shifted right and down, then the full stroke on top of
// it.
void inkStroke (juce::Graphics& g, const juce::Path& path, float width, juce::Colour ink)
{
    const juce::PathStrokeType stroke (width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    g.setColour (ink.withMultipliedAlpha (0.22f));
    // For example, width 10 gives a 4.5-wide shadow stroke at 22% alpha, moved by (4.5, 3).
    g.strokePath (path, juce::PathStrokeType (width * 0.45f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded),
                  juce::AffineTransform::translation (width * 0.45f, width * 0.3f));
    g.setColour (ink);
    g.strokePath (path, stroke);
}

// Lays the text out on one line fitted into the box, letting it squash to 0.8 of its width, and
// returns the glyph outlines as one path.
static juce::Path textPath (const juce::String& text, juce::Rectangle<float> box, float height, juce::Justification justification)
{
    juce::GlyphArrangement glyphs;
    glyphs.addFittedText (displayFont (height), text, box.getX(), box.getY(), box.getWidth(), box.getHeight(),
                          justification, 1, 0.8f);
    juce::Path path;
    glyphs.createPath (path);
    return path;
}

void drawTitle (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> box, float height,
                juce::Colour fill, juce::Colour outline, float outlineWidth, juce::Justification justification)
{
    // The outline is stroked at twice outlineWidth before the fill, so the fill covers the
    // stroke's inner half and outlineWidth shows outside the letters.
    const auto path = textPath (text, box, height, justification);
    if (outlineWidth > 0.0f)
    {
        g.setColour (outline);
        g.strokePath (path, juce::PathStrokeType (outlineWidth * 2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }
    g.setColour (fill);
    g.fillPath (path);
}

void drawLabel (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> box, float height,
                juce::Colour fill, juce::Justification justification)
{
    g.setColour (fill);
    g.fillPath (textPath (text, box, height, justification));
}

// Draws in order four stacked shadows, a gradient face, a vignette, an inner highlight, the ink
// outline and finally a screw near each corner; seed fixes both the wobble and the screw angles.
void drawPanel (juce::Graphics& g, juce::Rectangle<float> content, juce::Colour face, int seed, bool lit)
{
    const auto body = content.reduced (3.0f);
    const auto outline = wobblyRoundedRect (body, 26.0f, 2.2f, seed);

    // A soft cast shadow into the art margin, under the card.
    for (int i = 0; i < 4; ++i)
    {
        g.setColour (juce::Colours::black.withAlpha (0.10f));
        // Each pass is at 10% alpha with a larger offset, so the overlaps build up a darker shadow
        // close to the card.
        g.fillPath (outline, juce::AffineTransform::translation (1.5f + i * 1.2f, 2.5f + i * 1.5f));
    }

    g.setGradientFill (juce::ColourGradient (face.interpolatedWith (Ink::lightCream, 0.5f), body.getX(), body.getY(),
                                             face.interpolatedWith (Ink::tan, 0.7f), body.getX(), body.getBottom(), false));
    g.fillPath (outline);

    // A warm vignette so the middle of the card reads as lit from the front.
    juce::ColourGradient vignette (Ink::caramel.withAlpha (0.0f), body.getCentreX(), body.getCentreY(),
                                   Ink::caramel.withAlpha (lit ? 0.22f : 0.28f), body.getX(), body.getY(), true);
    g.setGradientFill (vignette);
    g.fillPath (outline);

    // The inner highlight is a second wobbly outline 11 units in, seeded with seed + 1 so its
    // wobble differs from the outer edge.
    g.setColour (Ink::lightCream.withAlpha (0.55f));
    g.strokePath (wobblyRoundedRect (body.reduced (11.0f), 18.0f, 1.2f, seed + 1), juce::PathStrokeType (2.0f));

    inkStroke (g, outline, 6.5f);

    const float inset = 24.0f;
    // A fresh generator with the same seed gives the screw slots repeatable angles between 0 and
    // about π.
    juce::Random random (seed);
    for (auto corner : { body.getTopLeft() + juce::Point<float> (inset, inset),
                         body.getTopRight() + juce::Point<float> (-inset, inset),
                         body.getBottomLeft() + juce::Point<float> (inset, -inset),
                         body.getBottomRight() + juce::Point<float> (-inset, -inset) })
        drawScrew (g, corner, 9.0f, random.nextFloat() * 3.14f);
}

// Screw head of radius r with a slot reaching 0.7 r either side of the centre, turned by angle in
// radians.
void drawScrew (juce::Graphics& g, juce::Point<float> c, float r, float angle)
{
    const juce::Rectangle<float> head (c.x - r, c.y - r, 2 * r, 2 * r);
    g.setGradientFill (juce::ColourGradient (Ink::tan, c.x - r, c.y - r, Ink::midBrown, c.x + r, c.y + r, false));
    g.fillEllipse (head);
    g.setColour (Ink::darkBrown);
    g.drawEllipse (head, 2.2f);
    const juce::Point<float> d (std::cos (angle) * r * 0.7f, std::sin (angle) * r * 0.7f);
    g.drawLine ({ c - d, c + d }, 2.4f);
}

// Ticks are spread evenly over 270 degrees, dividing by ticks - 1, so there must be at least 2.
void drawDialWell (juce::Graphics& g, juce::Rectangle<float> dial, bool lit, int ticks)
{
    const auto c = dial.getCentre();
    const auto r = dial.getWidth() * 0.5f;

    if (lit)
    {
        // The halo fades out at 1.35 r and is drawn on the dial expanded by 0.35 r, so its edge
        // meets the end of the fade.
        juce::ColourGradient halo (Ink::amber.withAlpha (0.30f), c.x, c.y, Ink::amber.withAlpha (0.0f), c.x + r * 1.35f, c.y, true);
        g.setGradientFill (halo);
        g.fillEllipse (dial.expanded (r * 0.35f));
    }

    // Tick ring from -135 to +135 degrees, long ticks at the ends and the middle.
    g.setColour (Ink::darkBrown);
    for (int i = 0; i < ticks; ++i)
    {
        const auto t = (float) i / (float) (ticks - 1);
        const auto angle = juce::degreesToRadians (-135.0f + 270.0f * t);
        // With 11 ticks, indices 0, 5 and 10 are major, at -135, 0 and +135 degrees.
        const bool major = i == 0 || i == ticks - 1 || i == ticks / 2;
        const auto inner = r + 7.0f, outer = r + (major ? 21.0f : 15.0f);
        // Angle 0 points straight up: sin gives x and minus cos gives y in a y-down image.
        const juce::Point<float> dir (std::sin (angle), -std::cos (angle));
        g.drawLine ({ c + dir * inner, c + dir * outer }, major ? 4.5f : 3.0f);
    }

    // The recess the knob sits in.
    const auto well = dial.expanded (4.0f);
    g.setGradientFill (juce::ColourGradient (Ink::darkBrown, c.x, well.getY(), Ink::midBrown, c.x, well.getBottom(), false));
    g.fillEllipse (well);
    g.setColour (Ink::darkBrown);
    g.drawEllipse (well, 4.0f);
}

// Draws a bezel 0.28 r wider than the lens, then the lens lit or dark, then a highlight that is
// always drawn but brighter when lit.
void drawLamp (juce::Graphics& g, juce::Rectangle<float> area, bool lit, juce::Colour glow)
{
    const auto c = area.getCentre();
    const auto r = area.getWidth() * 0.5f;
    const auto bezel = area.expanded (r * 0.28f);
    g.setGradientFill (juce::ColourGradient (Ink::tan, bezel.getX(), bezel.getY(), Ink::midBrown, bezel.getRight(), bezel.getBottom(), false));
    g.fillEllipse (bezel);
    g.setColour (Ink::darkBrown);
    g.drawEllipse (bezel, 3.0f);

    if (lit)
    {
        // A lit lens fades from a much brighter glow near its upper left to the plain glow; an
        // unlit one fades from a darkened glow to dark brown.
        juce::ColourGradient lens (glow.brighter (0.9f), c.x - r * 0.25f, c.y - r * 0.3f, glow, c.x + r, c.y + r, true);
        g.setGradientFill (lens);
    }
    else
    {
        g.setGradientFill (juce::ColourGradient (glow.darker (1.6f), c.x - r * 0.3f, c.y - r * 0.3f,
                                                 Ink::darkBrown, c.x + r, c.y + r, true));
    }
    g.fillEllipse (area);
    g.setColour (Ink::darkBrown);
    g.drawEllipse (area, 2.5f);
    g.setColour (juce::Colours::white.withAlpha (lit ? 0.7f : 0.25f));
    g.fillEllipse (c.x - r * 0.45f, c.y - r * 0.55f, r * 0.5f, r * 0.32f);
}

void drawButtonFace (juce::Graphics& g, juce::Rectangle<float> box, const juce::String& label, bool lit,
                     float textHeight, bool pressedGlow)
{
    // The stroke thickness t scales with the box height, with a floor of 2.5: a box 100 high gives
    // 4.5.
    const auto t = juce::jmax (2.5f, box.getHeight() * 0.045f);
    // The body is inset by 1.5 t and trimmed another 1.5 t at the bottom, leaving room for the
    // drop shadow drawn 2 t lower.
    const auto body = box.reduced (t * 1.5f).withTrimmedBottom (t * 1.5f);
    const auto outline = sketchBox (body);

    g.setColour (Ink::darkBrown.withAlpha (0.85f));
    g.fillPath (outline, juce::AffineTransform::translation (0.0f, 2.0f * t));

    const auto face = lit ? Ink::amber : Ink::paper;
    g.setGradientFill (juce::ColourGradient (face.brighter (0.12f), body.getX(), body.getY(),
                                             face.darker (0.12f), body.getX(), body.getBottom(), false));
    g.fillPath (outline);
    if (pressedGlow)
    {
        juce::ColourGradient glow (juce::Colours::white.withAlpha (0.55f), body.getCentreX(), body.getCentreY(),
                                   juce::Colours::white.withAlpha (0.0f), body.getRight(), body.getCentreY(), true);
        g.setGradientFill (glow);
        g.fillPath (outline);
    }
    g.setColour (juce::Colours::white.withAlpha (0.35f));
    g.strokePath (sketchBox (body.reduced (t * 1.6f)), juce::PathStrokeType (t * 0.6f));
    inkStroke (g, outline, t);

    // The label gets 2 t of padding on each side inside the body.
    if (label.isNotEmpty())
        drawLabel (g, label, body.reduced (t * 2.0f, 0.0f), textHeight, Ink::darkBrown);
}

// Returns a copy whose pixels are pulled toward their luminance by saturation and scaled by
// brightness, with green and blue scaled further (0.93, 0.84) to warm them; alpha is kept. For
// example, r 200, g 100, b 0 has luminance 119, so saturation 0 gives 119 before scaling.
juce::Image dimmed (const juce::Image& source, float saturation, float brightness)
{
    auto image = source.createCopy();
    juce::Image::BitmapData data (image, juce::Image::BitmapData::readWrite);
    for (int y = 0; y < data.height; ++y)
        for (int x = 0; x < data.width; ++x)
        {
            auto* p = reinterpret_cast<juce::PixelARGB*> (data.getPixelPointer (x, y));
            const float r = p->getRed(), gr = p->getGreen(), b = p->getBlue();
            const float lum = 0.3f * r + 0.59f * gr + 0.11f * b;
            auto shade = [&] (float v, float warm)
            { return (juce::uint8) juce::jlimit (0.0f, 255.0f, (lum + (v - lum) * saturation) * brightness * warm); };
            // Premultiplied values only shrink here, so they stay below alpha.
            p->setARGB (p->getAlpha(), shade (r, 1.0f), shade (gr, 0.93f), shade (b, 0.84f));
        }
    return image;
}

// The image is art.w × art.h times pixelScale, and at least 1×1. The transform scales drawSpace to
// canvas, moves art's origin to 0,0 and then applies pixelScale: with equal spaces, art.x 100 and
// scale 2, x = 100 lands at 0 and x = 150 at 100.
juce::Image renderLayer (DesignRect art, Art::CanvasSize canvas, Art::CanvasSize drawSpace,
                         const std::function<void (juce::Graphics&)>& paint, float pixelScale)
{
    const int w = juce::jmax (1, juce::roundToInt (art.w * pixelScale));
    const int h = juce::jmax (1, juce::roundToInt (art.h * pixelScale));
    juce::Image image (juce::Image::ARGB, w, h, true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (canvas.w / drawSpace.w, canvas.h / drawSpace.h)
                        .translated (-art.x, -art.y)
                        .scaled (pixelScale));
    paint (g);
    return image;
}

// Uses the editor canvas for both spaces, so there is no extra scaling, and leaves the pixel scale
// at its default.
juce::Image renderLayer (DesignRect art, const std::function<void (juce::Graphics&)>& paint)
{
    return renderLayer (art, Art::editorCanvas, Art::editorCanvas, paint);
}

// Multiplies the colour of each near-opaque pixel by 1 plus a random amount within ±strength; seed
// makes the grain repeatable.
void addGrain (juce::Image& image, int seed, float strength)
{
    juce::Random random (seed);
    juce::Image::BitmapData data (image, juce::Image::BitmapData::readWrite);
    const auto grain = [&] (auto* pixel, juce::uint8 alpha)
    {
        // The random value is drawn before the alpha test, so every pixel uses one value and the
        // pattern does not shift when transparency changes.
        const auto noise = (random.nextInt (2048) / 2048.0f - 0.5f) * 2.0f * strength;
        // Pixels with alpha below 250 are left untouched, so only near-opaque areas get grain.
        if (alpha < 250)
            return;
        const auto f = 1.0f + noise;
        pixel->setARGB (alpha,
                        (juce::uint8) juce::jlimit (0.0f, 255.0f, pixel->getRed() * f),
                        (juce::uint8) juce::jlimit (0.0f, 255.0f, pixel->getGreen() * f),
                        (juce::uint8) juce::jlimit (0.0f, 255.0f, pixel->getBlue() * f));
    };

    // Each pixel through its own format: an RGB image has three bytes a pixel, not four.
    for (int y = 0; y < data.height; ++y)
        for (int x = 0; x < data.width; ++x)
        {
            // Pixel formats other than RGB and ARGB are left unchanged.
            if (data.pixelFormat == juce::Image::RGB)
                grain (reinterpret_cast<juce::PixelRGB*> (data.getPixelPointer (x, y)), (juce::uint8) 255);
            else if (data.pixelFormat == juce::Image::ARGB)
            {
                auto* p = reinterpret_cast<juce::PixelARGB*> (data.getPixelPointer (x, y));
                grain (p, p->getAlpha());
            }
        }
}
} // namespace Vexoran::ArtGen
