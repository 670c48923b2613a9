/*
 * Geometry for a window whose shape the host chooses. It fits the art at the window's aspect ratio
 * inside any area, paints margins with the background's gradient, and tracks the width the user
 * chose apart from the widths a host shows.
 */
#include "editor/EditorFit.h"

#include "editor/LayoutRegistry.h"
#include "editor/WindowSize.h"
#include "editor/art/ArtConstants.h"

namespace Vexoran::Editor
{
juce::Rectangle<int> fittedContent (juce::Rectangle<int> area)
{
    if (area.isEmpty())
        return area;

    // Heights round as the window's own sizes do (4/3 of the width, to the even number).
    auto width = juce::jmin (area.getWidth(), (int) std::floor (area.getHeight() * aspectRatio));
    auto height = roundEven (width / aspectRatio);
    // Width shrinks one step at a time until the even-rounded height fits. The clamp after the
    // loop covers a width that reached 1.
    while (width > 1 && height > area.getHeight())
        height = roundEven (--width / aspectRatio);
    height = juce::jmin (height, area.getHeight());
    return juce::Rectangle<int> (width, height).withCentre (area.getCentre());
}

juce::ColourGradient woodAround (juce::Rectangle<int> art)
{
    return {
        juce::Colour (Art::Palette::brown), 0.0f, (float) art.getY(), juce::Colour (Art::Palette::darkBrown), 0.0f, (float) art.getBottom(), false
    };
}

void ScaleChoice::choose (int width, int shownWidth) noexcept
{
    chosen = width;
    // For example, shown at 800 and choosing 1000 remembers 800. A later shown(800) keeps the
    // choice, but shown(900) makes 900 the choice.
    widthBeforeChoice = width != shownWidth ? shownWidth : 0;
}

void ScaleChoice::shown (int width) noexcept
{
    // Non-positive widths are ignored.
    if (width <= 0 || width == chosen || (widthBeforeChoice != 0 && width == widthBeforeChoice))
        return;
    chosen = width;
    widthBeforeChoice = 0;
}
} // namespace Vexoran::Editor
