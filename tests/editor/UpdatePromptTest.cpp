// The update prompt on its own: the cleaning of release notes that come from the network, its
// geometry and drawing, and in a real window on the virtual display its buttons and keys.

#include "editor/EditorTestSupport.h"
#include "editor/OverlayTestSupport.h"
#include "editor/windows/UpdatePrompt.h"

#include <cstdlib>

using namespace Vexoran::Testing;
using Vexoran::UpdatePrompt;

namespace
{
// The backdrop the prompt is painted over; the expected veil colour is derived from it.
const juce::Colour editorColour = overlayEditorColour;

// A named snapshot gets the update-prompt- prefix; an empty name is passed on empty rather than
// becoming a bare prefix.
juce::Image paintOverEditor (juce::Component& component, const juce::String& snapshot = {})
{
    return paintOverlay (component, snapshot.isEmpty() ? snapshot : "update-prompt-" + snapshot);
}

// A prompt with versions, link and two lines of notes filled in. Its three callbacks append to
// log, so tests can check which action fired and with what link.
struct PromptRig
{
    explicit PromptRig (int width = 600, int height = 800)
    {
        // The callbacks capture this, so the rig must stay where it was built; a copy would still
        // log into the original.
        prompt.onLater = [this] { log.add ("later"); };
        prompt.onSkip = [this] { log.add ("skip"); };
        prompt.onDownload = [this] (const juce::String& url) { log.add ("download " + url); };
        prompt.setVersions ("1.1.4", "1.2.0");
        prompt.setDownloadUrl ("https://vexoran.audio/releases/1.2.0");
        prompt.setNotes ("Faster preset loading.\nThe tape module no longer clicks when switched on.");
        prompt.setSize (width, height);
    }

    UpdatePrompt prompt;
    juce::StringArray log;
};

//==============================================================================
TEST (UpdatePromptText, NotesBecomeOneLineOfPlainText)
{
    // 157 characters: what a cut keeps before the three dots.
    const juce::String a157 = juce::String::repeatedString ("a", 157);
    // cleanNotes collapses white space to single spaces, trims the ends, and drops anything
    // outside printable ASCII. Text over 160 characters is cut to 157, the cut's end is trimmed,
    // and then "..." is added.
    const struct
    {
        juce::String in, out;
        const char* what;
    } cases[] = {
        { "Line one\nLine two\r\n\r\nLine three", "Line one Line two Line three", "line breaks" },
        { "tabs\tand \t  spaces", "tabs and spaces", "runs of white space" },
        { "\n\t  leading and trailing \t\r\n", "leading and trailing", "white space at the ends" },
        { juce::CharPointer_UTF8 ("Caf\xc3\xa9 \xe2\x80\x94 na\xc3\xafve"), "Caf nave", "non-ASCII letters and dashes" },
        { juce::CharPointer_UTF8 ("Fix \xf0\x9f\xa5\x81 crash"), "Fix crash", "an emoji between spaces leaves one space" },
        { "bell\x07 and\x1b[31m escape", "bell and[31m escape", "control characters" },
        { juce::String ("a") + juce::String::charToString (0x7f) + "b", "ab", "DEL" },
        { juce::String ("x") + juce::String::charToString (0xa0) + "y", "xy", "a no-break space is not ASCII" },
        { "", "", "nothing" },
        { " \n\t ", "", "only white space" },
        { juce::String::repeatedString ("b", 160), juce::String::repeatedString ("b", 160), "160 characters stay" },
        { juce::String::repeatedString ("b", 161), juce::String::repeatedString ("b", 157) + "...", "161 are cut to 157 and ..." },
        { juce::String::repeatedString ("a", 156) + " bcdef ghij", juce::String::repeatedString ("a", 156) + "...",
          "the cut is trimmed before the dots" },
        { juce::String::repeatedString ("c", 150) + juce::String (juce::CharPointer_UTF8 ("\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9")),
          juce::String::repeatedString ("c", 150), "dropped characters do not count" },
        { juce::String::repeatedString ("d ", 100), (juce::String::repeatedString ("d ", 79)).trimEnd() + "...", "collapsed before counting" },
    };
    // Worked cases: 156 a's plus " bcdef ghij" is 167 characters; the first 157 end in a space,
    // which is trimmed, giving 156 a's and the dots. 100 "d " pairs collapse and trim to 199
    // characters; the first 157 are 79 d's with spaces between them, then the dots.
    for (const auto& c : cases)
        EXPECT_EQ (UpdatePrompt::cleanNotes (c.in), c.out) << c.what;
    // 157 + 4 = 161 characters is over the limit, so the result is 157 + 3 dots = 160.
    EXPECT_EQ (UpdatePrompt::cleanNotes (a157 + "bbbb").length(), 160);
}

TEST (UpdatePromptText, VersionsLinkAndNotesAreTidied)
{
    UpdatePrompt prompt;
    // The setters trim surrounding white space; the notes also get the same cleaning as
    // cleanNotes, so the tab and line break become one space.
    prompt.setVersions ("  1.1.4 ", "1.2.0\n");
    prompt.setDownloadUrl (" https://vexoran.audio/releases/1.2.0\t");
    prompt.setNotes ("New:\n\tfaster loading");
    EXPECT_EQ (prompt.getInstalledVersion(), "1.1.4");
    EXPECT_EQ (prompt.getLatestVersion(), "1.2.0");
    EXPECT_EQ (prompt.getVersionLine(), "Installed 1.1.4   ->   Latest 1.2.0");
    EXPECT_EQ (prompt.getDownloadUrl(), "https://vexoran.audio/releases/1.2.0");
    EXPECT_EQ (prompt.getNotes(), "New: faster loading");
}

TEST (UpdatePromptLayout, CardWidthAndContent)
{
    const struct
    {
        int width, height, card;
    } cases[] = { { 600, 800, 516 }, { 1200, 1600, 560 }, { 300, 400, 258 }, { 450, 300, 387 } };
    for (const auto& c : cases)
    {
        EXPECT_EQ (UpdatePrompt::cardWidthFor (c.width), c.card) << c.width;
        PromptRig rig (c.width, c.height);
        const auto& l = rig.prompt.getLayout();
        EXPECT_EQ (l.card.getWidth(), c.card);
        // Within one pixel, to allow for rounding when the spare width is odd.
        EXPECT_LE (std::abs (l.card.getCentreX() - c.width / 2), 1);
        // At most 92% of the height, e.g. 736 for an 800-high window.
        EXPECT_LE (l.card.getHeight(), juce::roundToInt (0.92 * c.height));
        EXPECT_TRUE (l.card.contains (l.skip)) << c.width << " x " << c.height;
        EXPECT_LT (l.later.getRight(), l.download.getX()) << "LATER on the left";
        EXPECT_GT (l.skip.getY(), l.download.getBottom()) << "the skip link under the buttons";
    }

    // Without notes their paragraph goes and the card shrinks.
    PromptRig rig;
    const auto withNotes = rig.prompt.getLayout().card.getHeight();
    // Notes of only white space clean to empty, which drops the notes area.
    rig.prompt.setNotes (" \n ");
    EXPECT_TRUE (rig.prompt.getLayout().notes.isEmpty());
    EXPECT_LT (rig.prompt.getLayout().card.getHeight(), withNotes);
}

TEST (UpdatePromptPaint, CardButtonsAndSnapshot)
{
    PromptRig rig;
    const auto image = paintOverEditor (rig.prompt, "600x800");
    const auto& l = rig.prompt.getLayout();
    // The veil is a translucent dark layer over the editor colour, so a pixel outside the card,
    // near the window's corner, must match it.
    const auto veil = editorColour.overlaidWith (juce::Colour ((juce::uint8) 12, (juce::uint8) 8, (juce::uint8) 4, (juce::uint8) 165));
    EXPECT_TRUE (colourNear (image.getPixelAt (10, 10), veil));
    // Six pixels above the card's bottom, below all the text, only the card's own fill shows.
    EXPECT_TRUE (colourNear (image.getPixelAt (l.card.getX() + 40, l.card.getBottom() - 6), juce::Colour (0xFFF5E6C8))) << "cream card";
    EXPECT_TRUE (colourNear (image.getPixelAt (l.download.getX() + 10, l.download.getCentreY()), juce::Colour (0xFFF5B832))) << "amber";
    EXPECT_TRUE (colourNear (image.getPixelAt (l.later.getX() + 10, l.later.getCentreY()), juce::Colour (0xFFE8D4A8))) << "tan";
    // The corner is rounded: the card's very corner shows the veil.
    EXPECT_TRUE (colourNear (image.getPixelAt (l.card.getX() + 1, l.card.getY() + 1), veil));

    // Every paragraph has text in it.
    for (auto area : { l.title, l.versions, l.explanation, l.notes })
    {
        // Counts pixels darker than 0.45 brightness in each text area; the card itself is lighter,
        // so more than 40 means text was drawn there.
        int dark = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                dark += image.getPixelAt (x, y).getPerceivedBrightness() < 0.45f ? 1 : 0;
        EXPECT_GT (dark, 40) << area.toString();
    }
}

//==============================================================================
class EditorStandIn : public juce::Component
{
public:
    // Gives the window the same backdrop that paintOverEditor uses.
    void paint (juce::Graphics& g) override { g.fillAll (editorColour); }
};

class UpdatePromptWindowTest : public ::testing::Test
{
protected:
    // Puts the prompt, filling a 600x800 host, into a real desktop window. Pumping and settling
    // let the peer exist and paint before any test sends it events.
    void SetUp() override
    {
        if (! haveDisplay())
            GTEST_SKIP() << "needs an X display (the test command runs under Xvfb)";
        host.setOpaque (true);
        host.setSize (600, 800);
        host.addAndMakeVisible (rig.prompt);
        rig.prompt.setBounds (host.getLocalBounds());
        host.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        host.setVisible (true);
        host.toFront (true);
        pumpMessages (150);
        settle();
    }

    void TearDown() override
    {
        // host is declared after rig, so it is destroyed first; the prompt is detached and the
        // window removed here instead.
        host.removeChildComponent (&rig.prompt);
        host.removeFromDesktop();
    }

    void settle()
    {
        // Flushes repaints the peer has queued, then lets the message loop catch up.
        if (auto* peer = host.getPeer())
            peer->performAnyPendingRepaintsNow();
        pumpMessages (20);
    }

    void mouse (juce::Point<float> at, juce::ModifierKeys mods)
    {
        // The event goes straight to the peer. The modifiers carry the button state, so a move
        // with leftButtonModifier is a drag and the next event without it is a release.
        host.getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, mods, juce::MouseInputSource::defaultPressure,
                                          juce::MouseInputSource::defaultOrientation, juce::Time::currentTimeMillis());
        pumpMessages (10);
    }

    void pressAndRelease (juce::Point<float> from, juce::Point<float> to)
    {
        // A hover, a press, a move with the button held and a release: where the release lands
        // decides which control acts.
        mouse (from, {});
        mouse (from, juce::ModifierKeys::leftButtonModifier);
        mouse (to, juce::ModifierKeys::leftButtonModifier);
        mouse (to, {});
        settle();
    }

    bool key (const juce::KeyPress& press)
    {
        // True when some component used the key.
        const auto used = host.getPeer()->handleKeyPress (press);
        pumpMessages (10);
        return used;
    }

    static juce::Point<float> centre (juce::Rectangle<int> r) { return r.toFloat().getCentre(); }

    PromptRig rig;
    EditorStandIn host;
};

TEST_F (UpdatePromptWindowTest, ButtonsLinkAndReleaseRule)
{
    const auto& l = rig.prompt.getLayout();
    const struct
    {
        juce::Point<float> press, release;
        const char* expected;
        const char* what;
    } cases[] = {
        { centre (l.later), centre (l.later), "later", "LATER" },
        { centre (l.download), centre (l.download), "download https://vexoran.audio/releases/1.2.0", "DOWNLOAD UPDATE" },
        { centre (l.skip), centre (l.skip), "skip", "Skip this version" },
        { centre (l.later), centre (l.download), "download https://vexoran.audio/releases/1.2.0", "where the button is released counts" },
        { centre (l.download), centre (l.explanation), "", "released on the text" },
        { centre (l.explanation), centre (l.explanation), "", "the card's text" },
        { { 20.0f, 20.0f }, { 20.0f, 20.0f }, "", "the backdrop does nothing" },
    };
    for (const auto& c : cases)
    {
        // Cleared each time, so an expected "" means no callback fired.
        rig.log.clear();
        pressAndRelease (c.press, c.release);
        EXPECT_EQ (rig.log.joinIntoString ("|"), c.expected) << c.what;
    }
}

TEST_F (UpdatePromptWindowTest, HoverLightensAndPressInsets)
{
    const auto& l = rig.prompt.getLayout();
    // Ten pixels inside the button's left edge, clear of its outline.
    const auto spot = juce::Point<int> (l.download.getX() + 10, l.download.getCentreY());
    // The pointer goes to the backdrop first, so the idle sample is not hovered.
    mouse ({ 20.0f, 20.0f }, {});
    const auto idle = paintOverEditor (rig.prompt).getPixelAt (spot.x, spot.y);
    mouse (centre (l.download), {});
    const auto hovered = paintOverEditor (rig.prompt, "hover-download").getPixelAt (spot.x, spot.y);
    const auto sum = [] (juce::Colour c) { return c.getRed() + c.getGreen() + c.getBlue(); };
    // Hovering must raise the sum of red, green and blue by more than 30.
    EXPECT_GT (sum (hovered), sum (idle) + 30) << idle.toDisplayString (false) << " / " << hovered.toDisplayString (false);

    // Held down, the button draws one pixel inside its bounds: its left edge shows the card.
    const auto edge = juce::Point<int> (l.download.getX(), l.download.getCentreY());
    // The button's very left column, where its outline is drawn while it is up.
    const auto before = paintOverEditor (rig.prompt).getPixelAt (edge.x, edge.y);
    mouse (centre (l.download), juce::ModifierKeys::leftButtonModifier);
    const auto pressed = paintOverEditor (rig.prompt).getPixelAt (edge.x, edge.y);
    EXPECT_TRUE (colourNear (pressed, juce::Colour (0xFFF5E6C8), 30)) << "inset by a pixel";
    EXPECT_FALSE (colourNear (before, juce::Colour (0xFFF5E6C8), 30)) << "the outline while up";
    mouse (centre (l.download), {});
}

TEST_F (UpdatePromptWindowTest, EscapeMeansLaterAndEveryKeyIsTaken)
{
    // Keys reach the prompt only with focus; the assert stops the test if it could not get it.
    rig.prompt.grabKeyboardFocus();
    pumpMessages (20);
    ASSERT_TRUE (rig.prompt.hasKeyboardFocus (false));
    // x, Return and Space are all reported as used yet fire nothing; only Escape calls onLater.
    for (const auto& k : { juce::KeyPress ('x', {}, 'x'), juce::KeyPress (juce::KeyPress::returnKey), juce::KeyPress (juce::KeyPress::spaceKey) })
        EXPECT_TRUE (key (k)) << k.getTextDescription();
    EXPECT_TRUE (rig.log.isEmpty());
    EXPECT_TRUE (key (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_EQ (rig.log, juce::StringArray ("later"));
}
} // namespace
