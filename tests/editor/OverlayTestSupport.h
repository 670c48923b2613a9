#pragma once

// Painting a full-editor overlay (a prompt, the settings window) off screen over a stand-in for
// the editor, and comparing colours with a tolerance.

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>

namespace Vexoran::Testing
{
/** Stands in for the editor under an overlay. */
inline const juce::Colour overlayEditorColour (0xFF4A3A2A);

/** VEXORAN_TEST_SNAPSHOTS=<folder> keeps the picture as <name>.png for a person to look at. */
inline void keepSnapshot (const juce::Image& image, const juce::String& name)
{
    const auto* folder = std::getenv ("VEXORAN_TEST_SNAPSHOTS");
    if (folder == nullptr || name.isEmpty())
        return;
    const auto file = juce::File (folder).getChildFile (name + ".png");
    file.deleteFile();
    juce::FileOutputStream stream (file);
    if (stream.openedOk())
        juce::PNGImageFormat().writeImageToStream (image, stream);
}

/** The overlay painted whole over the stand-in editor colour; kept as a snapshot when named. */
inline juce::Image paintOverlay (juce::Component& component, const juce::String& snapshotName = {})
{
    juce::Image image (juce::Image::RGB, component.getWidth(), component.getHeight(), true);
    {
        juce::Graphics g (image);
        g.fillAll (overlayEditorColour);
        component.paintEntireComponent (g, true);
    }
    keepSnapshot (image, snapshotName);
    return image;
}

inline ::testing::AssertionResult colourNear (juce::Colour actual, juce::Colour expected, int tolerance = 4)
{
    if (std::abs (actual.getRed() - expected.getRed()) <= tolerance && std::abs (actual.getGreen() - expected.getGreen()) <= tolerance
        && std::abs (actual.getBlue() - expected.getBlue()) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << actual.toDisplayString (false) << ", expected " << expected.toDisplayString (false);
}

/** How many pixels of an area pass a colour test. */
template <typename ColourTest>
int countPixels (const juce::Image& image, juce::Rectangle<int> area, ColourTest&& test)
{
    int n = 0;
    area = area.getIntersection (image.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            n += test (image.getPixelAt (x, y)) ? 1 : 0;
    return n;
}
} // namespace Vexoran::Testing
