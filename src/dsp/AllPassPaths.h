#pragma once

#include "dsp/Quad.h"

#include <array>
#include <utility>

namespace Vexoran
{
/** A half-band filter's two all-pass paths for a stereo pair, four lanes at once (direct left,
    direct right, delayed left, delayed right), for a design whose stage counts are known when
    compiling: `common` stages on every lane, then `directOnly` stages on the direct lanes.
    The coefficients and states stay in registers over a run of samples instead of going
    through memory every sample, which would lengthen each stage's sample-to-sample chain.
    Per stage and lane, as the framework: out = a x + v; v = x - a out.
*/
template <int common, int directOnly>
struct AllPassPaths
{
    static constexpr int commonStages = common, directOnlyStages = directOnly;
    static constexpr size_t stages = static_cast<size_t> (common + directOnly);

    std::array<Quad, stages> a, v;

    /** Four coefficients and four states per stage, as HalfBandOversampler keeps them. */
    AllPassPaths (const float* coefficients, const float* states) noexcept
        : a (loadAll (coefficients, std::make_index_sequence<stages>())), v (loadAll (states, std::make_index_sequence<stages>()))
    {
    }

    void store (float* states) const noexcept
    {
        for (size_t k = 0; k < stages; ++k)
            v[k].store (states + 4 * k);
    }

    Quad run (Quad x) noexcept
    {
        for (size_t k = 0; k < static_cast<size_t> (common); ++k)
        {
            const auto out = a[k] * x + v[k];
            v[k] = x - a[k] * out;
            x = out;
        }

        // Stages only the direct path has: the delayed lanes pass, their states untouched.
        for (size_t k = common; k < stages; ++k)
        {
            const auto out = a[k] * x + v[k];
            v[k] = lowOfFirstHighOfSecond (x - a[k] * out, v[k]);
            x = lowOfFirstHighOfSecond (out, x);
        }
        return x;
    }

private:
    template <size_t... k>
    static std::array<Quad, stages> loadAll (const float* values, std::index_sequence<k...>) noexcept
    {
        return { Quad::load (values + 4 * k)... };
    }
};
} // namespace Vexoran
