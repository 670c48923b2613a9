#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace Vexoran::Editor
{
/** The dials' images as last drawn, already rotated and resampled into their boxes at the
    display's pixel size.

    A Magnitude drag, bypass or a module switch changes only how lit each dial is: every dial
    then costs two plain copies instead of two rotated, resampled draws, which is what keeps a
    full-window repaint within a frame at large sizes. A face is made again when its dial
    turns, moves, changes size or image. Message thread only.
*/
class DialFaces
{
public:
    using Render = std::function<void (juce::Graphics&)>;

    /** Draws the face `render` paints for `dial` into `box` (the dial's own coordinates) at
        `opacity`: from the face made before when image, box, angle and pixel scale are the
        same; at full opacity in a box it was not drawn in before, directly, keeping the face for later.
    */
    void draw (juce::Graphics& g, const juce::Component& dial, const juce::Image& image, juce::Rectangle<float> box,
               float angle, float opacity, const Render& render);

    /** How many faces are kept. */
    size_t size() const noexcept { return faces.size(); }

private:
    struct Face
    {
        juce::WeakReference<juce::Component> dial;
        const void* source = nullptr;
        juce::Rectangle<float> box;
        float angle = 0.0f, scale = 1.0f;
        juce::Image pixels;
    };

    Face& faceFor (const juce::Component& dial, const void* source);

    std::vector<Face> faces;
};
} // namespace Vexoran::Editor
