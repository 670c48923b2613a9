#pragma once

#include "editor/art/ArtConstants.h"
#include "editor/art/ArtLayout.h"
#include "editor/art/ArtTable.h"

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <map>
#include <string>

namespace Vexoran::ArtGen
{
using Art::DesignRect;

/** The images drawn so far, by file name; written out at the end. */
using ArtSet = std::map<std::string, juce::Image>;

inline juce::Rectangle<float> toRect (DesignRect r) { return { r.x, r.y, r.w, r.h }; }
inline juce::Colour colour (uint32_t argb) { return juce::Colour (argb); }

// The palette, with the few in-between shades the drawings need.
namespace Ink
{
inline const juce::Colour cream { Art::Palette::cream };
inline const juce::Colour lightCream { Art::Palette::lightCream };
inline const juce::Colour tan { Art::Palette::tan };
inline const juce::Colour darkBrown { Art::Palette::darkBrown };
inline const juce::Colour brown { Art::Palette::brown };
inline const juce::Colour amber { Art::Palette::amber };
inline const juce::Colour red { Art::Palette::red };
inline const juce::Colour paper { 0xFFEAD7AD };
inline const juce::Colour midBrown { 0xFF6B4424 };
inline const juce::Colour caramel { 0xFFB77A3A };
} // namespace Ink

/** The display face at a height, from the embedded resource. */
juce::Font displayFont (float height);

/** The hand-drawn box outline: a bowed top edge and slightly slanted sides. */
juce::Path sketchBox (juce::Rectangle<float> box, float bow = 1.0f);

/** A path whose outline wobbles a little, seeded so every build draws the same line. */
juce::Path wobblyRoundedRect (juce::Rectangle<float> box, float corner, float wobble, int seed);

/** Bold ink outline with a faint second pass beside it, as a pen sketch would leave. */
void inkStroke (juce::Graphics& g, const juce::Path& path, float width, juce::Colour ink = Ink::darkBrown);

/** Text in the display face, filled and outlined in ink. */
void drawTitle (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> box, float height,
                juce::Colour fill, juce::Colour outline, float outlineWidth,
                juce::Justification justification = juce::Justification::centred);

/** Plain label text in the display face. */
void drawLabel (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> box, float height,
                juce::Colour fill, juce::Justification justification = juce::Justification::centred);

/** A module panel card: shadow, paper fill with grain, bold ink outline. */
void drawPanel (juce::Graphics& g, juce::Rectangle<float> content, juce::Colour face, int seed, bool lit);

/** A recessed well with a tick ring around a dial rectangle. */
void drawDialWell (juce::Graphics& g, juce::Rectangle<float> dial, bool lit, int ticks = 11);

/** A small round lamp well; lit lamps glow in `glow`. */
void drawLamp (juce::Graphics& g, juce::Rectangle<float> area, bool lit, juce::Colour glow = Ink::red);

/** A screw head. */
void drawScrew (juce::Graphics& g, juce::Point<float> centre, float radius, float angle);

/** A sketched push-button face with a label; `lit` gives the amber face. */
void drawButtonFace (juce::Graphics& g, juce::Rectangle<float> box, const juce::String& label, bool lit,
                     float textHeight, bool pressedGlow = false);

/** The "off" version of a drawing: the same picture desaturated and darkened. */
juce::Image dimmed (const juce::Image& source, float saturation = 0.35f, float brightness = 0.62f);

/** Renders a layer: an image of the art rectangle's size on `canvas` design units, drawn
    by `paint` in the coordinates of `drawSpace` (the canvas a drawing is laid out on).
*/
juce::Image renderLayer (DesignRect art, Art::CanvasSize canvas, Art::CanvasSize drawSpace,
                         const std::function<void (juce::Graphics&)>& paint, float pixelScale = 1.0f);

juce::Image renderLayer (DesignRect art, const std::function<void (juce::Graphics&)>& paint);

/** Paper grain: faint specks over an image, deterministic. */
void addGrain (juce::Image& image, int seed, float strength);

// The groups of pieces.
void drawEditorPieces (ArtSet& out);
void drawWindowPieces (ArtSet& out);

/** The program's icon, square, `pixels` wide, for the desktop's icon theme. */
juce::Image drawAppIcon (int pixels);
} // namespace Vexoran::ArtGen
