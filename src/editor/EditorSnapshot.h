#pragma once

#include <juce_graphics/juce_graphics.h>

class VexoranAudioProcessor;

namespace Vexoran::EditorSnapshot
{
struct Options
{
    int width = 600;
    int height = 800;
    juce::String hoverControl; // a control's layout name ("distDrive", "magnitude", ...); empty = none
};

struct Result
{
    juce::Image image;  // null on failure
    juce::String error; // why there is no image
};

/** Builds the real editor for `processor` off screen (as a headless render: the timer treats
    it as showing), lets its timer run long enough for the meters to settle on the values the
    processor last published, optionally puts the pointer over one control (help text, hover
    art and, for a dial or the EQ, the value read-out at full opacity), and paints it.
    Message thread only; the processor should already have processed the audio to be shown.
*/
Result render (VexoranAudioProcessor& processor, const Options& options);
} // namespace Vexoran::EditorSnapshot
