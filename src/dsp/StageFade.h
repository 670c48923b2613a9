#pragma once

#include "dsp/EnvelopeCoefficient.h"

#include <algorithm>

namespace Vexoran
{
/** The 20 ms fade between a stage and the plain delay it replaces: a linear position 0..1
    stepped once per sample towards 1 (rising) or 0, heard through fadeCurve(). The start of
    each block is kept, so the dry path can replay the same sequence and follow the stage's
    phase in the same proportion. */
class StageFade
{
public:
    /** The fade's length in samples (at least 1). */
    void setLength (int samples) noexcept { step = 1.0f / static_cast<float> (std::max (1, samples)); }

    /** The change of position per sample. */
    float getStep() const noexcept { return step; }

    /** One step from `value` in the given direction, clamped to 0..1. */
    float next (float value, bool rising) const noexcept
    {
        return rising ? std::min (1.0f, value + step) : std::max (0.0f, value - step);
    }

    /** Advances the position one sample and returns it. */
    float advance (bool rising) noexcept { return position = next (position, rising); }

    /** Remembers where a block starts and which way it heads, for replay(). */
    void beginBlock (bool rising) noexcept
    {
        blockStart = position;
        blockRising = rising;
    }

    /** The last block's fade again, sample by sample, for a follower on the dry path. */
    struct Replay
    {
        float value;
        bool rising;
        const StageFade* fade;

        /** The next position; the weight to hear is fadeCurve() of it. */
        float advance() noexcept { return value = fade->next (value, rising); }
    };

    Replay replay() const noexcept { return { blockStart, blockRising, this }; }

    /** True while the last block was anything but the plain delay. */
    bool wasHeard() const noexcept { return blockStart > 0.0f || blockRising; }

    void settle (float value) noexcept { position = blockStart = value; blockRising = value > 0.0f; }

    float position = 0.0f;
    float blockStart = 0.0f;
    bool blockRising = false;

private:
    float step = 1.0f;
};
} // namespace Vexoran
