/*
 * A palette-coloured text field that opens over a control for a typed value, and the right-click
 * parameter menu that can open it. ParameterMenu::show builds the menu, holds the KeyboardAnchor
 * and shows the menu asynchronously. The "Enter value" item calls openValueField, which hands the
 * anchor to the field and shows the formatted current value. Return runs onSubmit, wired to
 * submit, which parses with parseValueText, checks accepts and writes through write. Refused text
 * makes the field shake around its home bounds on its timer, and when an open field closes,
 * onDismiss releases the anchor.
 */
#include "editor/ValueEntry.h"

#include "editor/art/ArtConstants.h"

#include <cmath>

namespace Vexoran::Editor
{
namespace
{
namespace Palette = Vexoran::Art::Palette;

// The field: the size of a short read-out at the window's scale, in design units of the
// 1800-unit-wide canvas, never below a size the text stays readable at.
constexpr float designFieldWidth = 230.0f, designFieldHeight = 64.0f, canvasWidth = 1800.0f;
// Pixel floors for the field, applied after fieldAreaAt scales the design size.
constexpr int minFieldWidth = 76, minFieldHeight = 22;
// Font height as a share of the field height: a 32-pixel field gets a font about 19.8 pixels high.
constexpr float fontFraction = 0.62f;
constexpr float outlineThickness = 2.0f;

// The shake: a few swings either side, dying away.
constexpr float shakeAmplitude = 7.0f;
constexpr double shakeSwingsPerSecond = 18.0;
// About 60 frames a second while shaking; 320 ms at 18 swings a second is about 5.8 swings.
constexpr int shakeFrameMs = 16;
} // namespace

ValueField::ValueField() : juce::TextEditor ("valueField")
{
    const auto ink = juce::Colour (Palette::darkBrown);
    setMultiLine (false);
    setReturnKeyStartsNewLine (false);
    setScrollbarsShown (false);
    setPopupMenuEnabled (false);
    setJustification (juce::Justification::centred);
    setColour (juce::TextEditor::backgroundColourId, juce::Colour (Palette::lightCream));
    setColour (juce::TextEditor::textColourId, ink);
    setColour (juce::TextEditor::highlightColourId, juce::Colour (Palette::amber));
    setColour (juce::TextEditor::highlightedTextColourId, ink);
    setColour (juce::TextEditor::outlineColourId, juce::Colour (Palette::brown));
    setColour (juce::TextEditor::focusedOutlineColourId, juce::Colour (Palette::brown));
    setColour (juce::CaretComponent::caretColourId, ink);
}

void ValueField::showOver (juce::Rectangle<int> area, const juce::String& text)
{
    // A shake still running would move the field away from its new place, so it is stopped before
    // home is reset.
    stopTimer();
    home = area;
    setBounds (area);
    setIndents (4, 0);
    setFont (juce::Font ((float) area.getHeight() * fontFraction, juce::Font::bold));
    setText (text, false);
    // setFont sets the font only for text added afterwards, so the text already set is given it
    // too.
    applyFontToAllText (getFont());
    setVisible (true);
    toFront (false);
    grabKeyboardFocus();
    selectAll();
}

void ValueField::dismiss()
{
    stopTimer();
    // onDismiss runs only for an open field, so dismissing a hidden field only stops the timer.
    if (isVisible())
    {
        if (onDismiss)
            onDismiss();
        setVisible (false);
    }
}

bool ValueField::keyPressed (const juce::KeyPress& key)
{
    if (key == juce::KeyPress::returnKey)
    {
        // Refused text, or no onSubmit at all, keeps the field open and shakes it; Return is
        // consumed either way.
        if (onSubmit && onSubmit (getText()))
            dismiss();
        else
            shake();
        return true;
    }
    if (key == juce::KeyPress::escapeKey)
    {
        dismiss();
        return true;
    }
    return juce::TextEditor::keyPressed (key);
}

void ValueField::focusLost (FocusChangeType cause)
{
    juce::TextEditor::focusLost (cause);
    // A click elsewhere ends the entry as Escape does: only Return writes.
    dismiss();
}

void ValueField::parentSizeChanged()
{
    // The control it stood over has moved with the new size: the entry ends as Escape ends it.
    dismiss();
}

void ValueField::shake()
{
    // A refusal during a shake restarts it at full amplitude; home stays the place it returns to.
    shakeStartMs = juce::Time::getMillisecondCounterHiRes();
    startTimer (shakeFrameMs);
}

void ValueField::timerCallback()
{
    const auto elapsed = juce::Time::getMillisecondCounterHiRes() - shakeStartMs;
    if (elapsed >= shakeMs)
    {
        stopTimer();
        setBounds (home);
        return;
    }
    const auto fade = 1.0 - elapsed / shakeMs;
    // Example at 80 ms: fade 0.75 and sin(2π·18·0.08) ≈ 0.37, so the offset is 7 × 0.75 × 0.37 ≈
    // 1.9 and the field sits 2 pixels right of home.
    const auto offset = shakeAmplitude * fade * std::sin (juce::MathConstants<double>::twoPi * shakeSwingsPerSecond * elapsed / 1000.0);
    setBounds (home.translated (juce::roundToInt (offset), 0));
}

//==============================================================================
ParameterMenu::ParameterMenu (juce::AudioProcessorEditor& e, juce::AudioProcessorValueTreeState& p, const FormatterMap& f, juce::LookAndFeel& laf)
    : editor (e), parameters (p), formatters (f), lookAndFeel (laf)
{
    // submit decides whether the field closes; every close, whether by Return, Escape or lost
    // focus, releases the anchor.
    field.onSubmit = [this] (const juce::String& text) { return submit (text); };
    field.onDismiss = [this] { anchor.release(); };
    editor.addChildComponent (field);
    // The field is added hidden and shown only by openValueField; the anchor is made visible at
    // once.
    editor.addAndMakeVisible (anchor);
}

ParameterMenu::~ParameterMenu()
{
    // Field and anchor are members here but children of the editor, so they are taken off it
    // before they are destroyed.
    editor.removeChildComponent (&anchor);
    editor.removeChildComponent (&field);
}

juce::Rectangle<int> ParameterMenu::fieldAreaAt (juce::Point<int> centre, int windowWidth)
{
    // Example: a 900-pixel window gives scale 0.5 and a 115 × 32 field; at 450 pixels the scaled
    // size of about 58 × 16 is raised to the 76 × 22 floor.
    const auto scale = (float) windowWidth / canvasWidth;
    const auto w = std::max (minFieldWidth, juce::roundToInt (designFieldWidth * scale));
    const auto h = std::max (minFieldHeight, juce::roundToInt (designFieldHeight * scale));
    return juce::Rectangle<int> (w, h).withCentre (centre);
}

juce::PopupMenu ParameterMenu::build (const juce::String& parameterID, juce::Rectangle<int> fieldArea)
{
    juce::PopupMenu menu;
    menu.setLookAndFeel (&lookAndFeel); // a menu is a window of its own and would take the default look
    // The menu runs asynchronously; the field is a member, so while it lives this object does too
    // and the items may act.
    juce::Component::SafePointer<ValueField> alive (&field);
    menu.addItem (juce::String::fromUTF8 (enterValueItem),
                  [this, alive, parameterID, fieldArea]
                  {
                      if (alive != nullptr)
                          openValueField (parameterID, fieldArea);
                  });
    menu.addItem (resetItem,
                  [this, alive, parameterID]
                  {
                      if (alive != nullptr)
                          resetToDefault (parameterID);
                  });
    appendHostItems (menu, parameterID);
    return menu;
}

const juce::AudioProcessorEditorHostContext* hostContextFor (const juce::Component& component)
{
    for (auto* c = &component; c != nullptr; c = c->getParentComponent())
        if (const auto* window = dynamic_cast<const juce::AudioProcessorEditor*> (c))
            if (const auto* context = window->getHostContext())
                return context;
    return nullptr;
}

void ParameterMenu::appendHostItems (juce::PopupMenu& menu, const juce::String& parameterID)
{
    // The host's previous context menu is dropped on every build; the new one stays in hostMenu so
    // its items can still run after build returns.
    hostMenu.reset();
    const auto* context = hostContextFor (editor);
    auto* parameter = parameters.getParameter (parameterID);
    if (context == nullptr || parameter == nullptr)
        return;

    hostMenu = context->getContextMenuForParameter (parameter);
    if (hostMenu == nullptr)
        return;

    const auto hostItems = hostMenu->getEquivalentPopupMenu();
    // The separator goes in only when the host offers at least one item.
    if (hostItems.getNumItems() == 0)
        return;
    menu.addSeparator();
    for (juce::PopupMenu::MenuItemIterator items (hostItems); items.next();)
        menu.addItem (items.getItem());
}

void ParameterMenu::show (const juce::String& parameterID, juce::Rectangle<int> fieldArea)
{
    field.dismiss();
    auto menu = build (parameterID, fieldArea);

    // As with the scale menu: a menu closes itself at once while no window of the plug-in's has focus.
    if (auto* peer = editor.getPeer(); peer != nullptr && ! peer->isFocused())
        peer->grabFocus();
    // The anchor is held while the menu is up; the async callback below releases it unless the
    // chosen item opened the field.
    anchor.hold();
    juce::Component::SafePointer<juce::Component> alive (&anchor);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&editor).withMousePosition(),
                        [this, alive] (int)
                        {
                            // The chosen item's own action comes after this: only after it is it
                            // known whether a field opened and still wants the keys.
                            juce::MessageManager::callAsync (
                                [this, alive]
                                {
                                    if (alive != nullptr && ! field.isVisible())
                                        anchor.release();
                                });
                        });
}

void ParameterMenu::openValueField (const juce::String& parameterID, juce::Rectangle<int> fieldArea)
{
    auto* parameter = parameters.getParameter (parameterID);
    if (parameter == nullptr)
        return;
    fieldParameter = parameterID;
    // getValue is normalised, so it is turned into the plain value the formatters expect.
    const auto plain = parameter->convertFrom0to1 (parameter->getValue());
    anchor.handTo (field);
    // constrainedWithin moves the area inside the editor, so a field over a control near an edge
    // stays whole.
    field.showOver (fieldArea.constrainedWithin (editor.getLocalBounds()), valueText (formatters, parameters, parameterID, plain));
}

bool ParameterMenu::submit (const juce::String& text)
{
    const auto value = parseValueText (parameters, fieldParameter, text);
    // Text that does not parse, or a value that accepts refuses, returns false and the field
    // shakes.
    if (! value.has_value() || (accepts && ! accepts (fieldParameter, *value)))
        return false;
    if (write)
        write (fieldParameter, *value);
    return true;
}

void ParameterMenu::resetToDefault (const juce::String& parameterID)
{
    // The default is held normalised and written as a plain value; an unknown parameter or an
    // unset write does nothing.
    if (auto* parameter = parameters.getParameter (parameterID); parameter != nullptr && write)
        write (parameterID, parameter->convertFrom0to1 (parameter->getDefaultValue()));
}
} // namespace Vexoran::Editor
