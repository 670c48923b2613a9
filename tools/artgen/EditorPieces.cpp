// The main editor's art: background, the static layers, the control art, the reels.

#include "ArtKit.h"

#include "editor/ControlTable.h"

#include <cmath>
#include <cstring>

namespace Vexoran::ArtGen
{
namespace L = Art::Layout;

namespace
{
using juce::Point;
using juce::Rectangle;

// Float pi for the angle maths behind the arcs, gears, knurled skirts, rays and reel rotation
// below.
constexpr float pi = juce::MathConstants<float>::pi;

Rectangle<float> contentOf (Art::StackLayer layer)
{
    // The painters draw in design coordinates, so a card is drawn straight onto its layer's
    // content rectangle; this converts that integer rectangle to float.
    const auto c = Art::stackPlacements[layer].content;
    return { (float) c.x, (float) c.y, (float) c.w, (float) c.h };
}

Rectangle<float> below (Rectangle<float> r, float gap, float height)
{
    // The label box is 30 units wider on each side than r, so a label longer than its dial still
    // centres on it. Example: r at x 100, width 200, bottom 300, with gap 20 and height 34, gives
    // { 70, 320, 260, 34 }.
    return { r.getX() - 30.0f, r.getBottom() + gap, r.getWidth() + 60.0f, height };
}

Rectangle<float> above (Rectangle<float> r, float gap, float height)
{
    // Mirror of below: the box's bottom edge sits `gap` above r's top. Example: r.y 400, gap 20,
    // height 38 gives a box starting at y 342.
    return { r.getX() - 30.0f, r.getY() - gap - height, r.getWidth() + 60.0f, height };
}

//==============================================================================
void drawModuleTitle (juce::Graphics& g, int module, bool lit)
{
    // The plate comes from the module's entry in L::moduleTitles. Layers go shadow, face,
    // highlight, ink, then lamp and text, so each later pass lands on top of the earlier ones.
    const auto box = toRect (L::moduleTitles[module].rect);
    const auto plate = sketchBox (box.reduced (2.0f));
    g.setColour (Ink::darkBrown.withAlpha (0.8f));
    // The same plate filled 5 units lower before the face is drawn, so only a dark lip shows under
    // the bottom edge.
    g.fillPath (plate, juce::AffineTransform::translation (0.0f, 5.0f));
    g.setColour (lit ? Ink::amber : Ink::tan);
    g.fillPath (plate);
    g.setColour (juce::Colours::white.withAlpha (lit ? 0.35f : 0.2f));
    // A highlight band over the top 18% of the plate, inset 12 across and 8 down, a little whiter
    // when the module is lit.
    g.fillRect (box.reduced (12.0f, 8.0f).withHeight (box.getHeight() * 0.18f));
    inkStroke (g, plate, 4.5f);

    // The power lamp at the left end tells at a glance which modules run.
    const auto lampSize = box.getHeight() * 0.42f;
    // The lamp is a square 42% of the plate's height, 16 units in from the left and centred
    // vertically. Example: a 100-high plate gives a 42-unit lamp whose top is 21 above the centre
    // line.
    const Rectangle<float> lamp (box.getX() + 16.0f, box.getCentreY() - lampSize * 0.5f, lampSize, lampSize);
    drawLamp (g, lamp, lit, Ink::red);

    // The text starts after the lamp plus a 26-unit margin, stops 10 short of the right end and
    // loses 4 at the top and bottom.
    const auto textBox = box.withTrimmedLeft (lampSize + 26.0f).withTrimmedRight (10.0f).reduced (0.0f, 4.0f);
    // The outline colour has zero alpha and zero width, so the title is a plain fill at 82% of the
    // plate's height, dark brown when lit and brown when off.
    drawTitle (g, L::moduleTitleTexts[module], textBox, box.getHeight() * 0.82f,
               lit ? Ink::darkBrown : Ink::brown, Ink::cream.withAlpha (0.0f), 0.0f, juce::Justification::centredLeft);
}

void drawDials (juce::Graphics& g, int module, bool lit)
{
    // Every entry in L::dials whose module matches gets a well, in table order; a module with no
    // dials draws nothing.
    for (const auto& dial : L::dials)
        if (dial.module == module)
            drawDialWell (g, toRect (dial.rect), lit);
}

void drawDialLabel (juce::Graphics& g, const char* parameter, bool under, float gap = 22.0f)
{
    // The dial is looked up by its parameter string. Every dial with that parameter gets a label
    // and an unmatched name draws none; the label is 34 units tall, under or over the dial by
    // `gap`.
    for (const auto& dial : L::dials)
        if (juce::String (dial.parameter) == parameter)
        {
            const auto r = toRect (dial.rect);
            drawLabel (g, dial.label, under ? below (r, gap, 34.0f) : above (r, gap, 34.0f), 34.0f, Ink::darkBrown);
        }
}

void drawSlot (juce::Graphics& g, Rectangle<float> slot, float corner)
{
    // The slot is shaded dark at the top and lighter at the bottom so it reads as sunk into the
    // panel.
    g.setGradientFill (juce::ColourGradient (Ink::darkBrown, slot.getX(), slot.getY(), Ink::brown, slot.getX(), slot.getBottom(), false));
    g.fillRoundedRectangle (slot, corner);
    g.setColour (juce::Colours::black.withAlpha (0.35f));
    // The top quarter gets an extra dark band, the shadow of the slot's upper wall.
    g.fillRoundedRectangle (slot.withHeight (slot.getHeight() * 0.25f), corner);
    g.setColour (Ink::darkBrown);
    g.drawRoundedRectangle (slot, corner, 3.5f);
    g.setColour (Ink::lightCream.withAlpha (0.5f));
    g.drawLine (slot.getX() + corner, slot.getBottom() + 2.5f, slot.getRight() - corner, slot.getBottom() + 2.5f, 2.0f);
}

//==============================================================================
void paintDrive (juce::Graphics& g, bool lit)
{
    // addModule calls this with lit true and then false, so the on and off layers share geometry;
    // 11 is the seed handed to drawPanel for this card.
    drawPanel (g, contentOf (Art::stackDriveOn), Ink::cream, 11, lit);
    drawModuleTitle (g, Art::moduleDrive, lit);
    drawDials (g, Art::moduleDrive, lit);
    drawDialLabel (g, "distDrive", true, 20.0f);
    {
        // No room above or below: the crunch dial's label sits at its upper right.
        const auto crunch = toRect (L::dials[1].rect);
        // L::dials[1] is taken as the crunch dial; the label is 90×32, starts 2 units right of the
        // dial and 2 below its top, and is left-justified.
        drawLabel (g, "CRUNCH", { crunch.getRight() + 2.0f, crunch.getY() + 2.0f, 90.0f, 32.0f }, 32.0f, Ink::darkBrown,
                   juce::Justification::centredLeft);
    }
    drawDialLabel (g, "distDamp", true, 20.0f);

    // The mode selector: a framed list with a lamp per mode.
    const Rectangle<float> box (562.0f, 690.0f, 336.0f, 262.0f);
    // A bow of 0.5 gives a flatter top edge than sketchBox's default of 1.0.
    const auto frame = sketchBox (box, 0.5f);
    g.setColour (Ink::paper.withAlpha (0.8f));
    g.fillPath (frame);
    inkStroke (g, frame, 4.0f);
    // The heading sits 44 units above the frame and is 40 tall; with outline width 0 only the red
    // fill shows.
    drawTitle (g, "MODE", { box.getX(), box.getY() - 44.0f, box.getWidth(), 40.0f }, 40.0f, Ink::red, Ink::cream, 0.0f);

    // Every mode lamp is drawn unlit here. Each label starts 22 units right of its lamp and is
    // `hit.right - light.right - 30` wide, so it ends 8 units inside the hit rectangle's right
    // edge; it stands 4 units taller than the lamp at top and bottom.
    for (const auto& mode : L::driveModes)
    {
        const auto light = toRect (mode.light);
        drawLamp (g, light, false, Ink::amber);
        const auto hit = toRect (mode.hit);
        drawLabel (g, mode.label, { light.getRight() + 22.0f, light.getY() - 4.0f, hit.getRight() - light.getRight() - 30.0f, light.getHeight() + 8.0f },
                   36.0f, Ink::darkBrown, juce::Justification::centredLeft);
    }
}

//==============================================================================
Point<float> centreOf (Art::DesignRect r) { return { r.centreX(), r.centreY() }; }

void paintTape (juce::Graphics& g, bool lit)
{
    // Card for the tape module, with seed 23 for drawPanel.
    drawPanel (g, contentOf (Art::stackTapeOn), Ink::cream, 23, lit);

    // The deck window the reels turn in.
    const Rectangle<float> deck (42.0f, 1062.0f, 556.0f, 468.0f);
    // The wobble seed is fixed at 5, so the deck outline comes out the same on every run.
    const auto deckPath = wobblyRoundedRect (deck, 30.0f, 1.5f, 5);
    g.setGradientFill (juce::ColourGradient (Ink::brown, deck.getX(), deck.getY(), Ink::darkBrown, deck.getX(), deck.getBottom(), false));
    g.fillPath (deckPath);
    g.setColour (juce::Colours::black.withAlpha (0.35f));
    // A 10-unit dark band 14 units below the deck's top, inset 20 at the sides, shades the
    // window's upper lip.
    g.fillRect (deck.reduced (20.0f, 0.0f).withHeight (10.0f).translated (0.0f, 14.0f));
    inkStroke (g, deckPath, 5.0f);
    g.setColour (Ink::caramel.withAlpha (0.5f));
    // The two faint rings are 300 across, centred on the reel centres that drawReelFrame uses,
    // (180, 1245) and (460, 1245). Its flanges have radius 132, so each ring sits 18 units outside
    // its flange.
    for (int i = 0; i < 2; ++i)
    {
        const auto c = i == 0 ? Point<float> (180.0f, 1245.0f) : Point<float> (460.0f, 1245.0f);
        g.drawEllipse (Rectangle<float> (300.0f, 300.0f).withCentre (c), 2.0f);
    }

    drawModuleTitle (g, Art::moduleTape, lit);
    drawDials (g, Art::moduleTape, lit);
    // The saturation and wow labels sit 18 under their dials and the other three 20, set per dial
    // to fit the space.
    for (auto id : { "tapeSat", "tapeWow" })
        drawDialLabel (g, id, true, 18.0f);
    for (auto id : { "tapeFlutter", "tapeWear", "tapeFlux" })
        drawDialLabel (g, id, true, 20.0f);
}

//==============================================================================
void paintBoom (juce::Graphics& g, bool lit)
{
    // Card for the boom module, with seed 37.
    drawPanel (g, contentOf (Art::stackBoomOn), Ink::cream, 37, lit);

    // Concentric rings behind the amount dial: the low end spreading out.
    const auto amount = toRect (L::dials[8].rect);
    // L::dials[8] is taken as the amount dial; three rings surround it, fainter when off.
    g.setColour (Ink::caramel.withAlpha (lit ? 0.35f : 0.25f));
    // Each ring is the dial rectangle grown by 30 + 22·i, that is by 52, 74 and 96 units on every
    // side.
    for (int i = 1; i <= 3; ++i)
        g.drawEllipse (amount.expanded (30.0f + 22.0f * i), 3.0f);

    drawModuleTitle (g, Art::moduleBoom, lit);
    drawDials (g, Art::moduleBoom, lit);
    drawDialLabel (g, "compBoomAmount", true, 22.0f);
    drawDialLabel (g, "compBoomFreq", true, 20.0f);
    drawDialLabel (g, "compBoomDecay", true, 20.0f);

    // Here only a soft shadow and the SOLO label are drawn; the lamp face is drawn by
    // drawBoomSolo, one image for each state.
    const auto solo = toRect (L::compBoomSolo);
    g.setColour (Ink::darkBrown.withAlpha (0.3f));
    // The shadow is the solo rectangle shrunk by 6 and moved 6 down, so it peeks out below the
    // lamp drawn over it.
    g.fillEllipse (solo.reduced (6.0f).translated (0.0f, 6.0f));
    drawLabel (g, "SOLO", below (solo, 4.0f, 34.0f), 34.0f, Ink::darkBrown);
}

//==============================================================================
void paintResampler (juce::Graphics& g, bool lit)
{
    // Card for the resampler, with seed 41.
    drawPanel (g, contentOf (Art::stackResamplerOn), Ink::cream, 41, lit);
    drawModuleTitle (g, Art::moduleResampler, lit);
    drawDials (g, Art::moduleResampler, lit);
    drawDialLabel (g, "resMix", true, 20.0f);

    // The two headings sit at fixed design positions over the rate and bit-depth rows of buttons.
    drawTitle (g, "SAMPLE RATE", { 320.0f, 1664.0f, 527.0f, 46.0f }, 44.0f, Ink::red, Ink::cream, 0.0f);
    drawTitle (g, "BIT DEPTH", { 327.0f, 1836.0f, 512.0f, 46.0f }, 44.0f, Ink::red, Ink::cream, 0.0f);
    // Every mode button is drawn unlit on the panel; drawGlowSheet draws the lit faces of the same
    // buttons.
    for (const auto& button : L::modeButtons)
        drawButtonFace (g, toRect (button.rect), button.label, false, 42.0f);
}

//==============================================================================
void paintCompressor (juce::Graphics& g, bool lit)
{
    // Card for the compressor, with seed 53.
    drawPanel (g, contentOf (Art::stackCompressorOn), Ink::cream, 53, lit);
    drawModuleTitle (g, Art::moduleCompressor, lit);
    drawDials (g, Art::moduleCompressor, lit);
    for (auto id : { "compAmount", "compTransients", "compAttack", "compRelease" })
        drawDialLabel (g, id, true, 20.0f);

    // The gain-reduction gauge: 0 dB at the left, 20 dB at the right edge.
    const auto gauge = toRect (L::compGauge);
    drawSlot (g, gauge, 10.0f);
    g.setColour (Ink::cream.withAlpha (0.75f));
    // Ticks every 2 dB from 0 to 20, at x = left + width·db/20. Example: a 400-wide gauge puts 6
    // dB 120 units in. Ticks for 0, 6, 10 and 20 run 26 units down from the top, the rest 16.
    for (int db = 0; db <= 20; db += 2)
    {
        const auto x = gauge.getX() + gauge.getWidth() * (float) db / 20.0f;
        const bool major = db % 10 == 0 || db == 6 || db == 3;
        g.drawLine (x, gauge.getY() + 6.0f, x, gauge.getY() + (major ? 26.0f : 16.0f), 2.5f);
    }
    // Numbers for 3, 6, 10 and 15 dB, each centred on its position in a 60-wide box near the
    // gauge's bottom.
    for (int db : { 3, 6, 10, 15 })
    {
        const auto x = gauge.getX() + gauge.getWidth() * (float) db / 20.0f;
        drawLabel (g, juce::String (db), { x - 30.0f, gauge.getBottom() - 38.0f, 60.0f, 30.0f }, 28.0f, Ink::cream.withAlpha (0.8f));
    }
    // GR sits at a fixed x left of the gauge; the unit sits just past its right end,
    // left-justified.
    drawLabel (g, "GR", { 900.0f, gauge.getY(), 140.0f, gauge.getHeight() }, 46.0f, Ink::darkBrown);
    drawLabel (g, "dB", { gauge.getRight() + 6.0f, gauge.getY(), 110.0f, gauge.getHeight() }, 40.0f, Ink::darkBrown, juce::Justification::centredLeft);
}

//==============================================================================
float vuAngle (float t)
{
    // Angles are measured counterclockwise from 3 o'clock, as in plain maths. The y differences
    // are negated because screen y grows downward.
    const auto P = centreOf (L::vuPivot), R = centreOf (L::vuRest), K = centreOf (L::vuPeak);
    const auto aR = std::atan2 (-(R.y - P.y), R.x - P.x);
    const auto aK = std::atan2 (-(K.y - P.y), K.x - P.x);
    // Linear in angle: t 0 gives the rest direction, t 1 the peak, and values outside 0–1 carry on
    // past either end.
    return aR + (aK - aR) * t;
}

Point<float> vuPoint (float angle, float radius)
{
    const auto P = centreOf (L::vuPivot);
    // The inverse of vuAngle's convention: the sine is subtracted from y, so a positive angle
    // points up the screen.
    return { P.x + radius * std::cos (angle), P.y - radius * std::sin (angle) };
}

void paintVU (juce::Graphics& g)
{
    // The meter has no off layer, so it is always drawn lit, with seed 67.
    drawPanel (g, contentOf (Art::stackVU), Ink::cream, 67, true);

    // Speaker-cloth grille at the left of the meter.
    const Rectangle<float> grille (982.0f, 612.0f, 186.0f, 360.0f);
    const auto grillePath = wobblyRoundedRect (grille, 20.0f, 1.2f, 3);
    g.setColour (Ink::brown);
    g.fillPath (grillePath);
    g.setColour (Ink::darkBrown);
    // Holes sit on a 22-unit grid, and every other row is shifted 11 units through ((int) y / 22)
    // % 2, which gives a staggered cloth pattern. Dots are 10 across and stop 10 units short of
    // the right and bottom edges.
    for (float y = grille.getY() + 20.0f; y < grille.getBottom() - 10.0f; y += 22.0f)
        for (float x = grille.getX() + 20.0f + (((int) y / 22) % 2) * 11.0f; x < grille.getRight() - 10.0f; x += 22.0f)
            g.fillEllipse (x - 5.0f, y - 5.0f, 10.0f, 10.0f);
    inkStroke (g, grillePath, 4.0f);

    // The meter face, lit from behind.
    const Rectangle<float> face (1196.0f, 700.0f, 338.0f, 232.0f);
    const auto facePath = wobblyRoundedRect (face, 22.0f, 1.0f, 9);
    g.setColour (Ink::darkBrown);
    // The bezel is the face grown by 12 with a larger corner and its own seed, 10, so its wobble
    // does not follow the face outline.
    g.fillPath (wobblyRoundedRect (face.expanded (12.0f), 30.0f, 1.0f, 10));
    // A radial gradient, cream at the face's bottom centre turning amber 80 units above its top,
    // reads as light from behind the dial.
    juce::ColourGradient backlight (Ink::lightCream, face.getCentreX(), face.getBottom(), Ink::amber.withAlpha (1.0f),
                                    face.getCentreX(), face.getY() - 80.0f, true);
    g.setGradientFill (backlight);
    g.fillPath (facePath);
    inkStroke (g, facePath, 3.0f, Ink::brown);

    const auto P = centreOf (L::vuPivot);
    const float arcRadius = 132.0f;
    juce::Path arc;
    // addCentredArc measures angles clockwise from 12 o'clock, while vuAngle uses counterclockwise
    // from 3 o'clock, so pi/2 − a converts between them. Example: a = pi/2, straight up, becomes
    // 0.
    arc.addCentredArc (P.x, P.y, arcRadius, arcRadius, 0.0f, pi * 0.5f - vuAngle (0.0f), pi * 0.5f - vuAngle (1.0f), true);
    g.setColour (Ink::darkBrown);
    g.strokePath (arc, juce::PathStrokeType (3.0f));

    // The scale runs from −20 to +3 dB, 23 dB in all, so 0 dB falls at 20/23 ≈ 0.87 of the travel.
    // The red band runs from there to the peak, 7 units outside the arc and 10 thick.
    const auto zeroT = 20.0f / 23.0f;
    juce::Path redZone;
    redZone.addCentredArc (P.x, P.y, arcRadius + 7.0f, arcRadius + 7.0f, 0.0f, pi * 0.5f - vuAngle (zeroT), pi * 0.5f - vuAngle (1.0f), true);
    g.setColour (Ink::red);
    g.strokePath (redZone, juce::PathStrokeType (10.0f));

    for (int db : { -20, -10, -7, -5, -3, -2, -1, 0, 1, 2, 3 })
    {
        // Marks are spaced linearly in dB along the travel. Example: −10 dB gives t = 10/23 ≈
        // 0.43.
        const auto angle = vuAngle ((float) (db + 20) / 23.0f);
        // Major marks run 20 units out from the arc and carry a label 38 units out; minor marks
        // run 12.
        const bool major = db == -20 || db == -10 || db == -5 || db == -3 || db == 0 || db == 3;
        g.setColour (db > 0 ? Ink::red : Ink::darkBrown);
        g.drawLine ({ vuPoint (angle, arcRadius), vuPoint (angle, arcRadius + (major ? 20.0f : 12.0f)) }, major ? 3.5f : 2.5f);
        if (major)
        {
            const auto at = vuPoint (angle, arcRadius + 38.0f);
            // Positive values get a leading plus sign and turn red, like the zone they sit in.
            drawLabel (g, db > 0 ? "+" + juce::String (db) : juce::String (db), Rectangle<float> (56.0f, 28.0f).withCentre (at), 26.0f,
                       db > 0 ? Ink::red : Ink::darkBrown);
        }
    }
    drawTitle (g, "VU", { face.getRight() - 92.0f, face.getBottom() - 62.0f, 80.0f, 54.0f }, 50.0f, Ink::brown, Ink::cream, 0.0f);

    // The pivot cap is drawn last so it covers the inner ends of the arc's radii.
    const auto pivot = toRect (L::vuPivot);
    g.setGradientFill (juce::ColourGradient (Ink::midBrown, pivot.getX(), pivot.getY(), Ink::darkBrown, pivot.getRight(), pivot.getBottom(), false));
    g.fillEllipse (pivot.reduced (4.0f));
    g.setColour (Ink::darkBrown);
    g.drawEllipse (pivot.reduced (4.0f), 3.0f);

    // The peak lamp is drawn unlit on the panel art.
    drawLamp (g, toRect (L::vuPeakLight), false, Ink::red);
    drawLabel (g, "PEAK", below (toRect (L::vuPeakLight), 10.0f, 30.0f), 30.0f, Ink::darkBrown);

    drawTitle (g, "OUTPUT", { 1196.0f, 600.0f, 338.0f, 60.0f }, 56.0f, Ink::red, Ink::cream, 0.0f);
}

//==============================================================================
float eqPosition (float hz)
{
    // The corner parameters put 1 kHz at the middle of the travel.
    const auto skew = std::log (0.5f) / std::log ((1000.0f - 20.0f) / (20000.0f - 20.0f));
    // The frequency is normalised over 20 Hz–20 kHz and raised to skew ≈ 0.23, which sends 1 kHz
    // to exactly 0.5. Example: 100 Hz gives (80/19980)^0.23 ≈ 0.28. 20 Hz maps to 0 and 20 kHz to
    // 1, and callers pass values from 20 Hz up.
    return std::pow ((hz - 20.0f) / (20000.0f - 20.0f), skew);
}

void paintIO (juce::Graphics& g)
{
    const auto content = contentOf (Art::stackIO);
    // The IO card is always drawn lit here; its off layer is made by panelLayer dimming the same
    // picture.
    drawPanel (g, content, Ink::cream, 71, true);

    // The hover help strip along the bottom edge of the card.
    {
        // The clip uses the same corner, wobble and seed, 71, as the card's own outline, so the
        // strip follows the card's sketched edge; save and restore keep the clip to this block.
        g.saveState();
        g.reduceClipRegion (wobblyRoundedRect (content.reduced (3.0f), 26.0f, 2.2f, 71));
        // The strip runs from y 2336 to the card's bottom, across the full width.
        const juce::Rectangle<float> strip (content.getX(), 2336.0f, content.getWidth(), content.getBottom() - 2336.0f);
        g.setGradientFill (juce::ColourGradient (Ink::darkBrown, 0.0f, strip.getY(), Ink::brown, 0.0f, strip.getBottom(), false));
        g.fillRect (strip);
        g.setColour (Ink::darkBrown);
        g.drawLine (strip.getX(), strip.getY(), strip.getRight(), strip.getY(), 4.0f);
        g.restoreState();
        // The card outline is stroked again after the strip so the strip's fill does not cover the
        // card's inked edge.
        inkStroke (g, wobblyRoundedRect (content.reduced (3.0f), 26.0f, 2.2f, 71), 6.5f);
    }

    // These dials are found by parameter name rather than by module; each gets a well and a
    // 38-unit label 20 units above.
    for (auto id : { "inputGain", "masterDryWet", "outputGain" })
        for (const auto& dial : L::dials)
            if (juce::String (dial.parameter) == id)
            {
                drawDialWell (g, toRect (dial.rect), true);
                drawLabel (g, dial.label, above (toRect (dial.rect), 20.0f, 38.0f), 38.0f, Ink::darkBrown);
            }

    drawTitle (g, "MASTER EQ", { 560.0f, 2060.0f, 420.0f, 62.0f }, 60.0f, Ink::red, Ink::cream, 0.0f);

    // Groove of the range slider, with the frequency scale under it.
    const auto slider = toRect (L::eqRangeSlider);
    // The groove is centred on the low handle's offset rectangle, runs 18 units past each end of
    // the slider and is 32 tall.
    const auto grooveY = L::eqSliderLowOffset.centreY();
    drawSlot (g, { slider.getX() - 18.0f, grooveY - 16.0f, slider.getWidth() + 36.0f, 32.0f }, 14.0f);
    for (auto [hz, text] : { std::pair<float, const char*> { 20.0f, "20" }, { 100.0f, "100" }, { 1000.0f, "1K" },
                             { 5000.0f, "5K" }, { 20000.0f, "20K" } })
    {
        // Major scale marks run from 22 to 34 units below the groove centre, with the label under
        // them, placed by eqPosition so they match the skewed travel.
        const auto x = slider.getX() + slider.getWidth() * eqPosition (hz);
        g.setColour (Ink::darkBrown);
        g.drawLine (x, grooveY + 22.0f, x, grooveY + 34.0f, 3.0f);
        drawLabel (g, text, { x - 40.0f, grooveY + 34.0f, 80.0f, 30.0f }, 28.0f, Ink::brown);
    }
    for (auto [hz, text] : { std::pair<float, const char*> { 50.0f, "" }, { 200.0f, "" }, { 500.0f, "" }, { 2000.0f, "" }, { 10000.0f, "" } })
    {
        juce::ignoreUnused (text);
        // Minor marks for the in-between frequencies are shorter, 22 to 29 units, and carry no
        // text.
        const auto x = slider.getX() + slider.getWidth() * eqPosition (hz);
        g.setColour (Ink::brown);
        g.drawLine (x, grooveY + 22.0f, x, grooveY + 29.0f, 2.0f);
    }

    // The two mode switches: shelf up, cut down.
    for (auto r : { toRect (L::eqLowMode), toRect (L::eqHighMode) })
    {
        // The plate is the switch rectangle grown by 10 across and 6 down; SHELF goes above and
        // CUT below, one word for each lever position.
        const auto plate = sketchBox (r.expanded (10.0f, 6.0f), 0.4f);
        g.setColour (Ink::paper);
        g.fillPath (plate);
        inkStroke (g, plate, 3.5f);
        drawLabel (g, "SHELF", above (r, 12.0f, 30.0f), 30.0f, Ink::darkBrown);
        drawLabel (g, "CUT", below (r, 12.0f, 30.0f), 30.0f, Ink::darkBrown);
    }
    // Side headings at fixed positions over the low and high ends of the EQ.
    drawLabel (g, "LOW", { 200.0f, 2066.0f, 180.0f, 40.0f }, 38.0f, Ink::brown);
    drawLabel (g, "HIGH", { 1110.0f, 2066.0f, 170.0f, 40.0f }, 38.0f, Ink::brown);
}

//==============================================================================
void drawGear (juce::Graphics& g, Point<float> c, float r, juce::Colour fill)
{
    juce::Path gear;
    const int teeth = 8;
    // Sixteen steps alternate between the outer radius and 0.78r. Each step draws a chord at one
    // radius, and the line joining consecutive steps forms a tooth flank, so eight teeth result.
    for (int i = 0; i < teeth * 2; ++i)
    {
        const auto a0 = (float) i / (teeth * 2) * 2.0f * pi;
        const auto a1 = (float) (i + 1) / (teeth * 2) * 2.0f * pi;
        const auto radius = (i % 2 == 0) ? r : r * 0.78f;
        // Angles run clockwise from 12 o'clock: x uses the sine and y subtracts the cosine.
        const Point<float> p0 (c.x + radius * std::sin (a0), c.y - radius * std::cos (a0));
        const Point<float> p1 (c.x + radius * std::sin (a1), c.y - radius * std::cos (a1));
        if (i == 0)
            gear.startNewSubPath (p0);
        else
            gear.lineTo (p0);
        gear.lineTo (p1);
    }
    gear.closeSubPath();
    // The hub hole is 0.68r across.
    gear.addEllipse (c.x - r * 0.34f, c.y - r * 0.34f, r * 0.68f, r * 0.68f);
    // With even-odd filling the inner ellipse is cut out of the gear instead of being filled with
    // it.
    gear.setUsingNonZeroWinding (false);
    g.setColour (fill);
    g.fillPath (gear);
    g.setColour (Ink::darkBrown);
    g.strokePath (gear, juce::PathStrokeType (3.0f));
}

void drawArrow (juce::Graphics& g, Rectangle<float> box, bool left, juce::Colour fill)
{
    const auto c = box.getCentre();
    // The arrow scales with the box: s is 28% of the shorter side. Example: a 100-unit box puts
    // the tip 28 units out from the centre and the base 22.4 units back, 56 units tall.
    const auto s = juce::jmin (box.getWidth(), box.getHeight()) * 0.28f;
    juce::Path p;
    const auto dir = left ? -1.0f : 1.0f;
    p.addTriangle (c.x + dir * s, c.y, c.x - dir * s * 0.8f, c.y - s, c.x - dir * s * 0.8f, c.y + s);
    g.setColour (fill);
    g.fillPath (p);
    g.setColour (Ink::darkBrown);
    // Rounded joints and caps soften the triangle's corners.
    g.strokePath (p, juce::PathStrokeType (3.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void drawRoundButton (juce::Graphics& g, Rectangle<float> box)
{
    // The circle is the box's shorter side less 8, centred, with a dark copy 4 units lower as its
    // shadow.
    const auto d = juce::jmin (box.getWidth(), box.getHeight()) - 8.0f;
    const auto circle = Rectangle<float> (d, d).withCentre (box.getCentre());
    g.setColour (Ink::darkBrown);
    g.fillEllipse (circle.translated (0.0f, 4.0f));
    g.setGradientFill (juce::ColourGradient (Ink::midBrown, circle.getX(), circle.getY(), Ink::brown.darker (0.3f), circle.getX(), circle.getBottom(), false));
    g.fillEllipse (circle);
    g.setColour (Ink::darkBrown);
    g.drawEllipse (circle, 3.5f);
}

void drawPowerIcon (juce::Graphics& g, Point<float> c, float r, juce::Colour colour)
{
    juce::Path arc;
    // The arc leaves a gap of about 1.4 radians centred on 12 o'clock, from 0.7 to 2π − 0.7.
    arc.addCentredArc (c.x, c.y, r, r, 0.0f, 0.7f, 2.0f * pi - 0.7f, true);
    g.setColour (colour);
    g.strokePath (arc, juce::PathStrokeType (r * 0.28f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    // The stem runs through the gap, from 1.15r above the centre down to 0.2r above it, at the
    // same stroke width, 0.28r.
    g.drawLine (c.x, c.y - r * 1.15f, c.x, c.y - r * 0.2f, r * 0.28f);
}

/** The power button pressed in while the plug-in is bypassed: a dark face and an unlit symbol
    over the top bar's lit one, so on and off differ at a glance. */
juce::Image drawPowerOff()
{
    // The circle is sized like drawRoundButton's, so this art covers the top bar's power button.
    // The symbol is drawn 2 units lower, as if pressed, and in dull brown instead of the bar's
    // red.
    return renderLayer (Art::powerOffArt, [] (juce::Graphics& g)
    {
        const auto box = toRect (L::globalPowerButton);
        const auto d = juce::jmin (box.getWidth(), box.getHeight()) - 8.0f;
        const auto circle = Rectangle<float> (d, d).withCentre (box.getCentre());
        g.setGradientFill (juce::ColourGradient (Ink::darkBrown, circle.getX(), circle.getY(), Ink::brown, circle.getX(), circle.getBottom(), false));
        g.fillEllipse (circle);
        g.setColour (juce::Colours::black.withAlpha (0.45f));
        g.drawEllipse (circle.reduced (5.0f).translated (0.0f, 2.0f), 5.0f);
        drawPowerIcon (g, circle.getCentre().translated (0.0f, 2.0f), 18.0f, Ink::midBrown);
        g.setColour (Ink::darkBrown);
        g.drawEllipse (circle, 3.5f);
    });
}

Art::DesignRect barControlRect (const char* name)
{
    // Linear search by exact name.
    for (const auto& row : Editor::barControls)
        if (std::strcmp (row.name, name) == 0)
            return row.rect;
    // With no matching name a value-initialised rectangle is returned.
    return {};
}

/** A curved arrow turning back (undo) or on (redo), in the top bar's round button. */
juce::Image drawHistoryButton (const char* name, bool back)
{
    const auto art = barControlRect (name);
    // The rectangle and the direction are captured by value, so the lambda does not depend on this
    // function's locals.
    return renderLayer (art, [art, back] (juce::Graphics& g)
    {
        const auto box = toRect (art);
        drawRoundButton (g, box);
        const auto c = box.getCentre();
        // The hook is a 0.22·side radius arc centred a quarter radius below the middle; dir
        // mirrors both the arc and the head between undo and redo.
        const auto r = juce::jmin (box.getWidth(), box.getHeight()) * 0.22f;
        const auto dir = back ? -1.0f : 1.0f;
        juce::Path hook;
        hook.addCentredArc (c.x, c.y + r * 0.25f, r, r, 0.0f, dir * 1.35f, -dir * 1.45f, true);
        g.setColour (Ink::cream);
        g.strokePath (hook, juce::PathStrokeType (r * 0.3f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        // The arrowhead sits on the arc's start point, taken from getPointAlongPath (0).
        const auto tip = hook.getPointAlongPath (0.0f);
        juce::Path head;
        head.addTriangle (tip.x - dir * r * 0.55f, tip.y, tip.x + dir * r * 0.2f, tip.y - r * 0.55f, tip.x + dir * r * 0.2f, tip.y + r * 0.55f);
        g.fillPath (head);
        g.setColour (Ink::darkBrown);
        g.strokePath (head, juce::PathStrokeType (2.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    });
}

/** The A/B plate: the live letter lit, the other dark, so a click on the same spot compares
    without reading anything. */
juce::Image drawAbToggle (bool bLive)
{
    const auto art = barControlRect ("abToggle");
    return renderLayer (art, [art, bLive] (juce::Graphics& g)
    {
        const auto box = toRect (art).reduced (4.0f, 6.0f);
        // Each of the two images uses its own wobble seed, 91 or 92, so their outlines differ a
        // little.
        const auto plate = wobblyRoundedRect (box, 18.0f, 0.8f, bLive ? 91 : 92);
        g.setColour (Ink::darkBrown);
        // The dark plate is filled 4 units lower first as a drop shadow.
        g.fillPath (plate, juce::AffineTransform::translation (0.0f, 4.0f));
        g.setGradientFill (juce::ColourGradient (Ink::brown, 0.0f, box.getY(), Ink::darkBrown, 0.0f, box.getBottom(), false));
        g.fillPath (plate);
        inkStroke (g, plate, 3.5f);

        // The left half holds A and the right half B.
        const auto half = box.getWidth() * 0.5f;
        for (int letter = 0; letter < 2; ++letter)
        {
            const auto cell = box.withWidth (half).translated ((float) letter * half, 0.0f);
            // A letter is lit when its side matches bLive. Example: bLive false lights letter 0,
            // A, because (0 == 1) == false holds.
            const auto lit = (letter == 1) == bLive;
            if (lit)
            {
                // A radial glow from the cell's centre fades to clear at its right edge behind the
                // lit letter.
                juce::ColourGradient glow (Ink::amber.withAlpha (0.8f), cell.getCentreX(), cell.getCentreY(), Ink::amber.withAlpha (0.0f),
                                           cell.getRight(), cell.getCentreY(), true);
                g.setGradientFill (glow);
                g.fillEllipse (cell.reduced (4.0f));
            }
            // A lit letter is cream with a red 4-unit outline; the other is muted brown with a
            // thin dark outline.
            drawTitle (g, letter == 0 ? "A" : "B", cell, 58.0f, lit ? Ink::lightCream : Ink::brown.brighter (0.15f),
                       lit ? Ink::red : Ink::darkBrown, lit ? 4.0f : 2.0f);
        }
        // The divider stops 14 units short of the plate's top and bottom.
        g.setColour (Ink::darkBrown.withAlpha (0.7f));
        g.drawLine (box.getCentreX(), box.getY() + 14.0f, box.getCentreX(), box.getBottom() - 14.0f, 3.0f);
    });
}

juce::Image drawAbCopy()
{
    const auto art = barControlRect ("abCopy");
    // A plain COPY push-button face inset 2 across and 6 down inside its bar rectangle.
    return renderLayer (art, [art] (juce::Graphics& g) { drawButtonFace (g, toRect (art).reduced (2.0f, 6.0f), "COPY", false, 36.0f); });
}

void paintTopBar (juce::Graphics& g)
{
    // The top bar is drawn directly in its layer's design coordinates, with no off version.
    const auto content = contentOf (Art::stackTopBar);
    const auto bar = wobblyRoundedRect (content.reduced (2.0f), 24.0f, 1.0f, 81);
    // Three shadows 2, 4 and 6 units down, each at 15% black, stack up so the shade is darkest
    // nearest the bar.
    for (int i = 0; i < 3; ++i)
    {
        g.setColour (juce::Colours::black.withAlpha (0.15f));
        g.fillPath (bar, juce::AffineTransform::translation (0.0f, 2.0f + 2.0f * i));
    }
    g.setGradientFill (juce::ColourGradient (Ink::midBrown, 0.0f, content.getY(), Ink::brown, 0.0f, content.getBottom(), false));
    g.fillPath (bar);
    g.setColour (Ink::caramel.withAlpha (0.45f));
    // A faint caramel line inset 12, with its own seed, traces an inner bevel.
    g.strokePath (wobblyRoundedRect (content.reduced (12.0f), 16.0f, 0.8f, 82), juce::PathStrokeType (2.0f));
    inkStroke (g, bar, 5.5f);

    drawRoundButton (g, toRect (L::settingsButton));
    // The gear sits on its round button, radius 24, in cream.
    drawGear (g, toRect (L::settingsButton).getCentre(), 24.0f, Ink::cream);

    drawRoundButton (g, toRect (L::prevPresetButton));
    drawArrow (g, toRect (L::prevPresetButton), true, Ink::cream);
    drawRoundButton (g, toRect (L::nextPresetButton));
    drawArrow (g, toRect (L::nextPresetButton), false, Ink::cream);

    // The preset name window.
    const Rectangle<float> name (238.0f, 459.0f, 514.0f, 76.0f);
    const auto window = wobblyRoundedRect (name, 14.0f, 0.8f, 83);
    g.setGradientFill (juce::ColourGradient (Ink::tan, 0.0f, name.getY(), Ink::lightCream, 0.0f, name.getBottom(), false));
    g.fillPath (window);
    g.setColour (Ink::brown.withAlpha (0.35f));
    // A brown band inside the top of the name window shades its upper lip.
    g.fillRect (name.reduced (14.0f, 0.0f).withHeight (6.0f).translated (0.0f, 6.0f));
    inkStroke (g, window, 4.0f);

    drawButtonFace (g, toRect (L::savePresetButton).reduced (4.0f, 2.0f), "SAVE", false, 40.0f);

    const auto power = toRect (L::globalPowerButton);
    drawRoundButton (g, power);
    // The power symbol is drawn in bright red here; power-off.png covers it with the dark, pressed
    // version.
    drawPowerIcon (g, power.getCentre(), 18.0f, Ink::red.brighter (0.3f));

    // Magnitude: a long groove the knob runs along.
    const auto mag = toRect (L::magnitude);
    // The groove is inset 8 units at each end of the magnitude rectangle and is 22 tall, centred
    // on it.
    const Rectangle<float> groove (mag.getX() + 8.0f, mag.getCentreY() - 11.0f, mag.getWidth() - 16.0f, 22.0f);
    drawSlot (g, groove, 11.0f);
    g.setColour (Ink::cream.withAlpha (0.6f));
    for (int i = 0; i <= 10; ++i)
    {
        // Eleven ticks at tenths of the width; those at 0, 5 and 10 are 14 long and the rest 8,
        // mirrored above and below the groove with a 6-unit gap.
        const auto x = mag.getX() + mag.getWidth() * (float) i / 10.0f;
        const auto len = (i % 5 == 0) ? 14.0f : 8.0f;
        g.drawLine (x, groove.getY() - 6.0f - len, x, groove.getY() - 6.0f, 2.5f);
        g.drawLine (x, groove.getBottom() + 6.0f, x, groove.getBottom() + 6.0f + len, 2.5f);
    }
}

//==============================================================================
void paintBackground (juce::Graphics& g)
{
    // The gradient spans the full 1800×2400 canvas that drawEditorPieces allocates for the
    // background.
    g.setGradientFill (juce::ColourGradient (Ink::brown, 900.0f, 0.0f, Ink::darkBrown, 900.0f, 2400.0f, false));
    g.fillAll();

    // Wood grain: long, slightly wavy strokes.
    juce::Random random (7);
    // Every value comes from the Random seeded with 7, in a fixed order, so each run draws the
    // same grain. Adding or removing a call shifts every later stroke.
    for (int i = 0; i < 160; ++i)
    {
        juce::Path grain;
        const auto y0 = random.nextFloat() * 2400.0f;
        // Amplitude is 4–18 units, period 300–800, phase 0–6.28 radians; the wave is sampled every
        // 30 units across the 1800-unit width.
        const auto amplitude = 4.0f + random.nextFloat() * 14.0f;
        const auto period = 300.0f + random.nextFloat() * 500.0f;
        const auto phase = random.nextFloat() * 6.28f;
        grain.startNewSubPath (0.0f, y0);
        for (float x = 0.0f; x <= 1800.0f; x += 30.0f)
            grain.lineTo (x, y0 + amplitude * std::sin (x / period * 2.0f * pi + phase));
        // Each stroke is caramel or black at 5–12% alpha, 1–4 units wide.
        g.setColour ((random.nextBool() ? Ink::caramel : juce::Colours::black).withAlpha (0.05f + random.nextFloat() * 0.07f));
        g.strokePath (grain, juce::PathStrokeType (1.0f + random.nextFloat() * 3.0f));
    }

    // Comic-style rays behind the name.
    const Point<float> focus (900.0f, 230.0f);
    // Twenty-eight thin wedges, each ±0.04 radians wide and 1400 long from the focus.
    for (int i = 0; i < 28; ++i)
    {
        const auto a = (float) i / 28.0f * 2.0f * pi;
        juce::Path ray;
        ray.addTriangle (focus.x, focus.y, focus.x + 1400.0f * std::cos (a - 0.04f), focus.y + 1400.0f * std::sin (a - 0.04f),
                         focus.x + 1400.0f * std::cos (a + 0.04f), focus.y + 1400.0f * std::sin (a + 0.04f));
        g.setColour (Ink::amber.withAlpha (0.06f));
        g.saveState();
        // The clip keeps the rays to the top 425 rows, behind the header.
        g.reduceClipRegion (0, 0, 1800, 425);
        g.fillPath (ray);
        g.restoreState();
    }

    // The name plate.
    const Rectangle<float> logo (260.0f, 40.0f, 1280.0f, 290.0f);
    juce::GlyphArrangement glyphs;
    // One line of text, scaled to fit the logo box with no horizontal squashing allowed.
    glyphs.addFittedText (displayFont (280.0f), "VEXORAN", logo.getX(), logo.getY(), logo.getWidth(), logo.getHeight(),
                          juce::Justification::centred, 1, 1.0f);
    juce::Path text;
    glyphs.createPath (text);
    g.setColour (Ink::darkBrown);
    // The outline is built in layers. First a dark shadow, the fill plus a 34-wide stroke offset
    // by (10, 14). Then a red 26-wide stroke, then a dark 10-wide stroke. Strokes are centred on
    // the glyph edge, so outside the letters 5 units of dark show, then 8 of red.
    g.fillPath (text, juce::AffineTransform::translation (10.0f, 14.0f));
    g.strokePath (text, juce::PathStrokeType (34.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded),
                  juce::AffineTransform::translation (10.0f, 14.0f));
    g.setColour (Ink::red);
    g.strokePath (text, juce::PathStrokeType (26.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    g.setColour (Ink::darkBrown);
    g.strokePath (text, juce::PathStrokeType (10.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    const auto bounds = text.getBounds();
    // The gradient runs over the glyph bounds, cream at the top to amber at the bottom.
    g.setGradientFill (juce::ColourGradient (Ink::lightCream, 0.0f, bounds.getY(), Ink::amber, 0.0f, bounds.getBottom(), false));
    g.fillPath (text);
    g.setColour (juce::Colours::white.withAlpha (0.35f));
    g.saveState();
    // Clipped to the glyphs, the top 30% of the bounds gets a white sheen.
    g.reduceClipRegion (text);
    g.fillRect (bounds.withHeight (bounds.getHeight() * 0.3f));
    g.restoreState();

    drawTitle (g, "DRUM BUSS PROCESSOR", { 300.0f, 336.0f, 1200.0f, 64.0f }, 58.0f, Ink::cream, Ink::darkBrown, 4.0f);
    drawTitle (g, "MAGNITUDE", { 1200.0f, 366.0f, 484.0f, 54.0f }, 50.0f, Ink::amber, Ink::darkBrown, 4.0f);

    // Each screw sits 40 units in from a corner; the angle c.x·0.01 differs for the left and right
    // pairs, 0.4 and 17.6 radians.
    for (auto c : { Point<float> (40.0f, 40.0f), Point<float> (1760.0f, 40.0f), Point<float> (40.0f, 2360.0f), Point<float> (1760.0f, 2360.0f) })
        drawScrew (g, c, 14.0f, c.x * 0.01f);
}

//==============================================================================
void drawKnob (juce::Graphics& g, Rectangle<float> area, bool lit)
{
    const auto c = area.getCentre();
    // The radius leaves 3 units of margin for the outline stroke.
    const auto r = area.getWidth() * 0.5f - 3.0f;

    // Knurled skirt.
    juce::Path skirt;
    const int ridges = 28;
    // Fifty-six points alternate between r and 0.94r, giving 28 ridges round the skirt.
    for (int i = 0; i < ridges * 2; ++i)
    {
        const auto a = (float) i / (ridges * 2) * 2.0f * pi;
        const auto radius = (i % 2 == 0) ? r : r * 0.94f;
        const Point<float> p (c.x + radius * std::sin (a), c.y - radius * std::cos (a));
        if (i == 0)
            skirt.startNewSubPath (p);
        else
            skirt.lineTo (p);
    }
    skirt.closeSubPath();
    g.setGradientFill (juce::ColourGradient (Ink::midBrown, c.x - r, c.y - r, Ink::darkBrown, c.x + r, c.y + r, false));
    g.fillPath (skirt);
    g.setColour (Ink::darkBrown);
    g.strokePath (skirt, juce::PathStrokeType (4.0f));

    // Cap with a light from the upper left.
    const auto capR = r * 0.74f;
    // The cap's radius is 0.74r, so the outer 26% stays visible as the knurled ring.
    const auto cap = Rectangle<float> (capR * 2, capR * 2).withCentre (c);
    const auto capColour = lit ? Ink::amber : Ink::tan;
    // A radial gradient from a point up and to the left of the centre lights the cap from that
    // side.
    g.setGradientFill (juce::ColourGradient (capColour.brighter (0.5f), c.x - capR * 0.6f, c.y - capR * 0.7f,
                                             capColour.darker (0.35f), c.x + capR, c.y + capR, true));
    g.fillEllipse (cap);
    g.setColour (Ink::darkBrown);
    g.drawEllipse (cap, 5.0f);
    g.setColour (juce::Colours::white.withAlpha (0.25f));
    g.drawEllipse (cap.reduced (capR * 0.18f), 3.0f);

    // Pointer, straight up at rest.
    const Rectangle<float> pointer (c.x - r * 0.07f, c.y - r * 0.98f, r * 0.14f, r * 0.62f);
    // The pointer is 0.14r wide and 0.62r long, starting 0.98r above the centre. It is filled 3.5
    // units larger in dark brown first so it gets an ink rim.
    g.setColour (Ink::darkBrown);
    g.fillRoundedRectangle (pointer.expanded (3.5f), r * 0.07f);
    g.setColour (lit ? Ink::red : Ink::brown);
    g.fillRoundedRectangle (pointer, r * 0.07f);
}

juce::Image drawDialImage (bool lit)
{
    // A 256-pixel square with a clear background, drawn in pixels, not design units.
    juce::Image image (juce::Image::ARGB, 256, 256, true);
    juce::Graphics g (image);
    drawKnob (g, { 0.0f, 0.0f, 256.0f, 256.0f }, lit);
    // The off knob is dimmed with milder settings than dimmed's defaults, 0.5 saturation and 0.72
    // brightness.
    return lit ? image : dimmed (image, 0.5f, 0.72f);
}

juce::Image drawSwitchImage()
{
    // Upright lever on a hex nut; the editor mirrors it for the other position.
    juce::Image image (juce::Image::ARGB, 120, 200, true);
    juce::Graphics g (image);
    // The hex nut is centred at (60, 120) with radius 40, turned by π/6.
    const Point<float> c (60.0f, 120.0f);
    juce::Path nut;
    nut.addPolygon (c, 6, 40.0f, pi / 6.0f);
    g.setGradientFill (juce::ColourGradient (Ink::lightCream, 20.0f, 80.0f, Ink::caramel, 100.0f, 160.0f, false));
    g.fillPath (nut);
    g.setColour (Ink::darkBrown);
    g.strokePath (nut, juce::PathStrokeType (4.0f));

    juce::Path lever;
    lever.startNewSubPath (c.x - 9.0f, c.y);
    // The lever tapers from 18 wide at the nut to 28 wide at y 36, under the ball.
    lever.lineTo (c.x - 14.0f, 36.0f);
    lever.lineTo (c.x + 14.0f, 36.0f);
    lever.lineTo (c.x + 9.0f, c.y);
    lever.closeSubPath();
    g.setGradientFill (juce::ColourGradient (Ink::lightCream, c.x - 14.0f, 0.0f, Ink::caramel, c.x + 14.0f, 0.0f, false));
    g.fillPath (lever);
    g.setColour (Ink::darkBrown);
    g.strokePath (lever, juce::PathStrokeType (3.5f));
    const Rectangle<float> ball (c.x - 22.0f, 10.0f, 44.0f, 40.0f);
    g.setGradientFill (juce::ColourGradient (Ink::red.brighter (0.8f), ball.getX() + 8.0f, ball.getY() + 6.0f, Ink::red, ball.getRight(), ball.getBottom(), true));
    g.fillEllipse (ball);
    g.setColour (Ink::darkBrown);
    g.drawEllipse (ball, 4.0f);
    g.setColour (Ink::darkBrown);
    // A dark dot over the nut's centre marks where the lever pivots.
    g.fillEllipse (Rectangle<float> (22.0f, 22.0f).withCentre (c));
    return image;
}

juce::Image drawModeLight()
{
    juce::Image image (juce::Image::ARGB, 128, 128, true);
    juce::Graphics g (image);
    const Point<float> c (64.0f, 64.0f);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xFFFFF2C0), c.x - 10.0f, c.y - 12.0f, juce::Colour (0xFFE8501E), c.x + 64.0f, c.y + 64.0f, true));
    // The lamp fills the 128-pixel square less a 4-pixel margin, with a white oval up and to the
    // left as its glint.
    g.fillEllipse (4.0f, 4.0f, 120.0f, 120.0f);
    g.setColour (Ink::darkBrown);
    g.drawEllipse (4.0f, 4.0f, 120.0f, 120.0f, 6.0f);
    g.setColour (juce::Colours::white.withAlpha (0.75f));
    g.fillEllipse (30.0f, 22.0f, 36.0f, 22.0f);
    return image;
}

juce::Image drawBoomSolo (int state) // 0 on, 1 off, 2 module off
{
    // State 0 lights the lamp with a red S. State 1 leaves it unlit with a faded S. State 2 is
    // state 1 dimmed further.
    juce::Image image (juce::Image::ARGB, 125, 120, true);
    juce::Graphics g (image);
    // The 80-unit lens is centred horizontally: 22.5 + 40 = 62.5, half of 125.
    const Rectangle<float> lens (22.5f, 20.0f, 80.0f, 80.0f);
    drawLamp (g, lens, state == 0, Ink::amber);
    drawLabel (g, "S", lens.reduced (14.0f), 46.0f, state == 0 ? Ink::red : Ink::darkBrown.withAlpha (0.6f));
    return state == 2 ? dimmed (image, 0.3f, 0.55f) : image;
}

juce::Image drawSliderKnob()
{
    juce::Image image (juce::Image::ARGB, 480, 480, true);
    juce::Graphics g (image);
    // A 440-unit knob with a 20-unit margin, always drawn lit.
    drawKnob (g, { 20.0f, 20.0f, 440.0f, 440.0f }, true);
    return image;
}

juce::Image drawEqHandle (bool lit)
{
    juce::Image image (juce::Image::ARGB, 156, 174, true);
    juce::Graphics g (image);
    // The cap is 64×118 at (46, 28) in the 156×174 image, with a shadow offset by (4, 7).
    const Rectangle<float> cap (46.0f, 28.0f, 64.0f, 118.0f);
    const auto outline = sketchBox (cap, 0.5f);
    g.setColour (juce::Colours::black.withAlpha (0.4f));
    g.fillPath (outline, juce::AffineTransform::translation (4.0f, 7.0f));
    g.setGradientFill (juce::ColourGradient (Ink::lightCream, cap.getX(), 0.0f, Ink::caramel, cap.getRight(), 0.0f, false));
    g.fillPath (outline);
    for (int i = -2; i <= 2; ++i)
    {
        g.setColour (Ink::brown.withAlpha (0.55f));
        g.drawLine (cap.getX() + 10.0f, cap.getCentreY() + i * 14.0f, cap.getRight() - 10.0f, cap.getCentreY() + i * 14.0f, 2.0f);
    }
    // The centre stripe is red when lit and brown when off.
    g.setColour (lit ? Ink::red : Ink::brown);
    g.fillRect (cap.getCentreX() - 3.0f, cap.getY() + 6.0f, 6.0f, cap.getHeight() - 12.0f);
    inkStroke (g, outline, 4.5f);
    return lit ? image : dimmed (image, 0.35f, 0.65f);
}

juce::Image drawEqFill (bool lit)
{
    return renderLayer (Art::eqFillArt, [lit] (juce::Graphics& g)
    {
        // The same groove centre as paintIO's slot, so the fill sits inside the drawn groove.
        const auto grooveY = L::eqSliderLowOffset.centreY();
        // The bar spans the fill art's width less 6 at each end and is 22 tall.
        const Rectangle<float> bar (Art::eqFillArt.x + 6.0f, grooveY - 11.0f, Art::eqFillArt.w - 12.0f, 22.0f);
        if (lit)
        {
            g.setColour (Ink::amber.withAlpha (0.25f));
            // A lit fill also gets a soft amber halo 12 units taller on each side.
            g.fillRoundedRectangle (bar.expanded (0.0f, 12.0f), 20.0f);
        }
        const auto colour = lit ? Ink::amber : Ink::caramel.darker (0.6f);
        g.setGradientFill (juce::ColourGradient (colour.brighter (0.5f), 0.0f, bar.getY(), colour.darker (0.2f), 0.0f, bar.getBottom(), false));
        g.fillRoundedRectangle (bar, 10.0f);
    });
}

juce::Image drawHover (Art::DesignRect art, bool round)
{
    return renderLayer (art, [art, round] (juce::Graphics& g)
    {
        // The box is inset 8, and the glow is grown back by 6, so it stays 2 units inside the art
        // rectangle.
        const auto box = toRect (art).reduced (8.0f);
        juce::ColourGradient glow (Ink::amber.withAlpha (0.45f), box.getCentreX(), box.getCentreY(),
                                   Ink::amber.withAlpha (0.0f), box.getRight() + 4.0f, box.getCentreY(), true);
        g.setGradientFill (glow);
        if (round)
            g.fillEllipse (box.expanded (6.0f));
        else
            g.fillRoundedRectangle (box.expanded (6.0f), 18.0f);
        g.setColour (Ink::amber);
        if (round)
        {
            // A round hover gets a ring as wide as the box's shorter side; otherwise a rounded
            // rectangle outline.
            const auto d = juce::jmin (box.getWidth(), box.getHeight());
            g.drawEllipse (Rectangle<float> (d, d).withCentre (box.getCentre()), 4.0f);
        }
        else
            g.drawRoundedRectangle (box, 14.0f, 4.0f);
    });
}

//==============================================================================
void drawReel (juce::Graphics& g, Point<float> c, float r, float packRadius, float angle, bool lit)
{
    // Flange.
    const auto flange = Rectangle<float> (2 * r, 2 * r).withCentre (c);
    // Shadow first, offset (5, 8), then the flange.
    g.setColour (juce::Colours::black.withAlpha (0.35f));
    g.fillEllipse (flange.translated (5.0f, 8.0f));
    g.setGradientFill (juce::ColourGradient (lit ? Ink::lightCream : Ink::tan, c.x - r, c.y - r, Ink::caramel, c.x + r, c.y + r, false));
    g.fillEllipse (flange);
    g.setColour (Ink::darkBrown);
    g.drawEllipse (flange, 5.0f);

    // The wound tape.
    const auto pack = Rectangle<float> (2 * packRadius, 2 * packRadius).withCentre (c);
    g.setGradientFill (juce::ColourGradient (Ink::brown, c.x, c.y - packRadius, Ink::darkBrown, c.x, c.y + packRadius, false));
    g.fillEllipse (pack);
    g.setColour (Ink::midBrown.withAlpha (0.6f));
    // Winding rings every 9 units, from half the pack's radius out to its edge.
    for (float rr = packRadius * 0.5f; rr < packRadius; rr += 9.0f)
        g.drawEllipse (Rectangle<float> (2 * rr, 2 * rr).withCentre (c), 1.2f);

    // Three window cut-outs and the hub, turning with the reel.
    const auto transform = juce::AffineTransform::rotation (angle, c.x, c.y);
    juce::Path windows;
    // Three pie segments on a circle 0.86r in radius, each spanning 2π/3 less 0.32 radians at both
    // ends and hollowed to 0.42 of that radius.
    for (int i = 0; i < 3; ++i)
    {
        juce::Path w;
        w.addPieSegment (Rectangle<float> (2 * r * 0.86f, 2 * r * 0.86f).withCentre (c),
                         i * 2.0f * pi / 3.0f + 0.32f, (i + 1) * 2.0f * pi / 3.0f - 0.32f, 0.42f);
        windows.addPath (w);
    }
    g.saveState();
    // Clipped to the rotated windows, a darker flange and pack are painted again, so the cut-outs
    // look like seeing through the reel.
    g.reduceClipRegion (windows, transform);
    g.setColour (Ink::darkBrown.withAlpha (0.85f));
    g.fillEllipse (flange);
    g.setColour (Ink::brown);
    g.fillEllipse (pack);
    g.restoreState();
    g.setColour (Ink::darkBrown);
    // The window outlines use the same rotation as the clip.
    g.strokePath (windows, juce::PathStrokeType (4.0f), transform);

    // The hub is 0.5r across.
    const auto hub = Rectangle<float> (r * 0.5f, r * 0.5f).withCentre (c);
    g.setGradientFill (juce::ColourGradient (Ink::lightCream, hub.getX(), hub.getY(), Ink::caramel, hub.getRight(), hub.getBottom(), false));
    g.fillEllipse (hub);
    g.setColour (Ink::darkBrown);
    g.drawEllipse (hub, 4.0f);
    juce::Path spindle;
    // The spindle triangle and the red mark 0.17r above the centre both turn with the transform,
    // so the angle is visible from frame to frame.
    spindle.addPolygon (c, 3, r * 0.11f, 0.0f);
    g.fillPath (spindle, transform);
    g.setColour (lit ? Ink::red : Ink::brown);
    g.fillRect (Rectangle<float> (6.0f, r * 0.16f).withCentre ({ c.x, c.y - r * 0.17f }).transformedBy (transform));
}

juce::Image drawReelFrame (float angle, bool lit)
{
    // L::tapeReels is the art rectangle, and drawing is done in design coordinates.
    auto image = renderLayer (L::tapeReels, [angle, lit] (juce::Graphics& g)
    {
        // The same reel centres as the rings in paintTape, with flange radius 132.
        const Point<float> left (180.0f, 1245.0f), right (460.0f, 1245.0f);
        const float r = 132.0f;

        // Tape path: from the bottom of each pack down round the guides and across the head.
        const Point<float> guideL (95.0f, 1468.0f), guideR (545.0f, 1468.0f);
        const Rectangle<float> head (278.0f, 1450.0f, 84.0f, 52.0f);
        juce::Path tape;
        // The tape starts left of the left pack, runs down past the left guide, across the top of
        // the head, up past the right guide and ends right of the right pack.
        tape.startNewSubPath (left.x - 100.0f, left.y + 10.0f);
        tape.lineTo (guideL.x - 16.0f, guideL.y);
        tape.lineTo (head.getX(), head.getY() + 4.0f);
        tape.lineTo (head.getRight(), head.getY() + 4.0f);
        tape.lineTo (guideR.x + 16.0f, guideR.y);
        tape.lineTo (right.x + 80.0f, right.y + 10.0f);
        g.setColour (Ink::darkBrown);
        g.strokePath (tape, juce::PathStrokeType (7.0f));
        g.setColour (Ink::midBrown);
        g.strokePath (tape, juce::PathStrokeType (3.0f));

        for (auto guide : { guideL, guideR })
        {
            g.setColour (Ink::tan);
            g.fillEllipse (Rectangle<float> (34.0f, 34.0f).withCentre (guide));
            g.setColour (Ink::darkBrown);
            g.drawEllipse (Rectangle<float> (34.0f, 34.0f).withCentre (guide), 4.0f);
        }
        g.setColour (lit ? Ink::amber : Ink::tan);
        g.fillRoundedRectangle (head, 8.0f);
        g.setColour (Ink::darkBrown);
        g.drawRoundedRectangle (head, 8.0f, 4.0f);

        // The left pack is larger, 102 against 78, so more tape sits on the left reel.
        drawReel (g, left, r, 102.0f, angle, lit);
        drawReel (g, right, r, 78.0f, angle, lit);
    });
    // The off frame is dimmed after drawing, with unlit colours as well.
    return lit ? image : dimmed (image, 0.35f, 0.6f);
}

juce::Image drawGlowSheet()
{
    juce::Image image (juce::Image::ARGB, L::glowSheetWidth, L::glowSheetHeight, true);
    juce::Graphics g (image);
    for (const auto& button : L::modeButtons)
    {
        // Drawn at the button's own size, so that the sheet's glow lands on the panel's button.
        const auto cell = Rectangle<int> (button.glow.x, button.glow.y, button.glow.w, button.glow.h).toFloat();
        g.saveState();
        // The clip keeps a button's glow and face from spilling into neighbouring cells of the
        // sheet.
        g.reduceClipRegion (cell.toNearestInt());
        g.setColour (Ink::amber.withAlpha (0.35f));
        g.fillRoundedRectangle (cell, 16.0f);
        // Lit face with the pressed glow, at the same label height as the unlit face on the
        // resampler panel.
        drawButtonFace (g, cell, button.label, true, 42.0f, true);
        g.restoreState();
    }
    return image;
}

juce::Image panelLayer (Art::StackLayer layer, const std::function<void (juce::Graphics&)>& paint, int seed, bool lit)
{
    // The layer is rendered in design coordinates over its art rectangle, then given faint grain,
    // 0.035, with the seed shared by the on and off pair.
    auto image = renderLayer (Art::stackPlacements[layer].art, paint);
    addGrain (image, seed, 0.035f);
    // An unlit layer is dimmed with dimmed's default settings.
    return lit ? image : dimmed (image);
}
} // namespace

void drawEditorPieces (ArtSet& out)
{
    using namespace Art;

    {
        // The background is RGB with no alpha and is not cleared, because paintBackground fills
        // every pixel.
        juce::Image background (juce::Image::RGB, 1800, 2400, false);
        {
            juce::Graphics g (background);
            paintBackground (g);
        }
        // The inner scope has ended the Graphics before addGrain edits the pixels.
        addGrain (background, 3, 0.05f);
        out["background.jpg"] = background;
    }

    // Both layers of a module come from one painter, called with lit true and then false, and
    // share one seed. So the only difference between them is the lit state and the dimming.
    const auto addModule = [&out] (StackLayer on, StackLayer off, void (*paint) (juce::Graphics&, bool), int seed)
    {
        out[stackPlacements[on].file] = panelLayer (on, [paint] (juce::Graphics& g) { paint (g, true); }, seed, true);
        out[stackPlacements[off].file] = panelLayer (off, [paint] (juce::Graphics& g) { paint (g, false); }, seed, false);
    };
    addModule (stackDriveOn, stackDriveOff, paintDrive, 101);
    addModule (stackTapeOn, stackTapeOff, paintTape, 102);
    addModule (stackBoomOn, stackBoomOff, paintBoom, 103);
    addModule (stackResamplerOn, stackResamplerOff, paintResampler, 104);
    addModule (stackCompressorOn, stackCompressorOff, paintCompressor, 105);

    // The meter has only a lit layer. The IO on and off layers share painter and seed, and the top
    // bar gets no grain.
    out["VU.png"] = panelLayer (stackVU, paintVU, 106, true);
    out["IO.png"] = panelLayer (stackIO, paintIO, 107, true);
    out["IO-off.png"] = panelLayer (stackIOOff, paintIO, 107, false);
    out["topbar_new.png"] = renderLayer (stackPlacements[stackTopBar].art, paintTopBar);

    out["dial.png"] = drawDialImage (true);
    out["offknob.png"] = drawDialImage (false);
    out["switch.png"] = drawSwitchImage();
    // The off switch is made from the image already stored under switch.png, so that entry must be
    // filled first.
    out["switch-off.png"] = dimmed (out["switch.png"], 0.3f, 0.6f);
    out["buttons_glow.png"] = drawGlowSheet();

    out["eqhandle.png"] = drawEqHandle (true);
    out["eqhandle-off.png"] = drawEqHandle (false);
    out["EQfill.png"] = drawEqFill (true);
    out["EQfill-off.png"] = drawEqFill (false);
    out["slider.png"] = drawSliderKnob();
    out["modelight.png"] = drawModeLight();
    out["boomsolo-on.png"] = drawBoomSolo (0);
    out["boomsolo-off.png"] = drawBoomSolo (1);
    out["boomsolo-moduleoff.png"] = drawBoomSolo (2);
    out["settings-hover.png"] = drawHover (settingsHoverArt, true);
    out["arrowleft-hover.png"] = drawHover (arrowLeftHoverArt, true);
    out["arrowright-hover.png"] = drawHover (arrowRightHoverArt, true);
    out["savebutton-hover.png"] = drawHover (saveButtonHoverArt, false);
    out["presetbar-hover.png"] = drawHover (presetBarHoverArt, false);
    out["global-off.png"] = drawHover (globalOffArt, true);
    out["power-off.png"] = drawPowerOff();
    out["undo.png"] = drawHistoryButton ("undoButton", true);
    out["redo.png"] = drawHistoryButton ("redoButton", false);
    out["ab-a.png"] = drawAbToggle (false);
    out["ab-b.png"] = drawAbToggle (true);
    out["ab-copy.png"] = drawAbCopy();
    // The bar hover is a 150×90 rounded glow drawn at the origin of its own small image.
    out["bar-hover.png"] = drawHover ({ 0, 0, 150, 90 }, false);

    // One full turn of both reels over the 61 frames.
    for (int i = 0; i < numReelFrames; ++i)
        out["reel_" + juce::String (i).paddedLeft ('0', 2).toStdString() + ".png"]
            = drawReelFrame (2.0f * pi * (float) i / (float) numReelFrames, true);
    // The off reel image is a single frame at angle zero, drawn unlit and then dimmed.
    out["reel_off.png"] = drawReelFrame (0.0f, false);
}
} // namespace Vexoran::ArtGen
