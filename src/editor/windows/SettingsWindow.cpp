/*
 * Draws the settings panel over the editor, with a General and an About tab, from settings art
 * scaled into a centred frame, and draws faces and text in its place wherever an image is missing.
 * Each paint clears and refills the list of hit areas with the action of each thing it drew; a
 * mouse-up runs the action under the pointer, so clicks always act on what was last painted. Hover
 * and press are kept as points and tested against each area while painting. Invisible buttons over
 * the tabs and the send-to-support button give accessibility a way to trigger them. Shown values
 * come from setModel, and actions leave through optional callbacks, where an empty callback does
 * nothing.
 */
#include "editor/windows/SettingsWindow.h"

#include "editor/art/ArtResources.h"
#include "editor/windows/PopupDrawing.h"

namespace Vexoran
{
namespace
{
namespace Texts = SettingsDesign::Texts;
namespace ArtFiles = SettingsDesign::ArtFiles;
namespace Places = SettingsDesign::Places;
namespace Fonts = SettingsDesign::Fonts;
namespace C = SettingsDesign::Colours;
namespace Draw = PopupDrawing;

juce::Colour colour (uint32_t argb) { return juce::Colour (argb); }

void drawStretched (juce::Graphics& g, const juce::Image& image, juce::Rectangle<float> area)
{
    // The opacity is reset so that an opacity left by an earlier drawing does not fade this one.
    g.setOpacity (1.0f);
    g.drawImage (image, area, juce::RectanglePlacement::stretchToFit);
}

/** Colours the opaque parts of an image's drawing, leaving its transparent surround alone. */
void tintImage (juce::Graphics& g, const juce::Image& image, juce::Rectangle<float> area, uint32_t tint)
{
    g.setColour (colour (tint));
    // With its last argument true, drawImage fills the image's alpha shape with the current colour
    // instead of drawing its pixels.
    g.drawImage (image, area, juce::RectanglePlacement::stretchToFit, true);
}

/** The image with every pixel multiplied by a colour: light paper takes the colour while dark
    ink stays dark, so a label keeps its contrast. */
juce::Image multiplied (const juce::Image& image, juce::Colour by)
{
    // createCopy gives this function pixels of its own, so the writes below never reach the image
    // passed in, even when it is already ARGB.
    auto result = image.convertedToFormat (juce::Image::ARGB).createCopy();
    juce::Image::BitmapData pixels (result, juce::Image::BitmapData::readWrite);
    for (int y = 0; y < pixels.height; ++y)
        for (int x = 0; x < pixels.width; ++x)
        {
            const auto c = pixels.getPixelColour (x, y);
            // Only red, green and blue are multiplied; alpha is kept. White paper (1, 1, 1)
            // becomes the tint, while ink at 0.1 stays at or below 0.1.
            pixels.setPixelColour (x, y,
                                   juce::Colour::fromFloatRGBA (c.getFloatRed() * by.getFloatRed(), c.getFloatGreen() * by.getFloatGreen(),
                                                                c.getFloatBlue() * by.getFloatBlue(), c.getFloatAlpha()));
        }
    return result;
}

/** The face of a button drawn over `drawn` by the art. */
Art::DesignRect faceOf (Art::DesignRect drawn) noexcept
{
    // Each side is inset by a share of the drawing's size: an inset of 0.1 on a drawing 200 wide
    // gives a face 20 in from each side and 160 wide.
    const auto dx = drawn.w * Places::artFaceInsetX, dy = drawn.h * Places::artFaceInsetY;
    return { drawn.x + dx, drawn.y + dy, drawn.w - 2.0f * dx, drawn.h - 2.0f * dy };
}
} // namespace

//==============================================================================
SettingsWindow::AccessibleAction::AccessibleAction (const juce::String& title, std::function<void()> action) : juce::Button (title)
{
    // The title is the name accessibility clients read for the action.
    setTitle (title);
    onClick = std::move (action);
    // Mouse clicks pass through to the window, which handles them through its hit areas; the
    // button only serves accessibility's press through onClick.
    setInterceptsMouseClicks (false, false);
}

//==============================================================================
SettingsWindow::SettingsWindow (Art::EditorArt& editorArt, Links windowLinks)
    : art (editorArt),
      links (std::move (windowLinks)),
      generalTabAction (Texts::generalTab, [this] { setTab (Tab::general); }),
      aboutTabAction (Texts::aboutTab, [this] { setTab (Tab::about); }),
      sendToSupportAction (Texts::sendToSupportTitle,
                           [this]
                           {
                               // The same action as the painted button, so an accessibility press
                               // and a click do the same thing.
                               if (onSendToSupport != nullptr)
                                   onSendToSupport();
                           })
{
    setTitle (Texts::accessibleTitle);
    setOpaque (false);
    // Keyboard focus is needed for keyPressed to receive Escape.
    setWantsKeyboardFocus (true);
    addAndMakeVisible (generalTabAction);
    addAndMakeVisible (aboutTabAction);
    addAndMakeVisible (sendToSupportAction);
}

SettingsWindow::~SettingsWindow() { stopTimer(); }

void SettingsWindow::open()
{
    // The art is loaded once, at a scale chosen from the frame's width and the display's scale.
    // That scale is the component's approximate scale multiplied by the peer's platform scale when
    // there is a peer.
    if (! art.isSettingsArtLoaded())
    {
        auto display = juce::Component::getApproximateScaleFactorForComponent (this);
        if (auto* peer = getPeer())
            display *= (float) peer->getPlatformScaleFactor();
        art.loadSettingsArt (Art::artScale (getFrame().getWidth(), Art::sanitiseDisplayScale (display)));
    }

    // Each opening starts on General, with no hover or press left from last time and no copied
    // notice.
    tab = Tab::general;
    hoverPoint = pressPoint = HitAreas::nowhere();
    showingCopied = false;
    stopTimer();
    // The accessible buttons are placed for the reset tab before the window shows.
    resized();
    setVisible (true);
    toFront (true);
    if (isShowing()) // painted off screen (snapshots, tests) there is no focus to take
        grabKeyboardFocus();
    repaint();
}

void SettingsWindow::setModel (const Model& newModel)
{
    model = newModel;
    repaint();
}

void SettingsWindow::setTab (Tab newTab)
{
    tab = newTab;
    // The send-to-support button is shown only on General, so its visibility is updated with the
    // tab.
    placeAccessibleActions();
    repaint();
}

int SettingsWindow::scalePercentForWidth (int editorWidth) noexcept
{
    auto best = 0;
    // Picks the scale whose design width is nearest the editor's. The comparison is strict, so a
    // tie keeps the earlier entry: with widths 1000 and 1200, an editor 1100 wide gets the first.
    for (int i = 1; i < Places::numScales; ++i)
        if (std::abs (editorWidth - Places::scaleWidths[i]) < std::abs (editorWidth - Places::scaleWidths[best]))
            best = i;
    return Places::scalePercents[best];
}

//==============================================================================
juce::Rectangle<float> SettingsWindow::getFrame() const noexcept
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    // The frame takes frameShare of the height or of the width, whichever gives it less width, and
    // keeps the art's proportions. With art 1000 × 800, a share of 0.8 and a window 1000 × 600,
    // the height allows 600 and the width 800, so the frame is 600 × 480 at (200, 60).
    const auto frameWidth = juce::jmin (Places::frameShare * h * Places::artWidth / Places::artHeight, Places::frameShare * w);
    const auto frameHeight = frameWidth * Places::artHeight / Places::artWidth;
    return { (w - frameWidth) * 0.5f, (h - frameHeight) * 0.5f, frameWidth, frameHeight };
}

float SettingsWindow::unitsToPixels() const noexcept { return getFrame().getWidth() / Places::artWidth; }

juce::Rectangle<float> SettingsWindow::toScreen (Art::DesignRect r) const noexcept
{
    const auto frame = getFrame();
    // One factor for both axes, which is valid because the frame keeps the art's proportions.
    const auto k = frame.getWidth() / Places::artWidth;
    return { frame.getX() + r.x * k, frame.getY() + r.y * k, r.w * k, r.h * k };
}

juce::Image SettingsWindow::image (const char* file) const { return art.getSettingsImage (file); }

// The General page's image decides between the art layout and the drawn layout of that tab.
bool SettingsWindow::hasPageArt() const { return image (ArtFiles::generalPage).isValid(); }

void SettingsWindow::resized() { placeAccessibleActions(); }

void SettingsWindow::placeAccessibleActions()
{
    generalTabAction.setBounds (toScreen (Places::generalTabHit).toNearestInt());
    aboutTabAction.setBounds (toScreen (Places::aboutTabHit).toNearestInt());
    sendToSupportAction.setBounds (toScreen (Places::sendToSupportButton).toNearestInt());
    sendToSupportAction.setVisible (tab == Tab::general);
}

//==============================================================================
void SettingsWindow::close()
{
    if (onClose != nullptr)
        onClose();
}

void SettingsWindow::contactSupport()
{
    // A callback takes precedence; without one, a mail link is opened when a support address is
    // set.
    if (onContactSupport != nullptr)
        onContactSupport();
    else if (links.supportEmail.isNotEmpty())
        openLink (Texts::mailto + links.supportEmail);
}

void SettingsWindow::copyLog()
{
    // Without the callback there is nothing to copy, so no notice is shown either.
    if (onCopyLog == nullptr)
        return;
    onCopyLog();
    // The clipboard shows nothing of its own: the button says it for a while.
    showingCopied = true;
    // The timer is one-shot: timerCallback stops it and clears the notice.
    startTimer (copiedNoticeMs);
    repaint();
}

void SettingsWindow::timerCallback()
{
    stopTimer();
    showingCopied = false;
    repaint();
}

void SettingsWindow::openLink (const juce::String& url)
{
    // Empty addresses and a missing callback are ignored, so a link left unset opens nothing.
    if (url.isNotEmpty() && onOpenLink != nullptr)
        onOpenLink (url);
}

//==============================================================================
bool SettingsWindow::isHovered (juce::Rectangle<float> area) const noexcept { return area.contains (hoverPoint); }

bool SettingsWindow::isPressed (juce::Rectangle<float> area) const noexcept
{
    // A press shows only while the pointer is still over the area where the press began, so
    // dragging off an area drops its pressed look.
    return area.contains (pressPoint) && area.contains (hoverPoint);
}

void SettingsWindow::paint (juce::Graphics& g)
{
    // The hit areas are rebuilt on every paint; an empty frame leaves only the backdrop and no hit
    // areas, so clicks then do nothing.
    hits.clear();
    Draw::drawBackdrop (g, getLocalBounds().toFloat());
    if (getFrame().isEmpty())
        return;

    paintChrome (g);
    if (tab == Tab::general)
        paintGeneral (g);
    else
        paintAbout (g);
}

void SettingsWindow::paintChrome (juce::Graphics& g)
{
    if (const auto background = image (ArtFiles::background); background.isValid())
        drawStretched (g, background, toScreen (Places::background));
    else
        Draw::drawPanel (g, getFrame(), {});

    const auto container = toScreen (Places::container);
    if (const auto page = image (ArtFiles::container); page.isValid())
        drawStretched (g, page, container);
    else
    {
        // Fallback container: a 24-unit corner and a 5-unit outline, never thinner than one pixel.
        const auto corner = 24.0f * unitsToPixels();
        g.setColour (colour (C::container));
        g.fillRoundedRectangle (container, corner);
        g.setColour (colour (C::containerOutline));
        g.drawRoundedRectangle (container, corner, juce::jmax (1.0f, 5.0f * unitsToPixels()));
    }

    struct TabPlace
    {
        Tab which;
        const char *activeFile, *inactiveFile, *label;
        Art::DesignRect drawn, hit;
    };
    const TabPlace tabs[] = {
        { Tab::general, ArtFiles::generalActive, ArtFiles::generalInactive, Texts::generalTabLabel, Places::generalTab, Places::generalTabHit },
        { Tab::about, ArtFiles::aboutActive, ArtFiles::aboutInactive, Texts::aboutTabLabel, Places::aboutTab, Places::aboutTabHit },
    };
    for (const auto& t : tabs)
    {
        const auto active = tab == t.which;
        const auto hit = toScreen (t.hit);
        // With art, an inactive tab is tinted while hovered and the active tab never is; without
        // art, the tab is drawn as a face with its label.
        if (const auto tabArt = image (active ? t.activeFile : t.inactiveFile); tabArt.isValid())
        {
            const auto area = toScreen (t.drawn);
            drawStretched (g, tabArt, area);
            if (! active && isHovered (hit))
                tintImage (g, tabArt, area, C::hoverTint);
        }
        else
            paintFace (g, hit, hit, t.label, active, Fonts::tabLabel);
        // The hit area is added with or without art, so the tabs always work.
        hits.add (hit, [this, which = t.which] { setTab (which); });
    }

    const auto closeArt = image (ArtFiles::close);
    const auto closeHit = toScreen (Places::closeHit);
    // The close button is drawn at the art's place when it has art, and over its hit area
    // otherwise; the click area is the same either way.
    Draw::drawCloseButton (g, closeArt.isValid() ? toScreen (Places::close) : closeHit, closeArt, isHovered (closeHit), isPressed (closeHit));
    hits.add (closeHit, [this] { close(); });
}

void SettingsWindow::paintGeneral (juce::Graphics& g)
{
    // Diagnostics are painted before the page image, so they come before that image in the drawing
    // order.
    paintDiagnostics (g);

    const auto withPageArt = hasPageArt();
    if (withPageArt)
        drawStretched (g, image (ArtFiles::generalPage), toScreen (Places::generalPage));
    else
    {
        const auto justification = juce::Justification::centredLeft;
        paintText (g, Texts::guiScale, Places::guiScaleHeading, Fonts::heading, C::heading, justification, true);
        paintText (g, Texts::support, Places::supportHeading, Fonts::heading, C::heading, justification, true);
        paintText (g, Texts::updates, Places::updatesHeading, Fonts::heading, C::heading, justification, true);
    }

    for (int i = 0; i < Places::numScales; ++i)
    {
        const auto percent = Places::scalePercents[i];
        // A scale button shows as selected when the model's scale percent matches its own.
        paintArtButton (g, Places::scaleButtons[i], model.scalePercent == percent, withPageArt,
                        [this, percent]
                        {
                            if (onScale != nullptr)
                                onScale (percent);
                        });
    }

    paintArtButton (g, Places::contactSupport, false, withPageArt, [this] { contactSupport(); });
    paintArtButton (g, Places::manual, false, withPageArt, [this] { openLink (links.manualUrl); });
    paintArtButton (g, Places::website, false, withPageArt, [this] { openLink (links.websiteUrl); });
    paintFaceButton (g, Places::openPresetFolderButton, Texts::openPresetFolder, false,
                     [this]
                     {
                         if (onOpenPresetFolder != nullptr)
                             onOpenPresetFolder();
                     });

    paintUpdates (g, withPageArt);
}

void SettingsWindow::paintDiagnostics (juce::Graphics& g)
{
    paintText (g, Texts::diagnostics, Places::diagnosticsHeading, Fonts::rowHeading, C::heading, juce::Justification::centredLeft, true);

    const auto on = model.crashReportsOn;
    // The button is accented while reports are off, and a click asks for the opposite of the
    // current state.
    paintFaceButton (g, Places::crashReportsButton, on ? Texts::crashReportsOn : Texts::crashReportsOff, ! on,
                     [this, on]
                     {
                         if (onCrashReports != nullptr)
                             onCrashReports (! on);
                     });
    paintFaceButton (g, Places::copyLogButton, showingCopied ? Texts::copied : Texts::copyLog, showingCopied, [this] { copyLog(); });
    paintFaceButton (g, Places::sendToSupportButton, Texts::sendToSupport, false,
                     [this]
                     {
                         if (onSendToSupport != nullptr)
                             onSendToSupport();
                     });
}

void SettingsWindow::paintUpdates (juce::Graphics& g, bool withPageArt)
{
    const auto check = [this]
    {
        if (onCheckForUpdates != nullptr)
            onCheckForUpdates();
    };
    const auto download = [this] { openLink (model.downloadUrl); };
    const auto left = juce::Justification::centredLeft;
    paintArtButton (g, Places::updateCheck, false, withPageArt, check);

    if (withPageArt)
    {
        // A known issue adds its note to the version line and turns it the warning colour.
        const auto version = Texts::versionPrefix + model.version + (model.knownIssue ? Texts::knownIssue : "");
        paintText (g, version, Places::versionLine, Fonts::text, model.knownIssue ? C::warning : C::text, left, false);
        // A download address replaces the status line with a download button.
        if (model.downloadUrl.isNotEmpty())
            paintFaceButton (g, Places::downloadButton, Texts::downloadUpdate, true, download);
        else if (model.updateStatus.isNotEmpty())
            paintText (g, model.updateStatus, Places::updateBelow, Fonts::text, C::status, left, false);
        return;
    }

    if (model.downloadUrl.isNotEmpty())
        paintFaceButton (g, Places::fallbackDownload, Texts::downloadUpdate, true, download);
    else
    {
        // Without a status, the drawn layout shows the current version.
        const auto status = model.updateStatus.isNotEmpty() ? model.updateStatus : Texts::onVersion + model.version;
        paintText (g, status, Places::fallbackStatus, Fonts::text, C::status, left, false);
    }
}

void SettingsWindow::paintAbout (juce::Graphics& g)
{
    if (const auto logo = image (ArtFiles::logo); logo.isValid())
    {
        g.setOpacity (1.0f);
        // The logo is centred rather than stretched, so it keeps its own proportions.
        g.drawImage (logo, toScreen (Places::logo), juce::RectanglePlacement::centred);
    }
    else
        paintText (g, Texts::logoWord, Places::logo, Fonts::logoWord, C::logoWord, juce::Justification::centred, true);

    const auto centred = juce::Justification::centred;
    paintText (g, Texts::creditStart + model.creditName + Texts::creditEnd, Places::credit, Fonts::about, C::text, centred, false);

    // The thanks line is centred as a whole; its last words are the link when there is a page
    // to open, plain text otherwise.
    if (links.aboutUrl.isEmpty())
        paintText (g, juce::String (Texts::thanksStart) + Texts::thanksLink, Places::thanks, Fonts::about, C::text, centred, false);
    else
        paintThanksLink (g);

    paintText (g, Texts::aboutVersion + model.version, Places::aboutVersion, Fonts::aboutVersion, C::heading, centred, true);
}

void SettingsWindow::paintThanksLink (juce::Graphics& g)
{
    const juce::Font font (Fonts::about * unitsToPixels());
    const auto line = toScreen (Places::thanks);
    // Both parts are measured and the pair is centred as a whole; the link starts where the lead
    // text ends, and only the link's rectangle becomes a hit area.
    const auto leadWidth = font.getStringWidthFloat (Texts::thanksStart);
    const auto linkWidth = font.getStringWidthFloat (Texts::thanksLink);
    const auto lead = line.withX (line.getCentreX() - (leadWidth + linkWidth) * 0.5f).withWidth (leadWidth);
    const auto link = lead.withX (lead.getRight()).withWidth (linkWidth);
    g.setColour (colour (C::text));
    g.setFont (font);
    g.drawText (Texts::thanksStart, lead, juce::Justification::centredLeft, false);
    auto linkFont = font;
    linkFont.setUnderline (true);
    g.setColour (colour (isHovered (link) ? C::linkHovered : C::link));
    g.setFont (linkFont);
    g.drawText (Texts::thanksLink, link, juce::Justification::centredLeft, false);
    hits.add (link, [this] { openLink (links.aboutUrl); });
}

void SettingsWindow::paintArtButton (juce::Graphics& g, const SettingsDesign::ArtButton& button, bool selected, bool useArt,
                                     std::function<void()> action)
{
    const auto hit = toScreen (button.hit);
    // When art is not used, the image is null and the button falls back to a face inside the art's
    // face rectangle, while the hit area stays the same.
    const auto buttonArt = useArt ? image (button.file) : juce::Image();
    if (buttonArt.isNull())
        paintFace (g, toScreen (faceOf (button.drawn)), hit, button.label, selected, Fonts::buttonLabel);
    else
    {
        const auto area = toScreen (button.drawn);
        // A selected button's art is multiplied by the selection tint on each paint; the hover
        // tint is drawn from the untinted art's shape.
        drawStretched (g, selected ? multiplied (buttonArt, colour (C::selectedTint)) : buttonArt, area);
        if (isHovered (hit))
            tintImage (g, buttonArt, area, C::hoverTint);
    }
    hits.add (hit, std::move (action));
}

void SettingsWindow::paintFaceButton (juce::Graphics& g, Art::DesignRect place, const juce::String& label, bool accent,
                                      std::function<void()> action)
{
    const auto bounds = toScreen (place);
    // For a face button, the face and the hit area are the same rectangle.
    paintFace (g, bounds, bounds, label, accent, Fonts::buttonLabel);
    hits.add (bounds, std::move (action));
}

void SettingsWindow::paintFace (juce::Graphics& g, juce::Rectangle<float> face, juce::Rectangle<float> hit, const juce::String& label,
                                bool accent, float labelShare)
{
    Draw::FaceState state;
    state.kind = accent ? Draw::FaceState::Kind::accent : Draw::FaceState::Kind::plain;
    state.highlighted = isHovered (hit);
    state.pressed = isPressed (hit);
    Draw::drawButtonFace (g, face, state, image (ArtFiles::background));
    // The label's height is a share of the face's height, and it sits in the face's body, which
    // depends on whether it is pressed.
    Draw::drawButtonLabel (g, Draw::faceBody (face, state.pressed), label, labelShare * face.getHeight(), true);
}

void SettingsWindow::paintText (juce::Graphics& g, const juce::String& text, Art::DesignRect place, float fontHeight, uint32_t textColour,
                                juce::Justification justification, bool displayFace)
{
    const auto height = fontHeight * unitsToPixels();
    g.setColour (colour (textColour));
    g.setFont (displayFace ? Draw::displayFont (height) : juce::Font (height));
    // The text may wrap to two lines and be squeezed to 90 % of its width before it is cut short.
    g.drawFittedText (text, toScreen (place).toNearestInt(), justification, 2, 0.9f);
}

//==============================================================================
void SettingsWindow::mouseMove (const juce::MouseEvent& e)
{
    hoverPoint = e.position;
    repaint();
}

void SettingsWindow::mouseEnter (const juce::MouseEvent& e) { mouseMove (e); }

void SettingsWindow::mouseExit (const juce::MouseEvent&)
{
    hoverPoint = pressPoint = HitAreas::nowhere();
    repaint();
}

void SettingsWindow::mouseDown (const juce::MouseEvent& e)
{
    // The press sets the hover point as well, so the area shows pressed at once.
    pressPoint = hoverPoint = e.position;
    repaint();
}

void SettingsWindow::mouseDrag (const juce::MouseEvent& e)
{
    hoverPoint = e.position;
    repaint();
}

void SettingsWindow::mouseUp (const juce::MouseEvent& e)
{
    // The press is cleared and the repaint asked for before the action, because the action may
    // close or delete the window.
    pressPoint = HitAreas::nowhere();
    hoverPoint = e.position;
    repaint();
    // The action may close the window or delete it: nothing of this window is used after it.
    hits.trigger (e.position);
}

bool SettingsWindow::keyPressed (const juce::KeyPress& key)
{
    // Only a bare Escape closes the window; every other key returns false and goes on to the
    // parent.
    if (key.isKeyCode (juce::KeyPress::escapeKey) && ! key.getModifiers().isAnyModifierKeyDown())
    {
        close();
        return true;
    }
    return false;
}
} // namespace Vexoran
