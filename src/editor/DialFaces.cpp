#include "editor/DialFaces.h"

#include "editor/art/ArtResources.h"

#include <cmath>

namespace Vexoran::Editor
{
DialFaces::Face& DialFaces::faceFor (const juce::Component& dial, const void* source)
{
    for (auto& face : faces)
        if (face.dial.get() == &dial && face.source == source)
            return face;

    // A place of a dial that is gone is taken first.
    for (auto& face : faces)
        if (face.dial.get() == nullptr)
        {
            face = {};
            face.dial = const_cast<juce::Component*> (&dial);
            face.source = source;
            return face;
        }

    faces.push_back ({});
    faces.back().dial = const_cast<juce::Component*> (&dial);
    faces.back().source = source;
    return faces.back();
}

void DialFaces::draw (juce::Graphics& g, const juce::Component& dial, const juce::Image& image, juce::Rectangle<float> box,
                      float angle, float opacity, const Render& render)
{
    if (image.isNull() || box.isEmpty() || opacity <= 0.0f)
        return;

    const auto scale = Art::sanitiseDisplayScale ((float) g.getInternalContext().getPhysicalPixelScaleFactor());
    auto& face = faceFor (dial, image.getPixelData());
    const auto same = face.box == box && face.angle == angle && face.scale == scale;

    // A window being resized changes every face on every paint: a dial is drawn directly then,
    // and its face kept once its box holds still. Lighting at part opacity needs the face either
    // way; a turning dial renders one face a step, about what drawing it directly costs.
    if (! face.box.isEmpty() && face.box != box && opacity >= 1.0f)
    {
        face.pixels = {};
        face.box = box;
        face.angle = angle;
        face.scale = scale;
        render (g);
        return;
    }

    if (face.pixels.isNull() || ! same)
    {
        const auto pw = std::max (1, (int) std::ceil (box.getWidth() * scale));
        const auto ph = std::max (1, (int) std::ceil (box.getHeight() * scale));
        face.pixels = juce::Image (juce::Image::ARGB, pw, ph, true);
        face.box = box;
        face.angle = angle;
        face.scale = scale;
        juce::Graphics fg (face.pixels);
        fg.addTransform (juce::AffineTransform::translation (-box.getX(), -box.getY()).scaled (scale));
        render (fg);
    }

    g.setOpacity (juce::jmin (1.0f, opacity));
    g.drawImage (face.pixels,
                 { box.getX(), box.getY(), (float) face.pixels.getWidth() / scale, (float) face.pixels.getHeight() / scale },
                 juce::RectanglePlacement::stretchToFit);
    g.setOpacity (1.0f);
}
} // namespace Vexoran::Editor
