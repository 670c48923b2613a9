#pragma once

#include <memory>

// The framework's message loop for plug-ins on Linux: a thread of its own runs it while no
// window is open; an open window's host thread takes it over and runs it from the UI's idle
// calls. Kept in a file of its own: the window-system headers it needs clash with the DSP's.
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
} // namespace Vexoran::Lv2
