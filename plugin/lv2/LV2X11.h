#pragma once

#include <functional>
#include <memory>

// What the LV2 entry needs of the X11 side of the framework, kept in a file of its own: the
// window-system headers clash with the DSP's. The message loop for plug-ins on Linux: a thread
// of its own runs it while no window is open; an open window's host thread takes it over and
// runs it from the UI's idle calls.
namespace Vexoran::Lv2
{
class MessageLoopHold
{
public:
    virtual ~MessageLoopHold() = default;
};

/** While held, the shared message thread runs (unless a window's host thread holds the loop). */
std::unique_ptr<MessageLoopHold> keepMessageThread();

class HostThreadLoop
{
public:
    virtual ~HostThreadLoop() = default;
    /** Dispatches what is waiting, on the calling (host UI) thread. */
    virtual void dispatchPending() = 0;
};

/** While held, the calling thread is the message thread and the shared thread is stopped. */
std::unique_ptr<HostThreadLoop> runMessagesOnHostThread();

/** Tells of the host's window (the plug-in window's parent) changing its size, on the message
    thread, for hosts that resize their window and expect the plug-in to follow. Costs nothing
    while nothing happens: the window system's events wake it. */
class ParentSizeWatch
{
public:
    virtual ~ParentSizeWatch() = default;
};

std::unique_ptr<ParentSizeWatch> watchParentSize (void* parentWindow, std::function<void (int width, int height)> onResize);

/** The size hints a host (or its toolkit's embedding) reads from the plug-in's X11 window:
    the smallest and largest size the editor can take. */
void setWindowSizeLimits (void* nativeWindow, int minWidth, int minHeight, int maxWidth, int maxHeight);
} // namespace Vexoran::Lv2
