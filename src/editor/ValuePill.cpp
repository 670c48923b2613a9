/*
 * A drag read-out driven by the caller's millisecond clock. begin and end set the drag and hold
 * state. tick moves opacity towards 1 or 0 by the time passed and hides the pill once it has
 * faded. drawnArea and draw place and paint it under its control or in the EQ read-out area.
 */
#include "editor/ValuePill.h"

#include "editor/LayoutRegistry.h"
#include "editor/art/ArtConstants.h"

namespace Vexoran::Editor
{
void ValuePill::begin (const juce::String& id, juce::Component* dragged, bool eq, const juce::String& text, double nowMs, bool wheel)
{
    parameterID = id;
    control = dragged;
    onEq = eq;
    shownText = text;
    dragging = true;
    visible = true;
    lastUpdateMs = nowMs;
    wheelStep = wheel;
    holdUntilMs = 0.0;
}

void ValuePill::end (double nowMs) noexcept
{
    dragging = false;
    // Only a wheel step holds: one ended at 1000 ms stays until 1700 ms.
    holdUntilMs = wheelStep ? nowMs + wheelHoldMs : 0.0;
}

bool ValuePill::tick (double nowMs) noexcept
{
    if (! visible)
        return false;

    // dt is never negative, so a clock step backwards cannot reverse the fade; a 60 ms tick from
    // opacity 0 during a drag gives 0.5.
    const auto dt = juce::jmax (0.0, nowMs - lastUpdateMs);
    lastUpdateMs = nowMs;
    if (dragging || nowMs < holdUntilMs)
        opacity = (float) juce::jmin (1.0, opacity + dt / fadeInMs);
    else
        opacity = (float) juce::jmax (0.0, opacity - dt / fadeOutMs);

    // The pill hides only after drag and hold are over and opacity is 0; this last tick still
    // returns true, so one more paint clears it.
    if (! dragging && nowMs >= holdUntilMs && opacity <= 0.0f)
        visible = false;
    return true;
}

juce::Rectangle<float> ValuePill::baseArea (juce::Rectangle<float> eqArea, float scaleX, float scaleY) const
{
    if (onEq)
        return eqArea;

    const auto* c = control.getComponent();
    if (c == nullptr)
        return {};
    const auto w = boxWidth * scaleX, h = boxHeight * scaleY;
    const auto bounds = c->getBounds().toFloat();
    // Centred under the control's bottom edge: a control at x 100, 80 wide, with scaleX 0.5 gives
    // a 110-wide pill from x 85.
    return { bounds.getX() + bounds.getWidth() * 0.5f - w * 0.5f, bounds.getBottom(), w, h };
}

juce::Rectangle<float> ValuePill::drawnArea (juce::Rectangle<float> eqArea, float scaleX, float scaleY) const
{
    return baseArea (eqArea, scaleX, scaleY).translated (0.0f, (1.0f - opacity) * slideDistance);
}

void ValuePill::draw (juce::Graphics& g, juce::Rectangle<float> area, const juce::Font& font) const
{
    if (! visible || opacity <= 0.0f || area.isEmpty())
        return;

    namespace Palette = Vexoran::Art::Palette;
    const auto alpha = (juce::uint8) roundEven (opacity * 255.0);
    const auto radius = area.getHeight() * 0.5f;

    g.setColour (juce::Colour (Palette::cream).withAlpha (alpha));
    g.fillRoundedRectangle (area, radius);
    g.setColour (juce::Colour (Palette::brown).withAlpha ((juce::uint8) roundEven (0.6 * opacity * 255.0)));
    g.drawRoundedRectangle (area, radius, 1.2f);

    g.setColour (juce::Colour (Palette::darkBrown).withAlpha (alpha));
    // The text is 42% of the pill height, kept within 12 to 24, so a 35-pixel pill gets 14.7.
    g.setFont (font.withHeight (juce::jlimit (12.0f, 24.0f, 0.42f * area.getHeight())));
    g.drawText (shownText, area, juce::Justification::centred, false);
}
} // namespace Vexoran::Editor
