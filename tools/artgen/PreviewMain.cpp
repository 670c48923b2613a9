// vexoran-artpreview: composes the static stack with the control art through the
// product's art layer and writes PNGs, so the look can be judged without a host.
//
//   vexoran-artpreview --out <folder>
//
// The art comes from this tool's own art folder (Resources/art beside it).

#include "editor/ControlTable.h"
#include "editor/DialLookAndFeel.h"
#include "editor/art/ArtConstants.h"
#include "editor/art/ArtLayout.h"
#include "editor/art/EditorArt.h"

#include <cmath>
#include <iostream>

namespace
{
using namespace Vexoran::Art;

// Declared ahead of drawBarControls, which calls it before its definition below; the default
// opacity lives only on this declaration.
void drawStretched (juce::Graphics& g, const juce::Image& image, juce::Rectangle<float> box, float opacity = 1.0f);
namespace L = Vexoran::Art::Layout;

// One preview picture: name goes into the output file name, state drives composeEditor, and hover
// only decides whether drawBarControls adds hover images.
struct Scene
{
    const char* name;
    VisualState state;
    bool hover = false;
};

// The preset bar's controls as the editor draws them from its control table: faces over the
// control, hover images at their art rectangle or mapped from a reference area onto the control.
void drawBarControls (juce::Graphics& g, EditorArt& art, float W, float H, bool hover)
{
    // Bar control rectangles are in editorCanvas units; onScreen maps them to the W by H output,
    // scaling x and y separately.
    const auto sx = W / editorCanvas.w, sy = H / editorCanvas.h;
    const auto onScreen = [sx, sy] (juce::Rectangle<float> a) { return juce::Rectangle<float> (a.getX() * sx, a.getY() * sy, a.getWidth() * sx, a.getHeight() * sy); };
    for (const auto& row : Vexoran::Editor::barControls)
    {
        const auto control = juce::Rectangle<float> (row.rect.x, row.rect.y, row.rect.w, row.rect.h);
        if (row.face != nullptr)
            drawStretched (g, art.getBarControlImage (row.face), onScreen (control));
        // Without hover, only the faces are drawn.
        if (! hover)
            continue;
        // Controls with no hover art of their own share the common bar hover image, stretched over
        // the control.
        if (row.hoverArt == nullptr)
        {
            drawStretched (g, art.getBarControlImage (Vexoran::Editor::barHoverArt), onScreen (control));
            continue;
        }
        const auto sprite = art.getDynamicSprite (row.hoverArt);
        auto a = sprite.art;
        // A positive hoverReference width means the sprite rectangle was authored against that
        // reference area, so it is moved and scaled onto the control. Example: a reference 100
        // wide with a control 50 wide gives kx = 0.5, so a sprite 20 units right of the reference
        // origin lands 10 units right of the control's x. Otherwise the sprite's own art rectangle
        // is used as is.
        if (row.hoverReference.w > 0)
        {
            const auto& m = row.hoverReference;
            const auto kx = row.rect.w / m.w, ky = row.rect.h / m.h;
            a = { row.rect.x + (a.getX() - m.x) * kx, row.rect.y + (a.getY() - m.y) * ky, a.getWidth() * kx, a.getHeight() * ky };
        }
        drawStretched (g, sprite.image, onScreen (a));
    }
}

// Maps a design rectangle to output pixels with independent x and y factors.
juce::Rectangle<float> scaled (DesignRect r, float sx, float sy)
{
    return { r.x * sx, r.y * sy, r.w * sx, r.h * sy };
}

void drawDial (juce::Graphics& g, EditorArt& art, juce::Rectangle<float> box, float position, float lit)
{
    // Draws through the editor's own dial routine, so the preview matches what the plug-in window
    // paints.
    Vexoran::Editor::DialLookAndFeel::drawDial (g, art.getSharedControlImage (sharedDial), art.getSharedControlImage (sharedOffKnob),
                                                box, position, lit);
}

void drawStretched (juce::Graphics& g, const juce::Image& image, juce::Rectangle<float> box, float opacity)
{
    // A null image, such as art that failed to load, is skipped instead of drawn.
    if (image.isNull())
        return;
    g.setOpacity (opacity);
    g.drawImage (image, box, juce::RectanglePlacement::stretchToFit);
    // Opacity is reset so later drawing on the same context is not left faded.
    g.setOpacity (1.0f);
}

// Maps a frequency onto the 0 to 1 slider travel with a power curve whose exponent puts 1000 Hz
// exactly at the middle: ((1000 - 20) / (20000 - 20)) raised to skew is 0.5. 20 Hz maps to 0 and
// 20000 Hz to 1, so 80 Hz sits low on the track and 12000 Hz near the top.
float eqPosition (float hz)
{
    const auto skew = std::log (0.5f) / std::log ((1000.0f - 20.0f) / (20000.0f - 20.0f));
    return std::pow ((hz - 20.0f) / (20000.0f - 20.0f), skew);
}

void composeEditor (juce::Graphics& g, EditorArt& art, float W, float H, const VisualState& state)
{
    const auto sx = W / editorCanvas.w, sy = H / editorCanvas.h;
    art.paint (g, (int) W, (int) H, state);

    // Dial lighting: zero under bypass, full for a dial with a negative module index, otherwise
    // the magnitude fraction if its module is on.
    const auto moduleLit = [&] (int module)
    {
        if (state.bypassOn)
            return 0.0f;
        if (module < 0)
            return 1.0f;
        return state.isModuleOn (module) ? state.magnitudeFraction : 0.0f;
    };

    // Dials at varied settings, as a user would leave them.
    int i = 0;
    // Positions step by 0.37 wrapped into [0, 1) and squeezed into 0.2 to 0.8: i = 0 gives 0.2, i
    // = 1 gives 0.422, i = 2 gives 0.644, and i = 3 wraps to 0.266.
    for (const auto& dial : L::dials)
        drawDial (g, art, scaled (dial.rect, sx, sy), 0.2f + 0.6f * std::fmod (0.37f * (float) i++, 1.0f), moduleLit (dial.module));

    // EQ: switches, fill and handles.
    const auto switchImage = state.bypassOn && art.getSharedControlImage (sharedSwitchOff).isValid()
                                 ? art.getSharedControlImage (sharedSwitchOff)
                                 : art.getSharedControlImage (sharedSwitch);
    for (auto [rect, on] : { std::pair<DesignRect, bool> { L::eqLowMode, false }, { L::eqHighMode, true } })
    {
        const auto box = scaled (rect, sx, sy);
        // One uniform scale that fits the image inside the box without distorting it.
        const auto s = juce::jmin (box.getWidth() / switchImage.getWidth(), box.getHeight() / switchImage.getHeight());
        const auto centre = box.getCentre().translated (0.0f, on ? 4.5f : -4.5f);
        // The image is first centred on the origin, so scaling and the vertical flip for the off
        // state happen about its centre before it is moved to the box centre. The on switch sits
        // 4.5 pixels lower and the off one 4.5 higher.
        auto transform = juce::AffineTransform::translation (-switchImage.getWidth() * 0.5f, -switchImage.getHeight() * 0.5f).scaled (s);
        if (! on)
            transform = transform.scaled (1.0f, -1.0f);
        g.drawImageTransformed (switchImage, transform.translated (centre.x, centre.y));
    }

    const auto slider = L::eqRangeSlider;
    const auto lowX = (slider.x + slider.w * eqPosition (80.0f)) * sx;
    const auto highX = (slider.x + slider.w * eqPosition (12000.0f)) * sx;
    {
        auto fill = art.getDynamicSprite (state.bypassOn ? dynamicEqFillOff : dynamicEqFill);
        g.saveState();
        // Clipping to the band between the two handle x positions makes the full-size fill sprite
        // show only the selected range; save and restore keep the clip from affecting later
        // drawing.
        g.reduceClipRegion (juce::Rectangle<float> (lowX, 0.0f, highX - lowX, H).toNearestInt());
        fill.draw (g, W, H);
        g.restoreState();
    }
    const auto& handle = art.getDynamicImage (state.bypassOn ? dynamicEqHandleOff : dynamicEqHandle);
    for (auto [x, offset] : { std::pair<float, DesignRect> { lowX, L::eqSliderLowOffset }, { highX, L::eqSliderHighOffset } })
    {
        const auto box = scaled (offset, sx, sy);
        // Each handle keeps its offset rectangle's y and size but is centred horizontally on its
        // computed x.
        drawStretched (g, handle, box.withX (x - box.getWidth() * 0.5f));
    }

    // Magnitude knob.
    {
        const auto& knob = art.getDynamicImage (dynamicSlider);
        const auto box = scaled (L::magnitude, sx, sy);
        // Knob size comes from the image's own pixel size times the layout scale, not from the
        // magnitude box.
        const auto w = knob.getWidth() * L::magnitudeKnobScale * sx, h = knob.getHeight() * L::magnitudeKnobScale * sy;
        // The knob's centre runs along the box width by magnitudeFraction: 0.5 puts it at the
        // box's middle.
        drawStretched (g, knob, juce::Rectangle<float> (w, h).withCentre ({ box.getX() + state.magnitudeFraction * box.getWidth(), box.getCentreY() }));
    }

    // Boom solo, drive mode light, mode-button glows.
    const auto boomOn = ! state.bypassOn && state.isModuleOn (moduleBoom);
    // The image is chosen by whether the boom module is on and bypass is off.
    drawStretched (g, art.getDynamicImage (boomOn ? dynamicBoomSoloOff : dynamicBoomSoloModuleOff), scaled (L::compBoomSolo, sx, sy));

    if (! state.bypassOn && state.isModuleOn (moduleDrive) && state.magnitudeFraction > 0.0f)
        drawStretched (g, art.getDynamicImage (dynamicModeLight), scaled (L::driveModes[1].light, sx, sy), state.magnitudeFraction);

    const auto& glow = art.getSharedControlImage (sharedButtonsGlow);
    if (! state.bypassOn && state.isModuleOn (moduleResampler) && glow.isValid())
        for (auto index : { 4, 7 })
        {
            const auto& button = L::modeButtons[index];
            // The glow source is trimmed by 3 pixels a side and the target is inset by 3 design
            // units a side, so the trimmed edges line up with the button.
            const auto source = juce::Rectangle<int> (button.glow.x, button.glow.y, button.glow.w, button.glow.h).reduced (3);
            const auto target = scaled ({ button.rect.x + 3, button.rect.y + 3, button.rect.w - 6, button.rect.h - 6 }, sx, sy);
            g.drawImage (glow, juce::roundToInt (target.getX()), juce::roundToInt (target.getY()), juce::roundToInt (target.getWidth()),
                         juce::roundToInt (target.getHeight()), source.getX(), source.getY(), source.getWidth(), source.getHeight());
        }

    // Reels.
    const auto tapeRunning = ! state.bypassOn && state.isModuleOn (moduleTape);
    // A running tape shows reel frame 10; otherwise the stopped-reel image is used.
    drawStretched (g, tapeRunning ? art.loadReelFrame (10) : art.getDynamicImage (dynamicReelOff), scaled (L::tapeReels, sx, sy));

    // VU needle at 0 dB, with the peak light half lit.
    {
        const auto P = scaled (L::vuPivot, sx, sy).getCentre(), R = scaled (L::vuRest, sx, sy).getCentre(), K = scaled (L::vuPeak, sx, sy).getCentre();
        // Angles use negated y so that counter-clockwise is positive, and the needle length is the
        // mean of the rest and peak mark distances from the pivot.
        const auto aR = std::atan2 (-(R.y - P.y), R.x - P.x), aK = std::atan2 (-(K.y - P.y), K.x - P.x);
        const auto length = (R.getDistanceFrom (P) + K.getDistanceFrom (P)) * 0.5f;
        const auto level = state.bypassOn ? 0.0f : 1.0f;
        // Maps -20 dB to +3 dB onto 0 to 1. Level 1 is 0 dB, so t = 20 / 23, about 0.87. Under
        // bypass, level 0 is clamped to 1e-6, which is -120 dB; that is raised to -100, gives a
        // negative t and is clamped to 0, leaving the needle at rest.
        const auto t = juce::jlimit (0.0f, 1.0f, (juce::jmax (20.0f * std::log10 (juce::jmax (level, 1e-6f)), -100.0f) + 20.0f) / 23.0f);
        const auto angle = aR + (aK - aR) * t;
        juce::Path needle;
        // Thickness scales with width from 3.5 at 1800 pixels but never goes below 2, so at 600
        // pixels it is 2 rather than about 1.17.
        needle.addLineSegment ({ P, P + juce::Point<float> (length * std::cos (angle), -length * std::sin (angle)) }, juce::jmax (2.0f, 3.5f * W / 1800.0f));
        g.setColour (juce::Colour (0xFF1D1D1D));
        g.fillPath (needle);
        // Peak light opacity: level 1 gives (1 - 0.9) / 0.2 = 0.5, which is the half-lit state.
        if (level > 0.9f)
            drawStretched (g, art.getDynamicImage (dynamicModeLight), scaled (L::vuPeakLight, sx, sy), juce::jmin (1.0f, (level - 0.9f) / 0.2f));
    }

    // Gain-reduction gauge at 6 dB.
    if (! state.bypassOn && state.isModuleOn (moduleCompressor))
    {
        const auto gauge = scaled (L::compGauge, sx, sy);
        g.setColour (juce::Colour (0xB4DC3228));
        // A fixed 30 percent fill of the gauge shows the reading.
        g.fillRect (gauge.withWidth (gauge.getWidth() * 0.3f));
    }

    // Preset name and hover line.
    {
        const auto box = scaled (L::presetNameButton, sx, sy);
        g.setColour (juce::Colour (0xFF2B1908));
        // Text height is two thirds of the box, kept between 8 and 30 pixels.
        g.setFont (juce::Font (juce::Font (displayTypeface()).withHeight (juce::jlimit (8.0f, 30.0f, 0.66f * box.getHeight()))));
        g.drawText ("Big Room Kit", box, juce::Justification::centred);
        const auto bar = scaled (L::hoverDescBar, sx, sy);
        g.setColour (juce::Colour (Vexoran::Art::Palette::cream));
        g.setFont (juce::Font (displayTypeface()).withHeight (bar.getHeight() * 0.7f));
        g.drawText ("Drive amount", bar, juce::Justification::centred);
    }
}

void composeSettings (juce::Graphics& g, EditorArt& art, float W, float H)
{
    // A translucent dark wash dims the editor behind the settings window.
    g.fillAll (juce::Colour (0xA50C0804));
    // The 1800 by 1355 frame takes 92 percent of whichever side limits it. At 600 by 800: the
    // height bound is about 977.7 and the width bound is 552, so frameW is 552, frameH is about
    // 415.5 and s is about 0.307; the frame is then centred.
    const auto frameW = juce::jmin (0.92f * H * 1800.0f / 1355.0f, 0.92f * W);
    const auto frameH = frameW * 1355.0f / 1800.0f;
    const auto x0 = (W - frameW) * 0.5f, y0 = (H - frameH) * 0.5f, s = frameW / 1800.0f;
    const auto place = [&] (const char* file, DesignRect r)
    { drawStretched (g, art.getSettingsImage (file), { x0 + r.x * s, y0 + r.y * s, r.w * s, r.h * s }); };
    place ("settings_bg.png", { 0, 0, 1800, 1355 });
    place ("settings_container_bg.png", L::settingsContainer);
    place ("general_active.png", L::settingsGeneralTab);
    place ("about_inactive.png", L::settingsAboutTab);
    place ("closebutton.png", L::settingsClose);
    place ("general_blank.png", L::settingsGeneralPage);
    for (const auto& item : L::settingsButtons)
        place (item.file, item.drawn);
}

void composePresetBrowser (juce::Graphics& g, EditorArt& art, float W, float H)
{
    g.fillAll (juce::Colour (0x82000000));
    // Sprite 0 is the panel and sprite 1 one hovered button; this order puts the button on top.
    for (size_t i = 0; i < 2; ++i)
        art.getPresetBrowserSprite (i).draw (g, W, H); // panel, then one hovered button
    const auto strip = L::presetWindowItems[9].rect;
    // Both strip images are placed on the same rectangle of item 9, in 1800 by 1355 design units,
    // with the second drawn over the first.
    drawStretched (g, art.getPresetStripImage (0), scaled (strip, W / 1800.0f, H / 1355.0f));
    drawStretched (g, art.getPresetStripImage (1), scaled (strip, W / 1800.0f, H / 1355.0f));
}

bool writePng (const juce::File& file, const juce::Image& image)
{
    // The old file is removed first because a JUCE FileOutputStream appends to an existing file,
    // which would corrupt the PNG.
    file.deleteFile();
    juce::FileOutputStream stream (file);
    juce::PNGImageFormat png;
    return stream.openedOk() && png.writeImageToStream (image, stream);
}
} // namespace

int main (int argc, char** argv)
{
    // Anything but exactly "--out <folder>" prints usage and exits with code 2.
    if (argc != 3 || juce::String (argv[1]) != "--out")
    {
        std::cerr << "usage: vexoran-artpreview --out <folder>\n";
        return 2;
    }
    // Kept alive for the whole run so JUCE's graphics and fonts work without a host.
    juce::ScopedJuceInitialiser_GUI juce;

    // A relative folder resolves against the working directory; an absolute path is taken as
    // given.
    const auto outFolder = juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]);
    outFolder.createDirectory();

    // Art loading messages go to stderr; only the text is printed and the numeric arguments are
    // ignored.
    ArtSource source (processArtFolder(), [] (const char* text, double, double, double, double) { std::cerr << "art: " << text << "\n"; });
    std::cout << "art folder: " << source.getArtFolder().getFullPathName() << "\n";

    // all-on and all-off differ only in the third value, 0x1F versus 0x00; bypass keeps 0x1F with
    // the first field set.
    const Scene scenes[] = {
        { "all-on", { false, 1.0f, 0x1F } },
        { "all-off", { false, 1.0f, 0x00 } },
        { "bypass", { true, 1.0f, 0x1F } },
        { "half-magnitude", { false, 0.5f, 0x1F } },
        { "hover", { false, 1.0f, 0x1F }, true },
    };

    // Each output size gets its own EditorArt, so art is loaded at that size's scale.
    for (auto [w, h] : { std::pair<int, int> { 600, 800 }, { 1200, 1600 } })
    {
        // The lookup reports no value for every name, so the parsed environment holds no
        // overrides.
        EditorArt art (source, ArtEnvironment::parse ([] (const char*) { return std::optional<juce::String>(); }));
        art.loadSharedControlArt();
        art.ensureDynamicArt();

        for (const auto& scene : scenes)
        {
            juce::Image image (juce::Image::ARGB, w, h, true);
            {
                // The Graphics context ends with this block, before the image is encoded.
                juce::Graphics g (image);
                composeEditor (g, art, (float) w, (float) h, scene.state);
                drawBarControls (g, art, (float) w, (float) h, scene.hover);
            }
            const auto file = outFolder.getChildFile ("editor-" + juce::String (w) + "x" + juce::String (h) + "-" + scene.name + ".png");
            // Any failed write stops the run with exit code 1, keeping files already written.
            if (! writePng (file, image))
                return 1;
            std::cout << file.getFullPathName() << "\n";
        }

        // Settings and browser art are loaded only after the editor scenes, at the scale for this
        // width.
        art.loadSettingsArt (artScale ((float) w, 1.0f));
        art.loadPresetBrowserArt (artScale ((float) w, 1.0f));
        juce::Image settings (juce::Image::ARGB, w, h, true), browser (juce::Image::ARGB, w, h, true);
        {
            juce::Graphics g (settings);
            // Both overlay previews sit on the static stack of the all-on scene.
            art.paintStaticStack (g, (float) w, (float) h, scenes[0].state);
            composeSettings (g, art, (float) w, (float) h);
        }
        {
            juce::Graphics g (browser);
            art.paintStaticStack (g, (float) w, (float) h, scenes[0].state);
            composePresetBrowser (g, art, (float) w, (float) h);
        }
        for (auto [name, image] : { std::pair<const char*, juce::Image*> { "settings", &settings }, { "presets", &browser } })
        {
            const auto file = outFolder.getChildFile (juce::String (name) + "-" + juce::String (w) + "x" + juce::String (h) + ".png");
            if (! writePng (file, *image))
                return 1;
            std::cout << file.getFullPathName() << "\n";
        }
    }
    return 0;
}
