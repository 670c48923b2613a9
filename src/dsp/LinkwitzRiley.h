#pragma once

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <cmath>

namespace Vexoran
{
/** A fourth-order Linkwitz-Riley crossover for one or two channels: the same state-variable
    structure and arithmetic as juce::dsp::LinkwitzRileyFilter, but inline, so the band stage's
    many calls per sample cost no call each, and with both bands from one pass (the high band
    as the all-pass minus the low band, as the framework's two-output form does).
*/
class LinkwitzRiley
{
public:
    static constexpr int maximumChannels = 2;

    /** Sets the corner (kept below 0.48 x the sample rate, where the filter turns unstable) and clears the states. */
    void prepare (double cutoffHz, double sampleRate) noexcept
    {
        const auto corner = std::min (cutoffHz, 0.48 * sampleRate);
        g = static_cast<float> (std::tan (juce::MathConstants<double>::pi * corner / sampleRate));
        r2 = static_cast<float> (std::sqrt (2.0));
        h = static_cast<float> (1.0 / (1.0 + r2 * g + g * g));
        reset();
    }

    void reset() noexcept { states = {}; }

    float lowPass (int channel, float x) noexcept
    {
        auto& s = states[static_cast<size_t> (channel)];
        float yL, yB, yH;
        firstStage (s, x, yL, yB, yH);
        return secondStage (s, yL);
    }

    float highPass (int channel, float x) noexcept
    {
        auto& s = states[static_cast<size_t> (channel)];
        float yL, yB, yH;
        firstStage (s, x, yL, yB, yH);
        // The second stage's high-pass output, as the framework computes it for its high-pass type.
        const auto yH2 = (yH - (r2 + g) * s.s3 - s.s4) * h;
        const auto yB2 = g * yH2 + s.s3;
        s.s3 = g * yH2 + yB2;
        s.s4 = g * yB2 + (g * yB2 + s.s4);
        return yH2;
    }

    float allPass (int channel, float x) noexcept
    {
        auto& s = states[static_cast<size_t> (channel)];
        float yL, yB, yH;
        firstStage (s, x, yL, yB, yH);
        return yL - r2 * yB + yH;
    }

    /** Both bands of one input: low + high is the all-pass. */
    void split (int channel, float x, float& low, float& high) noexcept
    {
        auto& s = states[static_cast<size_t> (channel)];
        float yL, yB, yH;
        firstStage (s, x, yL, yB, yH);
        low = secondStage (s, yL);
        high = yL - r2 * yB + yH - low;
    }

private:
    struct State
    {
        float s1 = 0.0f, s2 = 0.0f, s3 = 0.0f, s4 = 0.0f;
    };

    void firstStage (State& s, float x, float& yL, float& yB, float& yH) const noexcept
    {
        yH = (x - (r2 + g) * s.s1 - s.s2) * h;
        yB = g * yH + s.s1;
        s.s1 = g * yH + yB;
        yL = g * yB + s.s2;
        s.s2 = g * yB + yL;
    }

    float secondStage (State& s, float yL) const noexcept
    {
        const auto yH2 = (yL - (r2 + g) * s.s3 - s.s4) * h;
        const auto yB2 = g * yH2 + s.s3;
        s.s3 = g * yH2 + yB2;
        const auto yL2 = g * yB2 + s.s4;
        s.s4 = g * yB2 + yL2;
        return yL2;
    }

    std::array<State, maximumChannels> states {};
    float g = 0.0f, r2 = 0.0f, h = 1.0f;
};
} // namespace Vexoran
