#pragma once

// The chrome of the small popups over the editor (the save and rename popup, the crash-report
// prompt): a translucent backdrop, a paper panel cut from the panel art in three bands, a
// slanted title tab, hand-drawn button faces with a sketched outline, and a round close button.
// Each piece draws from its art when the art is there and by hand when it is not, so a popup
// stays usable without its images.

#include "editor/art/ArtTable.h"

#include <juce_graphics/juce_graphics.h>

#include <cstdint>

namespace Vexoran::PopupDrawing
{
namespace Colours
{
inline constexpr uint32_t ink = 0xFF191916;
inline constexpr uint32_t backdrop = 0xA50C0804;
inline constexpr uint32_t panelInner = 0xFFEBDBB5;     // the paper, without the panel art
inline constexpr uint32_t faceFill = 0xFFEAD7AD;       // under the face texture of tabs and buttons
inline constexpr uint32_t titleTabTint = 0xC4FFBC0D;
inline constexpr uint32_t accent = 0xA6FFBB0E;
inline constexpr uint32_t accentHighlighted = 0xCCFFBB0E;
inline constexpr uint32_t plainTint = 0x14FFFFFF;
inline constexpr uint32_t plainHighlighted = 0x4CFFFFFF;
inline constexpr uint32_t focusRing = 0xFFA52A18;
inline constexpr uint32_t closeFallback = 0xFFB92A16;
} // namespace Colours

/** The panel art's own design size and the parts of it the chrome reuses, in art units. */
namespace PanelArt
{
inline constexpr float width = 1800.0f;
inline constexpr float height = 1355.0f;
inline constexpr float topBandRows = 137.0f;     // rows 0..136 keep their proportions at the top
inline constexpr float bottomBandStart = 1315.0f; // rows 1315..1354 at the bottom
inline constexpr Art::DesignRect faceTexture { 160.0f, 300.0f, 1480.0f, 550.0f }; // the texture of faces and the tab
} // namespace PanelArt

namespace Metrics
{
inline constexpr float chromeWidth = 400.0f;    // panel widths per chrome unit u
inline constexpr float frameSide = 9.0f;         // u: paper inset from the panel's sides and bottom
inline constexpr float tabLeft = 9.0f, tabTop = 6.0f, tabWidth = 175.0f, tabHeight = 25.0f, tabSlant = 6.0f;
inline constexpr float tabTextInset = 10.0f, tabTextWidth = 155.0f, tabOutline = 1.1f, tabFont = 23.0f;
inline constexpr float closeSide = 23.0f, closeFromRight = 29.0f, closeFromTop = 6.5f;
inline constexpr float closePressedScale = 0.9f, closeHoverScale = 1.14f;
inline constexpr float closeCrossInset = 4.0f, closeCrossThickness = 2.0f; // pixels
inline constexpr float faceLineFraction = 0.045f; // of a face's height, kept within 1..3 pixels
inline constexpr float faceLineMin = 1.0f, faceLineMax = 3.0f;
inline constexpr float focusRingInset = 2.5f;      // face lines
inline constexpr float disabledOpacity = 0.4f;
} // namespace Metrics

/** The unit of the panel chrome: a 400th of the panel's width. */
inline float chromeUnit (float panelWidth) noexcept { return panelWidth / Metrics::chromeWidth; }

/** The display face of the art at a height (a bold sans when the program has no display face). */
juce::Font displayFont (float height);

/** The hand-drawn outline of a box: a slightly bowed top edge, sides slanted inwards and
    softly rounded corners, all sized from a tenth of the box's height. */
juce::Path sketchOutline (juce::Rectangle<float> box);

/** The translucent veil over the whole area behind a popup. */
void drawBackdrop (juce::Graphics&, juce::Rectangle<float> area);

/** The panel: the art in three horizontal bands (top and bottom keep their proportions, the
    middle stretches), or without art an ink frame around the paper. */
void drawPanel (juce::Graphics&, juce::Rectangle<float> panel, const juce::Image& panelArt);

/** The slanted title tab at the panel's top left. */
juce::Path titleTabOutline (juce::Rectangle<float> panel);
void drawTitleTab (juce::Graphics&, juce::Rectangle<float> panel, const juce::String& title, const juce::Image& panelArt);

/** How a button face is drawn. */
struct FaceState
{
    enum class Kind
    {
        plain,
        accent
    };

    Kind kind = Kind::plain;
    bool enabled = true;
    bool highlighted = false; // the pointer is over it, or it is held down
    bool pressed = false;     // held down: the body sinks onto its shadow
    bool focused = false;     // the focus ring
};

/** The line width of a face of this height. */
float faceLineWidth (float faceHeight) noexcept;

/** The body of a face over `bounds` (it sinks by one line width while pressed). */
juce::Rectangle<float> faceBody (juce::Rectangle<float> bounds, bool pressed) noexcept;

/** A button face over `bounds`: shadow, paper and face texture, tint, outline, focus ring. A
    disabled face draws at 40 % opacity. */
void drawButtonFace (juce::Graphics&, juce::Rectangle<float> bounds, const FaceState&, const juce::Image& panelArt);

/** A button's label, in ink, centred on one line over the button's full bounds. */
void drawButtonLabel (juce::Graphics&, juce::Rectangle<float> bounds, const juce::String& text, float fontHeight, bool enabled);

/** The close button's square at the panel's top right, in whole pixels. */
juce::Rectangle<int> closeButtonBounds (juce::Rectangle<int> panel) noexcept;

/** The close button: its art fitted to the square (smaller while pressed, larger while
    hovered), or a red disc with an ink cross. */
void drawCloseButton (juce::Graphics&, juce::Rectangle<float> square, const juce::Image& closeArt, bool hovered, bool pressed);
} // namespace Vexoran::PopupDrawing
