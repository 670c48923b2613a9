#include "diagnostics/Breadcrumbs.h"

#include <cmath>
#include <cstdio>

namespace Vexoran::Diagnostics
{
bool BreadcrumbRing::push (const BreadcrumbRecord& record) noexcept
{
    auto& slot = slots[writeCounter.fetch_add (1, std::memory_order_relaxed) % capacity];

    // Acquire pairs with the reader's release of the slot, so its copy is complete
    // before this writer overwrites the fields.
    auto expected = static_cast<int32_t> (slotFree);
    if (! slot.state.compare_exchange_strong (expected, slotWriting, std::memory_order_acquire, std::memory_order_relaxed))
    {
        droppedCount.fetch_add (1, std::memory_order_relaxed);
        return false;
    }

    slot.record = record;
    slot.state.store (slotReady, std::memory_order_release);
    return true;
}

size_t BreadcrumbRing::takeReady (Records& out) noexcept
{
    size_t count = 0;
    for (auto& slot : slots)
    {
        auto expected = static_cast<int32_t> (slotReady);
        if (! slot.state.compare_exchange_strong (expected, slotReading, std::memory_order_acquire, std::memory_order_relaxed))
            continue;

        out[count++] = slot.record;
        slot.state.store (slotFree, std::memory_order_release);
    }
    return count;
}

uint64_t BreadcrumbRing::takeDropped() noexcept
{
    return droppedCount.exchange (0, std::memory_order_relaxed);
}

juce::String formatBreadcrumbValue (double value)
{
    // printf rounds exact halves to even (0.0625 -> "0.062"); std::round takes them away from zero.
    const auto rounded = std::round (value * 1000.0) / 1000.0;
    char text[400]; // the widest double in fixed notation needs about 320 characters
    std::snprintf (text, sizeof (text), "%.3f", rounded);
    return text;
}

juce::String formatBreadcrumbLine (const juce::String& timeStamp, const BreadcrumbRecord& record)
{
    auto line = timeStamp + "  " + juce::String (juce::CharPointer_UTF8 (record.text));

    const std::pair<char, double> fields[] = { { 'a', record.a }, { 'b', record.b }, { 'c', record.c }, { 'd', record.d } };
    for (const auto& [letter, value] : fields)
        if (! (value == 0.0)) // NaN compares unequal to everything, so it is printed
            line << " " << juce::String::charToString (letter) << "=" << formatBreadcrumbValue (value);

    return line + "\n";
}

juce::String formatDroppedLine (uint64_t count)
{
    return "[" + juce::String (count) + " breadcrumb(s) dropped - queue full or busy]\n";
}
} // namespace Vexoran::Diagnostics
