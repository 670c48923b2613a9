#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <cstdint>

namespace Vexoran::Diagnostics
{
/** One event from a thread that must not block: a static text and up to four values. */
struct BreadcrumbRecord
{
    const char* text = nullptr; // a literal; never copied
    double a = 0.0, b = 0.0, c = 0.0, d = 0.0; // 0 means "not set"
    uint64_t timestamp = 0; // monotonic ticks when the event happened
};

/** A fixed lock-free queue of breadcrumbs. Any thread may push; one taker at a time.

    A push that finds its slot still unread loses the new event and counts it, so
    older unread events are never overwritten.
*/
class BreadcrumbRing
{
public:
    static constexpr size_t capacity = 128;
    using Records = std::array<BreadcrumbRecord, capacity>;

    /** Wait-free and allocation-free. Returns false when the event was dropped. */
    bool push (const BreadcrumbRecord& record) noexcept;

    /** Copies every ready record into `out` in slot order and frees its slot; returns how many. */
    size_t takeReady (Records& out) noexcept;

    /** The number of dropped events since the last call. */
    uint64_t takeDropped() noexcept;

private:
    enum SlotState : int32_t
    {
        slotFree = 0,
        slotWriting = 1,
        slotReady = 2,
        slotReading = 3
    };

    struct Slot
    {
        std::atomic<int32_t> state { slotFree };
        BreadcrumbRecord record;
    };

    static_assert (std::atomic<uint64_t>::is_always_lock_free && std::atomic<int32_t>::is_always_lock_free,
                   "the audio thread may only use lock-free atomics");

    std::array<Slot, capacity> slots;
    std::atomic<uint64_t> writeCounter { 0 };
    std::atomic<uint64_t> droppedCount { 0 };
};

/** A value as it appears in a breadcrumb line: three decimals, halves rounded away from zero. */
juce::String formatBreadcrumbValue (double value);

/** time stamp, two spaces, the text, then " a=..." for each value that is not exactly 0, and "\n". */
juce::String formatBreadcrumbLine (const juce::String& timeStamp, const BreadcrumbRecord& record);

/** "[N breadcrumb(s) dropped - queue full or busy]\n" */
juce::String formatDroppedLine (uint64_t count);
} // namespace Vexoran::Diagnostics
