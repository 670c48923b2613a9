#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

namespace Vexoran::Editor
{
inline constexpr int minWidth = 360, maxWidth = 1200;
inline constexpr int minHeight = 480, maxHeight = 1600;
inline constexpr double aspectRatio = 0.75; // width / height
inline constexpr int headlessWidth = 450, headlessHeight = 600;
inline constexpr const char* prefsFileName = "gui-prefs.json";

/** The "GUI Scale" menu: item k (1..5) is scalePercents[k - 1]. */
inline constexpr int scalePercents[] = { 75, 100, 125, 150, 200 };
inline constexpr int scaleTickTolerance = 8; // pixels

/** The window's first size: from the display's user area, or from the width last chosen
    (`prefsWidth` > 0), or 450 x 600 without a display. */
juce::Point<int> initialSize (std::optional<juce::Rectangle<int>> displayUserArea, int prefsWidth);

/** Width and height of a scale percentage, within the window's limits and, given a display's
    user area, small enough to fit on it as the first size does. */
juce::Point<int> sizeForPercent (int percent, std::optional<juce::Rectangle<int>> displayUserArea = std::nullopt);

/** Whether a menu item is ticked for the current width. */
bool isScaleTicked (int percent, int currentWidth);

/** The "width" member of gui-prefs.json in `folder`, or 0. */
int readPrefsWidth (const juce::File& folder);

/** Writes {"width": w} to gui-prefs.json in `folder` when w > 0 and differs from
    `lastWritten`, which it then updates. Returns whether the file was written. */
bool writePrefsWidth (const juce::File& folder, int width, int& lastWritten);

/** writePrefsWidth into the user data folder, remembering the last width for the process. */
void saveWidth (int width);
} // namespace Vexoran::Editor
