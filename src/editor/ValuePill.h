#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace Vexoran::Editor
{
/** The rounded read-out that shows a dragged value: it fades in over 120 ms while the drag
    lasts and out over 250 ms after it. A wheel step is a drag that ends at once, so the pill
    stays for `wheelHoldMs` after the last step before it fades. */
class ValuePill
{
public:
    static constexpr double fadeInMs = 120.0, fadeOutMs = 250.0, wheelHoldMs = 700.0;
    static constexpr float boxWidth = 220.0f, boxHeight = 70.0f; // design units
    static constexpr float slideDistance = 6.0f;                 // pixels at opacity 0

    /** A drag or a wheel step starts on a control (`onEq` false) or on the EQ; `nowMs` is the clock. */
    void begin (const juce::String& parameterID, juce::Component* control, bool onEq, const juce::String& text, double nowMs,
                bool wheelStep = false);
    void setText (const juce::String& text) { shownText = text; }
    /** The drag or the wheel step ends; after a wheel step the pill holds until `nowMs` + wheelHoldMs. */
    void end (double nowMs = 0.0) noexcept;

    /** One timer tick: fades in or out; true while the pill needs painting. */
    bool tick (double nowMs) noexcept;

    /** The pill's area in editor pixels before the slide: under its control, or in the EQ's
        read-out area `eqArea`; `scaleX`/`scaleY` are pixels per design unit. */
    juce::Rectangle<float> baseArea (juce::Rectangle<float> eqArea, float scaleX, float scaleY) const;

    /** The area as drawn, slid down by what is still to fade in. */
    juce::Rectangle<float> drawnArea (juce::Rectangle<float> eqArea, float scaleX, float scaleY) const;

    void draw (juce::Graphics& g, juce::Rectangle<float> area, const juce::Font& font) const;

    bool isVisible() const noexcept { return visible; }
    bool isDragging() const noexcept { return dragging; }
    float getOpacity() const noexcept { return opacity; }
    const juce::String& getParameterID() const noexcept { return parameterID; }
    const juce::String& getText() const noexcept { return shownText; }
    juce::Component* getControl() const noexcept { return control.getComponent(); }
    bool isOnEq() const noexcept { return onEq; }

private:
    juce::String parameterID, shownText;
    juce::Component::SafePointer<juce::Component> control;
    bool onEq = false, dragging = false, visible = false, wheelStep = false;
    float opacity = 0.0f;
    double lastUpdateMs = 0.0, holdUntilMs = 0.0;
};
} // namespace Vexoran::Editor
