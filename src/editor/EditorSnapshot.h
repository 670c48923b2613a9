#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>

class VexoranAudioProcessor;

namespace Vexoran::EditorSnapshot
{
struct Options
{
    int width = 600;
    int height = 800;
    juce::String hoverControl; // a control's layout name ("distDrive", "magnitude", ...); empty = none

    /** Called before each of the editor's timer ticks (16 ms apart, about a second in all), so
        a caller can run that much audio and the meters move as they would in a host. */
    std::function<void()> beforeEachTick;
};

struct Result
{
    juce::Image image;  // null on failure
    juce::String error; // why there is no image
};

/** Builds the real editor for `processor` off screen (as a headless render: the timer treats
    it as showing), lets its timer run for about a second so the meters follow what the
    processor publishes, optionally puts the pointer over one control (help text, hover
    art and, for a dial or the EQ, the value read-out at full opacity), and paints it.
    Message thread only.
*/
Result render (VexoranAudioProcessor& processor, const Options& options);
} // namespace Vexoran::EditorSnapshot
