/*
 * Test doubles for the host key capture. FakeHost records every request the capture makes of the
 * window system and watchdog, and FakeHostKeyPlatform and ManualWatchdog write into that host by
 * reference, so the host must outlive both. A test sets FakeHost's fields to choose what the
 * system reports. It pushes events into the installed monitor through send and advances the
 * watchdog by hand with tick instead of a timer. Inline helpers build key and mouse events for
 * send.
 */
#pragma once

#include "platform/HostKeyCapture.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Vexoran::Testing
{
// Single bits that tests OR together into HostKeyEvent::modifierFlags, e.g. shiftFlag |
// commandFlag for command-shift.
constexpr std::uint64_t shiftFlag = std::uint64_t { 1 } << 17;
constexpr std::uint64_t controlFlag = std::uint64_t { 1 } << 18;
constexpr std::uint64_t optionFlag = std::uint64_t { 1 } << 19;
constexpr std::uint64_t commandFlag = std::uint64_t { 1 } << 20;

/** The host's window system and the watchdog's clock, played by the test: it records what the
    capture asks of them, says what those requests achieve, and ticks the watchdog by hand.
    The plug-in window's view is its JUCE peer, so keys delivered there reach JUCE's components.
*/
struct FakeHost
{
    // What the system reports and what its windows do.
    juce::String processName = "TestHost";
    bool viewsAvailable = true;
    bool windowIsKey = false;
    // When true, a key-and-front request turns windowIsKey on; when false, the window stays behind
    // however often it is nudged.
    bool keyAndFrontMakesKey = false;

    // What the capture did.
    HostKeyPlatform::EventHandler monitor;
    std::vector<juce::String> windowRequests; // "responder none", "key and front", "responder view"
    NativeHandle lastResponderView = nullptr;
    int keyAndFrontRequests = 0;
    std::vector<HostKeyEvent> deliveries;
    juce::StringArray logLines;

    // The watchdog.
    bool watchdogRunning = false;
    int watchdogInterval = 0;
    // Points at the live ManualWatchdog's inherited onTick handler; its constructor sets the
    // pointer and its destructor clears it, so tick does nothing once the watchdog is gone.
    std::function<void()>* watchdogTick = nullptr;

    // The window handles are the addresses of two private ints, so they are distinct and non-null;
    // assigning a fresh FakeHost keeps the target object's own addresses.
    NativeHandle pluginWindow() { return &pluginWindowToken; }
    NativeHandle otherWindow() { return &otherWindowToken; }

    std::unique_ptr<HostKeyPlatform> makePlatform();
    std::unique_ptr<HostKeyWatchdog> makeWatchdog();

    /** The event as the system's dispatch would see it: through the monitor, or passed without one. */
    HostKeyPlatform::Verdict send (const HostKeyEvent& event) const
    {
        return monitor ? monitor (event) : HostKeyPlatform::Verdict::pass;
    }

    void tick (int count = 1)
    {
        // A tick calls the handler only while the watchdog is started, attached and holding a
        // callable, so ticks before start or after stop are dropped, not queued.
        for (int i = 0; i < count; ++i)
            if (watchdogRunning && watchdogTick != nullptr && *watchdogTick)
                (*watchdogTick)();
    }

    bool hasLogged (const juce::String& line) const { return logLines.contains (line); }

private:
    int pluginWindowToken = 0;
    int otherWindowToken = 0;
};

// Both character fields get the same text, which fits plain typing; tests whose modifiers change
// the typed character overwrite characters afterwards.
inline HostKeyEvent keyEvent (HostKeyEvent::Kind kind, const juce::String& characters, std::uint64_t modifierFlags = 0, int keyCode = 0)
{
    HostKeyEvent event;
    event.kind = kind;
    event.charactersIgnoringModifiers = characters;
    event.characters = characters;
    event.modifierFlags = modifierFlags;
    event.keyCode = keyCode;
    return event;
}

inline HostKeyEvent keyDown (const juce::String& characters, std::uint64_t modifierFlags = 0, int keyCode = 0)
{
    return keyEvent (HostKeyEvent::Kind::keyDown, characters, modifierFlags, keyCode);
}

inline HostKeyEvent keyUp (const juce::String& characters, std::uint64_t modifierFlags = 0, int keyCode = 0)
{
    return keyEvent (HostKeyEvent::Kind::keyUp, characters, modifierFlags, keyCode);
}

// Only the kind and window are set; the key fields keep their defaults.
inline HostKeyEvent mouseDownIn (NativeHandle window)
{
    HostKeyEvent event;
    event.kind = HostKeyEvent::Kind::mouseDown;
    event.window = window;
    return event;
}

//==============================================================================
class FakeHostKeyPlatform final : public HostKeyPlatform
{
public:
    explicit FakeHostKeyPlatform (FakeHost& hostToPlay) : host (hostToPlay) {}

    // Always reports success and replaces any monitor already held.
    bool installMonitor (EventHandler handler) override
    {
        host.monitor = std::move (handler);
        return true;
    }

    void removeMonitor() override { host.monitor = nullptr; }

    // The view handle is the peer's own address, so deliverKey can cast it back; with
    // viewsAvailable false the capture sees a window without a view.
    NativeHandle viewOf (juce::ComponentPeer& peer) override { return host.viewsAvailable ? &peer : nullptr; }
    // Every non-null view belongs to the one plug-in window.
    NativeHandle windowOf (NativeHandle view) override { return view != nullptr ? host.pluginWindow() : nullptr; }

    /** What the system's view does with a key: hands it to the peer's focused component. */
    void deliverKey (NativeHandle view, const HostKeyEvent& event) override
    {
        // The event is recorded before it is handed on, so deliveries counts every key routed
        // through the view, whatever the peer does with it.
        host.deliveries.push_back (event);
        auto* peer = static_cast<juce::ComponentPeer*> (view);
        // Any event that is not a key-down only tells the peer that a key went up.
        if (event.kind == HostKeyEvent::Kind::keyDown)
            peer->handleKeyPress (HostKeyCapture::keyPressFor (event));
        else
            peer->handleKeyUpOrDown (false);
    }

    bool isKeyWindow (NativeHandle) override { return host.windowIsKey; }
    bool canBecomeKeyWindow (NativeHandle) override { return true; }
    bool isWindowVisible (NativeHandle) override { return true; }
    juce::String describeWindow (NativeHandle) override { return "FakeWindow"; }

    // Only whether a view was given is recorded in windowRequests; a null view leaves
    // lastResponderView as it was.
    void makeFirstResponder (NativeHandle, NativeHandle view) override
    {
        host.windowRequests.push_back (view == nullptr ? "responder none" : "responder view");
        if (view != nullptr)
            host.lastResponderView = view;
    }

    void makeKeyAndOrderFront (NativeHandle) override
    {
        host.windowRequests.push_back ("key and front");
        ++host.keyAndFrontRequests;
        // Once key, the window stays key; the flag can only turn a non-key window key.
        host.windowIsKey = host.windowIsKey || host.keyAndFrontMakesKey;
    }

    bool isApplicationActive() override { return true; }
    juce::String processName() override { return host.processName; }

    void log (const juce::String& line) override { host.logLines.add (line); }

    // The key code is joined into the line as plain digits, so tests can match the whole line
    // exactly.
    void logWithPrivateKeyCode (const juce::String& before, int keyCode, const juce::String& after) override
    {
        host.logLines.add (before + juce::String (keyCode) + after);
    }

private:
    FakeHost& host;
};

class ManualWatchdog final : public HostKeyWatchdog
{
public:
    // The destructor clears the host's pointer, so a host outliving the watchdog never calls into
    // a destroyed object.
    explicit ManualWatchdog (FakeHost& hostToPlay) : host (hostToPlay) { host.watchdogTick = &onTick; }
    ~ManualWatchdog() override { host.watchdogTick = nullptr; }

    // Only the interval is recorded; no timer runs, so time moves only through FakeHost::tick.
    void start (int intervalMilliseconds) override
    {
        host.watchdogRunning = true;
        host.watchdogInterval = intervalMilliseconds;
    }

    void stop() override { host.watchdogRunning = false; }
    bool isRunning() const override { return host.watchdogRunning; }

private:
    FakeHost& host;
};

inline std::unique_ptr<HostKeyPlatform> FakeHost::makePlatform()
{
    return std::make_unique<FakeHostKeyPlatform> (*this);
}

inline std::unique_ptr<HostKeyWatchdog> FakeHost::makeWatchdog()
{
    return std::make_unique<ManualWatchdog> (*this);
}
} // namespace Vexoran::Testing
