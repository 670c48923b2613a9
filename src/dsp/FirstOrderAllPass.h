#pragma once

#include "dsp/DoublePair.h"

#include <cmath>

namespace Vexoran
{
/** y = (a + z^-1) / (1 + a z^-1): unit gain at every frequency, a phase lag running from 0 at DC
    to 180 degrees at Nyquist, 90 degrees at the corner it was designed for. The engine's one
    first-order all-pass: in double precision where its state must not depend on how audio is
    cut into blocks (low corners), in float as the Thiran fractional delay.
*/
template <typename Sample>
struct FirstOrderAllPass
{
    Sample a = 0, lastInput = 0, lastOutput = 0;

    /** The coefficient for a corner given as tan(pi f / fs) (see Bilinear::warpedCorner). */
    static Sample coefficientFor (double warpedCorner) noexcept { return static_cast<Sample> ((warpedCorner - 1.0) / (warpedCorner + 1.0)); }

    Sample processSample (Sample x) noexcept
    {
        // a x + x[n-1] - a y[n-1], with one multiplication.
        const auto y = lastInput + a * (x - lastOutput);
        lastInput = x;
        lastOutput = y;
        return y;
    }

    void reset() noexcept { lastInput = lastOutput = 0; }
};

/** Two double-precision all-passes, one per channel of a stereo pair, run in one pass: the
    same all-pass on a DoublePair, so each channel's result is its own all-pass's to the bit.
    Works on copies of their states (in registers, where it is a local) until storeInto()
    hands them back. */
struct FirstOrderAllPassPair
{
    FirstOrderAllPass<DoublePair> both;

    FirstOrderAllPassPair (const FirstOrderAllPass<double>& left, const FirstOrderAllPass<double>& right) noexcept
        : both { { left.a, right.a }, { left.lastInput, right.lastInput }, { left.lastOutput, right.lastOutput } }
    {
    }

    DoublePair processSample (DoublePair x) noexcept { return both.processSample (x); }

    void storeInto (FirstOrderAllPass<double>& left, FirstOrderAllPass<double>& right) const noexcept
    {
        left.lastInput = both.lastInput.first();
        right.lastInput = both.lastInput.second();
        left.lastOutput = both.lastOutput.first();
        right.lastOutput = both.lastOutput.second();
    }
};
} // namespace Vexoran
