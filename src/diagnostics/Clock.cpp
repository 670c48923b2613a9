#include "diagnostics/Clock.h"

namespace Vexoran::Diagnostics
{
namespace
{
class SystemClock final : public Clock
{
public:
    juce::int64 ticks() const noexcept override { return juce::Time::getHighResolutionTicks(); }
    juce::int64 ticksPerSecond() const noexcept override { return juce::Time::getHighResolutionTicksPerSecond(); }
    juce::int64 wallMillis() const noexcept override { return juce::Time::currentTimeMillis(); }
};
} // namespace

const Clock& Clock::system() noexcept
{
    // Never destroyed, like the log that reads it on threads that may outlive static destruction.
    static const auto* const clock = new SystemClock();
    return *clock;
}
} // namespace Vexoran::Diagnostics
