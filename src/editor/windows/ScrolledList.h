#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace Vexoran::Editor
{
/** One of the preset browser's lists seen through its rectangle: where its rows stand at a
    scroll offset (in pixels), the offsets that move by whole rows or bring a row into view, and
    the scrollbar at the right while the rows do not fit. The rows give the scrollbar its room,
    so a row's marks never sit under it. A plain value: the browser keeps the offsets. */
struct ScrolledList
{
    juce::Rectangle<int> area;
    int rowHeight = 1;
    int rowCount = 0;

    bool overflows() const noexcept;
    float maxOffset() const noexcept;
    float clamped (float offset) const noexcept;
    /** How many whole rows the area shows. */
    int visibleRows() const noexcept;

    /** The area the rows use: all of it, less the scrollbar's gutter while they overflow. */
    juce::Rectangle<int> rowArea() const noexcept;
    juce::Rectangle<int> rowBounds (int row, float offset) const noexcept;
    /** The row under a position inside the rows' area, or -1. */
    int rowAt (juce::Point<float> position, float offset) const noexcept;

    /** The offset `rows` whole rows further down (negative: up), starting from the row boundary
        nearest in that direction, so a list scrolled to its end steps back onto whole rows. */
    float scrolledByRows (float offset, int rows) const noexcept;
    /** The smallest move that shows the whole row (for a keyboard cursor). */
    float keepingInView (int row, float offset) const noexcept;
    /** The offset unchanged when the row shows whole, otherwise the row in the middle. */
    float centredIfHidden (int row, float offset) const noexcept;

    /** The scrollbar's track (empty when the rows fit) and its thumb at an offset. */
    juce::Rectangle<int> track() const noexcept;
    juce::Rectangle<float> thumb (float offset) const noexcept;
    /** The offset at which the thumb's top stands at `thumbTop`. */
    float offsetForThumbTop (float thumbTop) const noexcept;

    /** Draws the scrollbar in the browser's inks; `lit` while it is hovered or dragged. */
    void paintScrollbar (juce::Graphics&, float offset, bool lit) const;
};
} // namespace Vexoran::Editor
