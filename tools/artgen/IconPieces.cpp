/*
 * Renders the application icon. drawAppIcon makes a transparent square ARGB image of the requested
 * size and scales its graphics context so that a fixed 512-unit design fills it. It then calls
 * paintIcon, which draws everything in those design units. A new icon size therefore changes only
 * the scale factor, never the drawing coordinates.
 */
#include "ArtKit.h"

namespace Vexoran::ArtGen
{
namespace
{
constexpr float iconDesignSize = 512.0f;

// The window's look in one square: a panel card, a lit dial in its well and the name's initial.
void paintIcon (juce::Graphics& g)
{
    const juce::Rectangle<float> square (0.0f, 0.0f, iconDesignSize, iconDesignSize);
    drawPanel (g, square.reduced (10.0f), Ink::paper, 2611, true);

    const auto dial = juce::Rectangle<float> (176.0f, 176.0f).withCentre ({ 256.0f, 322.0f });
    drawDialWell (g, dial, true, 9);

    const auto c = dial.getCentre();
    const auto r = dial.getWidth() * 0.5f;
    g.setGradientFill (juce::ColourGradient (Ink::amber.brighter (0.3f), c.x, c.y - r, Ink::caramel, c.x, c.y + r, false));
    g.fillEllipse (dial);
    g.setColour (Ink::darkBrown);
    g.drawEllipse (dial, 7.0f);

    // The hand points 45 degrees clockwise from straight up: sin gives the x step and minus cos
    // the y step, because screen y grows downward.
    const auto angle = juce::degreesToRadians (45.0f);
    const juce::Point<float> direction (std::sin (angle), -std::cos (angle));
    g.drawLine ({ c + direction * (r * 0.15f), c + direction * (r * 0.85f) }, 16.0f);

    drawTitle (g, "V", { 56.0f, 30.0f, 400.0f, 190.0f }, 210.0f, Ink::red, Ink::darkBrown, 9.0f);
}
} // namespace

juce::Image drawAppIcon (int pixels)
{
    juce::Image image (juce::Image::ARGB, pixels, pixels, true);
    juce::Graphics g (image);
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    // For example, pixels = 256 gives a scale of 0.5, so the dial centred at (256, 322) lands at
    // (128, 161).
    g.addTransform (juce::AffineTransform::scale ((float) pixels / iconDesignSize));
    paintIcon (g);
    return image;
}
} // namespace Vexoran::ArtGen
