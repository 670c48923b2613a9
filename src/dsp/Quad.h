#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <cmath>

#if defined (__SSE2__) || defined (_M_X64)
 #include <emmintrin.h>
 #define VEXORAN_QUAD_SSE 1
#elif defined (__ARM_NEON) || defined (__ARM_NEON__)
 #include <arm_neon.h>
 #define VEXORAN_QUAD_NEON 1
#endif

namespace Vexoran
{
/** Four floats processed together, for the few inner loops that would otherwise dominate
    the drum buss's cost. The free functions below also take a plain float, so one curve
    written against them runs on single samples and on four at once with the same result. */
struct Quad
{
   #if VEXORAN_QUAD_SSE
    __m128 v;

    Quad (__m128 value) noexcept : v (value) {}
    Quad (float x) noexcept : v (_mm_set1_ps (x)) {}
    Quad (float a, float b, float c, float d) noexcept : v (_mm_setr_ps (a, b, c, d)) {}
    static Quad load (const float* p) noexcept { return _mm_load_ps (p); }
    static Quad loadUnaligned (const float* p) noexcept { return _mm_loadu_ps (p); }
    void store (float* p) const noexcept { _mm_store_ps (p, v); }
    void storeUnaligned (float* p) const noexcept { _mm_storeu_ps (p, v); }

    float sum() const noexcept
    {
        const auto pairs = _mm_add_ps (v, _mm_movehl_ps (v, v));
        return _mm_cvtss_f32 (_mm_add_ss (pairs, _mm_shuffle_ps (pairs, pairs, 1)));
    }
   #elif VEXORAN_QUAD_NEON
    float32x4_t v;

    Quad (float32x4_t value) noexcept : v (value) {}
    Quad (float x) noexcept : v (vdupq_n_f32 (x)) {}
    Quad (float a, float b, float c, float d) noexcept : v { a, b, c, d } {}
    static Quad load (const float* p) noexcept { return vld1q_f32 (p); }
    static Quad loadUnaligned (const float* p) noexcept { return vld1q_f32 (p); }
    void store (float* p) const noexcept { vst1q_f32 (p, v); }
    void storeUnaligned (float* p) const noexcept { vst1q_f32 (p, v); }

    float sum() const noexcept
    {
        const auto pairs = vadd_f32 (vget_low_f32 (v), vget_high_f32 (v));
        return vget_lane_f32 (vpadd_f32 (pairs, pairs), 0);
    }
   #else
    std::array<float, 4> v;

    Quad (std::array<float, 4> value) noexcept : v (value) {}
    Quad (float x) noexcept : v { x, x, x, x } {}
    Quad (float a, float b, float c, float d) noexcept : v { a, b, c, d } {}
    static Quad load (const float* p) noexcept { return std::array<float, 4> { p[0], p[1], p[2], p[3] }; }
    static Quad loadUnaligned (const float* p) noexcept { return load (p); }
    void store (float* p) const noexcept { std::copy (v.begin(), v.end(), p); }
    void storeUnaligned (float* p) const noexcept { store (p); }
    float sum() const noexcept { return (v[0] + v[1]) + (v[2] + v[3]); }

    template <typename Function>
    Quad map (Quad o, Function f) const noexcept
    {
        return std::array<float, 4> { f (v[0], o.v[0]), f (v[1], o.v[1]), f (v[2], o.v[2]), f (v[3], o.v[3]) };
    }
   #endif
};

#if VEXORAN_QUAD_SSE
inline Quad operator+ (Quad a, Quad b) noexcept { return _mm_add_ps (a.v, b.v); }
inline Quad operator- (Quad a, Quad b) noexcept { return _mm_sub_ps (a.v, b.v); }
inline Quad operator* (Quad a, Quad b) noexcept { return _mm_mul_ps (a.v, b.v); }
inline Quad operator/ (Quad a, Quad b) noexcept { return _mm_div_ps (a.v, b.v); }
inline Quad squareRoot (Quad a) noexcept { return _mm_sqrt_ps (a.v); }
/** (a0, a1, b0, b1) */
inline Quad lowHalves (Quad a, Quad b) noexcept { return _mm_movelh_ps (a.v, b.v); }
/** (a2, a3, b2, b3) */
inline Quad highHalves (Quad a, Quad b) noexcept { return _mm_movehl_ps (b.v, a.v); }
/** (a0, a1, b2, b3) */
inline Quad lowOfFirstHighOfSecond (Quad a, Quad b) noexcept { return _mm_shuffle_ps (a.v, b.v, _MM_SHUFFLE (3, 2, 1, 0)); }
/** Lane by lane, a > b ? ifGreater : otherwise. */
inline Quad selectIfGreater (Quad a, Quad b, Quad ifGreater, Quad otherwise) noexcept
{
    const auto greater = _mm_cmpgt_ps (a.v, b.v);
    return _mm_or_ps (_mm_and_ps (greater, ifGreater.v), _mm_andnot_ps (greater, otherwise.v));
}
inline Quad clampMagnitude (Quad a, float limit) noexcept { return _mm_min_ps (_mm_max_ps (a.v, _mm_set1_ps (-limit)), _mm_set1_ps (limit)); }
inline Quad choosePositive (Quad a, float ifPositive, float otherwise) noexcept
{
    const auto positive = _mm_cmpgt_ps (a.v, _mm_setzero_ps());
    return _mm_or_ps (_mm_and_ps (positive, _mm_set1_ps (ifPositive)), _mm_andnot_ps (positive, _mm_set1_ps (otherwise)));
}
#elif VEXORAN_QUAD_NEON
inline Quad operator+ (Quad a, Quad b) noexcept { return vaddq_f32 (a.v, b.v); }
inline Quad operator- (Quad a, Quad b) noexcept { return vsubq_f32 (a.v, b.v); }
inline Quad operator* (Quad a, Quad b) noexcept { return vmulq_f32 (a.v, b.v); }
inline Quad operator/ (Quad a, Quad b) noexcept
{
   #if defined (__aarch64__)
    return vdivq_f32 (a.v, b.v);
   #else
    float x[4], y[4];
    vst1q_f32 (x, a.v);
    vst1q_f32 (y, b.v);
    for (int i = 0; i < 4; ++i)
        x[i] /= y[i];
    return vld1q_f32 (x);
   #endif
}
inline Quad squareRoot (Quad a) noexcept
{
   #if defined (__aarch64__)
    return vsqrtq_f32 (a.v);
   #else
    float x[4];
    vst1q_f32 (x, a.v);
    for (auto& e : x)
        e = std::sqrt (e);
    return vld1q_f32 (x);
   #endif
}
inline Quad lowHalves (Quad a, Quad b) noexcept { return vcombine_f32 (vget_low_f32 (a.v), vget_low_f32 (b.v)); }
inline Quad highHalves (Quad a, Quad b) noexcept { return vcombine_f32 (vget_high_f32 (a.v), vget_high_f32 (b.v)); }
inline Quad lowOfFirstHighOfSecond (Quad a, Quad b) noexcept { return vcombine_f32 (vget_low_f32 (a.v), vget_high_f32 (b.v)); }
inline Quad selectIfGreater (Quad a, Quad b, Quad ifGreater, Quad otherwise) noexcept { return vbslq_f32 (vcgtq_f32 (a.v, b.v), ifGreater.v, otherwise.v); }
inline Quad clampMagnitude (Quad a, float limit) noexcept { return vminq_f32 (vmaxq_f32 (a.v, vdupq_n_f32 (-limit)), vdupq_n_f32 (limit)); }
inline Quad choosePositive (Quad a, float ifPositive, float otherwise) noexcept
{
    return vbslq_f32 (vcgtq_f32 (a.v, vdupq_n_f32 (0.0f)), vdupq_n_f32 (ifPositive), vdupq_n_f32 (otherwise));
}
#else
inline Quad operator+ (Quad a, Quad b) noexcept { return a.map (b, [] (float x, float y) { return x + y; }); }
inline Quad operator- (Quad a, Quad b) noexcept { return a.map (b, [] (float x, float y) { return x - y; }); }
inline Quad operator* (Quad a, Quad b) noexcept { return a.map (b, [] (float x, float y) { return x * y; }); }
inline Quad operator/ (Quad a, Quad b) noexcept { return a.map (b, [] (float x, float y) { return x / y; }); }
inline Quad squareRoot (Quad a) noexcept { return a.map (a, [] (float x, float) { return std::sqrt (x); }); }
inline Quad lowHalves (Quad a, Quad b) noexcept { return std::array<float, 4> { a.v[0], a.v[1], b.v[0], b.v[1] }; }
inline Quad highHalves (Quad a, Quad b) noexcept { return std::array<float, 4> { a.v[2], a.v[3], b.v[2], b.v[3] }; }
inline Quad lowOfFirstHighOfSecond (Quad a, Quad b) noexcept { return std::array<float, 4> { a.v[0], a.v[1], b.v[2], b.v[3] }; }
inline Quad selectIfGreater (Quad a, Quad b, Quad ifGreater, Quad otherwise) noexcept
{
    std::array<float, 4> chosen;
    for (size_t i = 0; i < 4; ++i)
        chosen[i] = a.v[i] > b.v[i] ? ifGreater.v[i] : otherwise.v[i];
    return chosen;
}
inline Quad clampMagnitude (Quad a, float limit) noexcept { return a.map (a, [limit] (float x, float) { return juce::jlimit (-limit, limit, x); }); }
inline Quad choosePositive (Quad a, float ifPositive, float otherwise) noexcept
{
    return a.map (a, [=] (float x, float) { return x > 0.0f ? ifPositive : otherwise; });
}
#endif

/** a > b ? ifGreater : otherwise, worked out without a branch: where the comparison follows
    the signal, a branch would be guessed wrong every other time. */
inline float selectIfGreater (float a, float b, float ifGreater, float otherwise) noexcept
{
   #if VEXORAN_QUAD_SSE
    const auto greater = _mm_cmpgt_ss (_mm_set_ss (a), _mm_set_ss (b));
    return _mm_cvtss_f32 (_mm_or_ps (_mm_and_ps (greater, _mm_set_ss (ifGreater)), _mm_andnot_ps (greater, _mm_set_ss (otherwise))));
   #else
    return a > b ? ifGreater : otherwise;
   #endif
}

/** std::min (std::max (x, 0.0f), 1.0f), to the bit, always without a branch: where x follows
    the signal, the compiler's branches for it are guessed wrong again and again. */
inline float clampToUnit (float x) noexcept
{
   #if VEXORAN_QUAD_SSE
    // max (0, x) and min (1, y) take their second operand on a tie or a NaN, as std::max and std::min do.
    return _mm_cvtss_f32 (_mm_min_ss (_mm_set_ss (1.0f), _mm_max_ss (_mm_set_ss (0.0f), _mm_set_ss (x))));
   #else
    return std::min (std::max (x, 0.0f), 1.0f);
   #endif
}

// The same operations on single samples.
inline float squareRoot (float a) noexcept { return std::sqrt (a); }
inline float clampMagnitude (float a, float limit) noexcept { return juce::jlimit (-limit, limit, a); }
inline float choosePositive (float a, float ifPositive, float otherwise) noexcept { return a > 0.0f ? ifPositive : otherwise; }

/** sin (theta) for theta in -pi/2 .. pi/2, as an odd polynomial within 1e-7 of the exact one. */
template <typename T>
inline T quarterTurnSine (T theta) noexcept
{
    const auto t2 = theta * theta;
    return theta * (T (1.0f) + t2 * (T (-0.16666648f) + t2 * (T (0.008332899f) + t2 * (T (-0.00019800862f) + t2 * T (0.0000025904228f)))));
}

/** sin (theta) for theta in 0 .. 2 pi: sin x = -sin (x - pi), and u = x - pi folds into
    -pi/2 .. pi/2 as 2 clamp (u) - u, where the sine is the same. */
template <typename T>
inline T fullTurnSine (T theta) noexcept
{
    const auto u = theta - T (juce::MathConstants<float>::pi);
    const auto folded = T (2.0f) * clampMagnitude (u, juce::MathConstants<float>::halfPi) - u;
    return T (0.0f) - quarterTurnSine (folded);
}
} // namespace Vexoran
