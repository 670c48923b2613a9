#pragma once

#include <chrono>
#include <string>

namespace Vexoran::Backend
{
/** ISO-8601 in UTC with milliseconds, e.g. "2024-05-01T12:34:56.789Z". */
std::string formatUtc (std::chrono::system_clock::time_point time);

inline std::string utcNow() { return formatUtc (std::chrono::system_clock::now()); }
} // namespace Vexoran::Backend
