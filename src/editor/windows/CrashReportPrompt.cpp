/*
 * A modal card asking whether to send a crash report, which its owner moves through the offer,
 * sending, sent and failed states. layOut builds every rectangle in card coordinates scaled by a
 * unit (card width divided by unitsAcross), then centres the card and shifts the rectangles onto
 * it. paint draws from that layout and re-registers each clickable area with its action in hits,
 * and mouseUp looks the action up from the press and release points. Actions only forward to the
 * onDismiss, onSend and onNeverAsk callbacks. Every setter that changes text, state or preview
 * visibility runs layOut again, because the body height, the note field and the button count
 * depend on them.
 */
#include "editor/windows/CrashReportPrompt.h"

namespace Vexoran
{
namespace
{
namespace Texts = CrashPrompt::Texts;
namespace Design = CrashPrompt::Design;
namespace C = CrashPrompt::Colours;
namespace Draw = PopupDrawing;

juce::Colour colour (uint32_t argb) { return juce::Colour (argb); }

// Clamped to at least one so a tiny window never asks for a zero or negative font height.
juce::Font bodyFont (float height) { return juce::Font (juce::jmax (1.0f, height)); }
} // namespace

//==============================================================================
CrashReportPrompt::CrashReportPrompt() : reportNote (Texts::noteTitle), reportPreview (Texts::previewTitle)
{
    setTitle (Texts::accessibleTitle);
    setOpaque (false);
    setWantsKeyboardFocus (true);

    const auto ink = colour (Draw::Colours::ink);

    reportNote.setTitle (Texts::noteTitle);
    reportNote.setMultiLine (true, true);
    // Return is left to the prompt instead of breaking the line.
    reportNote.setReturnKeyStartsNewLine (false);
    reportNote.setScrollbarsShown (false);
    reportNote.setInputRestrictions (Design::noteMaxLength);
    reportNote.setTextToShowWhenEmpty (Texts::noteHint, ink.withAlpha (C::hintAlpha));
    // Escape and Return reach the prompt, which owns them.
    reportNote.setEscapeAndReturnKeysConsumed (false);
    reportNote.setColour (juce::TextEditor::textColourId, ink);
    reportNote.setColour (juce::TextEditor::highlightedTextColourId, ink);
    reportNote.setColour (juce::TextEditor::highlightColourId, colour (C::selection));
    reportNote.setColour (juce::CaretComponent::caretColourId, colour (C::caret));
    // The prompt draws the field's face under it.
    reportNote.setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    reportNote.setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    reportNote.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    // The prompt paints around the field, so each edit repaints the prompt as well.
    reportNote.onTextChange = [this] { repaint(); };
    addAndMakeVisible (reportNote);

    reportPreview.setTitle (Texts::previewTitle);
    reportPreview.setMultiLine (true, true);
    reportPreview.setReadOnly (true);
    reportPreview.setScrollbarsShown (true);
    reportPreview.setCaretVisible (false);
    reportPreview.setColour (juce::TextEditor::textColourId, ink);
    reportPreview.setColour (juce::TextEditor::highlightedTextColourId, ink);
    reportPreview.setColour (juce::TextEditor::highlightColourId, colour (C::selection));
    reportPreview.setColour (juce::TextEditor::backgroundColourId, colour (C::previewBackground));
    reportPreview.setColour (juce::TextEditor::outlineColourId, colour (C::previewOutline));
    reportPreview.setColour (juce::TextEditor::focusedOutlineColourId, colour (C::previewOutline));
    // Added hidden; layOut shows it only when it has been given room.
    addChildComponent (reportPreview);
}

CrashReportPrompt::~CrashReportPrompt() = default;

//==============================================================================
void CrashReportPrompt::setState (State newState)
{
    state = newState;
    const auto offer = state == State::offer;
    if (! offer && reportNote.hasKeyboardFocus (true) && isShowing())
        grabKeyboardFocus(); // Escape keeps working once the field is gone
    // Disabled as well as hidden so it cannot take focus outside the offer state.
    reportNote.setEnabled (offer);
    reportNote.setVisible (offer);
    // The state decides whether the note, toggle and link exist and how many buttons there are, so
    // the layout is rebuilt.
    layOut();
    repaint();
}

void CrashReportPrompt::setReportText (const juce::String& text)
{
    reportText = text;
    // Set without a change notification.
    reportPreview.setText (text, false);
}

void CrashReportPrompt::setOverrides (const juce::String& title, const juce::String& body)
{
    titleOverride = title;
    bodyOverride = body;
    layOut();
    repaint();
}

void CrashReportPrompt::setReference (const juce::String& newReference)
{
    reference = newReference;
    layOut();
    repaint();
}

void CrashReportPrompt::setArt (const juce::Image& newBackground, const juce::Image& closeButton)
{
    background = newBackground;
    closeArt = closeButton;
    repaint();
}

//==============================================================================
juce::String CrashReportPrompt::getHeading() const
{
    // Setting a title override switches the heading for every state, not just offer.
    return titleOverride.isNotEmpty() ? Texts::manualHeading : Texts::crashHeading;
}

juce::String CrashReportPrompt::getTitleText() const
{
    switch (state)
    {
        case State::sending: return Texts::sendingTitle;
        case State::sent: return Texts::sentTitle;
        case State::failed: return Texts::failedTitle;
        case State::offer: break;
    }
    // Overrides apply only in the offer state; the other states always show their fixed texts.
    return titleOverride.isNotEmpty() ? titleOverride : juce::String (Texts::offerTitle);
}

juce::String CrashReportPrompt::getBodyText() const
{
    switch (state)
    {
        case State::sending: return Texts::sendingBody;
        // The reference line is appended only when a reference has been set.
        case State::sent: return juce::String (Texts::sentBody) + (reference.isNotEmpty() ? Texts::referencePrefix + reference : juce::String());
        case State::failed: return Texts::failedBody;
        case State::offer: break;
    }
    return bodyOverride.isNotEmpty() ? bodyOverride : juce::String (Texts::offerBody);
}

juce::Colour CrashReportPrompt::getBodyColour() const noexcept
{
    return colour (state == State::sent ? C::sentBody : C::body);
}

juce::StringArray CrashReportPrompt::getButtonLabels() const
{
    juce::StringArray labels;
    for (const auto& button : buttons())
        labels.add (button.label);
    return labels;
}

// Labels, bounds and actions come from the current state and layout, so callers must use them
// after layOut. Offer has two buttons; the other states have one in the rightButton slot.
std::vector<CrashReportPrompt::ButtonSpec> CrashReportPrompt::buttons() const
{
    switch (state)
    {
        case State::offer:
            return { { Texts::notNow, false, layout.leftButton, &CrashReportPrompt::dismiss },
                     { Texts::sendReport, true, layout.rightButton, &CrashReportPrompt::send } };
        case State::sending:
        case State::sent: return { { Texts::close, false, layout.rightButton, &CrashReportPrompt::dismiss } };
        case State::failed: return { { Texts::tryAgain, true, layout.rightButton, &CrashReportPrompt::send } };
    }
    return {};
}

//==============================================================================
int CrashReportPrompt::cardWidthFor (int width) noexcept
{
    // Width is max(min(round(widthShare·w), minimumWidth), round(widthFloorShare·w)), with
    // negative widths treated as 0. The width share applies until it reaches minimumWidth, and the
    // floor share wins whenever it gives more.
    const auto w = (double) juce::jmax (0, width);
    const auto narrow = juce::jmin (juce::roundToInt (Design::widthShare * w), (int) Design::minimumWidth);
    return juce::jmax (narrow, juce::roundToInt (Design::widthFloorShare * w));
}

float CrashReportPrompt::unit() const noexcept { return (float) layout.card.getWidth() / Design::unitsAcross; }

juce::TextLayout CrashReportPrompt::bodyLayout (float width) const
{
    // Uses cardWidthFor instead of unit() because layOut calls this after resetting layout, while
    // layout.card is still empty.
    const auto u = (float) cardWidthFor (getWidth()) / Design::unitsAcross;
    juce::AttributedString text;
    text.setText (getBodyText());
    text.setFont (bodyFont (Design::bodyFont * u));
    text.setColour (getBodyColour());
    text.setJustification (juce::Justification::topLeft);
    text.setWordWrap (juce::AttributedString::byWord);
    juce::TextLayout result;
    result.createLayout (text, juce::jmax (1.0f, width));
    return result;
}

void CrashReportPrompt::layOut()
{
    // Reset so any area not laid out in this pass stays empty, which hides the preview and the
    // offer-only controls.
    layout = {};
    const auto cardWidth = cardWidthFor (getWidth());
    const auto maxHeight = juce::roundToInt (Design::heightShare * getHeight());
    const auto offer = state == State::offer;

    // With no room, the card stays empty, so paint draws only the backdrop and registers no hits.
    if (cardWidth <= 0 || maxHeight <= 0)
    {
        reportNote.setBounds ({});
        reportPreview.setVisible (false);
        return;
    }

    const auto u = (float) cardWidth / Design::unitsAcross;
    const auto px = [u] (float units) { return juce::roundToInt (units * u); };
    const auto left = px (Design::side);
    const auto innerWidth = juce::jmax (0, cardWidth - 2 * left);

    // Built in card coordinates from the top, then moved onto the centred card.
    auto y = px (Design::contentTop);
    layout.title = { left, y, innerWidth, px (Design::titleHeight) };
    y = layout.title.getBottom() + px (Design::titleGap);

    // Height of the body text wrapped at the inner width, rounded up to whole pixels.
    const auto bodyHeight = (int) std::ceil (bodyLayout ((float) innerWidth).getHeight());
    layout.body = { left, y, innerWidth, bodyHeight };
    y = layout.body.getBottom() + px (Design::bodyGap);

    if (offer)
    {
        layout.note = { left, y, innerWidth, px (Design::noteHeight) };
        y = layout.note.getBottom() + px (Design::noteGap);

        const auto toggleText = previewShown ? Texts::hidePreview : Texts::showPreview;
        const auto toggleWidth = (int) std::ceil (Draw::displayFont (Design::toggleFont * u).getStringWidthFloat (toggleText))
                                 + 2 * px (Design::linkPadding);
        // Starts one padding left of the content edge; paint trims that padding back off, so the
        // text lines up with the body.
        layout.toggle = { left - px (Design::linkPadding), y, juce::jmin (toggleWidth, innerWidth), px (Design::toggleHeight) };
        y = layout.toggle.getBottom();
    }

    // Space kept below the preview for the buttons, the link in offer state and the bottom margin.
    const auto tail = px (Design::buttonsGap) + px (Design::buttonHeight)
                      + (offer ? px (Design::linkGap) + px (Design::linkHeight) : 0) + px (Design::bottom);

    if (offer && previewShown)
    {
        const auto top = y + px (Design::toggleGap);
        const auto wanted = juce::jmax (px (Design::previewHeight), Design::previewMinimumPixels);
        // The preview shrinks to whatever fits under maxHeight. For example, with maxHeight 400,
        // top 250 and tail 120 it gets 30 pixels even if 200 are wanted; at zero or below it is
        // left out.
        const auto height = juce::jmin (wanted, maxHeight - top - tail);
        if (height > 0)
        {
            layout.preview = { left, top, innerWidth, height };
            y = layout.preview.getBottom();
        }
    }

    y += px (Design::buttonsGap);
    const auto buttonHeight = px (Design::buttonHeight);
    if (offer)
    {
        // For example, innerWidth 301 with spacing 20 gives half 140; the right button starts at
        // left + 161, so the odd pixel widens the gap.
        const auto half = (innerWidth - px (Design::buttonSpacing)) / 2;
        layout.leftButton = { left, y, half, buttonHeight };
        layout.rightButton = { left + innerWidth - half, y, half, buttonHeight };
    }
    else
    {
        const auto width = juce::jmin (juce::roundToInt (Design::singleButtonShare * cardWidth), innerWidth);
        // A single button is centred on the card, capped at the inner width.
        layout.rightButton = { (cardWidth - width) / 2, y, width, buttonHeight };
    }
    y += buttonHeight;

    if (offer)
    {
        y += px (Design::linkGap);
        const auto linkWidth = (int) std::ceil (bodyFont (Design::linkFont * u).getStringWidthFloat (Texts::neverAsk))
                               + 2 * px (Design::linkPadding);
        layout.link = { (cardWidth - linkWidth) / 2, y, linkWidth, px (Design::linkHeight) };
        y = layout.link.getBottom();
    }
    y += px (Design::bottom);

    // Capped at maxHeight; paint clips whatever runs past the card's bottom.
    const auto cardHeight = juce::jmin (y, maxHeight);
    const auto origin = juce::Point<int> ((getWidth() - cardWidth) / 2, (getHeight() - cardHeight) / 2);
    layout.card = { origin.x, origin.y, cardWidth, cardHeight };
    // Only areas that were laid out are shifted from card coordinates onto the centred card.
    for (auto* r : { &layout.title, &layout.body, &layout.note, &layout.toggle, &layout.preview, &layout.link, &layout.leftButton,
                     &layout.rightButton })
        if (! r->isEmpty())
            *r += origin;
    layout.close = Draw::closeButtonBounds (layout.card);

    const auto noteFont = bodyFont (Design::noteFont * u);
    reportNote.setBounds (layout.note);
    reportNote.setIndents (px (Design::noteIndent), px (Design::noteIndent) / 2);
    reportNote.setFont (noteFont);
    // setFont only affects text typed from now on, so the existing text is restyled too.
    reportNote.applyFontToAllText (noteFont);

    const juce::Font previewFont (juce::Font::getDefaultMonospacedFontName(), juce::jmax (1.0f, Design::previewFont * u), juce::Font::plain);
    reportPreview.setBounds (layout.preview);
    reportPreview.setFont (previewFont);
    reportPreview.applyFontToAllText (previewFont);
    // Visible only when this pass gave the preview room: the preview is on, the state is offer,
    // and there is space.
    reportPreview.setVisible (! layout.preview.isEmpty());
}

void CrashReportPrompt::resized() { layOut(); }

//==============================================================================
void CrashReportPrompt::dismiss()
{
    // The owner's callbacks are optional; with none set, the action does nothing.
    if (onDismiss != nullptr)
        onDismiss();
}

void CrashReportPrompt::send()
{
    if (onSend != nullptr)
        onSend (reportNote.getText().trim());
}

void CrashReportPrompt::togglePreview()
{
    // Showing the preview changes the card height, so the layout is rebuilt before repainting.
    previewShown = ! previewShown;
    layOut();
    repaint();
}

void CrashReportPrompt::neverAsk()
{
    if (onNeverAsk != nullptr)
        onNeverAsk();
}

//==============================================================================
bool CrashReportPrompt::isHovered (juce::Rectangle<int> area) const noexcept { return area.toFloat().contains (hoverPoint); }

bool CrashReportPrompt::isPressed (juce::Rectangle<int> area) const noexcept
{
    // Drawn as pressed only while the press began inside the area and the pointer is still in it.
    return area.toFloat().contains (pressPoint) && area.toFloat().contains (hoverPoint);
}

void CrashReportPrompt::paint (juce::Graphics& g)
{
    // Hit areas are rebuilt on every paint so they always match the current state and layout;
    // until the first paint, no click finds an action.
    hits.clear();
    Draw::drawBackdrop (g, getLocalBounds().toFloat());

    const auto card = layout.card.toFloat();
    if (card.isEmpty())
        return;

    const auto u = unit();
    Draw::drawPanel (g, card, background);
    Draw::drawTitleTab (g, card, getHeading(), background);
    Draw::drawCloseButton (g, layout.close.toFloat(), closeArt, isHovered (layout.close), isPressed (layout.close));
    // Registered before the clip below, so the close button stays clickable even on a cut-off
    // card.
    hits.add (layout.close, [this] { dismiss(); });

    // A card too short for its content cuts it off at its bottom frame.
    juce::Graphics::ScopedSaveState clip (g);
    g.reduceClipRegion (layout.card);

    g.setColour (colour (C::title));
    g.setFont (Draw::displayFont (Design::titleFont * u));
    g.drawText (getTitleText(), layout.title.toFloat(), juce::Justification::centredLeft, true);

    bodyLayout ((float) layout.body.getWidth()).draw (g, layout.body.toFloat());

    if (state == State::offer)
    {
        Draw::FaceState field;
        field.focused = reportNote.hasKeyboardFocus (true);
        // The prompt draws the note field's face, showing focus, beneath the transparent editor.
        Draw::drawButtonFace (g, layout.note.toFloat(), field, background);

        const auto hovered = isHovered (layout.toggle);
        g.setColour (colour (hovered ? C::toggleHovered : C::toggle));
        g.setFont (Draw::displayFont (Design::toggleFont * u));
        g.drawText (previewShown ? Texts::hidePreview : Texts::showPreview,
                    layout.toggle.toFloat().withTrimmedLeft (Design::linkPadding * u), juce::Justification::centredLeft, false);
        hits.add (layout.toggle, [this] { togglePreview(); });
    }

    for (const auto& button : buttons())
    {
        paintButton (g, button);
        // The member-function pointer is captured by value, so the action does not depend on the
        // temporary button list.
        hits.add (button.bounds, [this, action = button.action] { (this->*action)(); });
    }

    if (state == State::offer)
    {
        const auto hovered = isHovered (layout.link);
        auto font = bodyFont (Design::linkFont * u);
        font.setUnderline (true);
        g.setColour (colour (hovered ? C::linkHovered : C::link));
        g.setFont (font);
        g.drawText (Texts::neverAsk, layout.link.toFloat(), juce::Justification::centred, false);
        hits.add (layout.link, [this] { neverAsk(); });
    }
}

void CrashReportPrompt::paintButton (juce::Graphics& g, const ButtonSpec& button)
{
    Draw::FaceState face;
    face.kind = button.primary ? Draw::FaceState::Kind::accent : Draw::FaceState::Kind::plain;
    face.highlighted = isHovered (button.bounds);
    face.pressed = isPressed (button.bounds);
    Draw::drawButtonFace (g, button.bounds.toFloat(), face, background);
    Draw::drawButtonLabel (g, Draw::faceBody (button.bounds.toFloat(), face.pressed), button.label, Design::labelFont * unit(), true);
}

//==============================================================================
void CrashReportPrompt::mouseMove (const juce::MouseEvent& e)
{
    hoverPoint = e.position;
    repaint();
}

void CrashReportPrompt::mouseEnter (const juce::MouseEvent& e) { mouseMove (e); }

void CrashReportPrompt::mouseExit (const juce::MouseEvent&)
{
    // Moves the hover point outside every area so nothing stays highlighted.
    hoverPoint = HitAreas::nowhere();
    repaint();
}

void CrashReportPrompt::mouseDown (const juce::MouseEvent& e)
{
    pressPoint = hoverPoint = e.position;
    repaint();
}

void CrashReportPrompt::mouseDrag (const juce::MouseEvent& e)
{
    hoverPoint = e.position;
    repaint();
}

void CrashReportPrompt::mouseUp (const juce::MouseEvent& e)
{
    const auto press = pressPoint, release = e.position;
    // The press is cleared and the repaint requested before the action runs, because the action
    // may destroy the prompt.
    pressPoint = HitAreas::nowhere();
    hoverPoint = release;
    repaint();

    // The action may close the prompt or delete it: nothing of this prompt is used after it.
    if (auto action = hits.find (press, release))
    {
        action();
        return;
    }

    const auto card = layout.card.toFloat();
    // Dismisses only when both the press and the release fall outside the card; a drag that starts
    // in the card and ends outside keeps the prompt open.
    if (getLocalBounds().toFloat().contains (press) && ! card.contains (press) && ! card.contains (release))
        dismiss();
}

bool CrashReportPrompt::keyPressed (const juce::KeyPress& key)
{
    // The prompt is modal over the editor: no key reaches the controls under it.
    if (key.isKeyCode (juce::KeyPress::escapeKey))
        dismiss();
    // Every key is reported as handled, Escape included.
    return true;
}
} // namespace Vexoran
