#pragma once

#include "editor/EqRangeSlider.h"
#include "editor/ParameterReadings.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace Vexoran::Art
{
class EditorArt;
}

namespace Vexoran::Editor
{
class LayoutRegistry;

/** The EQ's range: its two-handled slider placed over the painted track, with room for the
    handles at either end, and the fill and handles the window paints for it. The slider's drag
    callbacks are the window's to set. */
class EqSection
{
public:
    EqSection (juce::Component& window, juce::AudioProcessorValueTreeState& parameters, const ParameterReadings& raw,
               const LayoutRegistry& layout);

    /** Puts the slider over the track for a window of this size. */
    void place (int width, int height);

    /** Moves the handles to values set elsewhere (a host, a preset, undo), never under the pointer. */
    void followParameters();

    /** Where the painted handle of a corner stands, in window pixels. */
    float handleCentreX (bool highCorner) const;

    /** What a move of either corner repaints: the track, the fill and the handles' reach. */
    juce::Rectangle<int> repaintArea (int width, int height) const;

    void paint (juce::Graphics& g, Art::EditorArt& art, bool bypassOn, int width, int height) const;

    std::unique_ptr<EqRangeSlider> slider;

private:
    const ParameterReadings& raw;
    const LayoutRegistry& layout;
};
} // namespace Vexoran::Editor
