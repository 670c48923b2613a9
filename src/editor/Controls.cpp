#include "editor/Controls.h"

namespace Vexoran::Editor
{
void HitButton::mouseDown (const juce::MouseEvent& e)
{
    if (onPress)
        onPress (true);
    juce::Button::mouseDown (e);
}

void HitButton::mouseUp (const juce::MouseEvent& e)
{
    juce::Component::SafePointer<HitButton> self (this);
    juce::Button::mouseUp (e);
    if (self != nullptr && onPress)
        onPress (false);
}

SwitchButton::SwitchButton (const juce::String& name, juce::Image lit, juce::Image dim)
    : HitButton (name), litImage (std::move (lit)), dimImage (std::move (dim))
{
    setClickingTogglesState (true);
}

void SwitchButton::paintButton (juce::Graphics& g, bool, bool)
{
    const auto& image = isDimmed && isDimmed() && dimImage.isValid() ? dimImage : litImage;
    if (image.isNull())
        return;

    const auto box = getLocalBounds().toFloat();
    const auto scale = juce::jmin (box.getWidth() / (float) image.getWidth(), box.getHeight() / (float) image.getHeight());
    const auto on = getToggleState();
    const auto centre = box.getCentre().translated (0.0f, on ? leverOffset : -leverOffset);

    auto transform = juce::AffineTransform::translation (-image.getWidth() * 0.5f, -image.getHeight() * 0.5f).scaled (scale);
    if (! on)
        transform = transform.scaled (1.0f, -1.0f);
    g.drawImageTransformed (image, transform.translated (centre.x, centre.y));
}

InvisibleSlider::InvisibleSlider (const juce::String& name) : juce::Slider (name)
{
    setSliderStyle (juce::Slider::LinearHorizontal);
    setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
}
} // namespace Vexoran::Editor
