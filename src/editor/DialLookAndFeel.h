#pragma once

#include "editor/DialFaces.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace Vexoran::Editor
{
/** A component that decides how lit the dials inside it are (0 = unlit knob, 1 = lit dial). */
struct DialLighting
{
    virtual ~DialLighting() = default;
    virtual float dialLitAmount (const juce::Slider& dial) const = 0;
};

/** The dials' sprite drawing and the palette of menus, alerts, file choosers, text fields and
    text buttons. One instance is shared by every editor of the process. Menus, alert boxes and
    file choosers are windows of their own, which the framework draws with its default
    look-and-feel: a menu gets this one with `PopupMenu::setLookAndFeel`, an alert box takes it
    from its associated component (see createAlertWindow), a chooser from `styleDialogWindow`. */
class DialLookAndFeel : public juce::LookAndFeel_V4
{
public:
    DialLookAndFeel (juce::Image litDial, juce::Image unlitKnob);

    /** Sets the palette's colours on this look-and-feel. */
    void applyPalette();

    /** The pointer angle of a proportional position: -135 degrees at 0, +135 at 1. */
    static float angleFor (float position) noexcept;

    /** Draws a dial at a proportional position into a box: the unlit knob under the lit dial
        at `litAmount` opacity, or the lit dial alone when fully lit (the unlit knob when the
        lit image is missing). */
    static void drawDial (juce::Graphics& g, const juce::Image& litDial, const juce::Image& unlitKnob,
                          juce::Rectangle<float> box, float position, float litAmount);

    /** How lit a dial is drawn: its editor's answer, or fully lit outside an editor. */
    static float litAmountOf (const juce::Slider& slider);

    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool highlighted, bool down) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    juce::Font getPopupMenuFont() override;
    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void drawPopupMenuSectionHeader (juce::Graphics&, const juce::Rectangle<int>& area, const juce::String& name) override;
    void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    juce::AlertWindow* createAlertWindow (const juce::String& title, const juce::String& message, const juce::String& button1,
                                          const juce::String& button2, const juce::String& button3, juce::MessageBoxIconType iconType,
                                          int numButtons, juce::Component* associatedComponent) override;

    /** The framework's alert box in the palette: paper, ink border, the icon in red or amber. */
    void drawAlertBox (juce::Graphics&, juce::AlertWindow&, const juce::Rectangle<int>& textArea, juce::TextLayout&) override;

    /** Puts a window of its own (an alert box, a file chooser) in this look-and-feel and palette. */
    void styleDialogWindow (juce::Component& window);

    const juce::Image& getLitDial() const noexcept { return litDial; }
    const juce::Image& getUnlitKnob() const noexcept { return unlitKnob; }

private:
    juce::Image litDial, unlitKnob;
    DialFaces faces; // the editor's dials, drawn once per angle and size
};

/** The process's shared look-and-feel while any editor holds it; otherwise a new one made
    from these images. The last holder to let go destroys it. Message thread only. */
std::shared_ptr<DialLookAndFeel> acquireSharedDialLaf (const juce::Image& litDial, const juce::Image& unlitKnob);
} // namespace Vexoran::Editor
