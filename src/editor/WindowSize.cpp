/*
 * Sizes the editor window at a 3:4 width-to-height ratio and keeps the chosen width in
 * gui-prefs.json. A width read by readPrefsWidth goes into initialSize, which fits it to the
 * display; without one, the size comes from the display's height. sizeForPercent turns a scale
 * percentage into a width of percent × 6 (100 % is 600 wide) and fits it the same way.
 */
#include "editor/WindowSize.h"

#include "diagnostics/FileContent.h"
#include "editor/LayoutRegistry.h"
#include "presets/PresetManager.h"

namespace Vexoran::Editor
{
namespace
{
constexpr juce::int64 maxPrefsBytes = 65536;
constexpr int displayWidthCap = 1240;
constexpr int displayMargin = 40;

int heightForWidth (int width) { return roundEven (width * 4.0 / 3.0); }

// The largest width up to `width` whose 3:4 window fits the display's user area with a margin.
int fitWidthToDisplay (int width, std::optional<juce::Rectangle<int>> display)
{
    auto w = juce::jlimit (minWidth, maxWidth, width);
    if (! display.has_value())
        return w;
    const auto dw = display->getWidth(), dh = display->getHeight();
    // The floors of 400 and 520 keep both limits at least 360, so this never pushes the width
    // below minWidth. Example: 1200 on a 1000 x 800 area becomes 960, whose height of 1280 exceeds
    // 760, so the width drops to 570.
    w = juce::jmin (w, juce::jmax (dw, 400) - displayMargin);
    const auto usableHeight = juce::jmax (dh, 520) - displayMargin;
    if (usableHeight < heightForWidth (w))
        w = juce::jmax (roundEven (usableHeight * 0.75), minWidth);
    return w;
}
} // namespace

juce::Point<int> initialSize (std::optional<juce::Rectangle<int>> display, int prefsWidth)
{
    if (prefsWidth > 0)
    {
        const auto w = fitWidthToDisplay (prefsWidth, display);
        return { w, heightForWidth (w) };
    }

    if (! display.has_value())
        return { headlessWidth, headlessHeight };

    const auto dw = display->getWidth(), dh = display->getHeight();
    // The height is 70 % of the display's, clamped, and the width follows at 3:4. A 1200-high area
    // gives 630 x 840 unless the capped display width is narrower.
    auto h = juce::jlimit (minHeight, maxHeight, roundEven (0.7 * dh));
    auto w = roundEven (0.75 * h);
    const auto widthCap = juce::jmin (dw, displayWidthCap) - displayMargin;
    if (w > widthCap)
    {
        w = juce::jmax (widthCap, minWidth);
        h = heightForWidth (w);
    }
    return { w, h };
}

juce::Point<int> sizeForPercent (int percent, std::optional<juce::Rectangle<int>> displayUserArea)
{
    const auto w = fitWidthToDisplay (percent * 6, displayUserArea);
    return { w, heightForWidth (w) };
}

bool isScaleTicked (int percent, int currentWidth)
{
    // Example: 100 % ticks for widths 592 to 608.
    return std::abs (currentWidth - percent * 6) <= scaleTickTolerance;
}

int readPrefsWidth (const juce::File& folder)
{
    std::string bytes;
    if (! Diagnostics::readSmallFile (folder.getChildFile (prefsFileName), static_cast<size_t> (maxPrefsBytes), bytes))
        return 0;

    const auto parsed = juce::JSON::parse (juce::String::fromUTF8 (bytes.data(), static_cast<int> (bytes.size())));
    const auto width = parsed.getProperty ("width", juce::var());
    // Failed reads, non-numeric widths and values that are not finite, not positive or at least
    // 100000 all give 0; fractions are truncated.
    if (! (width.isInt() || width.isInt64() || width.isDouble()))
        return 0;
    const auto value = (double) width;
    return std::isfinite (value) && value > 0.0 && value < 100000.0 ? (int) value : 0;
}

bool writePrefsWidth (const juce::File& folder, int width, int& lastWritten)
{
    // lastWritten moves only after a successful write, so a failed write is retried with the same
    // width.
    if (width <= 0 || width == lastWritten)
        return false;

    if (! folder.isDirectory() && ! folder.createDirectory())
        return false;

    auto* object = new juce::DynamicObject();
    object->setProperty ("width", width);
    const auto text = juce::JSON::toString (juce::var (object), false);
    if (! Diagnostics::replaceFileContent (folder.getChildFile (prefsFileName), text.toStdString()))
        return false;

    lastWritten = width;
    return true;
}

void saveWidth (int width)
{
    static int lastWritten = 0; // message thread only
    writePrefsWidth (PresetManager::defaultUserFolder(), width, lastWritten);
}
} // namespace Vexoran::Editor
