/*
 * Implements the editor's mouse controls that sit over the artwork. HitButton and its subclasses
 * call `onPress` before the base button sees a press and again after its release. FineSlider sends
 * each press and drag through a FineDrag, a pointer of its own that moves a tenth as far while
 * Shift is held, and turns a right-click into an `onContextMenu` call. InvisibleSlider adds a
 * padded track through its own look-and-feel layout, and a grab offset so that a press on the
 * drawn knob does not make the value jump.
 */
#include "editor/Controls.h"

#include <cmath>
#include <utility>

namespace Vexoran::Editor
{
// Both flags are cleared: one keeps the component out of focus traversal, the other stops a mouse
// click from handing it focus.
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
    // The press is opened before the base class changes any state, so everything the press causes
    // falls inside the bracket.
    if (onPress)
        onPress (true);
    juce::Button::mouseDown (e);
}

void HitButton::mouseUp (const juce::MouseEvent& e)
{
    // Taken before the base mouseUp because the click it fires can delete this button; `onPress
    // (false)` is then skipped instead of running on a dead object.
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
    // The dim image is used only when `isDimmed` is set, returns true, and a valid dim image
    // exists; every other case draws the lit image.
    const auto& image = isDimmed && isDimmed() && dimImage.isValid() ? dimImage : litImage;
    if (image.isNull())
        return;

    const auto box = getLocalBounds().toFloat();
    // A uniform fit on the tighter axis: a 40×60 box and a 20×40 image give min (2, 1.5) = 1.5.
    const auto scale = juce::jmin (box.getWidth() / (float) image.getWidth(), box.getHeight() / (float) image.getHeight());
    const auto on = getToggleState();
    // When on, the centre moves `leverOffset` pixels down (positive y); when off, it moves the
    // same distance up.
    const auto centre = box.getCentre().translated (0.0f, on ? leverOffset : -leverOffset);

    // The image is centred on the origin before scaling, so the vertical flip for "off" mirrors it
    // about its own centre before the final move.
    auto transform = juce::AffineTransform::translation (-image.getWidth() * 0.5f, -image.getHeight() * 0.5f).scaled (scale);
    if (! on)
        transform = transform.scaled (1.0f, -1.0f);
    g.drawImageTransformed (image, transform.translated (centre.x, centre.y));
}

juce::Point<float> FineDrag::start (juce::Point<float> pointer) noexcept
{
    // Both pointers start at the press point, so later deltas are measured from there.
    lastReal = own = pointer;
    return own;
}

juce::Point<float> FineDrag::follow (juce::Point<float> pointer, juce::ModifierKeys mods) noexcept
{
    // Only the delta is scaled. For example, a 30 px move with Shift moves the own pointer 3 px.
    // Toggling Shift mid-drag changes only how later moves count.
    own += (pointer - lastReal) * (mods.isShiftDown() ? fineFactor : 1.0f);
    lastReal = pointer;
    return own;
}

juce::MouseWheelDetails FineDrag::wheel (const juce::MouseWheelDetails& details, juce::ModifierKeys mods) noexcept
{
    if (! mods.isShiftDown())
        return details;
    auto fine = details;
    // The larger axis carries the turn and is always reported as vertical. For example, deltaX 0.5
    // and deltaY 0 become deltaY 0.05 and deltaX 0.
    const auto sideways = std::abs (details.deltaX) > std::abs (details.deltaY);
    fine.deltaY = (sideways ? details.deltaX : details.deltaY) * fineFactor;
    fine.deltaX = 0.0f;
    return fine;
}

void FineSlider::mouseDown (const juce::MouseEvent& e)
{
    // Remembered so the drag and release of this same press are swallowed too.
    menuPress = e.mods.isPopupMenu();
    if (menuPress)
    {
        if (onContextMenu)
            onContextMenu (e);
        return;
    }
    juce::Slider::mouseDown (e.withNewPosition (fine.start (e.position)));
}

void FineSlider::mouseDrag (const juce::MouseEvent& e)
{
    if (! menuPress)
        juce::Slider::mouseDrag (e.withNewPosition (fine.follow (e.position, e.mods)));
}

void FineSlider::mouseUp (const juce::MouseEvent& e)
{
    // Clears the flag for the next press, and skips the base release for a menu press.
    if (! std::exchange (menuPress, false))
        juce::Slider::mouseUp (e);
}

void FineSlider::mouseDoubleClick (const juce::MouseEvent& e)
{
    // Two quick right-clicks are two menus, not the double-click that resets the value.
    if (! e.mods.isPopupMenu())
        juce::Slider::mouseDoubleClick (e);
}

void FineSlider::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& details)
{
    juce::Slider::mouseWheelMove (e, FineDrag::wheel (details, e.mods));
}

RotaryDial::RotaryDial (const juce::String& parameterID)
{
    setName (parameterID);
    // Turns with vertical or horizontal drags and shows no text box; the component's name is the
    // parameter ID.
    setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
}

InvisibleSlider::InvisibleSlider (const juce::String& name)
{
    setName (name);
    setSliderStyle (juce::Slider::LinearHorizontal);
    setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    neverTakeKeyboardFocus (*this);
    // The destructor clears this again before the `trackLayout` member it points at is destroyed.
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
        // If the padding leaves no width, the full bounds are kept. For example, width 100 with
        // padding 60 and 50 gives −10, so the track stays 100.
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
    // A left press within `knobHalfWidth` of the knob's x stores the distance back to it. For
    // example, knob at 50, press at 54, half width 8 gives offset −4, so the slider sees 50 and
    // the value holds. Any other press gets 0 and jumps to the pointer.
    grabOffset = std::abs (e.position.x - knobX) <= knobHalfWidth && ! e.mods.isPopupMenu() ? knobX - e.position.x : 0.0f;
    FineSlider::mouseDown (e.withNewPosition (e.position.translated (grabOffset, 0.0f)));
}

void InvisibleSlider::mouseDrag (const juce::MouseEvent& e)
{
    // The same offset is kept through the drag, so the knob stays the grabbed distance from the
    // pointer.
    FineSlider::mouseDrag (e.withNewPosition (e.position.translated (grabOffset, 0.0f)));
}

void InvisibleSlider::mouseUp (const juce::MouseEvent& e)
{
    // A click without a drag reads the scale, even on the knob.
    if (grabOffset != 0.0f && ! e.mouseWasDraggedSinceMouseDown() && ! isMenuPress())
    {
        grabOffset = 0.0f;
        // The raw position is sent with the offset cleared, so the value moves to the clicked
        // point on the scale.
        juce::Slider::mouseDrag (e);
    }
    FineSlider::mouseUp (e);
}

void InvisibleSlider::setTrackPadding (int left, int right)
{
    paddingLeft = juce::jmax (0, left);
    paddingRight = juce::jmax (0, right);
    resized(); // the slider takes its track from the look-and-feel's layout when resized
}
} // namespace Vexoran::Editor
