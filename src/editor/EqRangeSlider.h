#pragma once

#include "editor/Controls.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

namespace Vexoran::Editor
{
/** The master EQ's two corners on one track. Handles are placed and dragged through the
    corner parameters' own range, so the value under the pointer is the value painted. The
    component is wider than its track so the handle art can overhang both ends. */
class EqRangeSlider : public juce::Slider
{
public:
    enum Handle
    {
        none,
        lowHandle,
        highHandle
    };

    EqRangeSlider (juce::RangedAudioParameter& lowCorner, juce::RangedAudioParameter& highCorner);

    /** Room left and right of the track, in pixels. */
    void setPadding (int left, int right);
    int getPaddingLeft() const noexcept { return paddingLeft; }
    int getPaddingRight() const noexcept { return paddingRight; }

    /** The local x of a frequency on the track, and the frequency at a local x (clamped to the track). */
    float positionOf (float hz) const noexcept;
    float valueAt (float x) const noexcept;

    /** Takes both corners from the parameters unless a handle is held. */
    void syncFromParameters();

    Handle getDraggedHandle() const noexcept { return dragged; }
    float getCornerValue (Handle handle) const { return (float) (handle == highHandle ? getMaxValue() : getMinValue()); }

    std::function<void (bool pressed)> onPress; // brackets the editor's own edit
    std::function<void (Handle)> onDragStart;
    std::function<void()> onDragValueChanged;
    std::function<void (Handle)> onDragEnd;
    /** A right-click, with the handle nearer to it (the low one on a tie). */
    std::function<void (Handle, const juce::MouseEvent&)> onContextMenu;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override {}
    void mouseDoubleClick (const juce::MouseEvent&) override {}
    void paint (juce::Graphics&) override {}

private:
    float trackLength() const noexcept;
    Handle handleFor (float x) const noexcept;
    Handle nearerHandle (float x) const noexcept;
    void startDragging (Handle handle, float x);
    void moveDraggedTo (float x);

    juce::RangedAudioParameter& low;
    juce::RangedAudioParameter& high;
    static constexpr float tieTolerance = 0.5f; // pixels
    int paddingLeft = 0, paddingRight = 0;
    Handle dragged = none;
    bool pressed = false;
    bool choiceWaitsForMovement = false; // pressed on handles standing on each other
    float pressX = 0.0f, grabOffset = 0.0f;
    FineDrag fine; // Shift: a tenth of the pointer's movement
    bool menuPress = false;
};
} // namespace Vexoran::Editor
