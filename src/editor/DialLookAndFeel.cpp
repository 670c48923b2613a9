/*
 * Draws the rotary dials from a lit and an unlit image, and paints the framework's menus, buttons,
 * text fields and alert boxes in the window's palette. `drawRotarySlider` asks the nearest
 * DialLighting ancestor how lit the dial is, stacks the unlit knob and the lit dial at that
 * amount, and sends each layer through DialFaces so that unchanged faces are copied rather than
 * redrawn. `drawDial` layers the same way but draws directly. Alert windows made through it take
 * this look-and-feel and its background colour. `acquireSharedDialLaf` returns one instance while
 * any caller still holds it.
 */
#include "editor/DialLookAndFeel.h"

#include "editor/art/ArtConstants.h"

namespace Vexoran::Editor
{
namespace
{
namespace Palette = Vexoran::Art::Palette;

juce::Colour colour (uint32_t argb) { return juce::Colour (argb); }

constexpr float buttonCornerRadius = 4.0f;
constexpr float textFieldCornerRadius = 6.0f;
constexpr float buttonFontHeight = 18.0f;
constexpr float menuFontHeight = 15.5f;
constexpr float menuHeaderFontHeight = 12.5f;
constexpr float alertCornerRadius = 6.0f, alertBorder = 3.0f;
// Horizontal room kept left of the alert text for the icon; the icon itself is at most 30 px
// narrower.
constexpr int alertIconWidth = 80;

/** The alert box's icon, laid out as the framework lays it out: a triangle with "!" for a
    warning, a circle with "i" or "?" otherwise, partly outside the box's top-left corner. */
juce::Path alertIcon (juce::MessageBoxIconType type, juce::Rectangle<int> iconRect)
{
    juce::Path icon;
    const auto area = iconRect.toFloat();
    char character = '?';
    if (type == juce::MessageBoxIconType::WarningIcon)
    {
        character = '!';
        icon.addTriangle (area.getCentreX(), area.getY(), area.getRight(), area.getBottom(), area.getX(), area.getBottom());
        // The triangle's corners are rounded with a 5 px radius before the glyph is added.
        icon = icon.createPathWithRoundedCorners (5.0f);
    }
    else
    {
        character = type == juce::MessageBoxIconType::InfoIcon ? 'i' : '?';
        icon.addEllipse (area);
    }

    juce::GlyphArrangement glyphs;
    // The glyph is fitted at 90% of the icon's height and centred in it.
    glyphs.addFittedText ({ area.getHeight() * 0.9f, juce::Font::bold }, juce::String::charToString ((juce::juce_wchar) (juce::uint8) character),
                          area.getX(), area.getY(), area.getWidth(), area.getHeight(), juce::Justification::centred, false);
    glyphs.createPath (icon);
    // With even-odd filling, the glyph outline added over the shape fills as a hole, so the
    // character shows cut out of the triangle or circle.
    icon.setUsingNonZeroWinding (false);
    return icon;
}

void drawDialImage (juce::Graphics& g, const juce::Image& image, juce::Rectangle<float> box, float angle, float opacity)
{
    if (image.isNull() || image.getWidth() <= 0)
        return;
    const auto side = juce::jmin (box.getWidth(), box.getHeight());
    // Scaled by image width to the box's shorter side. For example, an 80×60 box and a 200 px
    // image give 0.3, drawn 60 px wide.
    const auto scale = side / (float) image.getWidth();
    // Centring on the origin first makes the rotation turn the image about its own centre before
    // it moves to the box's centre.
    const auto transform = juce::AffineTransform::translation (-image.getWidth() * 0.5f, -image.getHeight() * 0.5f)
                               .scaled (scale)
                               .rotated (angle)
                               .translated (box.getCentreX(), box.getCentreY());
    g.setOpacity (opacity);
    g.drawImageTransformed (image, transform);
    // Reset so later drawing on the same context is not faded.
    g.setOpacity (1.0f);
}

/** The dial rule: the unlit knob under the lit dial at `litAmount`, or the lit dial alone when
    fully lit (the unlit knob when the lit image is missing). */
template <typename DrawImage>
void drawDialLayers (const juce::Image& litImage, const juce::Image& unlitImage, float litAmount, DrawImage&& drawImage)
{
    // A missing lit image falls back to the unlit one, so a dial still draws.
    const auto& lit = litImage.isValid() ? litImage : unlitImage;
    if (litAmount >= 1.0f)
    {
        drawImage (lit, 1.0f);
        return;
    }

    // The unlit knob is always opaque underneath. For example, at 0.4 the lit dial goes over it at
    // 40%; at 0 only the knob is drawn.
    drawImage (unlitImage, 1.0f);
    if (litAmount > 0.0f)
        drawImage (lit, litAmount);
}
} // namespace

DialLookAndFeel::DialLookAndFeel (juce::Image lit, juce::Image unlit)
    : litDial (std::move (lit)), unlitKnob (std::move (unlit))
{
    // Runs in the constructor so that dialogs and menus created later find the palette already
    // set.
    applyPalette();
}

void DialLookAndFeel::applyPalette()
{
    const auto cream = colour (Palette::cream), lightCream = colour (Palette::lightCream);
    const auto darkBrown = colour (Palette::darkBrown), brown = colour (Palette::brown);
    const auto amber = colour (Palette::amber), red = colour (Palette::red);

    // Everything the framework draws from the scheme (list boxes, scroll bars, labels, the
    // file chooser's rows) takes the window's colours instead of its dark grey.
    setColourScheme ({ cream, lightCream, cream, brown, darkBrown, brown.withAlpha (0.55f), darkBrown, amber, darkBrown });

    // These per-id colours come after `setColourScheme`, which rewrites the colour table; in the
    // other order the scheme would replace them.
    setColour (juce::PopupMenu::backgroundColourId, cream);
    setColour (juce::PopupMenu::textColourId, darkBrown);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, amber);
    setColour (juce::PopupMenu::highlightedTextColourId, darkBrown);
    setColour (juce::PopupMenu::headerTextColourId, red);

    setColour (juce::AlertWindow::backgroundColourId, cream);
    setColour (juce::AlertWindow::textColourId, darkBrown);
    setColour (juce::AlertWindow::outlineColourId, brown);

    setColour (juce::TextEditor::backgroundColourId, lightCream);
    setColour (juce::TextEditor::textColourId, darkBrown);
    setColour (juce::TextEditor::highlightedTextColourId, darkBrown);
    setColour (juce::TextEditor::outlineColourId, brown);
    setColour (juce::TextEditor::focusedOutlineColourId, red);
    setColour (juce::TextEditor::shadowColourId, red);
    // 0x73 is 115 of 255, so selected text sits on a translucent amber over the light cream.
    setColour (juce::TextEditor::highlightColourId, amber.withAlpha ((juce::uint8) 0x73));
    setColour (juce::CaretComponent::caretColourId, darkBrown);

    setColour (juce::TextButton::buttonColourId, amber);
    setColour (juce::TextButton::buttonOnColourId, amber.brighter (0.1f));
    setColour (juce::TextButton::textColourOffId, red);
    setColour (juce::TextButton::textColourOnId, red);

    setColour (juce::ResizableWindow::backgroundColourId, cream);
    setColour (juce::ComboBox::backgroundColourId, cream);
    setColour (juce::ComboBox::outlineColourId, brown);
    setColour (juce::ComboBox::textColourId, darkBrown);
}

float DialLookAndFeel::angleFor (float position) noexcept
{
    // Maps a 0–1 position onto a 270° sweep from −135° to +135°. For example, 0.5 gives 0
    // (upright) and 0.25 gives −67.5°.
    return juce::degreesToRadians (position * 270.0f - 135.0f);
}

float DialLookAndFeel::litAmountOf (const juce::Slider& slider)
{
    // Walks up the parents to the first DialLighting; a dial without one draws fully lit.
    for (auto* parent = slider.getParentComponent(); parent != nullptr; parent = parent->getParentComponent())
        if (auto* lighting = dynamic_cast<const DialLighting*> (parent))
            return lighting->dialLitAmount (slider);
    return 1.0f;
}

void DialLookAndFeel::drawDial (juce::Graphics& g, const juce::Image& litImage, const juce::Image& unlitImage,
                                juce::Rectangle<float> box, float position, float litAmount)
{
    const auto angle = angleFor (position);
    drawDialLayers (litImage, unlitImage, litAmount,
                    [&] (const juce::Image& image, float opacity) { drawDialImage (g, image, box, angle, opacity); });
}

void DialLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                        float, float, juce::Slider& slider)
{
    const auto box = juce::Rectangle<int> (x, y, width, height).toFloat();
    const auto angle = angleFor (sliderPos);
    drawDialLayers (litDial, unlitKnob, litAmountOf (slider),
                    [&] (const juce::Image& image, float opacity)
                    {
                        // Each layer gets its own face, because faces are keyed by the dial and
                        // the image's pixel data. The render draws at full opacity because
                        // `faces.draw` applies the layer's opacity when it copies.
                        faces.draw (g, slider, image, box, angle, opacity,
                                    [&] (juce::Graphics& fg) { drawDialImage (fg, image, box, angle, 1.0f); });
                    });
}

void DialLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                                            bool highlighted, bool down)
{
    // Inset 1.5 px so the 2 px outline, centred on the edge, stays within the button.
    auto area = button.getLocalBounds().toFloat().reduced (1.5f);
    auto fill = backgroundColour;
    // Pressed darkens by 0.15; hover alone brightens by 0.08; pressed wins when both hold.
    if (down)
        fill = fill.darker (0.15f);
    else if (highlighted)
        fill = fill.brighter (0.08f);
    g.setColour (fill);
    g.fillRoundedRectangle (area, buttonCornerRadius);
    g.setColour (colour (Palette::brown));
    g.drawRoundedRectangle (area, buttonCornerRadius, 2.0f);
}

juce::Font DialLookAndFeel::getTextButtonFont (juce::TextButton&, int) { return juce::Font (buttonFontHeight, juce::Font::bold); }

juce::Font DialLookAndFeel::getPopupMenuFont() { return juce::Font (menuFontHeight); }

void DialLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    const auto area = juce::Rectangle<int> (width, height).toFloat();
    g.setColour (colour (Palette::cream));
    g.fillRect (area);
    g.setColour (colour (Palette::brown));
    g.drawRect (area, 2.0f);
}

void DialLookAndFeel::drawPopupMenuSectionHeader (juce::Graphics& g, const juce::Rectangle<int>& area, const juce::String& name)
{
    g.setColour (colour (Palette::tan));
    g.fillRect (area.reduced (2, 1));
    g.setColour (colour (Palette::red));
    g.setFont (juce::Font (menuHeaderFontHeight, juce::Font::bold));
    g.drawFittedText (name, area.reduced (10, 0), juce::Justification::centredLeft, 1);
}

void DialLookAndFeel::fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    g.setColour (editor.findColour (juce::TextEditor::backgroundColourId));
    g.fillRoundedRectangle (juce::Rectangle<int> (width, height).toFloat().reduced (1.0f), textFieldCornerRadius);
}

void DialLookAndFeel::drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    if (! editor.isEnabled())
        return;
    // A read-only field keeps the plain 2 px outline even with focus; an editable focused one gets
    // the 3 px focus colour.
    const auto focused = editor.hasKeyboardFocus (true) && ! editor.isReadOnly();
    g.setColour (editor.findColour (focused ? juce::TextEditor::focusedOutlineColourId : juce::TextEditor::outlineColourId));
    g.drawRoundedRectangle (juce::Rectangle<int> (width, height).toFloat().reduced (1.5f), textFieldCornerRadius, focused ? 3.0f : 2.0f);
}

juce::AlertWindow* DialLookAndFeel::createAlertWindow (const juce::String& title, const juce::String& message, const juce::String& button1,
                                                      const juce::String& button2, const juce::String& button3,
                                                      juce::MessageBoxIconType iconType, int numButtons, juce::Component* associatedComponent)
{
    auto* window = LookAndFeel_V4::createAlertWindow (title, message, button1, button2, button3, iconType, numButtons, associatedComponent);
    // The base may return null; only a created window is styled.
    if (window != nullptr)
        styleDialogWindow (*window);
    return window;
}

void DialLookAndFeel::styleDialogWindow (juce::Component& window)
{
    // The window is given this look-and-feel so its own parts draw in the palette; a
    // ResizableWindow also gets the background colour set on itself.
    window.setLookAndFeel (this);
    if (auto* resizable = dynamic_cast<juce::ResizableWindow*> (&window))
        resizable->setBackgroundColour (findColour (juce::ResizableWindow::backgroundColourId));
}

void DialLookAndFeel::drawAlertBox (juce::Graphics& g, juce::AlertWindow& alert, const juce::Rectangle<int>& textArea,
                                    juce::TextLayout& textLayout)
{
    const auto bounds = alert.getLocalBounds();
    g.setColour (alert.findColour (juce::AlertWindow::backgroundColourId));
    g.fillRoundedRectangle (bounds.toFloat(), alertCornerRadius);

    auto iconSpaceUsed = 0;
    if (alert.getAlertType() != juce::MessageBoxIconType::NoIcon)
    {
        // A small sign inside the border, beside the title: the framework's large one cut off
        // by the corner reads as a drawing fault on the window's paper.
        const auto iconSize = juce::jmin (alertIconWidth - 30, juce::jmax (24, textArea.getHeight()));
        const auto warning = alert.getAlertType() == juce::MessageBoxIconType::WarningIcon;
        g.setColour (colour (warning ? Palette::red : Palette::amber).withAlpha (0.85f));
        g.fillPath (alertIcon (alert.getAlertType(), { 18, 26, iconSize, iconSize }));
        // The text moves right by the full reserved width, not by the icon's size.
        iconSpaceUsed = alertIconWidth;
    }

    g.setColour (alert.findColour (juce::AlertWindow::outlineColourId));
    g.drawRoundedRectangle (bounds.toFloat().reduced (alertBorder * 0.5f), alertCornerRadius, alertBorder);

    g.setColour (alert.findColour (juce::AlertWindow::textColourId));
    // The text starts 30 px down and stops above the button row with 20 px to spare.
    const juce::Rectangle<int> text (bounds.getX() + iconSpaceUsed, 30, bounds.getWidth(), bounds.getHeight() - getAlertWindowButtonHeight() - 20);
    textLayout.draw (g, text.toFloat());
}

std::shared_ptr<DialLookAndFeel> acquireSharedDialLaf (const juce::Image& litDial, const juce::Image& unlitKnob)
{
    // The weak pointer owns nothing: once every caller releases the instance it is destroyed, and
    // the next call builds a new one. While one is alive, the images passed in later calls are not
    // used.
    static std::weak_ptr<DialLookAndFeel> shared;
    if (auto existing = shared.lock())
        return existing;
    auto created = std::make_shared<DialLookAndFeel> (litDial, unlitKnob);
    shared = created;
    return created;
}
} // namespace Vexoran::Editor
