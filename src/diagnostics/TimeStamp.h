#pragma once

#include <juce_core/juce_core.h>

namespace Vexoran::Diagnostics
{
/** A local time broken into its fields, with the zone's offset from UTC at that moment. */
struct LocalTime
{
    int year = 1970, month = 1, day = 1;
    int hours = 0, minutes = 0, seconds = 0, milliseconds = 0;
    int utcOffsetMinutes = 0;
};

/** The local time of a wall-clock instant, in the process's time zone. */
LocalTime toLocalTime (juce::int64 millisSinceEpoch) noexcept;

/** ISO 8601 with milliseconds and the zone, e.g. 2026-03-01T14:05:09.250+01:00 ("Z" at UTC). */
juce::String formatTimeStamp (const LocalTime& time);
juce::String formatTimeStamp (juce::int64 millisSinceEpoch);
} // namespace Vexoran::Diagnostics
