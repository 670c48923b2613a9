/*
 * Turns the low and high corner parameters into the two thumbs of one horizontal track, set in
 * from the component's edges by a left and a right padding. A press picks a handle by distance.
 * When the handles stand on each other, the choice waits until the first movement, whose direction
 * decides. Each drag is bracketed by a change gesture on the dragged parameter: startDragging
 * opens it, moveDraggedTo writes clamped, normalised values to the host, and mouseUp closes it.
 * syncFromParameters pulls parameter values in only while no handle is dragged, and the callbacks
 * report press, drag start, each move, drag end and right-clicks.
 */
#include "editor/EqRangeSlider.h"

#include <cmath>

namespace Vexoran::Editor
{
EqRangeSlider::EqRangeSlider (juce::RangedAudioParameter& lowCorner, juce::RangedAudioParameter& highCorner)
    : juce::Slider ("eqRangeSlider"), low (lowCorner), high (highCorner)
{
    setSliderStyle (juce::Slider::TwoValueHorizontal);
    setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    // The slider's range is the low corner's start and end, and positionOf and valueAt also use
    // only the low parameter's range, so both handles share one mapping between pixels and values.
    setNormalisableRange (juce::NormalisableRange<double> ((double) low.getNormalisableRange().start,
                                                           (double) low.getNormalisableRange().end));
    // Starts at the parameters' current values; dragged is still none here, so the sync is not
    // skipped.
    syncFromParameters();
}

void EqRangeSlider::setPadding (int left, int right)
{
    // Negative padding is taken as zero, so the track never reaches past the component's edges.
    paddingLeft = juce::jmax (0, left);
    paddingRight = juce::jmax (0, right);
}

float EqRangeSlider::trackLength() const noexcept
{
    // At least one pixel, so the division in valueAt never divides by zero: a width of 10 with
    // paddings of 6 and 6 still gives 1.
    return (float) juce::jmax (1, getWidth() - paddingLeft - paddingRight);
}

float EqRangeSlider::positionOf (float hz) const noexcept
{
    // With padding 12 and a 200-pixel track, a frequency at proportion 0.25 of the range lands at
    // x = 12 + 0.25 * 200 = 62.
    return (float) paddingLeft + low.getNormalisableRange().convertTo0to1 (hz) * trackLength();
}

float EqRangeSlider::valueAt (float x) const noexcept
{
    // A press in the padding clamps to the range ends: with padding 12, x = 5 gives proportion 0,
    // the range start.
    const auto proportion = juce::jlimit (0.0f, 1.0f, (x - (float) paddingLeft) / trackLength());
    return low.getNormalisableRange().convertFrom0to1 (proportion);
}

void EqRangeSlider::syncFromParameters()
{
    // While a handle is held, updates from elsewhere are ignored so they do not fight the pointer.
    if (dragged != none)
        return;
    // Each parameter's 0..1 value is converted through its own range; dontSendNotification keeps
    // this from echoing back into listeners.
    setMinAndMaxValues (low.convertFrom0to1 (low.getValue()), high.convertFrom0to1 (high.getValue()), juce::dontSendNotification);
}

EqRangeSlider::Handle EqRangeSlider::handleFor (float x) const noexcept
{
    // The handle nearer on the track takes the press, the low one on a tie. Handles standing on
    // each other are told apart by the side of the press, and a press on them waits for the
    // drag's direction: a tie that always went to one handle could pin them together for good.
    const auto lowX = positionOf ((float) getMinValue()), highX = positionOf ((float) getMaxValue());
    // Handles more than half a pixel apart are distinct, and the plain nearest-handle rule
    // decides.
    if (highX - lowX > tieTolerance)
        return std::abs (x - lowX) <= std::abs (x - highX) ? lowHandle : highHandle;

    // The margin is the larger padding, but at least one pixel. A press more than that left of the
    // stacked handles takes the low one, and one more than that to the right takes the high one.
    const auto onHandles = (float) juce::jmax (1, paddingLeft, paddingRight);
    if (x < lowX - onHandles)
        return lowHandle;
    if (x > highX + onHandles)
        return highHandle;
    // none makes mouseDown defer the choice to the first movement in mouseDrag.
    return none;
}

EqRangeSlider::Handle EqRangeSlider::nearerHandle (float x) const noexcept
{
    const auto lowX = positionOf ((float) getMinValue()), highX = positionOf ((float) getMaxValue());
    // The same distance rule without the stacked-handle case, used only for the context menu.
    return std::abs (x - lowX) <= std::abs (x - highX) ? lowHandle : highHandle;
}

void EqRangeSlider::mouseDown (const juce::MouseEvent& e)
{
    // A second press while one is in progress, or a drag still held, is ignored.
    if (! isEnabled() || dragged != none || pressed)
        return;

    if (e.mods.isPopupMenu())
    {
        // Makes mouseDrag ignore this press; mouseUp clears it. pressed stays false, so no
        // onPress(false) follows an unopened press.
        menuPress = true;
        if (onContextMenu)
            onContextMenu (nearerHandle (e.position.x), e);
        return;
    }

    // Set before onPress(true); mouseUp pairs it with onPress(false).
    pressed = true;
    if (onPress)
        onPress (true);

    // Clamped only for choosing the handle; startDragging still receives the unclamped x, which
    // valueAt clamps again.
    const auto x = juce::jlimit ((float) paddingLeft, (float) (getWidth() - paddingRight), e.position.x);
    const auto handle = handleFor (x);
    choiceWaitsForMovement = handle == none;
    // The press x as FineDrag reports it; mouseDrag compares followed positions against it to
    // detect the first movement.
    pressX = fine.start (e.position).x;
    // A handle chosen at once jumps under the pointer; only the deferred choice sets an offset.
    grabOffset = 0.0f;
    if (! choiceWaitsForMovement)
        startDragging (handle, e.position.x);
}

void EqRangeSlider::startDragging (Handle handle, float x)
{
    // Set first, because the parameter choice here and in moveDraggedTo both read dragged.
    dragged = handle;
    (dragged == lowHandle ? low : high).beginChangeGesture();
    if (onDragStart)
        onDragStart (dragged);
    // The handle moves to the press point at once, not on the first drag event.
    moveDraggedTo (x);
}

void EqRangeSlider::mouseDrag (const juce::MouseEvent& e)
{
    // Right-button drags and drags without an accepted press do nothing.
    if (menuPress || ! pressed)
        return;
    const auto x = fine.follow (e.position, e.mods).x;
    // Moving right takes the high handle and left the low one, so the chosen handle is never
    // blocked by the other at the start.
    if (choiceWaitsForMovement && x != pressX)
    {
        // The stacked handles stay under the pointer where it took them, without a jump.
        choiceWaitsForMovement = false;
        // With the handles at x = 100 and a press at 103, the offset is -3, so a pointer at 110
        // puts the handle at 107.
        grabOffset = positionOf ((float) getMinValue()) - pressX;
        startDragging (x > pressX ? highHandle : lowHandle, x + grabOffset);
        return;
    }
    if (dragged != none)
        moveDraggedTo (x + grabOffset);
}

void EqRangeSlider::mouseUp (const juce::MouseEvent&)
{
    // Cleared before the pressed check, since a right-click never sets pressed.
    menuPress = false;
    if (! pressed)
        return;
    pressed = false;
    choiceWaitsForMovement = false;

    // dragged is cleared before the callbacks, so onDragEnd already sees no handle held and
    // syncFromParameters works again.
    const auto ended = dragged;
    dragged = none;
    if (ended != none)
    {
        (ended == lowHandle ? low : high).endChangeGesture();
        if (onDragEnd)
            onDragEnd (ended);
    }
    // Sent last, after any gesture has closed.
    if (onPress)
        onPress (false);
}

void EqRangeSlider::moveDraggedTo (float x)
{
    // The value comes from the low parameter's range whichever handle moves.
    auto value = valueAt (x);
    auto& parameter = dragged == lowHandle ? low : high;

    // A handle never passes the other one.
    if (dragged == lowHandle)
        value = juce::jmin (value, (float) getMaxValue());
    else
        value = juce::jmax (value, (float) getMinValue());

    // The value is already clamped against the other handle, so the handles keep their order.
    if (dragged == lowHandle)
        setMinValue (value, juce::dontSendNotification, true);
    else
        setMaxValue (value, juce::dontSendNotification, true);

    // The slider value is normalised through the dragged parameter's own range.
    const auto normalised = juce::jlimit (0.0f, 1.0f, parameter.convertTo0to1 (value));
    // Written only when it changes, so a move within the same value sends no host update.
    if (normalised != parameter.getValue())
        parameter.setValueNotifyingHost (normalised);

    // Fires after every move, even when the parameter did not change.
    if (onDragValueChanged)
        onDragValueChanged();
}
} // namespace Vexoran::Editor
