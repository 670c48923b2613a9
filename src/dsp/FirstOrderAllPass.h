#pragma once

#include <cmath>

namespace Vexoran
{
/** y = (a + z^-1) / (1 + a z^-1): unit gain at every frequency, a phase lag running from 0 at DC
    to 180 degrees at Nyquist, 90 degrees at the corner it was designed for. Double precision,
    so its state does not depend on how audio is cut into blocks.
*/
struct FirstOrderAllPass
{
    double a = 0.0, lastInput = 0.0, lastOutput = 0.0;

    /** The coefficient for a corner given as tan(pi f / fs). */
    static double coefficientFor (double warpedCorner) noexcept { return (warpedCorner - 1.0) / (warpedCorner + 1.0); }

    double processSample (double x) noexcept
    {
        const auto y = a * x + lastInput - a * lastOutput;
        lastInput = x;
        lastOutput = y;
        return y;
    }

    void reset() noexcept { lastInput = lastOutput = 0.0; }
};
} // namespace Vexoran
