/*
 * Shows a modal card offering an update, with Later, Download and a Skip link. setVersions and
 * setNotes store trimmed or cleaned text and call layOut. layOut stacks the title, version line,
 * explanation, optional notes, centred buttons and link in card-relative pixels scaled from the
 * component width, then centres the card. paint draws from that layout and rebuilds the click
 * areas each time. The mouse handlers keep hover and press points that drive the button looks, and
 * mouseUp runs the area under the pointer. The choice is reported through onLater, onDownload
 * (with the stored URL) and onSkip.
 */
#include "editor/windows/UpdatePrompt.h"

#include "editor/windows/PopupDrawing.h"

namespace Vexoran
{
namespace
{
namespace Texts = UpdatePromptDesign::Texts;
namespace Limits = UpdatePromptDesign::Limits;
namespace Design = UpdatePromptDesign::Design;
namespace C = UpdatePromptDesign::Colours;

juce::Colour colour (uint32_t argb) { return juce::Colour (argb); }

// Only these four count as white space; every other character goes to the isPrintable test.
bool isWhiteSpace (juce::juce_wchar c) noexcept { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool isPrintable (juce::juce_wchar c) noexcept { return c >= Limits::firstPrintable && c <= Limits::lastPrintable; }

/** A size scaled with the card and kept within its limits. */
float limited (float size, float scale, float lowest, float highest) { return juce::jlimit (lowest, highest, size * scale); }
} // namespace

//==============================================================================
UpdatePrompt::UpdatePrompt()
{
    setTitle (Texts::accessibleTitle);
    setOpaque (false);
    setWantsKeyboardFocus (true);
}

UpdatePrompt::~UpdatePrompt() = default;

void UpdatePrompt::setVersions (const juce::String& installed, const juce::String& latest)
{
    installedVersion = installed.trim();
    latestVersion = latest.trim();
    layOut();
    repaint();
}

void UpdatePrompt::setDownloadUrl (const juce::String& url) { downloadUrl = url.trim(); }

void UpdatePrompt::setNotes (const juce::String& text)
{
    // The notes set the notes paragraph's height, so the layout must be redone before the repaint.
    notes = cleanNotes (text);
    layOut();
    repaint();
}

// Collapses each run of white space to one space and drops characters outside the printable range.
// For example "  New\n\n  filter\t" becomes "New filter". Text longer than notesLength is cut to
// notesCut characters, its trailing spaces are trimmed and the ellipsis is added.
juce::String UpdatePrompt::cleanNotes (const juce::String& text)
{
    juce::String result;
    bool spacePending = false;
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        if (isWhiteSpace (c))
        {
            // White space before the first kept character leaves nothing pending, so no leading
            // space appears. Trailing white space is never written because nothing follows it.
            spacePending = result.isNotEmpty();
            continue;
        }
        // A dropped character leaves spacePending as it was, so "a \x01 b" still becomes "a b".
        if (! isPrintable (c))
            continue;
        if (spacePending)
            result << ' ';
        spacePending = false;
        result << (char) c;
    }

    if (result.length() > Limits::notesLength)
        result = result.substring (0, Limits::notesCut).trimEnd() + Texts::ellipsis;
    return result;
}

juce::String UpdatePrompt::getVersionLine() const { return Texts::installed + installedVersion + Texts::latest + latestVersion; }

//==============================================================================
int UpdatePrompt::cardWidthFor (int width) noexcept
{
    // The share of the width, capped at maximumWidth and never below zero.
    return juce::jmax (0, juce::jmin (juce::roundToInt (Design::widthShare * width), Design::maximumWidth));
}

// Pixels per design unit. Every Design size is given for a card unitsAcross units wide.
float UpdatePrompt::scale() const noexcept { return (float) cardWidthFor (getWidth()) / Design::unitsAcross; }

juce::TextLayout UpdatePrompt::paragraph (const juce::String& lead, const juce::String& text, float width) const
{
    // Scaled with the card but clamped, so the text height stays within its limits on very narrow
    // or very wide cards.
    const auto height = limited (Design::notesFont, scale(), Design::notesFontMin, Design::notesFontMax);
    juce::AttributedString string;
    string.setJustification (juce::Justification::topLeft);
    string.setWordWrap (juce::AttributedString::byWord);
    string.append (lead, juce::Font (height, juce::Font::bold), colour (C::text));
    string.append (text, juce::Font (height), colour (C::text));
    juce::TextLayout result;
    // Keeps the wrap width at least one pixel when the inner width is zero.
    result.createLayout (string, juce::jmax (1.0f, width));
    return result;
}

void UpdatePrompt::layOut()
{
    // Reset first, so that an early return leaves every rectangle empty and paint draws only the
    // backdrop.
    layout = {};
    const auto cardWidth = cardWidthFor (getWidth());
    const auto maxHeight = juce::roundToInt (Design::heightShare * getHeight());
    if (cardWidth <= 0 || maxHeight <= 0)
        return;

    const auto s = scale();
    // Each design size is rounded to whole pixels on its own.
    const auto px = [s] (float units) { return juce::roundToInt (units * s); };
    const auto line = [] (float font) { return juce::roundToInt (font * Design::lineHeight); };
    const auto left = px (Design::side);
    const auto inner = juce::jmax (0, cardWidth - 2 * left);
    // Rounded up so the last wrapped line is not cut off.
    const auto height = [] (const juce::TextLayout& text) { return (int) std::ceil (text.getHeight()); };

    auto y = px (Design::top);
    layout.title = { left, y, inner, line (limited (Design::titleFont, s, Design::titleFontMin, Design::titleFontMax)) };
    y = layout.title.getBottom() + px (Design::titleGap);
    layout.versions = { left, y, inner, line (limited (Design::versionFont, s, Design::versionFontMin, Design::versionFontMax)) };
    y = layout.versions.getBottom() + px (Design::versionGap);
    // Measured with the same paragraph call and width that paint uses to draw it, so the measured
    // height matches the drawn text.
    layout.explanation = { left, y, inner, height (paragraph ({}, Texts::explanation, (float) inner)) };
    y = layout.explanation.getBottom();
    // Without notes their rectangle stays empty, and paint skips it by that test.
    if (notes.isNotEmpty())
    {
        y += px (Design::explanationGap);
        layout.notes = { left, y, inner, height (paragraph (Texts::whatsNew, notes, (float) inner)) };
        y = layout.notes.getBottom();
    }

    y += px (Design::buttonsGap);
    const auto buttonHeight = px (Design::buttonHeight);
    const auto laterWidth = px (Design::laterWidth), downloadWidth = px (Design::downloadWidth);
    // Centres the Later and Download pair in the card. It goes negative when the pair is wider
    // than the card.
    const auto pairLeft = (cardWidth - (laterWidth + px (Design::buttonSpacing) + downloadWidth)) / 2;
    layout.later = { pairLeft, y, laterWidth, buttonHeight };
    layout.download = { layout.later.getRight() + px (Design::buttonSpacing), y, downloadWidth, buttonHeight };
    y += buttonHeight + px (Design::linkGap);

    const juce::Font linkFont (limited (Design::linkFont, s, Design::linkFontMin, Design::linkFontMax));
    // The link is as wide as its text plus padding on each side, centred below the buttons.
    const auto linkWidth = (int) std::ceil (linkFont.getStringWidthFloat (Texts::skip)) + 2 * px (Design::linkPadding);
    layout.skip = { (cardWidth - linkWidth) / 2, y, linkWidth, px (Design::linkHeight) };
    y = layout.skip.getBottom() + px (Design::bottom);

    // The content height, capped at heightShare of the component height. Content taller than that
    // is clipped in paint.
    const auto cardHeight = juce::jmin (y, maxHeight);
    // Rectangles so far are relative to a card at the origin; the card is centred and each one is
    // shifted by this point.
    const auto origin = juce::Point<int> ((getWidth() - cardWidth) / 2, (getHeight() - cardHeight) / 2);
    layout.card = { origin.x, origin.y, cardWidth, cardHeight };
    // Only non-empty rectangles are shifted, so the notes rectangle stays in its default empty
    // state when there are no notes.
    for (auto* r : { &layout.title, &layout.versions, &layout.explanation, &layout.notes, &layout.later, &layout.download, &layout.skip })
        if (! r->isEmpty())
            *r += origin;
}

// All sizes derive from the component's width and height, so each resize lays out again.
void UpdatePrompt::resized() { layOut(); }

//==============================================================================
void UpdatePrompt::later()
{
    if (onLater != nullptr)
        onLater();
}

void UpdatePrompt::download()
{
    if (onDownload != nullptr)
        onDownload (downloadUrl);
}

void UpdatePrompt::skip()
{
    if (onSkip != nullptr)
        onSkip();
}

//==============================================================================
void UpdatePrompt::paint (juce::Graphics& g)
{
    // Click areas are rebuilt from what this paint draws, so they always match the last drawn
    // layout.
    hits.clear();
    PopupDrawing::drawBackdrop (g, getLocalBounds().toFloat());

    const auto card = layout.card.toFloat();
    // The card is empty when layOut found no room.
    if (card.isEmpty())
        return;

    const auto s = scale();
    const auto corner = limited (Design::cornerRadius, s, Design::cornerRadiusMin, Design::cornerRadiusMax);
    g.setColour (colour (C::shadow));
    // The shadow is the card shifted down by a scaled offset, drawn before the card so only its
    // lower edge shows.
    g.fillRoundedRectangle (card.translated (0.0f, Design::shadowOffset * s), corner);
    g.setColour (colour (C::card));
    g.fillRoundedRectangle (card, corner);
    const auto outline = limited (Design::outline, s, Design::outlineMin, Design::outlineMax);
    g.setColour (colour (C::outline));
    // Reduced by half the stroke so the outline lies wholly inside the card edge.
    g.drawRoundedRectangle (card.reduced (outline * 0.5f), corner, outline);

    // A card too short for its content cuts it off at its bottom edge.
    juce::Graphics::ScopedSaveState clip (g);
    // Clips inside the outline. The saved state restores the clip when paint returns.
    g.reduceClipRegion (layout.card.reduced (juce::roundToInt (outline)));

    g.setColour (colour (C::title));
    g.setFont (PopupDrawing::displayFont (limited (Design::titleFont, s, Design::titleFontMin, Design::titleFontMax)));
    g.drawText (Texts::title, layout.title.toFloat(), juce::Justification::centredLeft, true);

    g.setColour (colour (C::versions));
    g.setFont (juce::Font (limited (Design::versionFont, s, Design::versionFontMin, Design::versionFontMax), juce::Font::bold));
    g.drawText (getVersionLine(), layout.versions.toFloat(), juce::Justification::centredLeft, true);

    paragraph ({}, Texts::explanation, (float) layout.explanation.getWidth()).draw (g, layout.explanation.toFloat());
    if (! layout.notes.isEmpty())
        paragraph (Texts::whatsNew, notes, (float) layout.notes.getWidth()).draw (g, layout.notes.toFloat());

    paintButton (g, layout.later, Texts::later, C::laterFace);
    hits.add (layout.later, [this] { later(); });
    paintButton (g, layout.download, Texts::download, C::downloadFace);
    hits.add (layout.download, [this] { download(); });

    // hoverPoint is "nowhere" after mouseExit, so the link then draws in its normal colour.
    const auto skipHovered = layout.skip.toFloat().contains (hoverPoint);
    juce::Font linkFont (limited (Design::linkFont, s, Design::linkFontMin, Design::linkFontMax));
    linkFont.setUnderline (true);
    g.setColour (colour (skipHovered ? C::linkHovered : C::link));
    g.setFont (linkFont);
    g.drawText (Texts::skip, layout.skip.toFloat(), juce::Justification::centred, false);
    hits.add (layout.skip, [this] { skip(); });
}

void UpdatePrompt::paintButton (juce::Graphics& g, juce::Rectangle<int> bounds, const char* label, uint32_t face)
{
    const auto area = bounds.toFloat();
    const auto hovered = area.contains (hoverPoint);
    // Pressed only while the pointer is over the button and the press began on it. Dragging off
    // shows the plain face, and a pressed face shrinks by one pixel.
    const auto pressed = hovered && area.contains (pressPoint);
    const auto box = pressed ? area.reduced (1.0f) : area;
    // The corner radius is a fixed share of the face's height.
    const auto corner = Design::buttonCorner * box.getHeight();

    g.setColour (hovered ? colour (face).brighter (Design::hoverLighten) : colour (face));
    g.fillRoundedRectangle (box, corner);
    g.setColour (colour (C::outline));
    g.drawRoundedRectangle (box.reduced (Design::buttonOutline * 0.5f), corner, Design::buttonOutline);

    g.setColour (colour (C::label));
    g.setFont (PopupDrawing::displayFont (limited (Design::labelFont, scale(), Design::labelFontMin, Design::labelFontMax)));
    g.drawText (label, box, juce::Justification::centred, false);
}

//==============================================================================
void UpdatePrompt::mouseMove (const juce::MouseEvent& e)
{
    hoverPoint = e.position;
    repaint();
}

void UpdatePrompt::mouseEnter (const juce::MouseEvent& e) { mouseMove (e); }

void UpdatePrompt::mouseExit (const juce::MouseEvent&)
{
    hoverPoint = HitAreas::nowhere();
    repaint();
}

void UpdatePrompt::mouseDown (const juce::MouseEvent& e)
{
    // Both points are set so the pressed look shows at once, before any move.
    pressPoint = hoverPoint = e.position;
    repaint();
}

void UpdatePrompt::mouseDrag (const juce::MouseEvent& e)
{
    hoverPoint = e.position;
    repaint();
}

void UpdatePrompt::mouseUp (const juce::MouseEvent& e)
{
    // The press is cleared before the action runs.
    pressPoint = HitAreas::nowhere();
    hoverPoint = e.position;
    repaint();
    // The action may close the prompt or delete it: nothing of this prompt is used after it.
    hits.trigger (e.position);
}

bool UpdatePrompt::keyPressed (const juce::KeyPress& key)
{
    // The prompt is modal over the editor: no key reaches the controls under it.
    if (key.isKeyCode (juce::KeyPress::escapeKey))
        later();
    // Returns true for every key, Escape included, so the key is consumed here.
    return true;
}
} // namespace Vexoran
