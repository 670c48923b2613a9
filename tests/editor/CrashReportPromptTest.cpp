// The crash-report prompt on its own: its geometry and texts per state, its drawing (checked by
// pixels) and, in a real window on the virtual display, the click rule and the keyboard.

#include "editor/EditorTestSupport.h"
#include "editor/OverlayTestSupport.h"
#include "editor/art/ArtResources.h"
#include "editor/windows/CrashReportPrompt.h"
#include "editor/windows/HitAreas.h"
#include "editor/windows/PopupDrawing.h"

#include <cstdlib>
#include <functional>
#include <memory>

using namespace Vexoran::Testing;
using Vexoran::CrashReportPrompt;
using State = CrashReportPrompt::State;
namespace Draw = Vexoran::PopupDrawing;
namespace Texts = Vexoran::CrashPrompt::Texts;

namespace
{
// The backdrop the overlay helper paints under the prompt; the veil test blends its veil over this
// colour.
const juce::Colour editorColour = overlayEditorColour;
// The dark ink of the text and of the hand-drawn panel's frame, used as the expected pixel colour.
const juce::Colour ink (0xFF191916);
// A short multi-line report; the preview field must show it unchanged.
const juce::String report = "vexoran 1.1.4 / VST3 / Linux\n[12:00:01] audio device started\n[12:00:09] editor opened";

juce::Image paintOverEditor (juce::Component& component, const juce::String& snapshot = {})
{
    // Non-empty snapshot names get a crash-prompt- prefix, and an empty one stays empty instead of
    // becoming a bare prefix.
    return paintOverlay (component, snapshot.isEmpty() ? snapshot : "crash-prompt-" + snapshot);
}

/** The darkest pixel of an area: on light paper, the colour of the text's solid strokes. */
juce::Colour darkest (const juce::Image& image, juce::Rectangle<int> area)
{
    // Starts from white and keeps any pixel that is darker by perceived brightness, so an area
    // with no pixels gives white.
    auto best = juce::Colours::white;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (const auto c = image.getPixelAt (x, y); c.getPerceivedBrightness() < best.getPerceivedBrightness())
                best = c;
    return best;
}

/** A prompt with recorded callbacks. */
struct PromptRig
{
    explicit PromptRig (int width = 600, int height = 800)
    {
        // Each callback only records: sent notes are appended, and dismiss and never-ask are
        // counted. Tests read the effect of a click from these fields.
        prompt.onSend = [this] (const juce::String& note) { sent.add (note); };
        prompt.onDismiss = [this] { ++dismissed; };
        prompt.onNeverAsk = [this] { ++neverAsked; };
        prompt.setReportText (report);
        // The default 600 x 800 is the size the layout numbers in the tests below assume, such as
        // the 336 card and the 157 preview.
        prompt.setSize (width, height);
    }

    void useShippedArt()
    {
        // Loads the shipped settings background and close button at full size through the default
        // source, for the tests that paint with real art.
        auto& source = Vexoran::Art::ArtSource::getDefault();
        prompt.setArt (Vexoran::Art::loadFull (source.lookup ("settings_bg_png")), Vexoran::Art::loadFull (source.lookup ("closebutton_png")));
    }

    CrashReportPrompt prompt;
    juce::StringArray sent;
    int dismissed = 0, neverAsked = 0;
};

//==============================================================================
// The click rule the overlays share.
TEST (CrashPromptHitAreas, TheLastRegisteredAreaHoldingBothPointsWins)
{
    // Two overlapping squares, the later one spanning 50 to 150, plus a zero-width area that is
    // expected to be left out.
    Vexoran::HitAreas hits;
    juce::String ran;
    hits.add (juce::Rectangle<int> (0, 0, 100, 100), [&ran] { ran << "under"; });
    hits.add (juce::Rectangle<int> (50, 50, 100, 100), [&ran] { ran << "over"; });
    hits.add (juce::Rectangle<int> (300, 300, 0, 10), [&ran] { ran << "empty"; });

    const auto nowhere = Vexoran::HitAreas::nowhere();
    const struct
    {
        juce::Point<float> press, release;
        const char* expected;
    } cases[] = {
        { { 75, 75 }, { 75, 75 }, "over" },    // both hold it: the later one
        { { 20, 20 }, { 20, 20 }, "under" },
        { { 20, 20 }, { 75, 75 }, "under" },   // only the earlier one holds both points
        { { 75, 75 }, { 140, 140 }, "over" },
        { { 20, 20 }, { 140, 140 }, "" },      // no one area holds both
        { { 300, 305 }, { 300, 305 }, "" },    // an empty area is never registered
        { nowhere, { 20, 20 }, "" },
        { nowhere, nowhere, "" },
    };
    for (const auto& c : cases)
    {
        ran.clear();
        // trigger returns whether an action ran, so an expected empty string means both a false
        // result and no output.
        EXPECT_EQ (hits.trigger (c.press, c.release), juce::String (c.expected).isNotEmpty());
        EXPECT_EQ (ran, c.expected) << c.press.toString() << " -> " << c.release.toString();
    }

    // An action may clear the list it was found in.
    hits.add (juce::Rectangle<int> (500, 500, 10, 10), [&hits, &ran]
              {
                  // Clearing the list from inside its own action must not upset trigger's walk
                  // over that list.
                  hits.clear();
                  ran = "cleared";
              });
    // One-point form: press and release at the same spot.
    EXPECT_TRUE (hits.trigger ({ 505.0f, 505.0f }));
    EXPECT_EQ (ran, "cleared");
    EXPECT_TRUE (hits.isEmpty());
}

//==============================================================================
TEST (CrashPromptLayout, CardWidthFollowsTheEditorAndIsCentred)
{
    // cardWidthFor takes 56 % of the editor width, raises it to at least 240, and then caps it at
    // 80 % of the width. So 600 gives 336; 400 gives 240, under its cap of 320; 200 gives 160,
    // because 240 would pass its cap.
    const struct
    {
        int width, height, card;
    } cases[] = {
        { 600, 800, 336 },   // 56 % of the width beats 240
        { 400, 600, 240 },   // 80 % would be 320: held at 240
        { 300, 500, 240 },   // exactly 80 %
        { 200, 400, 160 },   // 80 % below 240
        { 1200, 1600, 672 }, // the widest editor
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (CrashReportPrompt::cardWidthFor (c.width), c.card) << c.width;
        // A fresh prompt per width, so each layout is computed from that size alone.
        PromptRig rig (c.width, c.height);
        const auto card = rig.prompt.getLayout().card;
        EXPECT_EQ (card.getWidth(), c.card) << c.width;
        // Centring is allowed one pixel of rounding on each axis.
        EXPECT_LE (std::abs (card.getCentreX() - c.width / 2), 1) << c.width;
        EXPECT_LE (std::abs (card.getCentreY() - c.height / 2), 1) << c.width;
        // The card may take at most 92 % of the editor height. The link lying inside the card
        // shows that the content still fit.
        EXPECT_LE (card.getHeight(), juce::roundToInt (0.92 * c.height)) << c.width;
        EXPECT_TRUE (card.contains (rig.prompt.getLayout().link)) << "the content fits at " << c.width;
    }
}

TEST (CrashPromptLayout, ButtonsSplitTheRowOrSitCentred)
{
    PromptRig rig; // card 336 wide, content 300 wide from x = 150
    const auto& l = rig.prompt.getLayout();
    // In the offer state the two buttons split the content width equally, with a gap between them.
    EXPECT_EQ (l.leftButton.getX(), l.body.getX());
    EXPECT_EQ (l.rightButton.getRight(), l.body.getRight());
    EXPECT_EQ (l.leftButton.getWidth(), l.rightButton.getWidth());
    EXPECT_GT (l.rightButton.getX(), l.leftButton.getRight()) << "a gap between the halves";

    // In the states with one button the left button is empty, and the right one is 45 % of the 336
    // card (151 pixels), centred on the editor's x of 300.
    for (auto state : { State::sending, State::sent, State::failed })
    {
        rig.prompt.setState (state);
        EXPECT_TRUE (rig.prompt.getLayout().leftButton.isEmpty());
        EXPECT_EQ (rig.prompt.getLayout().rightButton.getWidth(), 151) << "45 % of the card";
        EXPECT_LE (std::abs (rig.prompt.getLayout().rightButton.getCentreX() - 300), 1);
    }
}

TEST (CrashPromptText, EachStateShowsItsTextsAndButtons)
{
    const juce::String crashBody = "Vexoran didn't shut down cleanly last time. You can send the activity log so it gets fixed. "
                                   "Nothing is sent unless you press SEND.";
    const juce::String sentBody = "The report is on its way. It genuinely helps - this is how the crash gets tracked down.";
    const juce::String failedBody = "The report didn't upload - you're probably offline. Nothing was sent, and nothing is stored "
                                    "anywhere but on this machine.";
    struct Case
    {
        State state;
        juce::String titleOverride, bodyOverride, reference;
        juce::String heading, title, body;
        juce::StringArray buttons;
        bool noteShown;
    };
    // A title override also switches the heading to DIAGNOSTICS, and a body override only replaces
    // the offer's body. In the other states the state's own title and body win over both. Only the
    // sent body appends the reference, after two spaces, and only the offer shows the note and the
    // link.
    const Case cases[] = {
        { State::offer, {}, {}, {}, "CRASH REPORT", "UNEXPECTED SHUTDOWN", crashBody, { "NOT NOW", "SEND REPORT" }, true },
        { State::offer, "SEND THE LOG", "Support asked for the activity log.", {}, "DIAGNOSTICS", "SEND THE LOG",
          "Support asked for the activity log.", { "NOT NOW", "SEND REPORT" }, true },
        { State::offer, "SEND THE LOG", {}, {}, "DIAGNOSTICS", "SEND THE LOG", crashBody, { "NOT NOW", "SEND REPORT" }, true },
        { State::offer, {}, "Support asked for the activity log.", {}, "CRASH REPORT", "UNEXPECTED SHUTDOWN",
          "Support asked for the activity log.", { "NOT NOW", "SEND REPORT" }, true },
        { State::sending, {}, {}, {}, "CRASH REPORT", "SENDING...", "Uploading the report. This takes a moment.", { "CLOSE" }, false },
        { State::sending, "SEND THE LOG", "Support asked.", {}, "DIAGNOSTICS", "SENDING...", "Uploading the report. This takes a moment.",
          { "CLOSE" }, false },
        { State::sent, {}, {}, "R-2041", "CRASH REPORT", "THANKS!", sentBody + "  Reference: R-2041", { "CLOSE" }, false },
        { State::sent, {}, {}, {}, "CRASH REPORT", "THANKS!", sentBody, { "CLOSE" }, false },
        { State::failed, {}, {}, "R-2041", "CRASH REPORT", "COULDN'T SEND", failedBody, { "TRY AGAIN" }, false },
    };
    for (const auto& c : cases)
    {
        PromptRig rig;
        rig.prompt.setOverrides (c.titleOverride, c.bodyOverride);
        rig.prompt.setReference (c.reference);
        rig.prompt.setState (c.state);
        // Labels failures with the state and the title override, since several cases share a
        // state.
        const auto what = "state " + std::to_string ((int) c.state) + " '" + c.titleOverride.toStdString() + "'";
        EXPECT_EQ (rig.prompt.getState(), c.state);
        EXPECT_EQ (rig.prompt.getHeading(), c.heading) << what;
        EXPECT_EQ (rig.prompt.getTitleText(), c.title) << what;
        EXPECT_EQ (rig.prompt.getBodyText(), c.body) << what;
        EXPECT_EQ (rig.prompt.getButtonLabels(), c.buttons) << what;
        // Outside the offer the note is both hidden and disabled, and the never-ask link's area is
        // empty.
        EXPECT_EQ (rig.prompt.getReportNote().isVisible(), c.noteShown) << what;
        EXPECT_EQ (rig.prompt.getReportNote().isEnabled(), c.noteShown) << what;
        EXPECT_EQ (rig.prompt.getLayout().link.isEmpty(), ! c.noteShown) << "the never-ask link belongs to the offer: " << what;
    }
}

TEST (CrashPromptText, NoteAndPreviewFields)
{
    PromptRig rig;
    auto& note = rig.prompt.getReportNote();
    auto& preview = rig.prompt.getReportPreview();
    EXPECT_EQ (note.getTitle(), "Optional report note");
    EXPECT_EQ (note.getTextToShowWhenEmpty(), "What were you doing? (optional)");
    EXPECT_EQ (preview.getTitle(), "Exact report contents");
    EXPECT_TRUE (preview.isReadOnly());
    EXPECT_TRUE (preview.isMultiLine());
    EXPECT_EQ (preview.getText(), report);

    // 600 characters inserted at once are cut to 500.
    note.insertTextAtCaret (juce::String::repeatedString ("a", 600));
    EXPECT_EQ (note.getText().length(), 500) << "a note is at most 500 characters";

    // Going back to the offer shows the note with what the user typed.
    rig.prompt.setState (State::failed);
    // Leaving the offer and coming back keeps what was typed in the note.
    rig.prompt.setState (State::offer);
    EXPECT_TRUE (note.isVisible());
    EXPECT_EQ (note.getText().length(), 500);
}

//==============================================================================
TEST (CrashPromptPaint, VeilPanelAndBodyColourByPixel)
{
    PromptRig rig; // no art: the hand-drawn panel on paper
    // The veil is a dark colour at alpha 165 blended over the editor colour. Both the corner pixel
    // and a pixel two left of the card must match it.
    const auto veil = editorColour.overlaidWith (juce::Colour ((juce::uint8) 12, (juce::uint8) 8, (juce::uint8) 4, (juce::uint8) 165));

    struct Case
    {
        State state;
        juce::Colour body;
    };
    // The sent state draws its body in green, and the other three states use the ink.
    const Case cases[] = {
        { State::offer, ink }, { State::sending, ink }, { State::failed, ink }, { State::sent, juce::Colour (0xFF1E5B2C) }
    };
    for (const auto& c : cases)
    {
        // Setting a reference makes the sent body carry its reference line, as in the text test.
        rig.prompt.setReference ("R-2041");
        rig.prompt.setState (c.state);
        const auto image = paintOverEditor (rig.prompt);
        const auto& l = rig.prompt.getLayout();
        EXPECT_TRUE (colourNear (image.getPixelAt (10, 10), veil)) << "veil, state " << (int) c.state;
        EXPECT_TRUE (colourNear (image.getPixelAt (l.card.getX() - 2, l.card.getCentreY()), veil));
        // The card's left edge column is its frame, drawn in ink.
        EXPECT_TRUE (colourNear (image.getPixelAt (l.card.getX(), l.card.getCentreY()), ink)) << "the panel's frame";

        const auto text = darkest (image, l.body);
        // The darkest body pixel stands for the text colour and is compared within 12.
        EXPECT_TRUE (colourNear (text, c.body, 12)) << "body text, state " << (int) c.state;
    }

    // The sent state's colour is told apart from the ink at a glance.
    rig.prompt.setState (State::sent);
    const auto green = darkest (paintOverEditor (rig.prompt), rig.prompt.getLayout().body);
    // Green more than 40 levels above red sets the sent colour apart from the nearly neutral ink.
    EXPECT_GT (green.getGreen() - green.getRed(), 40);
}

TEST (CrashPromptPaint, ButtonFacesByKind)
{
    PromptRig rig;
    const auto faceFill = juce::Colour (Draw::Colours::faceFill);
    // Button faces are the face fill with a tint on top: the plain tint for the closing and
    // secondary buttons, the accent for the button that sends.
    const auto plain = faceFill.overlaidWith (juce::Colour (Draw::Colours::plainTint));
    const auto accent = faceFill.overlaidWith (juce::Colour (Draw::Colours::accent));
    // Samples eight pixels in from a button's left edge, at mid height.
    const auto spot = [] (juce::Rectangle<int> b) { return juce::Point<int> (b.getX() + 8, b.getCentreY()); };

    const struct
    {
        State state;
        juce::Colour right;
    } cases[] = { { State::offer, accent }, { State::sending, plain }, { State::sent, plain }, { State::failed, accent } };
    for (const auto& c : cases)
    {
        rig.prompt.setState (c.state);
        const auto image = paintOverEditor (rig.prompt);
        const auto right = spot (rig.prompt.getLayout().rightButton);
        EXPECT_TRUE (colourNear (image.getPixelAt (right.x, right.y), c.right)) << "state " << (int) c.state;
        if (c.state == State::offer)
        {
            const auto left = spot (rig.prompt.getLayout().leftButton);
            EXPECT_TRUE (colourNear (image.getPixelAt (left.x, left.y), plain)) << "NOT NOW is the secondary button";
        }
    }
}

TEST (CrashPromptPaint, SnapshotsOfTheStatesWithTheShippedArt)
{
    PromptRig rig;
    // With the shipped art loaded, each state is painted to its own named snapshot.
    rig.useShippedArt();
    rig.prompt.setReference ("R-2041");

    const struct
    {
        State state;
        const char* name;
    } states[] = { { State::offer, "offer" }, { State::sending, "sending" }, { State::sent, "sent" }, { State::failed, "failed" } };
    for (const auto& s : states)
    {
        rig.prompt.setState (s.state);
        const auto image = paintOverEditor (rig.prompt, s.name);
        const auto& l = rig.prompt.getLayout();
        // Every line of text stays inside the card.
        for (auto part : { l.title, l.body, l.rightButton })
            EXPECT_TRUE (l.card.contains (part)) << s.name;
        // A title darker than 0.3 in perceived brightness shows that text was really drawn over
        // the art.
        EXPECT_LT (darkest (image, l.title).getPerceivedBrightness(), 0.3f) << "the title is drawn, " << s.name;
    }
}

//==============================================================================
// In a real window: the mouse through the window's peer, keys through the peer to the focus.
class EditorStandIn : public juce::Component
{
public:
    // Fills the window with the editor colour, so the prompt sits over the same backdrop as in the
    // paint tests.
    void paint (juce::Graphics& g) override { g.fillAll (editorColour); }
};

class CrashPromptWindowTest : public ::testing::Test
{
protected:
    // Places the tests click on; where() turns each into a point in the current layout.
    enum Target
    {
        closeButton,
        leftButton,
        rightButton,
        neverAskLink,
        previewToggle,
        bodyText,
        backdrop,
        backdropBelow
    };

    void SetUp() override
    {
        // The tests need a real peer for mouse and key events, so they are skipped when there is
        // no display.
        if (! haveDisplay())
            GTEST_SKIP() << "needs an X display (the test command runs under Xvfb)";
        // Order of setup: size the host, lay the prompt over all of it, then put it on the desktop
        // and bring it to the front.
        host.setOpaque (true);
        host.setSize (600, 800);
        host.addAndMakeVisible (rig.prompt);
        rig.prompt.setBounds (host.getLocalBounds());
        host.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        host.setVisible (true);
        host.toFront (true);
        // 150 message passes give the window time to appear and paint before any input.
        pumpMessages (150);
        settle();
    }

    void TearDown() override
    {
        // The prompt belongs to the rig, not the host, so it is taken out before the host leaves
        // the desktop.
        host.removeChildComponent (&rig.prompt);
        host.removeFromDesktop();
    }

    void resize (int width, int height)
    {
        host.setSize (width, height);
        // Keeps the prompt at the host's full size after each resize.
        rig.prompt.setBounds (host.getLocalBounds());
        settle();
    }

    /** The prompt repainted: what can be clicked is what the last paint drew. */
    void settle()
    {
        // Without a peer there is nothing to repaint, and only the message loop runs.
        if (auto* peer = host.getPeer())
            peer->performAnyPendingRepaintsNow();
        pumpMessages (20);
    }

    juce::Point<float> where (Target target) const
    {
        const auto& l = rig.prompt.getLayout();
        const auto centre = [] (juce::Rectangle<int> r) { return r.toFloat().getCentre(); };
        switch (target)
        {
            case closeButton: return centre (l.close);
            case leftButton: return centre (l.leftButton);
            case rightButton: return centre (l.rightButton);
            case neverAskLink: return centre (l.link);
            case previewToggle: return centre (l.toggle);
            case bodyText: return centre (l.body);
            // Both backdrop points lie outside the card: near the top-left corner, and 20 pixels
            // under the card's bottom at x 300.
            case backdrop: return { 20.0f, 20.0f };
            case backdropBelow: return { 300.0f, (float) l.card.getBottom() + 20.0f };
        }
        // Reached only for a value outside the enum.
        return {};
    }

    void mouse (juce::Point<float> at, juce::ModifierKeys mods)
    {
        // A raw event goes in through the peer, so it passes through the window's own mouse
        // handling and hit-testing before reaching the prompt.
        host.getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, mods, juce::MouseInputSource::defaultPressure,
                                          juce::MouseInputSource::defaultOrientation, juce::Time::currentTimeMillis());
        pumpMessages (10);
    }

    void pressAndRelease (juce::Point<float> from, juce::Point<float> to)
    {
        // Move there, press, drag to the release point, then release: the four events let press
        // and release land in different places.
        mouse (from, {});
        mouse (from, juce::ModifierKeys::leftButtonModifier);
        mouse (to, juce::ModifierKeys::leftButtonModifier);
        mouse (to, {});
        settle();
    }

    void click (Target target) { pressAndRelease (where (target), where (target)); }

    bool key (const juce::KeyPress& press)
    {
        // Returns whether the key was used by the focused component or one of its parents.
        const auto used = host.getPeer()->handleKeyPress (press);
        pumpMessages (10);
        return used;
    }

    void type (const juce::String& text)
    {
        // Each character goes in as a key press that carries the character as its text.
        for (auto c : text)
            key (juce::KeyPress ((int) c, {}, c));
    }

    void reset()
    {
        rig.sent.clear();
        // Clears the recorded callbacks between cases that share one window.
        rig.dismissed = rig.neverAsked = 0;
    }

    PromptRig rig;
    EditorStandIn host;
};

TEST_F (CrashPromptWindowTest, EachControlRunsItsAction)
{
    struct Case
    {
        State state;
        Target target;
        int dismissed, sent, neverAsked;
        bool togglesPreview;
        const char* what;
    };
    // In the offer state, the close button, NOT NOW and both backdrop points dismiss, and a click
    // on the card's text does nothing. While sending and once sent the single button closes; after
    // a failure it sends again.
    const Case cases[] = {
        { State::offer, closeButton, 1, 0, 0, false, "close button" },
        { State::offer, leftButton, 1, 0, 0, false, "NOT NOW" },
        { State::offer, rightButton, 0, 1, 0, false, "SEND REPORT" },
        { State::offer, neverAskLink, 0, 0, 1, false, "Don't ask me again" },
        { State::offer, previewToggle, 0, 0, 0, true, "preview toggle" },
        { State::offer, bodyText, 0, 0, 0, false, "the card's text" },
        { State::offer, backdrop, 1, 0, 0, false, "the backdrop" },
        { State::offer, backdropBelow, 1, 0, 0, false, "the backdrop below the card" },
        { State::sending, rightButton, 1, 0, 0, false, "CLOSE while sending" },
        { State::sending, closeButton, 1, 0, 0, false, "close button while sending" },
        { State::sending, bodyText, 0, 0, 0, false, "text while sending" },
        { State::sent, rightButton, 1, 0, 0, false, "CLOSE once sent" },
        { State::sent, backdrop, 1, 0, 0, false, "backdrop once sent" },
        { State::failed, rightButton, 0, 1, 0, false, "TRY AGAIN" },
        { State::failed, bodyText, 0, 0, 0, false, "text after a failure" },
    };
    for (const auto& c : cases)
    {
        reset();
        rig.prompt.setState (c.state);
        settle();
        // The preview state before the click must flip exactly when togglesPreview is set.
        const auto previewBefore = rig.prompt.isPreviewShown();
        click (c.target);
        EXPECT_EQ (rig.dismissed, c.dismissed) << c.what;
        EXPECT_EQ (rig.sent.size(), c.sent) << c.what;
        EXPECT_EQ (rig.neverAsked, c.neverAsked) << c.what;
        EXPECT_EQ (rig.prompt.isPreviewShown(), previewBefore != c.togglesPreview) << c.what;
        // Closes an opened preview so the next case starts from the closed layout.
        if (rig.prompt.isPreviewShown())
            click (previewToggle);
    }
}

TEST_F (CrashPromptWindowTest, AClickCountsOnlyWherePressAndReleaseAgree)
{
    struct Case
    {
        Target press, release;
        int dismissed, sent;
    };
    // Only press and release in the same area count. Both on SEND REPORT sends, and two far-apart
    // backdrop points still dismiss, but any mix of button, text and backdrop does nothing.
    const Case cases[] = {
        { rightButton, rightButton, 0, 1 }, { rightButton, leftButton, 0, 0 },  { leftButton, rightButton, 0, 0 },
        { rightButton, bodyText, 0, 0 },    { leftButton, backdrop, 0, 0 },     { backdrop, backdropBelow, 1, 0 },
        { backdrop, bodyText, 0, 0 },       { bodyText, backdrop, 0, 0 },       { backdrop, rightButton, 0, 0 },
    };
    for (const auto& c : cases)
    {
        reset();
        // Every case runs in the prompt's starting state; nothing here calls setState.
        pressAndRelease (where (c.press), where (c.release));
        EXPECT_EQ (rig.dismissed, c.dismissed) << "press " << c.press << ", release " << c.release;
        EXPECT_EQ (rig.sent.size(), c.sent) << "press " << c.press << ", release " << c.release;
    }
}

TEST_F (CrashPromptWindowTest, TheTrimmedNoteIsSentAndKeptForARetry)
{
    click (bodyText); // nothing, and the note is not focused yet
    rig.prompt.getReportNote().grabKeyboardFocus();
    pumpMessages (20);
    // hasKeyboardFocus(false) checks the note itself, not a child of it.
    ASSERT_TRUE (rig.prompt.getReportNote().hasKeyboardFocus (false));
    type ("  kick went silent  ");
    // Return inside the note is used up but must not send.
    EXPECT_TRUE (key (juce::KeyPress (juce::KeyPress::returnKey))) << "Return is taken by the prompt";
    EXPECT_TRUE (rig.sent.isEmpty()) << "only SEND REPORT sends";

    click (rightButton);
    // The note is sent with its leading and trailing spaces trimmed.
    EXPECT_EQ (rig.sent, juce::StringArray ("kick went silent"));

    rig.prompt.setState (State::failed);
    settle();
    // After a failure the note is hidden, yet TRY AGAIN sends the same trimmed note again.
    EXPECT_FALSE (rig.prompt.getReportNote().isVisible());
    click (rightButton);
    EXPECT_EQ (rig.sent, juce::StringArray ("kick went silent", "kick went silent"));
}

TEST_F (CrashPromptWindowTest, EscapeDismissesAndNoKeyGetsThrough)
{
    rig.prompt.grabKeyboardFocus();
    pumpMessages (20);
    ASSERT_TRUE (rig.prompt.hasKeyboardFocus (false));

    // Printable, space, function, command and Return keys are all reported as used, so none
    // reaches the host, and none of them dismisses or sends.
    for (const auto& k : { juce::KeyPress ('q', {}, 'q'), juce::KeyPress (juce::KeyPress::spaceKey), juce::KeyPress (juce::KeyPress::F5Key),
                           juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 0), juce::KeyPress (juce::KeyPress::returnKey) })
        EXPECT_TRUE (key (k)) << k.getTextDescription();
    EXPECT_EQ (rig.dismissed, 0);
    EXPECT_TRUE (rig.sent.isEmpty());

    // Escape alone dismisses.
    EXPECT_TRUE (key (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_EQ (rig.dismissed, 1);

    // From inside the note, Escape reaches the prompt too.
    rig.prompt.getReportNote().grabKeyboardFocus();
    pumpMessages (20);
    ASSERT_TRUE (rig.prompt.getReportNote().hasKeyboardFocus (false));
    // Plain keys still type into the note, while Escape goes on to the prompt.
    EXPECT_TRUE (key (juce::KeyPress ('x', {}, 'x')));
    EXPECT_EQ (rig.prompt.getReportNote().getText(), "x");
    EXPECT_TRUE (key (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_EQ (rig.dismissed, 2);

    // Once the note is gone the prompt still has the keys.
    rig.prompt.setState (State::sending);
    settle();
    // In the sending state, with no note shown, Escape still dismisses.
    EXPECT_TRUE (key (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_EQ (rig.dismissed, 3);
}

TEST_F (CrashPromptWindowTest, PreviewToggleShowsTheExactReport)
{
    rig.useShippedArt();
    settle();
    auto& preview = rig.prompt.getReportPreview();
    // Kept to check that the card grows by the preview and then returns to this height.
    const auto closedHeight = rig.prompt.getLayout().card.getHeight();

    // The toggle brightens under the mouse.
    const auto toggleArea = rig.prompt.getLayout().toggle;
    // The most red-dominant pixel in the toggle area stands for the toggle's coloured label.
    const auto reddest = [&toggleArea] (const juce::Image& image)
    {
        auto best = juce::Colours::black;
        for (int y = toggleArea.getY(); y < toggleArea.getBottom(); ++y)
            for (int x = toggleArea.getX(); x < toggleArea.getRight(); ++x)
                if (const auto c = image.getPixelAt (x, y); c.getRed() - c.getGreen() > best.getRed() - best.getGreen())
                    best = c;
        return best;
    };
    const auto idle = reddest (paintOverEditor (rig.prompt));
    // Moving the mouse there with no button held is a hover.
    mouse (where (previewToggle), {});
    const auto hovered = reddest (paintOverEditor (rig.prompt));
    // Under the mouse the toggle must be at least 0.1 brighter.
    EXPECT_GT (hovered.getBrightness(), idle.getBrightness() + 0.1f);

    click (previewToggle);
    ASSERT_TRUE (rig.prompt.isPreviewShown());
    EXPECT_TRUE (preview.isVisible());
    EXPECT_EQ (preview.getText(), report);
    const auto& l = rig.prompt.getLayout();
    EXPECT_EQ (preview.getBounds(), l.preview);
    // At the 600 width the preview is 157 pixels high. It sits inside the card between the note
    // and the buttons, and the card grows by at least that much.
    EXPECT_EQ (l.preview.getHeight(), 157) << "140 units of 1.12 pixels";
    EXPECT_TRUE (l.card.contains (l.preview));
    EXPECT_GE (l.card.getHeight(), closedHeight + 157);
    EXPECT_LT (l.preview.getBottom(), l.rightButton.getY()) << "between the note and the buttons";
    EXPECT_GT (l.preview.getY(), l.note.getBottom());
    paintOverEditor (rig.prompt, "offer-preview");

    click (previewToggle);
    EXPECT_FALSE (rig.prompt.isPreviewShown());
    EXPECT_FALSE (preview.isVisible());
    EXPECT_EQ (rig.prompt.getLayout().card.getHeight(), closedHeight);
    // Opening and closing the preview fires no callback at all.
    EXPECT_EQ (rig.dismissed + rig.sent.size() + rig.neverAsked, 0);
}

TEST_F (CrashPromptWindowTest, PreviewHeightIsLimitedByTheSpaceLeft)
{
    const struct
    {
        int width, height;
        // A zero height means the space left decides: at 600 x 420 a full 157 preview would not
        // fit.
        int preview; // 0: whatever fits
    } cases[] = {
        { 300, 900, 112 }, // 140 units of 0.8 pixels
        { 150, 900, 60 },  // 140 units of 0.4 pixels would be 56: 60 at least
        { 600, 420, 0 },   // not enough height for 157
    };
    for (const auto& c : cases)
    {
        // Each size starts with the preview closed, because the previous case closes it at the
        // end.
        resize (c.width, c.height);
        click (previewToggle);
        ASSERT_TRUE (rig.prompt.isPreviewShown()) << c.width << " x " << c.height;
        const auto& l = rig.prompt.getLayout();
        // When the space left decides, the card sits at its 92 % cap, the preview lies between 20
        // and 157, and the link still fits inside the card.
        if (c.preview > 0)
            EXPECT_EQ (l.preview.getHeight(), c.preview) << c.width << " x " << c.height;
        else
        {
            EXPECT_EQ (l.card.getHeight(), juce::roundToInt (0.92 * c.height));
            EXPECT_GT (l.preview.getHeight(), 20);
            EXPECT_LT (l.preview.getHeight(), 157);
            EXPECT_TRUE (l.card.contains (l.link)) << "the preview gives way, not the buttons";
        }
        // Closes the preview before the next size.
        click (previewToggle);
    }
}
} // namespace
