#include "editor/Controls.h"

namespace Vexoran::Editor
{
void neverTakeKeyboardFocus (juce::Component& control)
{
    control.setWantsKeyboardFocus (false);
    control.setMouseClickGrabsKeyboardFocus (false);
}

// A focused juce::Button clicks itself on Return: the window's controls leave keys to the host.
HitButton::HitButton (const juce::String& name) : juce::Button (name)
{
    neverTakeKeyboardFocus (*this);
}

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
    neverTakeKeyboardFocus (*this);
    setLookAndFeel (&trackLayout);
}

InvisibleSlider::~InvisibleSlider()
{
    setLookAndFeel (nullptr);
}

juce::Slider::SliderLayout InvisibleSlider::TrackLayout::getSliderLayout (juce::Slider& slider)
{
    // The framework insets a linear track by its thumb; this one runs exactly under the art.
    juce::Slider::SliderLayout layout;
    layout.sliderBounds = slider.getLocalBounds();
    if (auto* padded = dynamic_cast<InvisibleSlider*> (&slider))
    {
        const auto track = layout.sliderBounds.withTrimmedLeft (padded->paddingLeft).withTrimmedRight (padded->paddingRight);
        if (track.getWidth() > 0)
            layout.sliderBounds = track;
    }
    return layout;
}

void InvisibleSlider::mouseDown (const juce::MouseEvent& e)
{
    // A press beside the knob moves it there; a press on the knob holds it where it was taken.
    const auto knobX = (float) getPositionOfValue (getValue());
    grabOffset = std::abs (e.position.x - knobX) <= knobHalfWidth ? knobX - e.position.x : 0.0f;
    juce::Slider::mouseDown (e.withNewPosition (e.position.translated (grabOffset, 0.0f)));
}

void InvisibleSlider::mouseDrag (const juce::MouseEvent& e)
{
    juce::Slider::mouseDrag (e.withNewPosition (e.position.translated (grabOffset, 0.0f)));
}

void InvisibleSlider::mouseUp (const juce::MouseEvent& e)
{
    // A click without a drag reads the scale, even on the knob.
    if (grabOffset != 0.0f && ! e.mouseWasDraggedSinceMouseDown())
    {
        grabOffset = 0.0f;
        juce::Slider::mouseDrag (e);
    }
    juce::Slider::mouseUp (e);
}

void InvisibleSlider::setTrackPadding (int left, int right)
{
    paddingLeft = juce::jmax (0, left);
    paddingRight = juce::jmax (0, right);
    resized(); // the slider takes its track from the look-and-feel's layout when resized
}
} // namespace Vexoran::Editor
