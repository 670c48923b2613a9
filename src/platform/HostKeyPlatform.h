#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <memory>

namespace Vexoran
{
/** An opaque handle of the window system: a view or a window, null when there is none. */
using NativeHandle = void*;

/** One event the host-key monitor sees, in the terms of the system's own events. */
struct HostKeyEvent
{
    enum class Kind
    {
        mouseDown,
        keyDown,
        keyUp
    };

    Kind kind = Kind::keyDown;
    NativeHandle window = nullptr;            // the window the event happened in
    juce::String charactersIgnoringModifiers; // key events only
    juce::String characters;                  // key events only
    std::uint64_t modifierFlags = 0;          // the system's device-independent bits (shift is 1 << 17)
    int keyCode = 0;                          // the hardware key, only ever logged
    void* systemEvent = nullptr;              // the system's event, handed back to deliverKey

    bool isKey() const noexcept { return kind != Kind::mouseDown; }
};

/** The window-system operations host key capture needs, so that its logic stays the same on
    every system and can run against a fake in tests.
*/
class HostKeyPlatform
{
public:
    enum class Verdict
    {
        pass,   // the host receives the event as usual
        swallow // the event ends here
    };

    using EventHandler = std::function<Verdict (const HostKeyEvent&)>;

    virtual ~HostKeyPlatform() = default;

    /** The platform of this system, or nullptr where hosts leave the keyboard to the plug-in. */
    static std::unique_ptr<HostKeyPlatform> createForThisSystem();

    /** Starts seeing the process's mouse-downs and key events before they are dispatched. */
    virtual bool installMonitor (EventHandler handler) = 0;
    virtual void removeMonitor() = 0;

    virtual NativeHandle viewOf (juce::ComponentPeer& peer) = 0;
    virtual NativeHandle windowOf (NativeHandle view) = 0;

    /** Hands a monitored key event to a view as if the window had dispatched it there. */
    virtual void deliverKey (NativeHandle view, const HostKeyEvent& event) = 0;

    virtual bool isKeyWindow (NativeHandle window) = 0;
    virtual bool canBecomeKeyWindow (NativeHandle window) = 0;
    virtual bool isWindowVisible (NativeHandle window) = 0;
    virtual juce::String describeWindow (NativeHandle window) = 0;

    /** Makes the view the window's first responder; a null view leaves the window itself responding. */
    virtual void makeFirstResponder (NativeHandle window, NativeHandle view) = 0;
    virtual void makeKeyAndOrderFront (NativeHandle window) = 0;

    virtual bool isApplicationActive() = 0;
    virtual juce::String processName() = 0;

    /** Writes a line to the system's diagnostic channel. */
    virtual void log (const juce::String& line) = 0;

    /** Writes before + keyCode + after, with the key code kept private: it may reveal what was typed. */
    virtual void logWithPrivateKeyCode (const juce::String& before, int keyCode, const juce::String& after) = 0;
};
} // namespace Vexoran
