#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

namespace Vexoran::Diagnostics
{
enum class SendState : int
{
    idle = 0,
    sending = 1,
    sent = 2,
    failed = 3
};

/** What one upload reports back to the window that started it. The job writes the reference
    first and publishes the state last; the window reads the state first. */
struct SendContext
{
    std::atomic<int> state { (int) SendState::idle };
    juce::String reference; // written before the state becomes Sent or Failed

    SendState getState() const noexcept { return (SendState) state.load (std::memory_order_acquire); }
    void publish (SendState s) noexcept { state.store ((int) s, std::memory_order_release); }
};
} // namespace Vexoran::Diagnostics
