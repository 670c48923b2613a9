// Implements the two holds from the header with shared framework resources: one keeps the shared
// message thread running, the other makes the host's UI thread dispatch the event loop. Each hold
// keeps its resource alive for as long as it exists.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include <juce_audio_plugin_client/utility/juce_LinuxMessageThread.h>

#include "LV2MessageLoop.h"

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
} // namespace Vexoran::Lv2
