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
    juce::SharedResourcePointer<juce::MessageThread> thread;
};

struct HostLoop : HostThreadLoop
{
    void dispatchPending() override { loop->processPendingEvents(); }
    juce::SharedResourcePointer<juce::HostDrivenEventLoop> loop;
};
} // namespace

std::unique_ptr<MessageLoopHold> keepMessageThread() { return std::make_unique<SharedThread>(); }

std::unique_ptr<HostThreadLoop> runMessagesOnHostThread() { return std::make_unique<HostLoop>(); }

void setWindowSizeLimits (void* nativeWindow, int minWidth, int minHeight, int maxWidth, int maxHeight)
{
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    auto* x11 = juce::X11Symbols::getInstance();
    if (display == nullptr || nativeWindow == nullptr)
        return;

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
        x11->xFlush (display);
    }
}
} // namespace Vexoran::Lv2
