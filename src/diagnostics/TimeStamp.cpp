#include "diagnostics/TimeStamp.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace Vexoran::Diagnostics
{
LocalTime toLocalTime (juce::int64 millisSinceEpoch) noexcept
{
    // Floor division keeps instants before 1970 on the right second.
    auto seconds = millisSinceEpoch / 1000;
    auto millis = millisSinceEpoch % 1000;
    if (millis < 0)
    {
        millis += 1000;
        --seconds;
    }

    const auto t = static_cast<time_t> (seconds);
    tm fields {};
    LocalTime result;
    if (localtime_r (&t, &fields) == nullptr)
        return result;

    result.year = fields.tm_year + 1900;
    result.month = fields.tm_mon + 1;
    result.day = fields.tm_mday;
    result.hours = fields.tm_hour;
    result.minutes = fields.tm_min;
    result.seconds = fields.tm_sec;
    result.milliseconds = static_cast<int> (millis);
    // The offset of that instant, not of today: a line stamped in summer keeps its summer offset.
    result.utcOffsetMinutes = static_cast<int> (fields.tm_gmtoff / 60);
    return result;
}

juce::String formatTimeStamp (const LocalTime& time)
{
    char text[64];
    std::snprintf (text, sizeof (text), "%04d-%02d-%02dT%02d:%02d:%02d.%03d",
                   time.year, time.month, time.day, time.hours, time.minutes, time.seconds, time.milliseconds);

    if (time.utcOffsetMinutes == 0)
        return juce::String (text) + "Z";

    // Sign first, then the magnitude: a zone at -03:30 must not print as "-03:-30".
    const auto magnitude = std::abs (time.utcOffsetMinutes);
    char zone[16];
    std::snprintf (zone, sizeof (zone), "%c%02d:%02d", time.utcOffsetMinutes < 0 ? '-' : '+', magnitude / 60, magnitude % 60);
    return juce::String (text) + juce::String (zone);
}

juce::String formatTimeStamp (juce::int64 millisSinceEpoch)
{
    return formatTimeStamp (toLocalTime (millisSinceEpoch));
}
} // namespace Vexoran::Diagnostics
