#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace Vexoran::Editor
{
/** A button over the artwork. `onPress` brackets a mouse press, from before the press reaches
    the button until after its release (and so after any click it triggers): the editor counts
    what happens in between as its own edit. Draws nothing unless a subclass does. */
class HitButton : public juce::Button
{
public:
    explicit HitButton (const juce::String& name);

    std::function<void (bool pressed)> onPress;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

protected:
    void paintButton (juce::Graphics&, bool, bool) override {}
};

/** A click area with no drawing of its own: mode buttons, preset-bar areas, module titles. */
class InvisibleHitButton : public HitButton
{
public:
    using HitButton::HitButton;
};

/** A drive-mode area; its click selects the mode with this index. */
class ModeHit : public HitButton
{
public:
    ModeHit (const juce::String& name, int modeIndex) : HitButton (name), mode (modeIndex) {}
    const int mode;
};

/** An on/off area over a light the editor draws (boom solo, global power). */
class LedHitbox : public HitButton
{
public:
    explicit LedHitbox (const juce::String& name) : HitButton (name) { setClickingTogglesState (true); }
};

/** The EQ side switches: a lever sprite, upright when on and mirrored when off, dimmed while
    `isDimmed` says so. */
class SwitchButton : public HitButton
{
public:
    SwitchButton (const juce::String& name, juce::Image lit, juce::Image dim);

    std::function<bool()> isDimmed;

    /** Vertical offset of the lever's centre from the component's centre, in pixels. */
    static constexpr float leverOffset = 4.5f;

protected:
    void paintButton (juce::Graphics&, bool, bool) override;

private:
    juce::Image litImage, dimImage;
};

/** Shift makes a drag or a wheel step ten times finer. A drag follows a pointer of its own
    that moves a tenth as far as the real one while Shift is held, so pressing or letting go of
    Shift in the middle of a drag moves nothing by itself. */
class FineDrag
{
public:
    static constexpr float fineFactor = 0.1f;

    /** The pointer where a press starts the drag. */
    juce::Point<float> start (juce::Point<float> pointer) noexcept;
    /** Where the drag's own pointer is after the real one has moved to `pointer`. */
    juce::Point<float> follow (juce::Point<float> pointer, juce::ModifierKeys mods) noexcept;
    /** A wheel step, a tenth as large with Shift. A wheel turned with Shift that the system
        reports as sideways (as some do) still moves the control the way the wheel turned. */
    static juce::MouseWheelDetails wheel (const juce::MouseWheelDetails& details, juce::ModifierKeys mods) noexcept;

private:
    juce::Point<float> lastReal, own;
};

/** A slider that the window's edits go through: Shift makes its drags and wheel steps ten times
    finer, and a right-click opens the control's menu (`onContextMenu`) instead of moving it. */
class FineSlider : public juce::Slider
{
public:
    using juce::Slider::Slider;

    std::function<void (const juce::MouseEvent&)> onContextMenu;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;

protected:
    /** The press now held down opened the menu; its drag and release move nothing. */
    bool isMenuPress() const noexcept { return menuPress; }

private:
    FineDrag fine;
    bool menuPress = false;
};

/** A rotary dial over the artwork (the dial face is drawn by the look-and-feel). */
class RotaryDial : public FineSlider
{
public:
    explicit RotaryDial (const juce::String& parameterID);
};

/** A slider with no drawing of its own (the magnitude knob is drawn by the editor). The
    component may be wider than its track, so a knob drawn over either end still takes the
    pointer; a press maps through the track alone, so the drawn scale reads what it sets. */
class InvisibleSlider : public FineSlider
{
public:
    explicit InvisibleSlider (const juce::String& name);
    ~InvisibleSlider() override;
    void paint (juce::Graphics&) override {}

    /** Room left and right of the track, in pixels. */
    void setTrackPadding (int left, int right);
    /** Half the drawn knob's width: a press on the knob drags it from where it was taken. */
    void setKnobHalfWidth (float pixels) noexcept { knobHalfWidth = pixels; }

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    int getTrackPaddingLeft() const noexcept { return paddingLeft; }
    int getTrackPaddingRight() const noexcept { return paddingRight; }

private:
    struct TrackLayout : public juce::LookAndFeel_V4
    {
        juce::Slider::SliderLayout getSliderLayout (juce::Slider&) override;
    };

    TrackLayout trackLayout;
    int paddingLeft = 0, paddingRight = 0;
    float knobHalfWidth = 0.0f, grabOffset = 0.0f;
};

/** Keeps a control from taking the keyboard focus, so keys go on to the host. */
void neverTakeKeyboardFocus (juce::Component& control);
} // namespace Vexoran::Editor
