// Gives the LV2 code its X11 services: a hold on the shared message thread, the host-driven event
// loop for a window's host thread, a watch on the parent window's size through a second display
// connection, and the plug-in window's minimum and maximum size hints. Each service lives exactly
// as long as the object returned for it.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include <juce_audio_plugin_client/utility/juce_LinuxMessageThread.h>

#include "LV2X11.h"

namespace Vexoran::Lv2
{
namespace
{
struct SharedThread : MessageLoopHold
{
    // A SharedResourcePointer shares one MessageThread among all holders: the first holder creates
    // it and the last one destroys it.
    juce::SharedResourcePointer<juce::MessageThread> thread;
};

// A connection of its own to the display, listening to the parent's structure events: the
// framework's connection drops events of windows that are not its own.
class ParentWatch : public ParentSizeWatch
{
public:
    ParentWatch (::Window parentIn, std::function<void (int, int)> onResizeIn) : parent (parentIn), onResize (std::move (onResizeIn))
    {
        auto* x11 = juce::X11Symbols::getInstance();
        display = x11->xOpenDisplay (nullptr);
        // Without a display the watch stays inert, and the destructor checks the same null before
        // undoing anything.
        if (display == nullptr)
            return;
        x11->xSelectInput (display, parent, StructureNotifyMask);
        x11->xFlush (display);
        fd = x11->xConnectionNumber (display);
        // The callback captures this, so the destructor must unregister it before the object and
        // its display go away.
        juce::LinuxEventLoop::registerFdCallback (fd, [this] (int) { readEvents(); });
    }

    ~ParentWatch() override
    {
        if (display == nullptr)
            return;
        juce::LinuxEventLoop::unregisterFdCallback (fd);
        juce::X11Symbols::getInstance()->xCloseDisplay (display);
    }

private:
    void readEvents()
    {
        auto* x11 = juce::X11Symbols::getInstance();
        int width = -1, height = -1;
        // Drains every pending event and keeps only the parent's last ConfigureNotify, so a burst
        // of 400x300 then 420x310 yields a single callback with 420x310.
        while (x11->xPending (display) > 0)
        {
            XEvent event;
            x11->xNextEvent (display, &event);
            if (event.type == ConfigureNotify && event.xconfigure.window == parent)
            {
                width = event.xconfigure.width;
                height = event.xconfigure.height;
            }
        }
        // Stays at -1 when no parent resize came, so other events and zero sizes report nothing.
        if (width > 0 && height > 0)
            onResize (width, height);
    }

    ::Window parent;
    std::function<void (int, int)> onResize;
    ::Display* display = nullptr;
    int fd = -1;
};

struct HostLoop : HostThreadLoop
{
    void dispatchPending() override { loop->processPendingEvents(); }
    juce::SharedResourcePointer<juce::HostDrivenEventLoop> loop;
};
} // namespace

std::unique_ptr<MessageLoopHold> keepMessageThread() { return std::make_unique<SharedThread>(); }

std::unique_ptr<HostThreadLoop> runMessagesOnHostThread() { return std::make_unique<HostLoop>(); }

std::unique_ptr<ParentSizeWatch> watchParentSize (void* parentWindow, std::function<void (int, int)> onResize)
{
    return std::make_unique<ParentWatch> (reinterpret_cast<::Window> (parentWindow), std::move (onResize));
}

void setWindowSizeLimits (void* nativeWindow, int minWidth, int minHeight, int maxWidth, int maxHeight)
{
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    auto* x11 = juce::X11Symbols::getInstance();
    if (display == nullptr || nativeWindow == nullptr)
        return;

    // Holds the framework's display lock, since this connection is the framework's own.
    const juce::XWindowSystemUtilities::ScopedXLock xLock;
    if (auto* hints = x11->xAllocSizeHints())
    {
        hints->flags = PMinSize | PMaxSize;
        hints->min_width = minWidth;
        hints->min_height = minHeight;
        hints->max_width = maxWidth;
        hints->max_height = maxHeight;
        x11->xSetWMNormalHints (display, reinterpret_cast<::Window> (nativeWindow), hints);
        x11->xFree (hints);
        // Flushes so the new hints reach the server at once rather than with the next request.
        x11->xFlush (display);
    }
}
} // namespace Vexoran::Lv2
