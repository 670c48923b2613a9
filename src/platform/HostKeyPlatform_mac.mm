#import <AppKit/AppKit.h>
#include <os/log.h>

#include "platform/HostKeyPlatform.h"

#if JUCE_MAC

namespace Vexoran
{
namespace
{
juce::String toJuceString (NSString* text)
{
    return text != nil ? juce::String::fromUTF8 ([text UTF8String]) : juce::String();
}

NSView* asView (NativeHandle view)
{
    return (__bridge NSView*) view;
}

NSWindow* asWindow (NativeHandle window)
{
    return (__bridge NSWindow*) window;
}

os_log_t captureLog()
{
    static os_log_t handle = os_log_create ("com.vexoranaudio.vexoran", "keycapture");
    return handle;
}

HostKeyEvent toHostKeyEvent (NSEvent* event)
{
    HostKeyEvent description;
    description.window = (__bridge void*) [event window];
    description.modifierFlags = static_cast<std::uint64_t> ([event modifierFlags]);
    description.systemEvent = (__bridge void*) event;

    switch ([event type])
    {
        case NSEventTypeKeyDown: description.kind = HostKeyEvent::Kind::keyDown; break;
        case NSEventTypeKeyUp: description.kind = HostKeyEvent::Kind::keyUp; break;
        default: description.kind = HostKeyEvent::Kind::mouseDown; return description;
    }

    // Only key events have characters; asking a mouse event for them raises.
    description.charactersIgnoringModifiers = toJuceString ([event charactersIgnoringModifiers]);
    description.characters = toJuceString ([event characters]);
    description.keyCode = static_cast<int> ([event keyCode]);
    return description;
}

class MacHostKeyPlatform final : public HostKeyPlatform
{
public:
    ~MacHostKeyPlatform() override { removeMonitor(); }

    bool installMonitor (EventHandler newHandler) override
    {
        removeMonitor();
        handler = std::move (newHandler);

        const NSEventMask mask = NSEventMaskLeftMouseDown | NSEventMaskRightMouseDown | NSEventMaskOtherMouseDown
                                 | NSEventMaskKeyDown | NSEventMaskKeyUp;
        id added = [NSEvent addLocalMonitorForEventsMatchingMask: mask
                                                         handler: ^NSEvent* (NSEvent* event) { return filter (event); }];
        if (added == nil)
        {
            handler = nullptr;
            return false;
        }

#if ! __has_feature(objc_arc)
        [added retain];
#endif
        monitor = added;
        return true;
    }

    void removeMonitor() override
    {
        if (monitor != nil)
        {
            [NSEvent removeMonitor: monitor];
#if ! __has_feature(objc_arc)
            [monitor release];
#endif
            monitor = nil;
        }
        handler = nullptr;
    }

    NativeHandle viewOf (juce::ComponentPeer& peer) override { return peer.getNativeHandle(); }

    NativeHandle windowOf (NativeHandle view) override
    {
        return view != nullptr ? (__bridge void*) [asView (view) window] : nullptr;
    }

    void deliverKey (NativeHandle view, const HostKeyEvent& event) override
    {
        auto* systemEvent = (__bridge NSEvent*) event.systemEvent;
        if (view == nullptr || systemEvent == nil)
            return;

        if (event.kind == HostKeyEvent::Kind::keyDown)
            [asView (view) keyDown: systemEvent];
        else if (event.kind == HostKeyEvent::Kind::keyUp)
            [asView (view) keyUp: systemEvent];
    }

    bool isKeyWindow (NativeHandle window) override { return [asWindow (window) isKeyWindow]; }
    bool canBecomeKeyWindow (NativeHandle window) override { return [asWindow (window) canBecomeKeyWindow]; }
    bool isWindowVisible (NativeHandle window) override { return [asWindow (window) isVisible]; }

    juce::String describeWindow (NativeHandle window) override
    {
        auto* nsWindow = asWindow (window);
        return toJuceString (NSStringFromClass ([nsWindow class])) + " #" + juce::String ((juce::int64) [nsWindow windowNumber]);
    }

    void makeFirstResponder (NativeHandle window, NativeHandle view) override
    {
        [asWindow (window) makeFirstResponder: asView (view)];
    }

    void makeKeyAndOrderFront (NativeHandle window) override { [asWindow (window) makeKeyAndOrderFront: nil]; }

    bool isApplicationActive() override { return [NSApp isActive]; }

    juce::String processName() override
    {
        // The process never changes its name; asked once, from whichever thread comes first.
        static const juce::String name = toJuceString ([[NSProcessInfo processInfo] processName]);
        return name;
    }

    void log (const juce::String& line) override
    {
        os_log (captureLog(), "%{public}s", line.toRawUTF8());
    }

    void logWithPrivateKeyCode (const juce::String& before, int keyCode, const juce::String& after) override
    {
        os_log (captureLog(), "%{public}s%{private}d%{public}s", before.toRawUTF8(), keyCode, after.toRawUTF8());
    }

private:
    NSEvent* filter (NSEvent* event)
    {
        // The monitor runs on the main thread, before the event reaches any window.
        if (! handler)
            return event;

        return handler (toHostKeyEvent (event)) == Verdict::swallow ? nil : event;
    }

    EventHandler handler;
    id monitor = nil;
};
} // namespace

std::unique_ptr<HostKeyPlatform> HostKeyPlatform::createForThisSystem()
{
    return std::make_unique<MacHostKeyPlatform>();
}
} // namespace Vexoran

#endif
