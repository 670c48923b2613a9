/*
 * Works out the geometry of one scrolling list from its area, row height and row count: where each
 * row stands at a pixel offset, which row a point hits, the offsets that step by whole rows or
 * bring a row into view, and the scrollbar's track and thumb. Every method is const and takes the
 * offset from the caller, so the same value serves painting, hit testing and scrolling. While the
 * rows fit, nothing overflows: the row area is the whole area, the track and thumb are empty and
 * every offset clamps to zero.
 */
#include "editor/windows/ScrolledList.h"

#include "editor/LayoutRegistry.h"
#include "editor/art/ArtConstants.h"

#include <algorithm>
#include <cmath>

namespace Vexoran::Editor
{
namespace
{
namespace Palette = Art::Palette;

// The gutter scales with the rows, so the bar keeps its proportion from 75 % to 200 %. The
// track is half the gutter wide, centred in it, and stops half a gutter short of the ends,
// clear of the list box's ink and rounded corners.
constexpr double gutterFraction = 0.36;
// At row height 20 the fraction gives 7.2, under this floor, so the gutter is 12 pixels wide.
constexpr int minGutter = 12;

// An offset this close to a row boundary counts as on it (thumb drags leave fractions).
constexpr float boundaryTolerance = 0.01f;

// Inks: a faint groove, and a thumb like the panel's buttons (a face with an ink outline, amber when lit).
constexpr juce::uint8 grooveAlpha = 0x38;
// Outline width as a share of the track's width, never below one pixel: a track 6 wide gives 0.96,
// raised to 1.
constexpr float outlineFraction = 0.16f;
constexpr float minOutline = 1.0f;
} // namespace

bool ScrolledList::overflows() const noexcept
{
    // Strictly greater: rows that exactly fill the area get no scrollbar and no gutter.
    return rowHeight * rowCount > area.getHeight();
}

float ScrolledList::maxOffset() const noexcept
{
    // Example: 10 rows of 30 in an area 200 high give 100; rows that fit give 0.
    return (float) std::max (0, rowHeight * rowCount - area.getHeight());
}

float ScrolledList::clamped (float offset) const noexcept
{
    return juce::jlimit (0.0f, maxOffset(), offset);
}

int ScrolledList::visibleRows() const noexcept
{
    // Both floors keep the answer at least 1 and avoid dividing by zero when the row height is 0
    // or the area is shorter than a row.
    return std::max (1, area.getHeight() / std::max (1, rowHeight));
}

juce::Rectangle<int> ScrolledList::rowArea() const noexcept
{
    if (! overflows())
        return area;
    // The gutter is taken from the right only while the rows overflow, so the marks at a row's
    // right edge never sit under the scrollbar.
    return area.withTrimmedRight (std::max (minGutter, roundEven (gutterFraction * rowHeight)));
}

juce::Rectangle<int> ScrolledList::rowBounds (int row, float offset) const noexcept
{
    const auto rows = rowArea();
    // The offset goes through roundEven before placing the row, as it does in rowAt, so drawing
    // and hit testing agree on where a row stands.
    return { rows.getX(), rows.getY() + row * rowHeight - roundEven (offset), rows.getWidth(), rowHeight };
}

int ScrolledList::rowAt (juce::Point<float> position, float offset) const noexcept
{
    // Points in the gutter or outside the area hit no row.
    if (! rowArea().toFloat().contains (position))
        return -1;
    const auto row = (int) std::floor ((position.y - (float) area.getY() + (float) roundEven (offset)) / (float) rowHeight);
    return juce::isPositiveAndBelow (row, rowCount) ? row : -1;
}

float ScrolledList::scrolledByRows (float offset, int rows) const noexcept
{
    const auto position = offset / (float) rowHeight;
    // Example with row height 30: offset 95 is 3.17 rows, so one row down goes from boundary 3 to
    // 120 and one row up from boundary 4 to 90; a dragged offset of 89.9 counts as already on
    // boundary 3, so one row down gives 120 rather than 90.
    const auto boundary = rows > 0 ? std::floor (position + boundaryTolerance) : std::ceil (position - boundaryTolerance);
    return clamped ((boundary + (float) rows) * (float) rowHeight);
}

float ScrolledList::keepingInView (int row, float offset) const noexcept
{
    // A row outside the list moves nothing; the offset is only clamped.
    if (! juce::isPositiveAndBelow (row, rowCount))
        return clamped (offset);
    const auto top = (float) (row * rowHeight);
    const auto bottom = top + (float) rowHeight;
    // The row's top above the view scrolls up to it; its bottom below the view scrolls down just
    // far enough; otherwise the offset stays.
    if (top < offset)
        return clamped (top);
    if (bottom > offset + (float) area.getHeight())
        return clamped (bottom - (float) area.getHeight());
    return clamped (offset);
}

float ScrolledList::centredIfHidden (int row, float offset) const noexcept
{
    // A row already shown whole leaves the offset alone. Otherwise, with row height 30 and area
    // 200, row 10 centres at 300 + 0.5 × (30 − 200) = 215, before clamping.
    if (keepingInView (row, offset) == clamped (offset))
        return clamped (offset);
    return clamped ((float) (row * rowHeight) + 0.5f * (float) (rowHeight - area.getHeight()));
}

juce::Rectangle<int> ScrolledList::track() const noexcept
{
    if (! overflows())
        return {};
    const auto gutter = area.withLeft (rowArea().getRight());
    const auto width = gutter.getWidth() / 2;
    // The track is half the gutter wide, centred across it, and inset by its own width at both
    // ends: a 14-wide gutter gives a 7-wide track, 3 in from the left and 7 in from the top and
    // bottom.
    return gutter.reduced ((gutter.getWidth() - width) / 2, width);
}

juce::Rectangle<float> ScrolledList::thumb (float offset) const noexcept
{
    const auto bar = track().toFloat();
    if (bar.isEmpty())
        return {};
    const auto shownFraction = (float) area.getHeight() / (float) (rowHeight * rowCount);
    // The thumb's length follows the shown share of the rows, but is never shorter than twice the
    // track's width or one row, and never longer than the track.
    const auto shortest = std::min (bar.getHeight(), std::max (2.0f * bar.getWidth(), (float) rowHeight));
    const auto length = juce::jlimit (shortest, bar.getHeight(), shownFraction * bar.getHeight());
    const auto travel = bar.getHeight() - length;
    const auto max = maxOffset();
    // The thumb moves over the track's length less its own, in proportion to the offset over
    // maxOffset.
    const auto top = bar.getY() + (max > 0.0f ? travel * clamped (offset) / max : 0.0f);
    return bar.withY (top).withHeight (length);
}

float ScrolledList::offsetForThumbTop (float thumbTop) const noexcept
{
    const auto bar = track().toFloat();
    // The thumb's length does not depend on the offset, so the thumb at 0 gives the travel. With
    // no travel, every thumb position maps to offset 0.
    const auto travel = bar.getHeight() - thumb (0.0f).getHeight();
    if (travel <= 0.0f)
        return 0.0f;
    return juce::jlimit (0.0f, 1.0f, (thumbTop - bar.getY()) / travel) * maxOffset();
}

void ScrolledList::paintScrollbar (juce::Graphics& g, float offset, bool lit) const
{
    const auto bar = track().toFloat();
    if (bar.isEmpty())
        return;

    const auto radius = 0.5f * bar.getWidth();
    g.setColour (juce::Colour (Palette::brown).withAlpha (grooveAlpha));
    g.fillRoundedRectangle (bar, radius);

    const auto outline = std::max (minOutline, outlineFraction * bar.getWidth());
    // The face is inset by half the outline so the stroke stays inside the thumb's rectangle.
    const auto face = thumb (offset).reduced (0.5f * outline);
    g.setColour (juce::Colour (lit ? Palette::amber : Palette::tan));
    g.fillRoundedRectangle (face, radius);
    g.setColour (juce::Colour (Palette::darkBrown));
    g.drawRoundedRectangle (face, radius, outline);
}
} // namespace Vexoran::Editor
