// The settings window on its own, in a real window on the virtual display: every control's
// callback, the tabs, the keys, the accessible actions, the drawing with the shipped art and
// without any (checked by pixels), and the support mail link it opens.

#include "editor/ArtTestSupport.h"
#include "editor/EditorTestSupport.h"
#include "editor/OverlayTestSupport.h"
#include "editor/windows/SettingsWindow.h"
#include "editor/windows/SupportMail.h"

#include <cstdlib>
#include <functional>
#include <memory>

using namespace Vexoran::Testing;
using Vexoran::SettingsWindow;
using Tab = SettingsWindow::Tab;
namespace Places = Vexoran::SettingsDesign::Places;
using Vexoran::Art::DesignRect;

namespace
{
const juce::Colour editorColour = overlayEditorColour;

// An empty snapshot name is passed on as it is; any other name gets the "settings-" prefix.
juce::Image paintOverEditor (juce::Component& component, const juce::String& snapshot = {})
{
    return paintOverlay (component, snapshot.isEmpty() ? snapshot : "settings-" + snapshot);
}

// The dark and red tests are the ink checks used throughout: dark text, and the warning or link
// colour, where red must beat both green and blue by more than 70.
bool isDark (juce::Colour c) { return c.getPerceivedBrightness() < 0.3f; }
bool isRed (juce::Colour c) { return c.getRed() > 120 && c.getRed() - c.getGreen() > 70 && c.getRed() - c.getBlue() > 70; }

/** The columns of an area that hold pixels passing a test: first and last. */
juce::Range<int> columnsWith (const juce::Image& image, juce::Rectangle<int> area, bool (*test) (juce::Colour))
{
    // Scans column by column and stops at the first passing pixel of each column, so the cost
    // falls on columns with no match; the returned end is one past the last matching column.
    int first = -1, last = -1;
    for (int x = area.getX(); x < area.getRight(); ++x)
        for (int y = area.getY(); y < area.getBottom(); ++y)
            if (test (image.getPixelAt (x, y)))
            {
                first = first < 0 ? x : first;
                last = x;
                break;
            }
    return { first, last + 1 };
}

// In order: the support mail address, the manual, the website and the about page; the click tests
// expect each one back through onOpenLink.
const SettingsWindow::Links allLinks { "help@vexoran.audio", "https://vexoran.audio/manual", "https://vexoran.audio",
                                       "https://vexoran.audio/about" };

// The model every test opens on: 100 % matches the second scale button, there is no download link
// so the status text shows, and crash reports keep the model's default, which the switch tests
// read as on.
SettingsWindow::Model standardModel()
{
    SettingsWindow::Model model;
    model.version = "1.1.4";
    model.scalePercent = 100;
    model.updateStatus = "You're up to date.";
    model.creditName = "Mara Lindqvist";
    return model;
}

//==============================================================================
TEST (SettingsWindowScale, PercentForTheNearestEditorWidth)
{
    // The widths put each percent at six times its value in pixels (450, 600, 750, 900, 1200), so
    // the ties are the midpoints 525, 675, 825 and 1050, and each tie must go to the smaller
    // percent; widths beyond either end clamp.
    const struct
    {
        int width, percent;
    } cases[] = {
        { 0, 75 },    { 450, 75 },   { 525, 75 } /* tie: the smaller */, { 526, 100 }, { 600, 100 },  { 675, 100 } /* tie */,
        { 700, 125 }, { 750, 125 },  { 825, 125 } /* tie */, { 826, 150 }, { 900, 150 },  { 1050, 150 } /* tie */,
        { 1051, 200 }, { 1200, 200 }, { 4000, 200 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (SettingsWindow::scalePercentForWidth (c.width), c.percent) << c.width;
}

TEST (SettingsWindowLayout, TheArtFrameFitsTheEditorAndKeepsItsShape)
{
    // An empty art folder and a callback that ignores every report are enough, since only the
    // frame geometry is checked here.
    ArtFolder empty;
    Vexoran::Art::ArtSource source (empty.folder, [] (const char*, double, double, double, double) {});
    Vexoran::Art::EditorArt noArt (source);
    SettingsWindow window (noArt, allLinks);
    // Frame width is 92 % of the window width unless the 1800 by 1355 shape would then be too
    // tall. At 600 x 800 the width gives 552 and a height of about 416, which fits; at 1200 x 600
    // the width would give a height of about 831, so the height takes 552 and the width becomes
    // 552 * 1800 / 1355, about 733.
    const struct
    {
        int width, height;
        float frameWidth;
    } cases[] = {
        { 600, 800, 552.0f },               // 92 % of the width
        { 1200, 600, 0.92f * 600 * 1800 / 1355 }, // 92 % of the height decides
        { 1800, 2400, 1656.0f },
    };
    for (const auto& c : cases)
    {
        window.setSize (c.width, c.height);
        const auto frame = window.getFrame();
        EXPECT_NEAR (frame.getWidth(), c.frameWidth, 0.01f) << c.width << " x " << c.height;
        EXPECT_NEAR (frame.getHeight(), c.frameWidth * 1355.0f / 1800.0f, 0.01f);
        EXPECT_NEAR (frame.getCentreX(), c.width * 0.5f, 0.01f);
        EXPECT_NEAR (frame.getCentreY(), c.height * 0.5f, 0.01f);

        // Design coordinates span 1800 units across the frame, so toScreen scales by frame width /
        // 1800 and offsets by the frame's corner; the close box's bottom at 38 + 77 = 115 checks
        // the height uses the same factor.
        const auto close = window.toScreen ({ 1682, 38, 77, 77 });
        const auto k = frame.getWidth() / 1800.0f;
        EXPECT_NEAR (close.getX(), frame.getX() + 1682.0f * k, 0.01f);
        EXPECT_NEAR (close.getBottom(), frame.getY() + 115.0f * k, 0.01f);
    }
}

TEST (SupportMail, LinkForAFixedInput)
{
    // The expected link pads each label to eleven characters ("Version:" plus three spaces,
    // "Host:" plus six), so the values line up, and the non-ASCII system name comes out as one %XX
    // per UTF-8 byte.
    const auto link = Vexoran::buildSupportMailLink ("help@vexoran.audio", "1.1.4", "VST3", "Bitwig Studio 5.1",
                                                     juce::CharPointer_UTF8 ("Debian 12 / M\xc3\xbcller's box"));
    EXPECT_EQ (link, "mailto:help@vexoran.audio?subject=Vexoran%20support%20(1.1.4)&body="
                     "Describe%20the%20problem%20here%3A%0A%0A%0A"
                     "---%20please%20keep%20the%20lines%20below%2C%20they%20save%20a%20round%20trip%20---%0A"
                     "Version%3A%20%20%201.1.4%0A"
                     "Format%3A%20%20%20%20VST3%0A"
                     "Host%3A%20%20%20%20%20%20Bitwig%20Studio%205.1%0A"
                     "System%3A%20%20%20%20Debian%2012%20%2F%20M%C3%BCller%27s%20box");
}

TEST (SupportMail, EscapingKeepsOnlyThePlainestCharacters)
{
    // Cuts the host value out of the link, between its padded label and the next encoded newline.
    const auto body = [] (const juce::String& host)
    {
        const auto link = Vexoran::buildSupportMailLink ("a@b.c", "1", "LV2", host, "");
        return link.fromFirstOccurrenceOf ("Host%3A%20%20%20%20%20%20", false, false).upToFirstOccurrenceOf ("%0A", false, false);
    };
    // Letters, digits and _ - . ~ ( ) stay as they are; every other character, tab and carriage
    // return included, is percent-encoded with upper-case hex.
    EXPECT_EQ (body ("AZaz09_-.~()"), "AZaz09_-.~()");
    EXPECT_EQ (body ("a&b=c?d#e+f%g"), "a%26b%3Dc%3Fd%23e%2Bf%25g");
    EXPECT_EQ (body (juce::CharPointer_UTF8 ("\xe2\x82\xac")), "%E2%82%AC") << "every byte of a UTF-8 sequence, upper-case hex";
    EXPECT_EQ (body ("a\tb\rc"), "a%09b%0Dc");
}

TEST (SupportMail, FormatNames)
{
    using W = juce::AudioProcessor::WrapperType;
    // Audio Unit types get their short names, AU and AUv3; every other type reads as the tail of
    // its enum name.
    const struct
    {
        W type;
        const char* name;
    } cases[] = {
        { W::wrapperType_Undefined, "Undefined" }, { W::wrapperType_VST, "VST" },          { W::wrapperType_VST3, "VST3" },
        { W::wrapperType_AudioUnit, "AU" },        { W::wrapperType_AudioUnitv3, "AUv3" }, { W::wrapperType_AAX, "AAX" },
        { W::wrapperType_Standalone, "Standalone" }, { W::wrapperType_Unity, "Unity" },    { W::wrapperType_LV2, "LV2" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (Vexoran::pluginFormatName (c.type), c.name) << (int) c.type;
}

//==============================================================================
class EditorStandIn : public juce::Component
{
public:
    void paint (juce::Graphics& g) override { g.fillAll (editorColour); }
};

/** The window on screen, 600 x 800, with recorded callbacks. */
class SettingsWindowTest : public ::testing::Test
{
protected:
    // Without a display the test is skipped before anything goes on the desktop; the host is
    // opaque and sized like the editor, and the 100 ms pump lets the window manager map it before
    // the first paint.
    void SetUp() override
    {
        if (! haveDisplay())
            GTEST_SKIP() << "needs an X display (the test command runs under Xvfb)";
        host.setOpaque (true);
        host.setSize (600, 800);
        host.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        host.setVisible (true);
        host.toFront (true);
        pumpMessages (100);
    }

    // The window is only a child of the host, not owned by it, so it is detached before the host
    // leaves the desktop and is then destroyed here.
    void TearDown() override
    {
        if (window != nullptr)
            host.removeChildComponent (window.get());
        host.removeFromDesktop();
        window.reset();
    }

    /** A window of its own with the given links and art, opened on the standard model. */
    void make (const SettingsWindow::Links& links = allLinks, Vexoran::Art::EditorArt* withArt = nullptr, bool contactCallback = true)
    {
        // A test may call make more than once; the previous window is detached before the
        // unique_ptr destroys it.
        if (window != nullptr)
            host.removeChildComponent (window.get());
        // Without explicit art the window uses the fixture's art, loaded from the program's own
        // folder.
        window = std::make_unique<SettingsWindow> (withArt != nullptr ? *withArt : art, links);
        auto& w = *window;
        // Leaving onContactSupport unset lets a test reach the window's own mail-link fallback.
        if (contactCallback)
            w.onContactSupport = [this] { log.add ("contact"); };
        w.onClose = [this] { log.add ("close"); };
        w.onCheckForUpdates = [this] { log.add ("check"); };
        w.onCopyLog = [this] { log.add ("copy"); };
        w.onOpenPresetFolder = [this] { log.add ("folder"); };
        w.onSendToSupport = [this] { log.add ("send"); };
        w.onScale = [this] (int percent) { log.add ("scale " + juce::String (percent)); };
        w.onOpenLink = [this] (const juce::String& url) { log.add ("link " + url); };
        w.onCrashReports = [this] (bool on) { log.add (on ? "crash on" : "crash off"); };
        host.addChildComponent (w);
        // Bounds, model, open, then settle, so the first paint and every click work on a laid-out,
        // populated window.
        w.setBounds (host.getLocalBounds());
        w.setModel (standardModel());
        w.open();
        settle();
    }

    void settle()
    {
        // Flushes pending repaints before pumping, so the next paintOverEditor and any hit test
        // see the current state.
        if (auto* peer = host.getPeer())
            peer->performAnyPendingRepaintsNow();
        pumpMessages (20);
    }

    void mouse (juce::Point<float> at, juce::ModifierKeys mods)
    {
        // Events go in through the host's peer, so the point is in host coordinates and passes
        // through the real hit testing.
        host.getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, mods, juce::MouseInputSource::defaultPressure,
                                          juce::MouseInputSource::defaultOrientation, juce::Time::currentTimeMillis());
        pumpMessages (10);
    }

    // A move, a press and a release at the same point, so hover state is set before the press as
    // with a real mouse.
    void click (juce::Point<float> at)
    {
        mouse (at, {});
        mouse (at, juce::ModifierKeys::leftButtonModifier);
        mouse (at, {});
        settle();
    }

    // Both map a design rectangle to host pixels: at gives its centre for clicks, area its rounded
    // rectangle for pixel counts.
    juce::Point<float> at (DesignRect r) const { return window->toScreen (r).getCentre(); }
    juce::Rectangle<int> area (DesignRect r) const { return window->toScreen (r).toNearestInt(); }

    bool key (const juce::KeyPress& press)
    {
        // Returns whether the peer consumed the key, which tells keys the window handles from keys
        // it passes on.
        const auto used = host.getPeer()->handleKeyPress (press);
        pumpMessages (10);
        return used;
    }

    juce::String takeLog()
    {
        // Joins with "|" and clears, so each expectation sees only the callbacks since the
        // previous call; no callback gives an empty string.
        const auto text = log.joinIntoString ("|");
        log.clear();
        return text;
    }

    EditorStandIn host;
    Vexoran::Art::EditorArt art; // the program's own art folder
    // Declared after art, so destruction takes the window down before the art it refers to.
    std::unique_ptr<SettingsWindow> window;
    juce::StringArray log;
};

TEST_F (SettingsWindowTest, EveryGeneralControlReachesItsCallback)
{
    make();
    // Without the page art the window draws a fallback layout instead, which this table of places
    // does not describe.
    ASSERT_TRUE (window->hasPageArt()) << "the tests carry the art beside them";

    // An empty expected string means the click must reach no callback, covering the selected
    // button, gaps in the page and the frame itself.
    const struct
    {
        DesignRect where;
        const char* expected;
        const char* what;
    } cases[] = {
        { Places::scaleButtons[0].hit, "scale 75", "75%" },
        { Places::scaleButtons[1].hit, "scale 100", "100% (the selected one)" },
        { Places::scaleButtons[2].hit, "scale 125", "125%" },
        { Places::scaleButtons[3].hit, "scale 150", "150%" },
        { Places::scaleButtons[4].hit, "scale 200", "200%" },
        { Places::contactSupport.hit, "contact", "Contact Support" },
        { Places::manual.hit, "link https://vexoran.audio/manual", "Manual" },
        { Places::website.hit, "link https://vexoran.audio", "Website" },
        { Places::openPresetFolderButton, "folder", "OPEN PRESET FOLDER" },
        { Places::updateCheck.hit, "check", "update check" },
        { Places::crashReportsButton, "crash off", "crash reports switch" },
        { Places::copyLogButton, "copy", "COPY LOG" },
        { Places::sendToSupportButton, "send", "SEND TO SUPPORT" },
        { Places::downloadButton, "", "no download button without a link" },
        { { 1300, 1020, 10, 10 }, "", "the page between its rows" },
        { { 900, 10, 10, 10 }, "", "the frame above the tabs" },
        { { 10, 10, 10, 10 }, "", "the frame's corner" },
        { Places::closeHit, "close", "close button" },
    };
    for (const auto& c : cases)
    {
        click (at (c.where));
        EXPECT_EQ (takeLog(), c.expected) << c.what;
    }
    // The backdrop outside the frame is not a control either.
    click ({ 5.0f, 5.0f });
    EXPECT_EQ (takeLog(), "");
}

TEST_F (SettingsWindowTest, UpdateRowShowsTheDownloadOrTheStatus)
{
    make();
    auto model = standardModel();
    // A download link and a known issue together: the button appears, the status text goes, and
    // the version line turns red.
    model.downloadUrl = "https://vexoran.audio/releases/1.2.0";
    model.knownIssue = true;
    window->setModel (model);
    settle();
    const auto withLink = paintOverEditor (*window, "general-update");
    click (at (Places::downloadButton));
    EXPECT_EQ (takeLog(), "link https://vexoran.audio/releases/1.2.0");
    EXPECT_GT (countPixels (withLink, area (Places::versionLine), isRed), 30) << "a known issue shows in the warning colour";
    // The left 4 px margin keeps the button's own edge out of the count.
    EXPECT_EQ (countPixels (withLink, area (Places::updateBelow).withRight (area (Places::downloadButton).getX() - 4), isDark), 0)
        << "no status text beside the download button";

    window->setModel (standardModel());
    settle();
    const auto withStatus = paintOverEditor (*window, "general");
    click (at (Places::downloadButton));
    EXPECT_EQ (takeLog(), "");
    EXPECT_EQ (countPixels (withStatus, area (Places::versionLine), isRed), 0);
    EXPECT_GT (countPixels (withStatus, area (Places::versionLine), isDark), 30) << "Version 1.1.4";
    EXPECT_GT (countPixels (withStatus, area (Places::updateBelow), isDark), 30) << "the status text";
}

TEST_F (SettingsWindowTest, SupportLinksFallBackOrDoNothing)
{
    make (allLinks, nullptr, false);
    // The mail link is built from the support address in the links and sent through onOpenLink.
    click (at (Places::contactSupport.hit));
    EXPECT_EQ (takeLog(), "link mailto:help@vexoran.audio") << "without its callback, Contact Support opens a mail";

    make (SettingsWindow::Links {}, nullptr, false);
    // With every link empty these buttons reach no callback at all.
    for (const auto* button : { &Places::contactSupport, &Places::manual, &Places::website })
    {
        click (at (button->hit));
        EXPECT_EQ (takeLog(), "") << button->label << " without a link";
    }
    window->setTab (Tab::about);
    settle();
    const auto image = paintOverEditor (*window);
    const auto line = area (Places::thanks);
    const auto link = columnsWith (image, line, isRed);
    ASSERT_FALSE (link.isEmpty());
    // Clicks the middle of the red columns found in the thanks line.
    click ({ (float) link.getStart() + link.getLength() * 0.5f, (float) line.getCentreY() });
    EXPECT_EQ (takeLog(), "") << "beta testers without a link";
}

TEST_F (SettingsWindowTest, CrashReportSwitchFollowsTheModel)
{
    make();
    const auto button = area (Places::crashReportsButton);
    // A sample near the lower left of the switch, away from its label; the mouse is parked at the
    // corner first so hover does not tint the sample.
    const auto spot = juce::Point<int> (button.getX() + button.getWidth() / 8, button.getY() + button.getHeight() * 4 / 5);
    mouse ({ 5.0f, 5.0f }, {}); // hover nowhere near

    const auto onImage = paintOverEditor (*window);
    click (at (Places::crashReportsButton));
    EXPECT_EQ (takeLog(), "crash off");
    // A click only reports the request; the switch keeps showing the model's state until setModel
    // changes it.
    EXPECT_TRUE (window->getModel().crashReportsOn) << "the window waits for its model";

    auto model = standardModel();
    model.crashReportsOn = false;
    window->setModel (model);
    mouse ({ 5.0f, 5.0f }, {});
    settle();
    const auto offImage = paintOverEditor (*window, "general-crash-reports-off");
    click (at (Places::crashReportsButton));
    EXPECT_EQ (takeLog(), "crash on");

    const auto on = onImage.getPixelAt (spot.x, spot.y), off = offImage.getPixelAt (spot.x, spot.y);
    // The off state is bluer at the sample spot by more than 40.
    EXPECT_GT ((int) on.getBlue() - (int) off.getBlue(), 40) << "the off state is drawn highlighted: " << on.toDisplayString (false) << " / "
                                                              << off.toDisplayString (false);
    // The dark-pixel count compares label lengths: OFF has one more letter than ON.
    EXPECT_GT (countPixels (offImage, button, isDark), countPixels (onImage, button, isDark)) << "OFF is a letter longer than ON";
}

TEST_F (SettingsWindowTest, SizeButtonsShowTheSelectionAndTheHover)
{
    make();
    // Samples each scale button's face near its lower left, clear of the label.
    const auto spot = [this] (int index)
    {
        const auto hit = area (Places::scaleButtons[index].hit);
        return juce::Point<int> (hit.getX() + hit.getWidth() * 3 / 20, hit.getY() + hit.getHeight() * 3 / 4);
    };
    mouse ({ 5.0f, 5.0f }, {});
    auto model = standardModel();
    // Two selections show the tint follows the model, not a fixed button.
    for (int selected : { 1, 3 })
    {
        model.scalePercent = Places::scalePercents[selected];
        window->setModel (model);
        const auto image = paintOverEditor (*window);
        for (int i = 0; i < Places::numScales; ++i)
        {
            const auto c = image.getPixelAt (spot (i).x, spot (i).y);
            if (i == selected)
                EXPECT_LT (c.getBlue(), 120) << "selected " << i << " is tinted amber: " << c.toDisplayString (false);
            else
                EXPECT_GT (c.getBlue(), 140) << "button " << i << " while " << selected << " is selected: " << c.toDisplayString (false);
        }
    }

    // Hovering the first button must raise the sample's brightness by more than 0.03.
    const auto before = paintOverEditor (*window).getPixelAt (spot (0).x, spot (0).y);
    mouse (at (Places::scaleButtons[0].hit), {});
    const auto hovered = paintOverEditor (*window).getPixelAt (spot (0).x, spot (0).y);
    EXPECT_GT (hovered.getPerceivedBrightness(), before.getPerceivedBrightness() + 0.03f);
}

TEST_F (SettingsWindowTest, TabsCloseAndKeys)
{
    make();
    click (at (Places::aboutTabHit));
    EXPECT_EQ (window->getTab(), Tab::about);
    EXPECT_EQ (takeLog(), "");
    click (at (Places::scaleButtons[2].hit));
    click (at (Places::sendToSupportButton));
    // After switching to About, the General page's places must not reach any callback.
    EXPECT_EQ (takeLog(), "") << "the General page's controls are gone on About";
    click (at (Places::generalTabHit));
    EXPECT_EQ (window->getTab(), Tab::general);
    click (at (Places::scaleButtons[2].hit));
    EXPECT_EQ (takeLog(), "scale 125");

    // Key presses arrive only through the focused component, so focus is asserted before the keys
    // are tried.
    window->grabKeyboardFocus();
    pumpMessages (20);
    ASSERT_TRUE (window->hasKeyboardFocus (false));
    EXPECT_FALSE (key (juce::KeyPress ('a', {}, 'a'))) << "other keys go on to the editor";
    EXPECT_FALSE (key (juce::KeyPress (juce::KeyPress::returnKey)));
    // Escape with shift or command is not the close key and is passed on.
    EXPECT_FALSE (key (juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_FALSE (key (juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::commandModifier, 0)));
    EXPECT_EQ (takeLog(), "");
    EXPECT_TRUE (key (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_EQ (takeLog(), "close");

    // Opening again starts on General.
    window->setTab (Tab::about);
    // open always returns to General, whatever tab was last shown.
    window->open();
    EXPECT_EQ (window->getTab(), Tab::general);
}

TEST_F (SettingsWindowTest, OpenLoadsTheArtAndTakesTheFocus)
{
    // A fresh art object starts with the settings art unloaded; open must load it.
    Vexoran::Art::EditorArt fresh;
    ASSERT_FALSE (fresh.isSettingsArtLoaded());
    make (allLinks, &fresh);
    EXPECT_TRUE (fresh.isSettingsArtLoaded());
    EXPECT_TRUE (window->isVisible());
    EXPECT_TRUE (window->hasKeyboardFocus (false));
    EXPECT_TRUE (fresh.getSettingsImage ("general_blank.png").isValid());
    host.removeChildComponent (window.get());
    // fresh is a local, so the window that refers to it is detached and destroyed before it.
    window.reset(); // before the art it points at
}

TEST_F (SettingsWindowTest, AccessibleActionsCarryTitlesAndAct)
{
    make();
    auto& general = window->getGeneralTabAction();
    auto& about = window->getAboutTabAction();
    auto& send = window->getSendToSupportAction();
    EXPECT_EQ (general.getTitle(), "General");
    EXPECT_EQ (about.getTitle(), "About");
    EXPECT_EQ (send.getTitle(), "Send to support - preview diagnostics");
    EXPECT_EQ (general.getBounds(), area (Places::generalTabHit));
    EXPECT_EQ (send.getBounds(), area (Places::sendToSupportButton));

    // Presses through the accessibility handler, as a screen reader would, then pumps so the
    // resulting tab change or callback lands.
    const auto press = [] (juce::Component& c)
    {
        auto* handler = c.getAccessibilityHandler();
        ASSERT_NE (handler, nullptr) << c.getTitle();
        EXPECT_TRUE (handler->getActions().invoke (juce::AccessibilityActionType::press));
        pumpMessages (30);
    };
    press (about);
    EXPECT_EQ (window->getTab(), Tab::about);
    // The action component is hidden with its page, so assistive tools cannot reach it from About.
    EXPECT_FALSE (send.isVisible()) << "the General page's action goes with its page";
    press (general);
    EXPECT_EQ (window->getTab(), Tab::general);
    EXPECT_TRUE (send.isVisible());
    press (send);
    EXPECT_EQ (takeLog(), "send");

    // A mouse click on the painted control runs the action once, through the window.
    click (at (Places::sendToSupportButton));
    EXPECT_EQ (takeLog(), "send");
}

TEST_F (SettingsWindowTest, AboutTabShowsLogoCreditThanksAndVersion)
{
    make();
    window->setTab (Tab::about);
    settle();
    const auto image = paintOverEditor (*window, "about");

    // Amber: strong red and green with little blue, as in the logo art.
    const auto isAmber = [] (juce::Colour c) { return c.getRed() > 200 && c.getGreen() > 140 && c.getBlue() < 110; };
    EXPECT_GT (countPixels (image, area (Places::logo), isAmber), 300) << "the logo art";

    const auto credit = area (Places::credit);
    const auto span = columnsWith (image, credit, isDark);
    ASSERT_FALSE (span.isEmpty());
    // Centred means the middle of the dark ink is within 3 px of the credit area's centre.
    EXPECT_LE (std::abs ((span.getStart() + span.getEnd()) / 2 - credit.getCentreX()), 3) << "centred";

    auto shortName = standardModel();
    shortName.creditName = "Al";
    window->setModel (shortName);
    const auto shorter = columnsWith (paintOverEditor (*window), credit, isDark);
    // Swapping in a two-letter name must shrink the ink by more than 30 px, showing the name is
    // drawn from the model.
    EXPECT_LT (shorter.getLength(), span.getLength() - 30) << "the credit line carries the name";

    const auto thanks = area (Places::thanks);
    const auto lead = columnsWith (image, thanks, isDark);
    // The thanks line is dark lead-in text followed by a red link, so the red must start more than
    // 40 px right of the first ink.
    const auto link = columnsWith (image, thanks, isRed);
    ASSERT_FALSE (link.isEmpty());
    EXPECT_GT (link.getStart(), lead.getStart() + 40) << "the link ends the line";
    EXPECT_GT (countPixels (image, area (Places::aboutVersion), isRed), 40) << "VERSION 1.1.4";

    const auto linkCentre = juce::Point<float> ((float) link.getStart() + link.getLength() * 0.5f, (float) thanks.getCentreY());
    mouse (linkCentre, {});
    const auto hovered = paintOverEditor (*window);
    // Hover is measured as a rise of more than 20 in strongly red, low-green pixels across the
    // line.
    EXPECT_GT (countPixels (hovered, thanks, [] (juce::Colour c) { return c.getRed() > 200 && c.getGreen() < 90; }),
               countPixels (image, thanks, [] (juce::Colour c) { return c.getRed() > 200 && c.getGreen() < 90; }) + 20)
        << "the link brightens under the mouse";
    click (linkCentre);
    EXPECT_EQ (takeLog(), "link https://vexoran.audio/about");
}

TEST_F (SettingsWindowTest, CopyLogSaysCopiedForAWhile)
{
    make();
    const auto button = area (Places::copyLogButton);
    const auto isAccent = [] (juce::Colour c) { return c.getRed() > 200 && c.getGreen() > 140 && c.getBlue() < 110; };
    const auto before = paintOverEditor (*window);
    // The label's ink is measured inside the button, inset by an eighth of its width and a quarter
    // of its height, to leave the face's edges out.
    const auto labelInk = columnsWith (before, button.reduced (button.getWidth() / 8, button.getHeight() / 4), isDark);

    click (at (Places::copyLogButton));
    EXPECT_EQ (takeLog(), "copy");
    EXPECT_TRUE (window->isShowingCopied());
    const auto copied = paintOverEditor (*window, "copied");
    EXPECT_GT (countPixels (copied, button, isAccent), countPixels (before, button, isAccent) + 200) << "the face lights up";
    EXPECT_NE (columnsWith (copied, button.reduced (button.getWidth() / 8, button.getHeight() / 4), isDark), labelInk)
        << "the label changes";

    // Pumping 200 ms past the notice time lets its timer fire; the face must then match the first
    // paint exactly in accent pixels.
    pumpMessages (SettingsWindow::copiedNoticeMs + 200);
    settle();
    EXPECT_FALSE (window->isShowingCopied());
    EXPECT_EQ (countPixels (paintOverEditor (*window), button, isAccent), countPixels (before, button, isAccent));
}

TEST_F (SettingsWindowTest, ThanksWithoutAPageIsPlainText)
{
    auto links = allLinks;
    // Without the about page the thanks line has no link, so it is drawn as one plain centred
    // line.
    links.aboutUrl = {};
    make (links);
    window->setTab (Tab::about);
    settle();
    const auto thanks = area (Places::thanks);
    const auto image = paintOverEditor (*window, "about-plain-thanks");
    EXPECT_EQ (countPixels (image, thanks, isRed), 0) << "no link colour";
    const auto ink = columnsWith (image, thanks, isDark);
    ASSERT_FALSE (ink.isEmpty());
    EXPECT_LE (std::abs ((ink.getStart() + ink.getEnd()) / 2 - thanks.getCentreX()), 3) << "one centred line";

    // Clicks inside the end of the line, where the link would sit.
    click ({ (float) ink.getEnd() - 20.0f, (float) thanks.getCentreY() });
    EXPECT_EQ (takeLog(), "") << "nothing to open";
}

TEST_F (SettingsWindowTest, WithoutArtTheGeneralPageIsDrawnByHand)
{
    ArtFolder empty;
    Vexoran::Art::ArtSource source (empty.folder, [] (const char*, double, double, double, double) {});
    Vexoran::Art::EditorArt noArt (source);
    make (allLinks, &noArt);
    // Without page art the window draws its own headings, buttons and status line.
    ASSERT_FALSE (window->hasPageArt());

    auto model = standardModel();
    // With no update status, the fallback draws a version line in its place.
    model.updateStatus = {};
    window->setModel (model);
    settle();
    const auto image = paintOverEditor (*window, "general-without-art");
    for (auto heading : { Places::guiScaleHeading, Places::supportHeading, Places::updatesHeading, Places::diagnosticsHeading })
        EXPECT_GT (countPixels (image, area (heading), isRed), 40) << "heading at " << heading.y;
    EXPECT_GT (countPixels (image, area (Places::fallbackStatus), isDark), 30) << "On version 1.1.4";

    // The selected size is the highlighted plain button.
    const auto faceSpot = [this, &image] (int index)
    {
        const auto hit = area (Places::scaleButtons[index].hit);
        return image.getPixelAt (hit.getX() + hit.getWidth() / 6, hit.getY() + hit.getHeight() * 4 / 5);
    };
    // The selected face must be at least 40 less blue than an unselected one.
    EXPECT_LT (faceSpot (1).getBlue() + 40, faceSpot (0).getBlue()) << "100% is selected";

    const struct
    {
        DesignRect where;
        const char* expected;
    } cases[] = {
        { Places::scaleButtons[3].hit, "scale 150" }, { Places::website.hit, "link https://vexoran.audio" },
        { Places::updateCheck.hit, "check" },         { Places::generalTabHit, "" },
        { Places::closeHit, "close" },                { Places::copyLogButton, "copy" },
    };
    for (const auto& c : cases)
    {
        click (at (c.where));
        EXPECT_EQ (takeLog(), c.expected) << c.where.x << ", " << c.where.y;
    }

    model.downloadUrl = "https://vexoran.audio/releases/1.2.0";
    window->setModel (model);
    settle();
    paintOverEditor (*window, "general-without-art-update");
    // The fallback layout puts the download button in a place of its own.
    click (at (Places::fallbackDownload));
    EXPECT_EQ (takeLog(), "link https://vexoran.audio/releases/1.2.0");

    window->setTab (Tab::about);
    settle();
    const auto about = paintOverEditor (*window, "about-without-art");
    // Without the logo art the logo area holds dark text instead.
    EXPECT_GT (countPixels (about, area (Places::logo), isDark), 500) << "the word instead of the logo";

    host.removeChildComponent (window.get());
    window.reset(); // before the art it points at
}
} // namespace
