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

void drawDialImage (juce::Graphics& g, const juce::Image& image, juce::Rectangle<float> box, float angle, float opacity)
{
    if (image.isNull() || image.getWidth() <= 0)
        return;
    const auto side = juce::jmin (box.getWidth(), box.getHeight());
    const auto scale = side / (float) image.getWidth();
    const auto transform = juce::AffineTransform::translation (-image.getWidth() * 0.5f, -image.getHeight() * 0.5f)
                               .scaled (scale)
                               .rotated (angle)
                               .translated (box.getCentreX(), box.getCentreY());
    g.setOpacity (opacity);
    g.drawImageTransformed (image, transform);
    g.setOpacity (1.0f);
}

/** The dial rule: the unlit knob under the lit dial at `litAmount`, or the lit dial alone when
    fully lit (the unlit knob when the lit image is missing). */
template <typename DrawImage>
void drawDialLayers (const juce::Image& litImage, const juce::Image& unlitImage, float litAmount, DrawImage&& drawImage)
{
    const auto& lit = litImage.isValid() ? litImage : unlitImage;
    if (litAmount >= 1.0f)
    {
        drawImage (lit, 1.0f);
        return;
    }

    drawImage (unlitImage, 1.0f);
    if (litAmount > 0.0f)
        drawImage (lit, litAmount);
}
} // namespace

DialLookAndFeel::DialLookAndFeel (juce::Image lit, juce::Image unlit)
    : litDial (std::move (lit)), unlitKnob (std::move (unlit))
{
    applyPalette();
}

void DialLookAndFeel::applyPalette()
{
    const auto cream = colour (Palette::cream), lightCream = colour (Palette::lightCream);
    const auto darkBrown = colour (Palette::darkBrown), brown = colour (Palette::brown);
    const auto amber = colour (Palette::amber), red = colour (Palette::red);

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
    return juce::degreesToRadians (position * 270.0f - 135.0f);
}

float DialLookAndFeel::litAmountOf (const juce::Slider& slider)
{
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
                        faces.draw (g, slider, image, box, angle, opacity,
                                    [&] (juce::Graphics& fg) { drawDialImage (fg, image, box, angle, 1.0f); });
                    });
}

void DialLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                                            bool highlighted, bool down)
{
    auto area = button.getLocalBounds().toFloat().reduced (1.5f);
    auto fill = backgroundColour;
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
    const auto focused = editor.hasKeyboardFocus (true) && ! editor.isReadOnly();
    g.setColour (editor.findColour (focused ? juce::TextEditor::focusedOutlineColourId : juce::TextEditor::outlineColourId));
    g.drawRoundedRectangle (juce::Rectangle<int> (width, height).toFloat().reduced (1.5f), textFieldCornerRadius, focused ? 3.0f : 2.0f);
}

std::shared_ptr<DialLookAndFeel> acquireSharedDialLaf (const juce::Image& litDial, const juce::Image& unlitKnob)
{
    static std::weak_ptr<DialLookAndFeel> shared;
    if (auto existing = shared.lock())
        return existing;
    auto created = std::make_shared<DialLookAndFeel> (litDial, unlitKnob);
    shared = created;
    return created;
}
} // namespace Vexoran::Editor
