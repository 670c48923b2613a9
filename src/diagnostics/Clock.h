#pragma once

#include <juce_core/juce_core.h>

namespace Vexoran::Diagnostics
{
/** The clocks the log reads. Tests give the log a fixed one; the product uses system(). */
class Clock
{
public:
    virtual ~Clock() = default;

    /** Monotonic high-resolution tick count. Called on the audio thread: must not block. */
    virtual juce::int64 ticks() const noexcept = 0;
    virtual juce::int64 ticksPerSecond() const noexcept = 0;

    /** Wall-clock time in milliseconds since 1970 (UTC). */
    virtual juce::int64 wallMillis() const noexcept = 0;

    static const Clock& system() noexcept;
};
} // namespace Vexoran::Diagnostics
