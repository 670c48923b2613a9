/*
 * Checks formatTimeStamp, which writes a fixed-width stamp with milliseconds and a zone suffix: Z
 * for offset zero, otherwise ±hh:mm. Given LocalTime fields it formats them as they are. Given
 * epoch milliseconds it uses the local zone's offset at that instant, which ScopedTimeZone sets
 * for each block.
 */
#include "diagnostics/TimeStamp.h"
#include "diagnostics/DiagnosticsTestSupport.h"

#include <gtest/gtest.h>

using namespace Vexoran::Diagnostics;

namespace
{
struct StampCase
{
    // The last field is the offset in minutes, e.g. 60 gives "+01:00", -210 gives "-03:30" and 0
    // gives "Z"; year 999 is zero-padded to four digits.
    LocalTime time;
    const char* expected;
};

const StampCase stampCases[] = {
    { { 2026, 3, 1, 14, 5, 9, 250, 60 }, "2026-03-01T14:05:09.250+01:00" },
    { { 2026, 3, 1, 13, 5, 9, 250, 0 }, "2026-03-01T13:05:09.250Z" },
    { { 2026, 11, 30, 9, 35, 0, 5, -210 }, "2026-11-30T09:35:00.005-03:30" },
    { { 999, 1, 2, 0, 0, 59, 999, 345 }, "0999-01-02T00:00:59.999+05:45" },
    { { 2026, 12, 31, 23, 59, 7, 0, -600 }, "2026-12-31T23:59:07.000-10:00" },
};
} // namespace

TEST (DiagnosticsTimeStamp, FormatsFieldsAndZoneToTheByte)
{
    for (const auto& c : stampCases)
        EXPECT_EQ (formatTimeStamp (c.time), c.expected);
}

TEST (DiagnosticsTimeStamp, UsesTheLocalZoneOfThatInstant)
{
    constexpr juce::int64 march = 1772370309250;  // 2026-03-01T13:05:09.250Z
    constexpr juce::int64 july = 1782907200000;   // 2026-07-01T12:00:00.000Z

    {
        Vexoran::Testing::ScopedTimeZone zone ("UTC0");
        EXPECT_EQ (formatTimeStamp (march), "2026-03-01T13:05:09.250Z");
        // -1 ms must format as the last millisecond before the epoch, so negative inputs round
        // down rather than toward zero.
        EXPECT_EQ (formatTimeStamp (-1), "1969-12-31T23:59:59.999Z");
    }
    {
        // This zone's offset differs between the two instants, so each stamp must use the offset
        // in force at its own instant.
        Vexoran::Testing::ScopedTimeZone zone ("CET-1CEST,M3.5.0,M10.5.0/3");
        EXPECT_EQ (formatTimeStamp (march), "2026-03-01T14:05:09.250+01:00");
        EXPECT_EQ (formatTimeStamp (july), "2026-07-01T14:00:00.000+02:00");
    }
    {
        Vexoran::Testing::ScopedTimeZone zone ("<-0330>3:30");
        EXPECT_EQ (formatTimeStamp (march), "2026-03-01T09:35:09.250-03:30");
    }
}
