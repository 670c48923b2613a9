#pragma once

#include <string_view>

namespace Vexoran::Backend
{
/** Whether a client's key is the configured one. Takes the same time for every key of a given
    configured length, so timing does not tell how much of a guess was right. */
bool apiKeyMatches (std::string_view given, std::string_view configured);
} // namespace Vexoran::Backend
