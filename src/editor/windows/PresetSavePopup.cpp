/*
 * Runs the popup that names a preset for saving or renaming. Its name field and buttons are child
 * components that only take input: the popup paints their faces itself from their states, and
 * their focus and state changes repaint it. Positions come from design rectangles in the layout
 * registry, mapped onto a panel centred in the popup. Every edit re-validates the trimmed name
 * through the nameProblem and isNameTaken callbacks, which enable or disable Save. Submit and
 * cancel only report through onSubmit and onCancel. The panel art is loaded on show, reloaded at a
 * larger tier when the panel grows, and released when hidden.
 */
#include "editor/windows/PresetSavePopup.h"

#include "editor/art/ArtLayout.h"
#include "editor/windows/PopupDrawing.h"

#include <array>

namespace Vexoran
{
namespace
{
namespace Texts = SavePopup::Texts;
namespace Design = SavePopup::Design;
namespace Draw = PopupDrawing;

juce::Rectangle<float> rect (Art::DesignRect r) { return { r.x, r.y, r.w, r.h }; }

// Where the two images sit on the settings window's art, whose panel the popup borrows.
constexpr Art::Placement panelPlacement { "settings_bg.png", { 0, 0, 1800, 1355 }, { 0, 0, 1800, 1355 }, Art::settingsCanvas };
constexpr Art::Placement closePlacement { "closebutton.png", Art::Layout::settingsClose, { 1682, 38, 77, 77 }, Art::settingsCanvas };

// Escape, Return and Tab are handled by the popup, so they behave the same whichever button has
// focus. Return on a focused Cancel, for example, cancels instead of submitting.
bool isNavigationKey (const juce::KeyPress& key)
{
    return key.isKeyCode (juce::KeyPress::escapeKey) || key.isKeyCode (juce::KeyPress::returnKey)
           || key.isKeyCode (juce::KeyPress::tabKey);
}

/** Hands a key to the popup a control sits in. */
bool forwardToPopup (juce::Component& control, const juce::KeyPress& key)
{
    // A control outside a PresetSavePopup leaves the key unhandled.
    if (auto* popup = control.findParentComponentOfClass<PresetSavePopup>())
        return popup->keyPressed (key);
    return false;
}

// The popup, not the control, draws focus rings, highlights and sinking faces, so any change in a
// control's focus or state must repaint the whole popup.
void repaintPopup (juce::Component& control)
{
    if (auto* popup = control.findParentComponentOfClass<PresetSavePopup>())
        popup->repaint();
}
} // namespace

//==============================================================================
PresetSavePopup::NameEditor::NameEditor() : juce::TextEditor (Texts::nameFieldTitle)
{
    namespace C = SavePopup::Colours;
    const auto ink = juce::Colour (C::ink);

    setTitle (Texts::nameFieldTitle);
    setMultiLine (false);
    setReturnKeyStartsNewLine (false);
    setTabKeyUsedAsCharacter (false);
    setScrollbarsShown (false);
    // The placeholder is the ink colour at placeholderAlpha, so it reads fainter than a typed
    // name.
    setTextToShowWhenEmpty (Texts::namePlaceholder, ink.withAlpha (C::placeholderAlpha));
    setColour (juce::TextEditor::textColourId, ink);
    setColour (juce::TextEditor::highlightedTextColourId, ink);
    setColour (juce::TextEditor::highlightColourId, juce::Colour (C::selection));
    setColour (juce::CaretComponent::caretColourId, juce::Colour (C::caret));
    // The popup draws the field's frame.
    setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    // The field's text is vertically centred; resized sets the side indents and the font.
    setJustification (juce::Justification::centredLeft);
}

bool PresetSavePopup::NameEditor::keyPressed (const juce::KeyPress& key)
{
    // Only Tab is forwarded, into the popup's focus cycle. Return and Escape stay with the editor
    // and reach onReturnKey and onEscapeKey.
    if (key.isKeyCode (juce::KeyPress::tabKey))
        return forwardToPopup (*this, key);
    return juce::TextEditor::keyPressed (key);
}

void PresetSavePopup::NameEditor::focusGained (FocusChangeType cause)
{
    // The popup draws the field's focus ring from hasKeyboardFocus, so it must repaint when focus
    // arrives or leaves.
    juce::TextEditor::focusGained (cause);
    repaintPopup (*this);
}

void PresetSavePopup::NameEditor::focusLost (FocusChangeType cause)
{
    juce::TextEditor::focusLost (cause);
    repaintPopup (*this);
}

//==============================================================================
PresetSavePopup::HitButton::HitButton (const juce::String& name) : juce::Button (name) {}

bool PresetSavePopup::HitButton::keyPressed (const juce::KeyPress& key)
{
    // Other keys keep juce::Button's own handling.
    if (isNavigationKey (key))
        return forwardToPopup (*this, key);
    return juce::Button::keyPressed (key);
}

void PresetSavePopup::HitButton::focusGained (FocusChangeType cause)
{
    juce::Button::focusGained (cause);
    repaintPopup (*this);
}

void PresetSavePopup::HitButton::focusLost (FocusChangeType cause)
{
    juce::Button::focusLost (cause);
    repaintPopup (*this);
}

// Hover and press changes move the highlight and the sunken body that the popup paints.
void PresetSavePopup::HitButton::buttonStateChanged() { repaintPopup (*this); }

//==============================================================================
PresetSavePopup::PresetSavePopup (const Editor::LayoutRegistry& layoutRegistry, Art::ArtSource& source)
    : saveButton (Texts::saveLabel),
      cancelButton (Texts::cancelLabel),
      closeButton (Texts::closeLabel),
      background (Art::Sprite::fromPlacement (panelPlacement)),
      closeArt (Art::Sprite::fromPlacement (closePlacement)),
      layout (layoutRegistry),
      artSource (source)
{
    setTitle (Texts::saveTitle);
    setOpaque (false);
    // The popup never takes focus itself. Its keys arrive from the field and buttons through
    // forwardToPopup.
    setWantsKeyboardFocus (false);

    saveButton.setButtonText (Texts::saveLabel);
    cancelButton.setButtonText (Texts::cancelLabel);
    closeButton.setTitle (Texts::closeLabel);
    // Without focus, the close button is reached only by the mouse; moveFocus also leaves it out.
    closeButton.setWantsKeyboardFocus (false); // not in the Tab cycle

    // Each edit re-validates, so Save's enabled state and the warning follow the text.
    nameEditor.onTextChange = [this] { validate(); };
    nameEditor.onReturnKey = [this] { submit(); };
    nameEditor.onEscapeKey = [this] { cancel(); };
    saveButton.onClick = [this] { submit(); };
    cancelButton.onClick = [this] { cancel(); };
    closeButton.onClick = [this] { cancel(); };

    addAndMakeVisible (nameEditor);
    addAndMakeVisible (saveButton);
    addAndMakeVisible (cancelButton);
    addAndMakeVisible (closeButton);

    // An empty field starts with Save disabled.
    validate();
}

PresetSavePopup::~PresetSavePopup() = default;

void PresetSavePopup::registerLayoutItems (Editor::LayoutRegistry& registry)
{
    namespace L = Art::Layout;
    // Only these three items come from the registry; itemBounds finds them by name, and the close
    // button is placed by closeButtonBounds.
    registry.add (SavePopup::Items::nameField, nullptr, rect (L::popupNameField));
    registry.add (SavePopup::Items::saveButton, nullptr, rect (L::popupSaveButton));
    registry.add (SavePopup::Items::cancelButton, nullptr, rect (L::popupCancelButton));
}

//==============================================================================
void PresetSavePopup::show (const juce::String& initialText, bool rename)
{
    // The mode and label are set before validate, which repaints with them.
    renameMode = rename;
    buttonText = rename ? Texts::renameLabel : Texts::saveLabel;
    setTitle (rename ? Texts::renameTitle : Texts::saveTitle);
    saveButton.setButtonText (buttonText);
    nameEditor.setText (initialText, false);
    validate();

    // Art released on hiding is loaded again here, at the tier the current size needs.
    if (! background.isLoaded() || ! closeArt.isLoaded())
        loadArt (neededArtScale());

    // The popup is shown and raised before the field takes focus. selectAll then makes the first
    // keystroke replace the initial name.
    setVisible (true);
    toFront (false);
    nameEditor.grabKeyboardFocus();
    nameEditor.selectAll();
}

// Example: "  Bass  " is checked and submitted as "Bass".
juce::String PresetSavePopup::getTrimmedText() const { return nameEditor.getText().trim(); }

juce::String PresetSavePopup::getPanelTitle() const { return renameMode ? Texts::renamePanelTitle : Texts::savePanelTitle; }

void PresetSavePopup::validate()
{
    const auto text = getTrimmedText();
    warning = {};
    // nameProblem takes precedence, and isNameTaken is asked only without it. An empty name gets
    // no warning but still cannot be submitted.
    if (text.isNotEmpty() && nameProblem != nullptr)
        warning = nameProblem (text);
    else if (text.isNotEmpty() && isNameTaken != nullptr && isNameTaken (text))
        warning = Texts::nameTaken;
    // Any warning, including one from nameProblem, sets nameTaken, which is what makes paint show
    // it.
    nameTaken = warning.isNotEmpty();
    canSubmit = text.isNotEmpty() && ! nameTaken;
    saveButton.setEnabled (canSubmit);
    repaint();
}

void PresetSavePopup::submit()
{
    // Return reaches submit even while Save is disabled, so the name is checked again here and
    // onSubmit only ever gets a name that passed.
    validate();
    if (canSubmit && onSubmit != nullptr)
        onSubmit (getTrimmedText());
}

void PresetSavePopup::cancel()
{
    if (onCancel != nullptr)
        onCancel();
}

//==============================================================================
void PresetSavePopup::setArt (juce::Image panelArt, juce::Image closeImage)
{
    background.image = std::move (panelArt);
    closeArt.image = std::move (closeImage);
    // A zero scale marks art that loadArt did not load, so resized never replaces it with a larger
    // tier.
    loadedArtScale = 0.0f;
    repaint();
}

void PresetSavePopup::releaseArt()
{
    background.image = {};
    closeArt.image = {};
    // With the scale at zero, no tier upgrade runs until loadArt sets a scale again.
    loadedArtScale = 0.0f;
}

float PresetSavePopup::neededArtScale() const
{
    // The panel art is as wide as the settings window's, and is drawn panel-wide.
    auto display = juce::Component::getApproximateScaleFactorForComponent (this);
    if (auto* peer = getPeer())
        display *= (float) peer->getPlatformScaleFactor();
    // The tier depends on the panel's pixel width, since the art is drawn across the whole panel.
    return Art::artScale ((float) getPanelBounds().getWidth(), Art::sanitiseDisplayScale (display));
}

void PresetSavePopup::loadArt (float scale)
{
    // The panel art is loaded at the needed scale and the close art at full size. The scale is
    // recorded so resized can tell when a larger tier is needed.
    background.image = Art::loadScaled (artSource.lookup (SavePopup::ArtNames::panel), scale);
    closeArt.image = Art::loadFull (artSource.lookup (SavePopup::ArtNames::close));
    loadedArtScale = scale;
}

void PresetSavePopup::visibilityChanged()
{
    // Hiding releases both images; show loads them again.
    if (! isVisible())
        releaseArt();
}

//==============================================================================
juce::Rectangle<int> PresetSavePopup::panelBoundsFor (int width, int height) noexcept
{
    using Editor::roundEven;
    const auto w = (double) width, h = (double) height;
    // narrow is the smaller of widthShare of the width and minimumWidth. wide raises it to at
    // least widthFloorShare of the width.
    const auto narrow = juce::jmin (roundEven (Design::widthShare * w), (int) Design::minimumWidth);
    const auto wide = juce::jmax (narrow, roundEven (Design::widthFloorShare * w));
    // The width is then capped so the panel, at the design's aspect, is no taller than heightShare
    // of the height; a short window narrows the panel.
    const auto panelWidth = juce::jmin (wide, roundEven (Design::heightShare * h * Design::width / Design::height));
    // A zero or negative size gives an empty panel. paint then draws only the veil, and the
    // controls get empty bounds.
    if (panelWidth <= 0)
        return {};

    // The height follows the design's aspect, and the panel is centred using integer halves.
    const auto panelHeight = roundEven (panelWidth * (double) Design::height / Design::width);
    return { width / 2 - panelWidth / 2, height / 2 - panelHeight / 2, panelWidth, panelHeight };
}

juce::Rectangle<int> PresetSavePopup::designToBounds (juce::Rectangle<float> design) const noexcept
{
    const auto panel = getPanelBounds();
    if (panel.isEmpty())
        return {};
    // Design coordinates are scaled to the panel's size and then shifted to its position. An empty
    // panel gives empty bounds for every item.
    return Editor::toBounds (design, Design::width, Design::height, panel.getWidth(), panel.getHeight()) + panel.getPosition();
}

juce::Rectangle<int> PresetSavePopup::itemBounds (const juce::String& item) const { return designToBounds (layout.find (item)); }

juce::Rectangle<int> PresetSavePopup::getWarningBounds() const noexcept { return designToBounds (rect (Design::warningLine)); }

void PresetSavePopup::resized()
{
    const auto panel = getPanelBounds();
    // s is panel pixels per design unit, and it scales the field's indent and font.
    const auto s = (float) panel.getWidth() / Design::width;

    nameEditor.setBounds (itemBounds (SavePopup::Items::nameField));
    saveButton.setBounds (itemBounds (SavePopup::Items::saveButton));
    cancelButton.setBounds (itemBounds (SavePopup::Items::cancelButton));
    closeButton.setBounds (panel.isEmpty() ? juce::Rectangle<int>() : Draw::closeButtonBounds (panel));

    const auto indent = Editor::roundEven (Design::nameIndent * s);
    // The font is kept at least 1 pixel high, so a tiny panel still gets a valid font.
    const juce::Font font (juce::jmax (1.0f, Design::nameFont * s));
    nameEditor.setIndents (indent, indent);
    nameEditor.setFont (font);
    // setFont only affects text typed later, so the existing text is re-fonted too.
    nameEditor.applyFontToAllText (font);

    // A popup that grew while open gets its art at the larger tier.
    if (isVisible() && loadedArtScale > 0.0f && neededArtScale() > loadedArtScale)
        loadArt (neededArtScale());
}

//==============================================================================
void PresetSavePopup::paint (juce::Graphics& g)
{
    // The veil covers the whole popup, including outside the panel, where a click cancels.
    Draw::drawBackdrop (g, getLocalBounds().toFloat());

    const auto panel = getPanelBounds();
    if (panel.isEmpty())
        return;

    const auto& panelArt = background.image;
    const auto s = (float) panel.getWidth() / Design::width;

    Draw::drawPanel (g, panel.toFloat(), panelArt);
    Draw::drawTitleTab (g, panel.toFloat(), getPanelTitle(), panelArt);
    // The close button draws from the child button's hover and press states.
    Draw::drawCloseButton (g, closeButton.getBounds().toFloat(), closeArt.image, closeButton.isOver(), closeButton.isDown());

    Draw::FaceState field;
    // The name field is drawn as a plain face behind the transparent editor, with a focus ring
    // while the editor or a child of it has focus.
    field.focused = nameEditor.hasKeyboardFocus (true);
    Draw::drawButtonFace (g, nameEditor.getBounds().toFloat(), field, panelArt);

    if (nameTaken)
    {
        g.setColour (juce::Colour (SavePopup::Colours::warning));
        g.setFont (Draw::displayFont (Design::warningFont * s));
        g.drawText (warning, getWarningBounds().toFloat(), juce::Justification::centredLeft, false);
    }

    // Cancel is a plain face and Save the accent face.
    paintButton (g, cancelButton, false);
    paintButton (g, saveButton, true);
}

void PresetSavePopup::paintButton (juce::Graphics& g, HitButton& button, bool accent)
{
    const auto bounds = button.getBounds().toFloat();
    Draw::FaceState face;
    face.kind = accent ? Draw::FaceState::Kind::accent : Draw::FaceState::Kind::plain;
    face.enabled = button.isEnabled();
    // Holding the button down keeps it highlighted even after the pointer leaves it.
    face.highlighted = button.isOver() || button.isDown();
    face.pressed = button.isDown();
    // Only the button's own focus counts, so the ring follows Tab moves.
    face.focused = button.hasKeyboardFocus (false);
    Draw::drawButtonFace (g, bounds, face, background.image);

    const auto s = (float) getPanelBounds().getWidth() / Design::width;
    Draw::drawButtonLabel (g, bounds, button.getButtonText(), Design::labelFont * s, face.enabled);
}

//==============================================================================
void PresetSavePopup::mouseDown (const juce::MouseEvent& e)
{
    // A click on the backdrop dismisses; a click on the panel itself does nothing.
    if (! getPanelBounds().contains (e.getPosition()))
        cancel();
}

bool PresetSavePopup::keyPressed (const juce::KeyPress& key)
{
    // Escape always cancels, whichever control has focus.
    if (key.isKeyCode (juce::KeyPress::escapeKey))
    {
        cancel();
        return true;
    }
    if (key.isKeyCode (juce::KeyPress::returnKey))
    {
        // Return on Cancel cancels. Anywhere else it submits, and submit checks the name again.
        if (cancelButton.hasKeyboardFocus (false))
            cancel();
        else
            submit();
        return true;
    }
    if (key.isKeyCode (juce::KeyPress::tabKey))
    {
        // Shift-Tab walks backwards through the same cycle.
        moveFocus (key.getModifiers().isShiftDown() ? -1 : 1);
        return true;
    }
    return false;
}

void PresetSavePopup::moveFocus (int direction)
{
    const std::array<juce::Component*, 3> order { &nameEditor, &saveButton, &cancelButton };
    const auto count = (int) order.size();

    // Starting just outside the range means that with nothing focused, Tab lands on the name field
    // and Shift-Tab on Cancel.
    int index = direction > 0 ? -1 : count;
    for (int i = 0; i < count; ++i)
        if (order[(size_t) i]->hasKeyboardFocus (true))
            index = i;

    for (int step = 0; step < count; ++step)
    {
        // Adding count keeps the index non-negative when stepping back: from 0, (0 − 1 + 3) % 3 =
        // 2.
        index = (index + direction + count) % count;
        // Disabled controls are skipped. With an invalid name, Tab from the field passes over Save
        // to Cancel. If every control is disabled, focus stays where it is.
        if (order[(size_t) index]->isEnabled())
        {
            order[(size_t) index]->grabKeyboardFocus();
            return;
        }
    }
}
} // namespace Vexoran
