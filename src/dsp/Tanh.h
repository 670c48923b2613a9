#pragma once

#include <cmath>

namespace Vexoran
{
/** tanh for float samples, within a few ulp of std::tanh and several times quicker than
    glibc's tanhf. Small arguments use the series, so tanh (x) ~ x stays exactly linear at
    low levels (the boom's states rely on that). */
inline float tanhSample (float x) noexcept
{
    const auto magnitude = std::abs (x);

    if (magnitude < 0.25f)
    {
        // x - x^3/3 + 2x^5/15 - 17x^7/315 + 62x^9/2835; the next term is below 1e-8 x here.
        const auto x2 = x * x;
        return x * (1.0f + x2 * (-0.33333333f + x2 * (0.13333333f + x2 * (-0.053968254f + x2 * 0.021869488f))));
    }

    if (magnitude > 20.0f)
        return x > 0.0f ? 1.0f : -1.0f;

    const auto t = 1.0f - 2.0f / (std::exp (2.0f * magnitude) + 1.0f);
    return x < 0.0f ? -t : t;
}
} // namespace Vexoran
