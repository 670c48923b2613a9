// The art of the hosted windows: preset browser, save popup and settings window.

#include "ArtKit.h"

namespace Vexoran::ArtGen
{
namespace L = Art::Layout;

namespace
{
using juce::Rectangle;

/** A large sheet of paper with a bold frame and a title tab along the top. */
void drawWindowPanel (juce::Graphics& g, Rectangle<float> panel, const juce::String& title, int seed)
{
    // Inset 4 so the wobbly edge, the 7-wide ink stroke and the shadow copies stay inside the
    // panel; the inner highlight line below passes seed + 1, so it gets a different seed from this
    // outline.
    const auto outline = wobblyRoundedRect (panel.reduced (4.0f), 30.0f, 2.0f, seed);
    // Four copies at 12% black, each shifted further, build a soft drop shadow: offsets run from
    // (2, 3) to (6.5, 9), so it is darkest close to the outline, where all four overlap.
    for (int i = 0; i < 4; ++i)
    {
        g.setColour (juce::Colours::black.withAlpha (0.12f));
        g.fillPath (outline, juce::AffineTransform::translation (2.0f + i * 1.5f, 3.0f + i * 2.0f));
    }
    // Both x positions are 0, so the gradient is purely vertical: slightly brightened cream at the
    // panel's top, fading to paper at its bottom.
    g.setGradientFill (juce::ColourGradient (Ink::cream.brighter (0.05f), 0.0f, panel.getY(), Ink::paper, 0.0f, panel.getBottom(), false));
    g.fillPath (outline);
    g.setColour (Ink::lightCream.withAlpha (0.6f));
    g.strokePath (wobblyRoundedRect (panel.reduced (18.0f), 20.0f, 1.0f, seed + 1), juce::PathStrokeType (2.5f));
    // The ink outline goes last so it covers the edges of the shadow, the fill and the highlight
    // line.
    inkStroke (g, outline, 7.0f);

    // An empty title draws no tab at all.
    if (title.isNotEmpty())
    {
        // Top right, above the header: the lists' headings own the top left.
        const Rectangle<float> tab (panel.getRight() - 640.0f, panel.getY() + 26.0f, 560.0f, 96.0f);
        // The tab is 560 wide and ends 80 in from the panel's right edge (640 - 560), 26 below its
        // top.
        const auto tabPath = sketchBox (tab, 0.6f);
        g.setColour (Ink::amber);
        g.fillPath (tabPath);
        inkStroke (g, tabPath, 5.0f);
        drawTitle (g, title, tab.reduced (16.0f, 6.0f), 78.0f, Ink::darkBrown, Ink::cream, 0.0f);
    }
}

// The heading sits in a 56-high strip ending 6 above the box (box.y - 62 + 56), so a layout must
// leave at least 62 units free above every list box.
void drawListBox (juce::Graphics& g, Rectangle<float> box, const juce::String& heading)
{
    drawTitle (g, heading, { box.getX(), box.getY() - 62.0f, box.getWidth(), 56.0f }, 54.0f, Ink::red, Ink::cream, 0.0f,
               juce::Justification::centredLeft);
    // The seed comes from the box's x, so list boxes at different x positions get different
    // wobbles.
    const auto path = wobblyRoundedRect (box, 16.0f, 1.0f, (int) box.getX());
    g.setColour (Ink::lightCream);
    g.fillPath (path);
    g.setColour (Ink::brown.withAlpha (0.12f));
    // An 8-high band, 4 below the top and inset 10 on each side, shades under the top edge so the
    // box looks sunken.
    g.fillRect (box.reduced (10.0f, 0.0f).withHeight (8.0f).translated (0.0f, 4.0f));
    inkStroke (g, path, 4.5f);
}

// Relies on the order of presetWindowItems: 0 is the groups list, 1 the presets list, 2 the
// now-loaded header, and 3 to 8 the six buttons in the order of the labels below.
juce::Image drawPresetPanel()
{
    return renderLayer (Art::presetPanelArt, Art::presetWindowCanvas, Art::presetWindowCanvas, [] (juce::Graphics& g)
    {
        drawWindowPanel (g, toRect (Art::presetPanelArt).reduced (8.0f), "PRESET LIBRARY", 201);
        drawListBox (g, toRect (L::presetWindowItems[0].rect), "GROUPS");
        drawListBox (g, toRect (L::presetWindowItems[1].rect), "PRESETS");

        const auto header = toRect (L::presetWindowItems[2].rect);
        // The header's sketch box is grown 6 units on every side, so its ink falls just outside
        // the header rectangle itself.
        const auto headerPath = sketchBox (header.expanded (6.0f), 0.3f);
        g.setColour (Ink::tan);
        g.fillPath (headerPath);
        inkStroke (g, headerPath, 4.0f);
        drawTitle (g, "NOW LOADED", { header.getX(), header.getY() - 62.0f, header.getWidth(), 56.0f }, 54.0f, Ink::red, Ink::cream, 0.0f,
                   juce::Justification::centredLeft);

        // This label order has to match presetWindowItems 3 to 8 and hoverLabels in
        // drawWindowPieces; otherwise a hover image would light the wrong word.
        const char* labels[] = { "SAVE AS", "RENAME", "DUPLICATE", "DELETE", "STARTUP", "REVEAL" };
        for (int i = 0; i < 6; ++i)
            drawButtonFace (g, toRect (L::presetWindowItems[3 + i].rect), labels[i], false, 50.0f);
    });
}

juce::Image drawPresetHover (const Art::Placement& placement, const char* label, const Art::DesignRect& button)
{
    // The hover image repeats the button lit, drawn where the browser's button sits.
    return renderLayer (placement.art, placement.canvas, Art::presetWindowCanvas, [label, button] (juce::Graphics& g)
    {
        const auto box = toRect (button);
        // A 35% amber glow, 4 larger than the face, shows behind the lit face as a halo.
        g.setColour (Ink::amber.withAlpha (0.35f));
        g.fillRoundedRectangle (box.expanded (4.0f), 22.0f);
        drawButtonFace (g, box, label, true, 50.0f, true);
    });
}

juce::Image drawStripButton (int index, const char* label, bool accent)
{
    // The layer spans the whole strip canvas, and the face is drawn at this button's own place
    // within it, inset 10 horizontally and 8 vertically.
    const auto box = Art::presetStripButtons[index];
    return renderLayer ({ 0, 0, Art::presetStripCanvas.w, Art::presetStripCanvas.h }, Art::presetStripCanvas, Art::presetStripCanvas,
                        [box, label, accent] (juce::Graphics& g)
                        { drawButtonFace (g, toRect (box).reduced (10.0f, 8.0f), label, accent, 84.0f); });
}

juce::Image drawSearchField()
{
    // A sunken slip of the list boxes' paper with a magnifier in the square at its left; the
    // browser puts the typed text right of the square.
    const auto w = Art::presetSearchCanvas.w, h = Art::presetSearchCanvas.h;
    juce::Image image (juce::Image::ARGB, juce::roundToInt (w), juce::roundToInt (h), true);
    juce::Graphics g (image);

    // Inset 6 on every side leaves room for the 5-wide ink stroke.
    const Rectangle<float> slip (6.0f, 6.0f, w - 12.0f, h - 12.0f);
    // Corner radius is 30% of the slip's height, so the ends stay rounded at any canvas height.
    const auto path = wobblyRoundedRect (slip, slip.getHeight() * 0.3f, 1.0f, 501);
    g.setColour (Ink::lightCream);
    g.fillPath (path);
    g.setColour (Ink::brown.withAlpha (0.12f));
    // The shade is inset horizontally by the corner radius, so it runs only along the straight
    // part of the top edge.
    g.fillRect (slip.reduced (slip.getHeight() * 0.3f, 0.0f).withHeight (7.0f).translated (0.0f, 4.0f));
    inkStroke (g, path, 5.0f);

    // The h-by-h square at the left end, shrunk by 24% of h per side: with h = 100 it spans 24 to
    // 76, 52 wide, and the lens is 68% of that, about 35.4, at the square's top left.
    const auto square = Rectangle<float> (h, h).reduced (h * 0.24f);
    const auto lens = square.withSize (square.getWidth() * 0.68f, square.getHeight() * 0.68f);
    g.setColour (Ink::darkBrown);
    g.drawEllipse (lens, 6.0f);
    // Moving 0.36 of the lens size along each axis from the centre covers about 0.51 of its width
    // diagonally, which lands on the rim, so the handle starts at the circle and runs to the
    // square's bottom-right corner.
    const auto handleStart = lens.getCentre() + juce::Point<float> (lens.getWidth(), lens.getHeight()) * 0.36f;
    g.drawLine ({ handleStart, square.getBottomRight() }, 9.0f);
    return image;
}

//==============================================================================
void drawSettingsFrame (juce::Graphics& g)
{
    // 1800 by 1355, the same size as the frame image drawWindowPieces creates for this.
    const Rectangle<float> panel (0.0f, 0.0f, 1800.0f, 1355.0f);
    // The top 137 rows and the bottom 40 keep their proportions when the popup stretches
    // the middle band, so the frame's details sit only there.
    g.setColour (Ink::darkBrown);
    g.fillRoundedRectangle (panel.reduced (4.0f), 34.0f);
    g.setGradientFill (juce::ColourGradient (Ink::midBrown, 0.0f, 0.0f, Ink::brown, 0.0f, 137.0f, false));
    // Inset 12 and 125 high, the band ends at y 137, matching where the gradient above ends.
    g.fillRoundedRectangle (panel.reduced (12.0f).withHeight (125.0f), 26.0f);
    g.setColour (juce::Colour (0xFFEBDBB5));
    // The body runs from y 137 to 1337 (height 1315 - 137 + 22 = 1200), between x 16 and 1784.
    g.fillRect (Rectangle<float> (16.0f, 137.0f, 1768.0f, 1315.0f - 137.0f + 22.0f));
    inkStroke (g, wobblyRoundedRect (panel.reduced (6.0f), 34.0f, 1.5f, 301), 8.0f);
    // The screws at y 68 and y 1330 fall inside the top 137 and bottom 40 rows; their last
    // argument comes from x, so the left screws get 1.2 and the right one 34.8.
    for (auto c : { juce::Point<float> (60.0f, 68.0f), juce::Point<float> (1740.0f, 1330.0f), juce::Point<float> (60.0f, 1330.0f) })
        drawScrew (g, c, 12.0f, c.x * 0.02f);
}

juce::Image drawSettingsTab (const juce::String& label, bool active)
{
    // The face fills the whole 431 by 108 image, so active and inactive tabs line up exactly.
    juce::Image image (juce::Image::ARGB, 431, 108, true);
    juce::Graphics g (image);
    drawButtonFace (g, { 0.0f, 0.0f, 431.0f, 108.0f }, label, active, 70.0f);
    return image;
}

juce::Image drawCloseButton()
{
    juce::Image image (juce::Image::ARGB, 93, 93, true);
    juce::Graphics g (image);
    const Rectangle<float> circle (8.0f, 8.0f, 77.0f, 77.0f);
    g.setColour (Ink::darkBrown);
    // A dark copy 3 below the circle acts as its shadow.
    g.fillEllipse (circle.translated (0.0f, 3.0f));
    // Radial gradient (the final true) with the highlight near the upper left at (20, 14).
    g.setGradientFill (juce::ColourGradient (Ink::red.brighter (0.5f), 20.0f, 14.0f, Ink::red, 80.0f, 80.0f, true));
    g.fillEllipse (circle);
    g.setColour (Ink::darkBrown);
    g.drawEllipse (circle, 4.5f);
    g.setColour (Ink::cream);
    // The cross runs from 32 to 61 on both axes, centred on 46.5, which is the circle's centre (8
    // + 77 / 2).
    g.drawLine (32.0f, 32.0f, 61.0f, 61.0f, 8.0f);
    g.drawLine (61.0f, 32.0f, 32.0f, 61.0f, 8.0f);
    return image;
}
} // namespace

void drawWindowPieces (ArtSet& out)
{
    using namespace Art;

    // Preset browser.
    out["presetwindow-blank.png"] = drawPresetPanel();
    const char* hoverLabels[] = { "SAVE AS", "RENAME", "DUPLICATE", "DELETE", "STARTUP", "REVEAL" };
    // Starts at 1, so placement i takes label i - 1 and item 2 + i: placement 1 becomes SAVE AS on
    // presetWindowItems[3], the first button drawn on the panel.
    for (size_t i = 1; i < std::size (presetBrowserPlacements); ++i)
        out[presetBrowserPlacements[i].file] = drawPresetHover (presetBrowserPlacements[i], hoverLabels[i - 1], L::presetWindowItems[2 + i].rect);

    // Only export and delete are drawn accented.
    out["import.png"] = drawStripButton (0, "IMPORT", false);
    out["select.png"] = drawStripButton (1, "SELECT", false);
    out["export.png"] = drawStripButton (2, "EXPORT", true);
    out["delete.png"] = drawStripButton (3, "DELETE", true);
    out["cancel.png"] = drawStripButton (4, "CANCEL", false);
    out[presetSearchFile] = drawSearchField();

    // Save popup: 300 x 162 design units drawn at three pixels per unit.
    {
        // 300 by 162 units at scale 3 gives the 900 by 486 image below.
        const float s = 3.0f;
        juce::Image panel (juce::Image::ARGB, 900, 486, true);
        {
            // The Graphics lives in its own scope, so it is released before the image is stored.
            juce::Graphics g (panel);
            g.addTransform (juce::AffineTransform::scale (s));
            // Inset 3 units inside the 300 by 162 design area; the title, field and buttons share
            // the same unit space through the scale transform.
            const auto outline = wobblyRoundedRect ({ 3.0f, 3.0f, 294.0f, 156.0f }, 10.0f, 0.5f, 401);
            g.setColour (Ink::cream);
            g.fillPath (outline);
            inkStroke (g, outline, 2.5f);
            drawTitle (g, "SAVE PRESET", { 14.0f, 10.0f, 272.0f, 32.0f }, 28.0f, Ink::red, Ink::cream, 0.0f, juce::Justification::centredLeft);
            const auto field = toRect (L::popupNameField);
            g.setColour (Ink::lightCream);
            g.fillRoundedRectangle (field, 5.0f);
            g.setColour (Ink::darkBrown);
            g.drawRoundedRectangle (field, 5.0f, 1.6f);
            drawButtonFace (g, toRect (L::popupSaveButton), "SAVE", true, 22.0f);
            drawButtonFace (g, toRect (L::popupCancelButton), "CANCEL", false, 22.0f);
        }
        out["popup-savepresetwindow.png"] = panel;

        // Each hover image is just the button's size in pixels: translating by minus its origin
        // and then scaling puts the button at (0, 0). A button at x 200 and 80 wide gives a
        // 240-wide image, and design x 200 maps to pixel 0.
        const auto hover = [s] (Art::DesignRect r, const char* label, bool accent)
        {
            juce::Image image (juce::Image::ARGB, juce::roundToInt (r.w * s), juce::roundToInt (r.h * s), true);
            juce::Graphics g (image);
            g.addTransform (juce::AffineTransform::translation (-r.x, -r.y).scaled (s));
            drawButtonFace (g, toRect (r), label, accent, 22.0f, true);
            return image;
        };
        out["popup-savebutton-hover.png"] = hover (L::popupSaveButton, "SAVE", true);
        out["popup-cancelbutton-hover.png"] = hover (L::popupCancelButton, "CANCEL", false);
    }

    // Settings window.
    {
        // Matches the 1800 by 1355 panel drawSettingsFrame paints.
        juce::Image frame (juce::Image::ARGB, 1800, 1355, true);
        {
            juce::Graphics g (frame);
            drawSettingsFrame (g);
        }
        out["settings_bg.png"] = frame;

        out["settings_container_bg.png"] = renderLayer (L::settingsContainer, settingsCanvas, settingsCanvas, [] (juce::Graphics& g)
        {
            const auto box = toRect (L::settingsContainer).reduced (6.0f);
            // Inset 6 inside the container so the 5-wide ink stays in the layer.
            const auto path = wobblyRoundedRect (box, 24.0f, 1.5f, 311);
            g.setColour (Ink::cream);
            g.fillPath (path);
            inkStroke (g, path, 5.0f);
        });

        out["general_active.png"] = drawSettingsTab ("GENERAL", true);
        out["general_inactive.png"] = drawSettingsTab ("GENERAL", false);
        out["about_active.png"] = drawSettingsTab ("ABOUT", true);
        out["about_inactive.png"] = drawSettingsTab ("ABOUT", false);
        out["closebutton.png"] = drawCloseButton();

        out["general_blank.png"] = renderLayer (L::settingsGeneralPage, settingsCanvas, settingsCanvas, [] (juce::Graphics& g)
        {
            const auto page = toRect (L::settingsGeneralPage);
            // Headings take only their x from the page; their y positions of 400, 748 and 1000 are
            // fixed canvas rows.
            drawTitle (g, "GUI SCALE", { page.getX() + 40.0f, 400.0f, 700.0f, 70.0f }, 64.0f, Ink::red, Ink::cream, 0.0f, juce::Justification::centredLeft);
            drawTitle (g, "SUPPORT", { page.getX() + 40.0f, 748.0f, 700.0f, 70.0f }, 64.0f, Ink::red, Ink::cream, 0.0f, juce::Justification::centredLeft);
            drawTitle (g, "UPDATES", { page.getX() + 40.0f, 1000.0f, 700.0f, 70.0f }, 64.0f, Ink::red, Ink::cream, 0.0f, juce::Justification::centredLeft);
            g.setColour (Ink::brown.withAlpha (0.4f));
            // Rules at y 720 and 1000 set the support section apart, and the second lies on the
            // top edge of the updates heading.
            for (float y : { 720.0f, 1000.0f })
                g.drawLine (page.getX() + 30.0f, y, page.getRight() - 30.0f, y, 3.0f);
        });

        // An immediately invoked lambda, so the image and its Graphics are local and drawing is
        // done before the result is stored.
        out["vexoran_logo.png"] = [&]
        {
            juce::Image image (juce::Image::ARGB, 1000, 300, true);
            juce::Graphics g (image);
            drawTitle (g, "VEXORAN", { 20.0f, 10.0f, 960.0f, 280.0f }, 250.0f, Ink::amber, Ink::darkBrown, 9.0f);
            return image;
        }();

        for (const auto& item : L::settingsButtons)
        {
            juce::Image image (juce::Image::ARGB, juce::roundToInt (item.drawn.w), juce::roundToInt (item.drawn.h), true);
            juce::Graphics g (image);
            // The drawn rectangles of neighbouring buttons overlap; the faces sit inside them.
            const auto face = Rectangle<float> (0.0f, 0.0f, item.drawn.w, item.drawn.h).reduced (item.drawn.w * 0.085f, item.drawn.h * 0.1f);
            // Text is 46% of the face's height, and the face is inset 8.5% of the width and 10% of
            // the height per side: a 400 by 100 rectangle gives a 332 by 80 face with text size
            // 36.8.
            drawButtonFace (g, face, item.label, false, face.getHeight() * 0.46f);
            out[item.file] = image;
        }
    }
}
} // namespace Vexoran::ArtGen
