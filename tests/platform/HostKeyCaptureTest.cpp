// Host key capture against a fake window system and a watchdog ticked by hand; the text
// targets are real JUCE components in a window on the virtual display.

#include "platform/FakeHostKeyPlatform.h"

#include <gtest/gtest.h>

namespace juce
{
// The platform message loop's single step (juce_events); the test binary has no modal loops.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

using namespace Vexoran;
using namespace Vexoran::Testing;
using Verdict = HostKeyPlatform::Verdict;

namespace
{
// Each row builds a key-down and checks what keyPressFor makes of it. The code comes from the
// characters ignoring modifiers, lower-cased for a capital. The text character comes from the
// typed characters and is 0 for special keys and under command. For example, control with 'c'
// typing 3 gives code 'c' and text 3.
TEST (HostKeyCaptureTest, KeyEventsBecomeTheKeyPressesJuceComponentsExpect)
{
    using juce::KeyPress;
    using juce::ModifierKeys;

    struct Case
    {
        const char* key;
        juce::juce_wchar ignoringModifiers; // 0: the event has no characters
        juce::juce_wchar typed;
        std::uint64_t flags;
        int keyCode;
        juce::juce_wchar text;
        int modifiers;
    };

    const Case cases[] = {
        { "a letter", 'a', 'a', 0, 'a', 'a', 0 },
        { "a capital: the code is the lower case", 'A', 'A', shiftFlag, 'a', 'A', ModifierKeys::shiftModifier },
        { "space", ' ', ' ', 0, ' ', ' ', 0 },
        { "enter", 3, 3, 0, KeyPress::returnKey, 0, 0 },
        { "return", 13, 13, 0, KeyPress::returnKey, 0, 0 },
        { "backspace as 8", 8, 8, 0, KeyPress::backspaceKey, 0, 0 },
        { "backspace as 127", 127, 127, 0, KeyPress::backspaceKey, 0, 0 },
        { "tab", 9, 9, 0, KeyPress::tabKey, 0, 0 },
        { "escape", 27, 27, 0, KeyPress::escapeKey, 0, 0 },
        { "up", 0xf700, 0xf700, 0, KeyPress::upKey, 0, 0 },
        { "down", 0xf701, 0xf701, 0, KeyPress::downKey, 0, 0 },
        { "left", 0xf702, 0xf702, 0, KeyPress::leftKey, 0, 0 },
        { "right", 0xf703, 0xf703, shiftFlag, KeyPress::rightKey, 0, ModifierKeys::shiftModifier },
        { "forward delete", 0xf728, 0xf728, 0, KeyPress::deleteKey, 0, 0 },
        { "home", 0xf729, 0xf729, 0, KeyPress::homeKey, 0, 0 },
        { "end", 0xf72b, 0xf72b, 0, KeyPress::endKey, 0, 0 },
        { "no characters: modifiers only", 0, 0, commandFlag, 0, 0, ModifierKeys::commandModifier },
        { "control keeps its letter as the code", 'c', 3, controlFlag, 'c', 3, ModifierKeys::ctrlModifier },
        { "option types its own character", 'e', 0xb4, optionFlag, 'e', 0xb4, ModifierKeys::altModifier },
        { "command makes a shortcut that types nothing", 'b', 'b', commandFlag, 'b', 0, ModifierKeys::commandModifier },
        { "all four modifiers", 'k', 'k', shiftFlag | controlFlag | optionFlag | commandFlag, 'k', 0,
          ModifierKeys::shiftModifier | ModifierKeys::ctrlModifier | ModifierKeys::altModifier | ModifierKeys::commandModifier },
        { "caps lock, number pad and function bits are no modifiers", 'a', 'a', (1u << 16) | (1u << 21) | (1u << 23), 'a', 'a', 0 },
    };

    // A zero character stands for an empty string, so a row can describe an event with no
    // characters at all.
    const auto textOf = [] (juce::juce_wchar c) { return c == 0 ? juce::String() : juce::String::charToString (c); };

    for (const auto& c : cases)
    {
        // The key is built with empty text and both character fields are set afterwards, because
        // in some rows the two differ.
        auto event = keyDown ({}, c.flags);
        event.charactersIgnoringModifiers = textOf (c.ignoringModifiers);
        event.characters = textOf (c.typed);

        const auto key = HostKeyCapture::keyPressFor (event);
        EXPECT_EQ (key.getKeyCode(), c.keyCode) << c.key;
        EXPECT_EQ (key.getTextCharacter(), c.text) << c.key;
        EXPECT_EQ (key.getModifiers().getRawFlags(), c.modifiers) << c.key;
    }
}

// On Linux the system factory gives no platform, so the default capture stays inactive; a capture
// given a null platform also stays inactive and unarmed even after a handshake is asked of it.
TEST (HostKeyCaptureTest, InertWhereTheSystemNeedsNoCapture)
{
#if JUCE_LINUX
    EXPECT_EQ (HostKeyPlatform::createForThisSystem(), nullptr);
    HostKeyCapture product;
    EXPECT_FALSE (product.isActive());
#endif

    HostKeyCapture withoutPlatform (nullptr);
    juce::Component editor;
    withoutPlatform.startHandshake (editor);
    EXPECT_FALSE (withoutPlatform.isActive());
    EXPECT_EQ (withoutPlatform.getArmedTarget(), nullptr);
}

// The constructor installs the monitor and the destructor removes it, each logged once and in that
// order.
TEST (HostKeyCaptureTest, TheMonitorLivesExactlyAsLongAsTheCapture)
{
    FakeHost host;
    {
        HostKeyCapture capture (host.makePlatform(), host.makeWatchdog());
        EXPECT_TRUE (static_cast<bool> (host.monitor));
        EXPECT_EQ (host.logLines, juce::StringArray ("monitor installed"));
        EXPECT_FALSE (host.watchdogRunning) << "nothing armed and no handshake";
    }
    EXPECT_FALSE (static_cast<bool> (host.monitor)) << "no handler may outlive the capture";
    EXPECT_EQ (host.logLines, juce::StringArray ("monitor installed", "monitor removed"));
}

//==============================================================================
void pumpMessages (int milliseconds)
{
    // The loop runs for a fixed span instead of until idle, so messages posted while it runs, such
    // as focus changes, are dispatched too; an empty queue costs a 1 ms sleep, not a busy spin.
    const auto end = juce::Time::getMillisecondCounterHiRes() + milliseconds;
    while (juce::Time::getMillisecondCounterHiRes() < end)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
}

bool haveDisplay()
{
    // Both the display variable and a primary display known to JUCE are required; window tests
    // skip without them.
    return std::getenv ("DISPLAY") != nullptr && juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
}

/** A text target of our own making: it carries the capture property and keeps the keys it gets. */
struct KeyCarrier : public juce::Component
{
    // The carrier wants focus by default; refuseFocus turns off both ways of taking it, so a test
    // can see the capture hand a key straight to a component that cannot hold focus.
    KeyCarrier()
    {
        getProperties().set (HostKeyCapture::captureKeysProperty, true);
        setWantsKeyboardFocus (true);
        addAndMakeVisible (label);
    }

    void refuseFocus()
    {
        setWantsKeyboardFocus (false);
        setMouseClickGrabsKeyboardFocus (false);
    }

    // The label covers the left half, so a click there lands on a child of the carrier; the tests
    // expect the carrier itself to be armed.
    void resized() override { label.setBounds (getLocalBounds().removeFromLeft (getWidth() / 2)); }

    bool keyPressed (const juce::KeyPress& key) override
    {
        // Returning true marks the key as used, which the capture's log reports as "used 1".
        keys.push_back (key);
        return true;
    }

    juce::Component label;
    std::vector<juce::KeyPress> keys;
};

struct TestWindow : public juce::Component
{
    TestWindow()
    {
        // The knob can take focus but is no text target, so clicking or focusing it disarms.
        knob.setWantsKeyboardFocus (true);
        addAndMakeVisible (field);
        addAndMakeVisible (carrier);
        addAndMakeVisible (*spare);
        addAndMakeVisible (knob);
        setOpaque (true);
        setSize (320, 160);
    }

    void resized() override
    {
        field.setBounds (10, 10, 200, 30);
        carrier.setBounds (10, 50, 200, 30);
        spare->setBounds (10, 90, 200, 30);
        knob.setBounds (230, 10, 60, 60);
    }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::darkgrey); }

    juce::TextEditor field;
    KeyCarrier carrier;
    // Held by pointer so a test can delete it while the window lives, making an armed target
    // disappear.
    std::unique_ptr<KeyCarrier> spare = std::make_unique<KeyCarrier>();
    juce::Component knob;
};

class HostKeyCaptureWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (! haveDisplay())
            GTEST_SKIP() << "needs an X display (the test command runs under Xvfb)";
        openWindow();
    }

    void TearDown() override
    {
        // The capture is reset before the window, so the window outlives the capture that watched
        // it.
        capture.reset();
        window.reset();
    }

    /** A fresh window and system, with no capture yet. */
    void openWindow()
    {
        // The capture goes before the host is replaced: its destructor removes the monitor and
        // logs that through the host, which would otherwise land in the fresh record.
        capture.reset();
        window.reset();
        host = FakeHost();
        window = std::make_unique<TestWindow>();
        window->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        window->setVisible (true);
        window->toFront (true);
        window->knob.grabKeyboardFocus(); // the field gets the focus only when a test gives it
        pumpMessages (100);
    }

    void startCapture() { capture = std::make_unique<HostKeyCapture> (host.makePlatform(), host.makeWatchdog()); }

    void mouse (juce::Point<float> at, juce::ModifierKeys mods)
    {
        // Injects the event straight into the peer, as the native window would, at a point in
        // window coordinates.
        window->getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, mods,
                                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                             juce::Time::currentTimeMillis());
        pumpMessages (5);
    }

    void click (juce::Component& target)
    {
        // The target's centre is converted to window coordinates, then a move, a press and a
        // release there make a full click.
        const auto at = window->getLocalArea (&target, target.getLocalBounds()).toFloat().getCentre();
        mouse (at, {});
        mouse (at, juce::ModifierKeys::leftButtonModifier);
        mouse (at, {});
        pumpMessages (20);
    }

    void focus (juce::Component& target)
    {
        target.grabKeyboardFocus();
        pumpMessages (20);
    }

    // The fake's view for a peer is the peer itself, so this is the view the capture should name
    // as responder.
    NativeHandle viewOfWindow() { return window->getPeer(); }

    FakeHost host;
    std::unique_ptr<TestWindow> window;
    std::unique_ptr<HostKeyCapture> capture;
};

// Each case opens a fresh window and capture, arranges a state and sends one event. It then checks
// the monitor's verdict, the keys routed through the view, the keys handed straight to the
// carrier, and whether a target is still armed.
TEST_F (HostKeyCaptureWindowTest, TheMonitorDecidesWhichEventsTheHostStillSees)
{
    struct Case
    {
        const char* situation;
        std::function<void()> arrange;
        HostKeyEvent event;
        Verdict verdict;
        size_t keysThroughTheView;
        size_t keysHandedToTheCarrier;
        bool stillArmed;
    };

    const auto clickField = [this] { click (window->field); };
    const auto clickCarrierThatRefusesFocus = [this]
    {
        window->carrier.refuseFocus();
        click (window->carrier);
    };

    // Keys for an armed target are swallowed, command shortcuts pass even while armed, and control
    // keys do not. A deleted or hidden target, or a window without a view, ends armed and lets the
    // key pass. A carrier with the property off or a read-only field stays armed but lets keys
    // through, and a mouse-down in another window disarms.
    const Case cases[] = {
        { "nothing armed", [] {}, keyDown ("a"), Verdict::pass, 0, 0, false },
        { "the armed target was deleted", [this]
          {
              click (*window->spare);
              window->spare.reset();
          },
          keyDown ("a"), Verdict::pass, 0, 0, false },
        { "the armed target is hidden", [this]
          {
              click (window->carrier);
              window->carrier.setVisible (false);
          },
          keyDown ("a"), Verdict::pass, 0, 0, false },
        { "the carrier wants no keys now", [this]
          {
              window->carrier.getProperties().set (HostKeyCapture::captureKeysProperty, false);
              click (window->carrier);
          },
          keyDown ("a"), Verdict::pass, 0, 0, true },
        { "the field is read-only", [this]
          {
              window->field.setReadOnly (true);
              click (window->field);
          },
          keyDown ("a"), Verdict::pass, 0, 0, true },
        { "the target's window has no view", [this]
          {
              click (window->field);
              // Views vanish only after the click, so arming succeeds and the missing view matters
              // only when the key must be routed.
              host.viewsAvailable = false;
          },
          keyDown ("a"), Verdict::pass, 0, 0, false },
        { "a key-up for a target that cannot take the focus", clickCarrierThatRefusesFocus, keyUp ("a"), Verdict::swallow, 0, 0, true },
        { "a key-down for a target that cannot take the focus", clickCarrierThatRefusesFocus, keyDown ("a"), Verdict::swallow, 0, 1, true },
        { "a key-down for the focused field", clickField, keyDown ("a"), Verdict::swallow, 1, 0, true },
        { "a key-up for the focused field", clickField, keyUp ("a"), Verdict::swallow, 1, 0, true },
        { "command-S saves the host's session", clickField, keyDown ("s", commandFlag), Verdict::pass, 0, 0, true },
        { "command-shift-S too", clickField, keyDown ("S", commandFlag | shiftFlag), Verdict::pass, 0, 0, true },
        { "command-Q quits the host", clickField, keyUp ("q", commandFlag), Verdict::pass, 0, 0, true },
        { "control-S is typing", clickField, keyDown ("s", controlFlag), Verdict::swallow, 1, 0, true },
        { "a mouse-down in the target's window", clickField, mouseDownIn (host.pluginWindow()), Verdict::pass, 0, 0, true },
        { "a mouse-down in another window", clickField, mouseDownIn (host.otherWindow()), Verdict::pass, 0, 0, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.situation);
        // Every case starts from a new window, host and capture, so one row's arrangement cannot
        // leak into the next.
        openWindow();
        startCapture();
        c.arrange();

        EXPECT_EQ (host.send (c.event), c.verdict);
        EXPECT_EQ (host.deliveries.size(), c.keysThroughTheView);
        EXPECT_EQ (window->carrier.keys.size(), c.keysHandedToTheCarrier);
        EXPECT_EQ (capture->getArmedTarget() != nullptr, c.stillArmed);
    }
}

TEST_F (HostKeyCaptureWindowTest, ATargetWithoutFocusGetsTheKeyPressItself)
{
    startCapture();
    window->carrier.refuseFocus();
    click (window->carrier);

    // Shift with "x" should reach the carrier as code 'x', shift and text 'x', with nothing routed
    // through the view; the log repeats the event's key code 7.
    EXPECT_EQ (host.send (keyDown ("x", shiftFlag, 7)), Verdict::swallow);
    ASSERT_EQ (window->carrier.keys.size(), 1u);
    EXPECT_EQ (window->carrier.keys[0], juce::KeyPress ('x', juce::ModifierKeys::shiftModifier, 'x'));
    EXPECT_TRUE (host.hasLogged ("captured direct (keyCode 7, used 1)")) << host.logLines.joinIntoString ("\n");
}

TEST_F (HostKeyCaptureWindowTest, ASpaceTypedWhileArmedReachesTheFieldAndNotTheHost)
{
    startCapture();
    click (window->field);

    // Each character goes as a key-down and a key-up with one key code, which the log repeats; the
    // field holding exactly the typed text shows that no key was lost or doubled.
    for (auto c : juce::String ("a b"))
    {
        const auto typed = juce::String::charToString (c);
        EXPECT_EQ (host.send (keyDown (typed, 0, 49)), Verdict::swallow) << typed;
        EXPECT_EQ (host.send (keyUp (typed, 0, 49)), Verdict::swallow) << typed;
    }

    EXPECT_EQ (window->field.getText(), "a b");
    EXPECT_TRUE (host.hasLogged ("captured via peer (keyCode 49)"));
}

TEST_F (HostKeyCaptureWindowTest, ClicksAndFocusArmAndDisarmTextTargets)
{
    // The steps run in order on one capture, each starting from the state the previous one left.
    // Each step checks the armed target, one log line, that the watchdog runs exactly while armed,
    // and its 100 ms interval, which stopping leaves in place.
    startCapture();

    struct Step
    {
        const char* action;
        std::function<void()> act;
        juce::Component* armed;
        const char* logLine;
    };

    // Clicking the carrier's label is expected to arm the carrier, not the label.
    const Step steps[] = {
        { "click into the field", [this] { click (window->field); }, &window->field, "armed via mouseDown: juce::TextEditor" },
        { "click the knob", [this] { click (window->knob); }, nullptr, "disarmed: clicked a non-text component" },
        { "click the label inside the carrier", [this] { click (window->carrier.label); }, &window->carrier,
          "armed via mouseDown: (anonymous namespace)::KeyCarrier" },
        { "focus the knob", [this] { focus (window->knob); }, nullptr, "disarmed: focus moved to a non-text component" },
        { "focus the field", [this] { focus (window->field); }, &window->field, "armed via focus: juce::TextEditor" },
        { "hide the field before the watchdog's tick", [this]
          {
              // The disarm is expected from the watchdog's tick, as the log line names it.
              window->field.setVisible (false);
              host.tick();
          },
          nullptr, "disarmed: watchdog: target gone" },
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.action);
        // The log is cleared before each step, so the expected line must come from that step.
        host.logLines.clear();
        step.act();

        EXPECT_EQ (capture->getArmedTarget(), step.armed);
        EXPECT_TRUE (host.hasLogged (step.logLine)) << host.logLines.joinIntoString ("\n");
        EXPECT_EQ (host.watchdogRunning, step.armed != nullptr) << "the watchdog runs while armed, the handshake being done";
        EXPECT_EQ (host.watchdogInterval, 100);
    }
}

TEST_F (HostKeyCaptureWindowTest, ResponderNudgesKeepToTheirBounds)
{
    // Over 40 ticks with the field focused, a window that stays behind is nudged 25 times. One
    // that turns key after the first nudge is nudged once. Under the hosting-service process name,
    // the key status read back is ignored and all 25 nudges happen.
    struct Case
    {
        const char* situation;
        const char* processName;
        bool windowBecomesKey;
        int nudges;
    };

    const Case cases[] = {
        { "a window that stays behind is nudged at most 25 times", "TestHost", false, 25 },
        { "nudging ends once the window is key", "TestHost", true, 1 },
        { "the hosting service's key status is not trusted", "AUHostingService", true, 25 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.situation);
        openWindow();
        host.processName = c.processName;
        host.keyAndFrontMakesKey = c.windowBecomesKey;
        startCapture();

        focus (window->field);
        host.tick (40);

        EXPECT_EQ (host.keyAndFrontRequests, c.nudges);
        EXPECT_TRUE (host.watchdogRunning) << "still armed";
    }
}

TEST_F (HostKeyCaptureWindowTest, NudgesEndAfterTwentyFiveOrTheFirstKeyUntilArmedAgain)
{
    startCapture();
    focus (window->field);
    // Forty ticks exceed the cap, so the count shows the cap and not the number of ticks.
    host.tick (40);

    EXPECT_EQ (host.keyAndFrontRequests, 25);
    EXPECT_TRUE (host.hasLogged ("responder toggle starting: window=FakeWindow canBecomeKey=1 visible=1 key=0 appActive=1"));
    for (auto* line : { "responder toggle #1 -> isKeyWindow=0", "responder toggle #3 -> isKeyWindow=0",
                        "responder toggle #25 -> isKeyWindow=0 (giving up)" })
        EXPECT_TRUE (host.hasLogged (line)) << line;
    EXPECT_FALSE (host.hasLogged ("responder toggle #4 -> isKeyWindow=0")) << "only the first three and the last are told";

    const std::vector<juce::String> oneNudge { "responder none", "key and front", "responder view" };
    ASSERT_GE (host.windowRequests.size(), oneNudge.size());
    // One nudge is three requests in this order: clear the responder, make the window key and
    // bring it to the front, then set the peer's view as responder.
    EXPECT_EQ (std::vector<juce::String> (host.windowRequests.end() - 3, host.windowRequests.end()), oneNudge);
    EXPECT_EQ (host.lastResponderView, viewOfWindow());

    // Focusing away and back disarms and arms again, which starts a new series; the count reaching
    // 26 before any tick means the new arming nudged at once.
    focus (window->knob);
    focus (window->field);
    EXPECT_EQ (host.keyAndFrontRequests, 26) << "armed again, nudged again";

    EXPECT_EQ (host.send (keyDown ("a")), Verdict::swallow);
    // After a swallowed key, ten more ticks add no nudge until the next arming.
    host.tick (10);
    EXPECT_EQ (host.keyAndFrontRequests, 26) << "a key arrived: the window has the keys";
}

TEST_F (HostKeyCaptureWindowTest, TheProductWatchdogIsATimerOnTheMessageThread)
{
    // Built without a manual watchdog, the capture uses its own timer, so real time in the message
    // loop drives the nudges. At 100 ms, 450 ms allows about four, and the 2 to 6 range leaves
    // room for timer jitter.
    capture = std::make_unique<HostKeyCapture> (host.makePlatform());
    focus (window->field);
    const auto afterArming = host.keyAndFrontRequests;
    pumpMessages (450);

    EXPECT_GE (host.keyAndFrontRequests - afterArming, 2);
    EXPECT_LE (host.keyAndFrontRequests - afterArming, 6) << "one nudge per 100 ms";
}

//==============================================================================
/** The ticks on which the window was nudged, and the tick on which the watchdog stopped (0: never). */
std::pair<std::vector<int>, int> tickUntil (FakeHost& host, int ticks)
{
    // Ticks one at a time, noting each tick that raised the nudge count and the first tick after
    // which the watchdog was found stopped. Later ticks still run but do nothing, because tick
    // ignores a stopped watchdog.
    std::vector<int> nudgedAt;
    int stoppedAt = 0;
    for (int tick = 1; tick <= ticks; ++tick)
    {
        const auto before = host.keyAndFrontRequests;
        host.tick();
        if (host.keyAndFrontRequests > before)
            nudgedAt.push_back (tick);
        // Only the first stop is kept, so a later restart would not move it.
        if (! host.watchdogRunning && stoppedAt == 0)
            stoppedAt = tick;
    }
    return { nudgedAt, stoppedAt };
}

TEST_F (HostKeyCaptureWindowTest, HandshakeNudgesAtOnceThenEveryThreeHundredMillisecondsFiveTimes)
{
    // Under the hosting-service process name, nudges fall on every third 100 ms tick, i.e. every
    // 300 ms: ticks 1, 4, 7, 10 and 13. The watchdog stops at tick 13 because nothing is armed.
    host.processName = "AUHostingService";
    startCapture();
    capture->startHandshake (*window);
    EXPECT_TRUE (host.watchdogRunning);
    EXPECT_EQ (host.watchdogInterval, 100);
    EXPECT_EQ (host.keyAndFrontRequests, 0) << "the first nudge comes with the first tick";

    const auto [nudgedAt, stoppedAt] = tickUntil (host, 20);

    EXPECT_EQ (nudgedAt, (std::vector<int> { 1, 4, 7, 10, 13 }));
    EXPECT_EQ (stoppedAt, 13) << "done and nothing armed";
    ASSERT_GE (host.windowRequests.size(), 3u);
    // The first three requests form one complete nudge, in the same order as the responder nudges.
    EXPECT_EQ (std::vector<juce::String> (host.windowRequests.begin(), host.windowRequests.begin() + 3),
               (std::vector<juce::String> { "responder none", "key and front", "responder view" }));
    EXPECT_EQ (host.lastResponderView, viewOfWindow());
    for (auto* line : { "warmup: editor attached, starting keyness handshake", "warmup toggle #1 -> isKeyWindow=0",
                        "warmup toggle #5 -> isKeyWindow=0" })
        EXPECT_TRUE (host.hasLogged (line)) << line;
}

TEST_F (HostKeyCaptureWindowTest, HandshakeOnlyInsideTheHostingService)
{
    // Under the default process name, startHandshake is expected to do nothing: twenty ticks with
    // zero requests and no "warmup" line show it never ran.
    host.windowIsKey = true; // no responder nudges either, so any nudge would be the handshake's
    startCapture();
    focus (window->field);
    capture->startHandshake (*window);
    ASSERT_TRUE (host.watchdogRunning) << "armed";

    host.tick (20);

    EXPECT_EQ (host.keyAndFrontRequests, 0);
    EXPECT_FALSE (host.logLines.joinIntoString ("\n").contains ("warmup"));
}

TEST_F (HostKeyCaptureWindowTest, HandshakeEndsAtTheFirstKeyOrWhenTheEditorCloses)
{
    struct Case
    {
        const char* ending;
        std::function<void()> end;
    };

    // After one handshake nudge, either a key arriving or the editor being deleted must end the
    // handshake, with no further nudge in ten ticks and the watchdog found stopped at the first.
    const Case cases[] = {
        { "a key arrives", [this] { EXPECT_EQ (host.send (keyDown ("a")), Verdict::pass) << "nothing armed"; } },
        { "the editor closes", [this] { window->spare.reset(); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.ending);
        openWindow();
        host.processName = "AUHostingService";
        startCapture();
        // The handshake runs on spare, whose deletion stands for the editor closing.
        capture->startHandshake (*window->spare);

        host.tick();
        EXPECT_EQ (host.keyAndFrontRequests, 1);
        c.end();
        const auto [nudgedAt, stoppedAt] = tickUntil (host, 10);

        EXPECT_TRUE (nudgedAt.empty());
        EXPECT_EQ (stoppedAt, 1);
    }
}

TEST_F (HostKeyCaptureWindowTest, HandshakeWaitsForTheEditorToShow)
{
    host.processName = "AUHostingService";
    startCapture();
    window->setVisible (false);
    capture->startHandshake (*window);

    // While the editor is hidden, six ticks nudge nothing and the watchdog keeps running.
    host.tick (6);
    EXPECT_EQ (host.keyAndFrontRequests, 0);
    EXPECT_TRUE (host.watchdogRunning);

    window->setVisible (true);
    // The message loop runs first so the window being shown is processed before the ticks are
    // counted; the five nudges then fall on the same ticks as in the plain handshake.
    pumpMessages (50);
    const auto [nudgedAt, stoppedAt] = tickUntil (host, 20);
    EXPECT_EQ (nudgedAt, (std::vector<int> { 1, 4, 7, 10, 13 })) << "hidden ticks do not count";
    EXPECT_EQ (stoppedAt, 13);
}
} // namespace
