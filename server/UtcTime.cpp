/*
 * Formats a system-clock time point as an ISO-8601 UTC string with milliseconds. The time is split
 * into whole seconds, which gmtime_r breaks into calendar fields, and a millisecond remainder that
 * is printed after them.
 */
#include "UtcTime.h"

#include <cstdio>
#include <ctime>

namespace Vexoran::Backend
{
std::string formatUtc (std::chrono::system_clock::time_point time)
{
    using namespace std::chrono;

    const auto sinceEpoch = time.time_since_epoch();
    // floor rounds toward negative infinity, so the remainder stays between 0 and 999 even before
    // the epoch: -1.5 s floors to -2 s and leaves 500 ms.
    const auto wholeSeconds = floor<seconds> (sinceEpoch);
    const auto milliseconds = duration_cast<std::chrono::milliseconds> (sinceEpoch - wholeSeconds).count();
    const auto seconds = static_cast<std::time_t> (wholeSeconds.count());

    std::tm parts {};
    gmtime_r (&seconds, &parts);

    char text[96]; // room for any int the compiler imagines in each part
    std::snprintf (text, sizeof (text), "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ",
                   parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday,
                   parts.tm_hour, parts.tm_min, parts.tm_sec, static_cast<int> (milliseconds));
    return text;
}
} // namespace Vexoran::Backend
