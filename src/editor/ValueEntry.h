#pragma once

#include "editor/KeyboardAnchor.h"
#include "editor/ValueText.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

namespace Vexoran::Editor
{
/** The small field that opens over a control for a typed value, in the window's palette.
    Return hands the text on, Escape and a click elsewhere close it; text that is refused
    leaves it open and shakes it, and changes nothing. */
class ValueField : public juce::TextEditor, private juce::Timer
{
public:
    ValueField();

    /** Whether the text was taken; the field closes only when it was. */
    std::function<bool (const juce::String& text)> onSubmit;
    /** Just before an open field closes, however it closes. */
    std::function<void()> onDismiss;

    /** Shows the field over `area` (in its parent) holding `text`, all of it selected, with the keys. */
    void showOver (juce::Rectangle<int> area, const juce::String& text);
    void dismiss();

    /** The shake of refused text: a few quick swings to either side, dying away. */
    void shake();
    bool isShaking() const noexcept { return isTimerRunning(); }
    static constexpr double shakeMs = 320.0;

    bool keyPressed (const juce::KeyPress&) override;
    void focusLost (FocusChangeType) override;
    void parentSizeChanged() override;

private:
    void timerCallback() override;

    juce::Rectangle<int> home;
    double shakeStartMs = 0.0;
};

/** The host's context for the window that holds `component`: hosts hand it to the window they
    were given, which holds the editor (the 3:4 frame), so it is looked for outwards. */
const juce::AudioProcessorEditorHostContext* hostContextFor (const juce::Component& component);

/** The menu a right-click on a dial, the Magnitude knob or an EQ handle opens: "Enter value…",
    "Reset to default", and after them whatever the host offers for the parameter (automation,
    MIDI learn and so on) where the host has a context for it. Every write goes out through
    `write` as a plain value. */
class ParameterMenu
{
public:
    ParameterMenu (juce::AudioProcessorEditor& editor, juce::AudioProcessorValueTreeState& parameters, const FormatterMap& formatters,
                   juce::LookAndFeel& lookAndFeel);
    ~ParameterMenu();

    static constexpr const char* enterValueItem = "Enter value\xe2\x80\xa6"; // UTF-8 ellipsis
    static constexpr const char* resetItem = "Reset to default";

    std::function<void (const juce::String& parameterID, float plainValue)> write;
    /** Whether a typed value in range may still stand where the control is (an EQ corner may not
        pass the other one); empty: every value in range. */
    std::function<bool (const juce::String& parameterID, float plainValue)> accepts;

    /** Opens the menu at the pointer; the value field would open over `fieldArea` (editor pixels). */
    void show (const juce::String& parameterID, juce::Rectangle<int> fieldArea);
    /** The menu's items for a parameter, the host's appended when it offers any. */
    juce::PopupMenu build (const juce::String& parameterID, juce::Rectangle<int> fieldArea);

    void openValueField (const juce::String& parameterID, juce::Rectangle<int> fieldArea);
    void resetToDefault (const juce::String& parameterID);

    ValueField& getValueField() noexcept { return field; }
    const juce::String& getFieldParameter() const noexcept { return fieldParameter; }

    /** Where a value field goes over a control of `controlBounds` centred on `centre`, for a
        window `windowWidth` pixels wide: a little wider than a small dial, never unreadable. */
    static juce::Rectangle<int> fieldAreaAt (juce::Point<int> centre, int windowWidth);

private:
    bool submit (const juce::String& text);
    void appendHostItems (juce::PopupMenu& menu, const juce::String& parameterID);

    juce::AudioProcessorEditor& editor;
    juce::AudioProcessorValueTreeState& parameters;
    const FormatterMap& formatters;
    juce::LookAndFeel& lookAndFeel;
    ValueField field;
    KeyboardAnchor anchor;
    juce::String fieldParameter;
    std::unique_ptr<juce::HostProvidedContextMenu> hostMenu; // kept while its items may run
};
} // namespace Vexoran::Editor
