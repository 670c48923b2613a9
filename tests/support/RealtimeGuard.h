#pragma once

namespace Vexoran::Testing
{
/** Counts heap allocations and mutex locks made by the current thread while alive.

    The process-wide malloc family and pthread mutex calls of the test binary are
    routed through counters; nothing is counted outside a guard. Under a sanitizer
    the counting is unavailable (the sanitizer owns malloc) and isAvailable() is false.
*/
class RealtimeGuard
{
public:
    RealtimeGuard();
    ~RealtimeGuard();

    int allocations() const;
    int locks() const;

    static bool isAvailable();

    RealtimeGuard (const RealtimeGuard&) = delete;
    RealtimeGuard& operator= (const RealtimeGuard&) = delete;
};
} // namespace Vexoran::Testing
