#pragma once

#include "dsp/Quad.h"

namespace Vexoran
{
/** Two doubles processed together: a filter whose states must be double precision, run on a
    stereo pair in one pass. Each half gets exactly the arithmetic a single double would, so a
    filter written against it gives each channel the same result to the bit as one channel at
    a time, in half the instructions. */
struct DoublePair
{
   #if VEXORAN_QUAD_SSE
    __m128d v;

    DoublePair (__m128d value) noexcept : v (value) {}
    DoublePair (double x) noexcept : v (_mm_set1_pd (x)) {}
    DoublePair (double first, double second) noexcept : v (_mm_setr_pd (first, second)) {}

    static DoublePair fromFloats (float first, float second) noexcept { return _mm_cvtps_pd (_mm_setr_ps (first, second, 0.0f, 0.0f)); }

    void toFloats (float& first, float& second) const noexcept
    {
        alignas (16) float values[4];
        _mm_store_ps (values, _mm_cvtpd_ps (v));
        first = values[0];
        second = values[1];
    }

    double first() const noexcept { return _mm_cvtsd_f64 (v); }
    double second() const noexcept { return _mm_cvtsd_f64 (_mm_unpackhi_pd (v, v)); }
   #else
    double a, b;

    DoublePair (double x) noexcept : a (x), b (x) {}
    DoublePair (double first, double second) noexcept : a (first), b (second) {}

    static DoublePair fromFloats (float first, float second) noexcept { return { static_cast<double> (first), static_cast<double> (second) }; }

    void toFloats (float& first, float& second) const noexcept
    {
        first = static_cast<float> (a);
        second = static_cast<float> (b);
    }

    double first() const noexcept { return a; }
    double second() const noexcept { return b; }
   #endif
};

#if VEXORAN_QUAD_SSE
inline DoublePair operator+ (DoublePair x, DoublePair y) noexcept { return _mm_add_pd (x.v, y.v); }
inline DoublePair operator- (DoublePair x, DoublePair y) noexcept { return _mm_sub_pd (x.v, y.v); }
inline DoublePair operator* (DoublePair x, DoublePair y) noexcept { return _mm_mul_pd (x.v, y.v); }
inline DoublePair operator- (DoublePair x) noexcept { return _mm_xor_pd (x.v, _mm_set1_pd (-0.0)); }
#else
inline DoublePair operator+ (DoublePair x, DoublePair y) noexcept { return { x.a + y.a, x.b + y.b }; }
inline DoublePair operator- (DoublePair x, DoublePair y) noexcept { return { x.a - y.a, x.b - y.b }; }
inline DoublePair operator* (DoublePair x, DoublePair y) noexcept { return { x.a * y.a, x.b * y.b }; }
inline DoublePair operator- (DoublePair x) noexcept { return { -x.a, -x.b }; }
#endif
} // namespace Vexoran
