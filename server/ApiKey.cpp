#include "ApiKey.h"

namespace Vexoran::Backend
{
bool apiKeyMatches (std::string_view given, std::string_view configured)
{
    // Walks the configured key whatever the guess; a length mismatch only adds to the difference.
    volatile unsigned difference = given.size() == configured.size() ? 0u : 1u;

    for (std::size_t i = 0; i < configured.size(); ++i)
    {
        const auto guessed = i < given.size() ? static_cast<unsigned char> (given[i]) : 0u;
        difference = difference | (guessed ^ static_cast<unsigned char> (configured[i]));
    }

    return difference == 0 && ! configured.empty();
}
} // namespace Vexoran::Backend
