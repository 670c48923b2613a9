#pragma once

#include "editor/ControlTable.h"
#include "editor/Controls.h"
#include "editor/LayoutRegistry.h"
#include "editor/art/EditorArt.h"

#include <functional>
#include <memory>
#include <vector>

namespace Vexoran::Editor
{
/** Art drawn for a control at its built-in place (`reference`), moved and stretched with the
    control to where the layout puts it now (`current`), in design units. */
juce::Rectangle<float> mappedArt (juce::Rectangle<float> art, Art::DesignRect reference, juce::Rectangle<float> current);

/** Draws an image stretched over a box at an opacity; a null image or an empty box draws nothing. */
void drawStretched (juce::Graphics& g, const juce::Image& image, juce::Rectangle<float> box, float opacity = 1.0f);

/** The controls of the control table (ControlTable.h): their click areas as children of the
    window, placed by the layout, and what they draw over the artwork (faces and hover images).
    What a click does is the owner's: `onAction`. */
class PresetBar
{
public:
    PresetBar (juce::Component& parent, LayoutRegistry& layout, const std::function<const char*(const char*)>& tooltipFor);

    std::function<void (ControlAction)> onAction;
    /** Whether a control is drawn in its alternate face (abToggle: B live), and whether it is
        drawn dimmed because it has nothing to do (undo with an empty history). */
    std::function<bool (ControlAction)> isAlternate, isEnabled;

    HitButton* find (ControlAction action) const;

    /** Reads the controls' hover and press states; true when what the bar draws changed. */
    bool refreshHover (bool hoverAll);
    /** Shows a control hovered, for pictures of the window; false when it is none of the bar's. */
    bool showHovered (const juce::Component& control);

    void paint (juce::Graphics& g, const Art::EditorArt& art, const LayoutRegistry& layout, int width, int height) const;
    /** The top bar, where the hover images of its own controls are drawn. */
    static juce::Rectangle<int> topBarArea (int width, int height);
    /** The faces beside it, where their hover images are drawn too. */
    juce::Rectangle<int> facesArea (const LayoutRegistry& layout, int width, int height) const;

private:
    struct Entry
    {
        const BarControl* row = nullptr;
        std::unique_ptr<HitButton> button;
        bool hovered = false;
    };
    std::vector<Entry> entries;
};
} // namespace Vexoran::Editor
