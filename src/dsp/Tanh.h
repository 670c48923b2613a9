#pragma once

#include "dsp/Quad.h"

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

/** tanhSample on each of four values in turn. */
inline Quad tanhEachAlone (Quad x) noexcept
{
    alignas (16) float values[4];
    x.store (values);
    for (auto& value : values)
        value = tanhSample (value);
    return Quad::load (values);
}

/** tanhSample on four values at once: the same two forms, with e^x from a polynomial within
    2 ulp of the library's (SSE), or the scalar function on each value elsewhere. */
inline Quad tanhQuad (Quad x) noexcept
{
   #if VEXORAN_QUAD_SSE
    const auto signMask = _mm_set1_ps (-0.0f);
    const auto magnitude = _mm_min_ps (_mm_andnot_ps (signMask, x.v), _mm_set1_ps (20.0f));

    // e^(2|x|) = 2^n e^r with r = 2|x| - n ln 2, n the nearest integer.
    const auto e2 = _mm_add_ps (magnitude, magnitude);
    const auto n = _mm_cvtps_epi32 (_mm_mul_ps (e2, _mm_set1_ps (1.44269504088896341f)));
    const auto fn = _mm_cvtepi32_ps (n);
    auto r = _mm_sub_ps (e2, _mm_mul_ps (fn, _mm_set1_ps (0.693359375f)));
    r = _mm_sub_ps (r, _mm_mul_ps (fn, _mm_set1_ps (-2.12194440e-4f)));
    auto p = _mm_set1_ps (1.9875691500e-4f);
    p = _mm_add_ps (_mm_mul_ps (p, r), _mm_set1_ps (1.3981999507e-3f));
    p = _mm_add_ps (_mm_mul_ps (p, r), _mm_set1_ps (8.3334519073e-3f));
    p = _mm_add_ps (_mm_mul_ps (p, r), _mm_set1_ps (4.1665795894e-2f));
    p = _mm_add_ps (_mm_mul_ps (p, r), _mm_set1_ps (1.6666665459e-1f));
    p = _mm_add_ps (_mm_mul_ps (p, r), _mm_set1_ps (5.0000001201e-1f));
    p = _mm_add_ps (_mm_add_ps (_mm_mul_ps (_mm_mul_ps (p, r), r), r), _mm_set1_ps (1.0f));
    const auto scale = _mm_castsi128_ps (_mm_slli_epi32 (_mm_add_epi32 (n, _mm_set1_epi32 (127)), 23));
    const auto exponential = _mm_mul_ps (p, scale);

    const auto large = _mm_sub_ps (_mm_set1_ps (1.0f), _mm_div_ps (_mm_set1_ps (2.0f), _mm_add_ps (exponential, _mm_set1_ps (1.0f))));

    const auto m2 = _mm_mul_ps (magnitude, magnitude);
    auto small = _mm_set1_ps (0.021869488f);
    small = _mm_add_ps (_mm_mul_ps (small, m2), _mm_set1_ps (-0.053968254f));
    small = _mm_add_ps (_mm_mul_ps (small, m2), _mm_set1_ps (0.13333333f));
    small = _mm_add_ps (_mm_mul_ps (small, m2), _mm_set1_ps (-0.33333333f));
    small = _mm_mul_ps (magnitude, _mm_add_ps (_mm_mul_ps (small, m2), _mm_set1_ps (1.0f)));

    const auto useSmall = _mm_cmplt_ps (magnitude, _mm_set1_ps (0.25f));
    const auto t = _mm_or_ps (_mm_and_ps (useSmall, small), _mm_andnot_ps (useSmall, large));
    return _mm_or_ps (t, _mm_and_ps (signMask, x.v));
   #else
    return tanhEachAlone (x);
   #endif
}

/** tanhSample on four values at once, the same to the bit: the series on all four together
    while every one is small (as a resonator's states nearly always are), each value on its
    own otherwise. */
inline Quad tanhQuadExact (Quad x) noexcept
{
   #if VEXORAN_QUAD_SSE
    const auto magnitude = _mm_andnot_ps (_mm_set1_ps (-0.0f), x.v);
    if (_mm_movemask_ps (_mm_cmplt_ps (magnitude, _mm_set1_ps (0.25f))) == 0xf)
    {
        const auto x2 = x * x;
        return x * (Quad (1.0f) + x2 * (Quad (-0.33333333f) + x2 * (Quad (0.13333333f) + x2 * (Quad (-0.053968254f) + x2 * Quad (0.021869488f)))));
    }
   #endif
    return tanhEachAlone (x);
}
} // namespace Vexoran
