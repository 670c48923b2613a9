/*
 * Covers how breadcrumbs are turned into log text and how their ring behaves. Values print with
 * three decimals, rounded half away from zero. A line prints the stamp, two spaces and the label,
 * then each non-zero value as a= through d=. The process-wide breadcrumb call must neither
 * allocate nor lock, even once the ring is full. Under concurrent writers, every event is either
 * drained as a record or counted as dropped.
 */
#include "diagnostics/Breadcrumbs.h"
#include "diagnostics/SessionLog.h"
#include "support/RealtimeGuard.h"
#include "diagnostics/DiagnosticsTestSupport.h"

#include <gtest/gtest.h>

#include <limits>
#include <thread>
#include <vector>

using namespace Vexoran::Diagnostics;
using Vexoran::Testing::CountingClock;
using Vexoran::Testing::ManualClock;

TEST (DiagnosticsBreadcrumbFormat, ValuesHaveThreeDecimalsWithHalvesAwayFromZero)
{
    // 0.0625, 1.0625 and 0.1875 are exact binary halves, so they test the rounding rule; 0.1234
    // and 0.0001 just round down.
    const std::pair<double, const char*> cases[] = {
        { 48000.0, "48000.000" },
        { 512.0, "512.000" },
        { 0.0625, "0.063" },   // an exact half: printf alone would give 0.062
        { -0.0625, "-0.063" },
        { 1.0625, "1.063" },
        { 0.1875, "0.188" },
        { 0.1234, "0.123" },
        { 0.0001, "0.000" },
        { -2.5, "-2.500" },
    };

    for (const auto& [value, expected] : cases)
        EXPECT_EQ (formatBreadcrumbValue (value), expected) << value;
}

TEST (DiagnosticsBreadcrumbFormat, LineSkipsExactZerosButPrintsNaN)
{
    const juce::String stamp ("2026-03-01T14:05:09.250+01:00");
    const auto nan = std::numeric_limits<double>::quiet_NaN();

    // A record is a label and five numbers, and zeros are skipped, so { x, 1, 0, 3, 0, 0 } prints
    // only a and c. A record that is all zeros prints the label alone.
    const std::pair<BreadcrumbRecord, const char*> cases[] = {
        { { "releaseResources", 0, 0, 0, 0, 0 }, "2026-03-01T14:05:09.250+01:00  releaseResources\n" },
        { { "x", 1, 0, 3, 0, 0 }, "2026-03-01T14:05:09.250+01:00  x a=1.000 c=3.000\n" },
        { { "x", 0, 0, 0, -4.5, 0 }, "2026-03-01T14:05:09.250+01:00  x d=-4.500\n" },
        { { "prepareToPlay sr/block/ch/latency", 48000, 512, 2, 64, 0 },
          "2026-03-01T14:05:09.250+01:00  prepareToPlay sr/block/ch/latency a=48000.000 b=512.000 c=2.000 d=64.000\n" },
        { { "x", nan, 0, 0, 0, 0 }, "2026-03-01T14:05:09.250+01:00  x a=nan\n" },
    };

    for (const auto& [record, expected] : cases)
        EXPECT_EQ (formatBreadcrumbLine (stamp, record), expected);

    // The count of lost breadcrumbs gets a line of its own.
    EXPECT_EQ (formatDroppedLine (72), "[72 breadcrumb(s) dropped - queue full or busy]\n");
}

TEST (DiagnosticsBreadcrumbRing, NeitherAllocatesNorLocks)
{
    if (! Vexoran::Testing::RealtimeGuard::isAvailable())
        GTEST_SKIP() << "allocation counting is unavailable under a sanitizer";

    // The audio thread goes through the process-wide log; it exists before any instance records.
    breadcrumb ("warm-up");

    // Both start at -1, so a guard that never reported would fail the checks.
    int allocations = -1, locks = -1;
    {
        Vexoran::Testing::RealtimeGuard guard;
        // Past the ring's size, so the dropping path is measured as well as the storing one.
        for (int i = 0; i < 300; ++i)
            breadcrumb ("realtime", i, 1.0, 2.0, 3.0);

        // Read inside the scope, while the guard is still counting.
        allocations = guard.allocations();
        locks = guard.locks();
    }

    EXPECT_EQ (allocations, 0);
    EXPECT_EQ (locks, 0);
    // Drains the shared ring, so the records this test left in it are handed over here.
    drainBreadcrumbs();
}

TEST (DiagnosticsBreadcrumbRing, UnderPressureEveryEventIsWrittenOrCounted)
{
    // Logging off: the drained text is discarded, so the ring's hand-over is all that runs.
    CountingClock clock;
    // CountingClock gives every reading its own tick, so records from different threads never
    // share a time.
    SessionLog log (juce::File(), clock);

    constexpr int writers = 4;
    constexpr int perWriter = 20000;
    std::atomic<int> running { writers };
    std::vector<std::thread> threads;

    for (int w = 0; w < writers; ++w)
        threads.emplace_back ([&, w] {
            for (int i = 0; i < perWriter; ++i)
                log.breadcrumb ("pressure", w + 1, i + 1);
            --running;
        });

    uint64_t seen = 0;
    // Draining keeps running while the writers do, so the ring is filled, emptied and forced to
    // drop during the test.
    while (running.load() > 0)
    {
        const auto result = log.drainBreadcrumbs();
        seen += result.records + result.dropped;
    }

    for (auto& t : threads)
        t.join();

    // A last drain after the join collects what the writers left. The total of records and drops
    // must then equal 4 × 20000 = 80000, and a further drain finds nothing.
    const auto last = log.drainBreadcrumbs();
    seen += last.records + last.dropped;

    EXPECT_EQ (seen, static_cast<uint64_t> (writers * perWriter));
    const auto empty = log.drainBreadcrumbs();
    EXPECT_EQ (empty.records + empty.dropped, 0u);
}
