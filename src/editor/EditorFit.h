#pragma once

#include <juce_graphics/juce_graphics.h>

namespace Vexoran::Editor
{
/** The largest 3:4 rectangle inside `area`, centred in it: where the window's art goes when a
    host gives the window another shape. */
juce::Rectangle<int> fittedContent (juce::Rectangle<int> area);

/** The wood the window's background is painted with, running from the art's top to its bottom
    (the background's own gradient) and held past both ends: for the margins around fitted art. */
juce::ColourGradient woodAround (juce::Rectangle<int> art);

/** The width the "GUI Scale" menu ticks and gui-prefs.json keeps: the user's last choice, not
    whatever size a host happens to show. A menu choice stands while the host keeps the window
    at the size it had before (a host that refuses the resize); any other size the window is
    given afterwards (a drag of the host's window edge) becomes the choice. */
class ScaleChoice
{
public:
    /** A choice from the menu, made while the window was `shownWidth` wide. */
    void choose (int width, int shownWidth) noexcept;

    /** The window has been given this width. */
    void shown (int width) noexcept;

    int width() const noexcept { return chosen; }

private:
    int chosen = 0;
    int widthBeforeChoice = 0; // 0 once a size other than the choice or the one before it came
};
} // namespace Vexoran::Editor
