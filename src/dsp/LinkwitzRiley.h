#pragma once

#include "dsp/Bilinear.h"
#include "dsp/Quad.h"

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

    struct Coefficients
    {
        float g = 0.0f, r2 = 0.0f, h = 1.0f;
    };

    /** The coefficients for a corner, kept below 0.48 x the sample rate, where the filter turns unstable. */
    static Coefficients design (double cutoffHz, double sampleRate) noexcept
    {
        const auto g = static_cast<float> (Bilinear::warpedCorner (std::min (cutoffHz, 0.48 * sampleRate), sampleRate));
        const auto r2 = static_cast<float> (std::sqrt (2.0));
        return { g, r2, static_cast<float> (1.0 / (1.0 + r2 * g + g * g)) };
    }

    /** Sets the corner and clears the states. */
    void prepare (double cutoffHz, double sampleRate) noexcept
    {
        const auto c = design (cutoffHz, sampleRate);
        g = c.g;
        r2 = c.r2;
        h = c.h;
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

    friend class LinkwitzRileyQuad;

    std::array<State, maximumChannels> states {};
    float g = 0.0f, r2 = 0.0f, h = 1.0f;
};

/** Four Linkwitz-Riley crossovers side by side, one in each lane of a Quad, each with a corner
    of its own: LinkwitzRiley's arithmetic lane by lane, so every lane's bands are the same to
    the bit as that filter's on the same input. */
class LinkwitzRileyQuad
{
public:
    /** Sets each lane's corner and clears the states. */
    void prepare (const std::array<double, 4>& cutoffHz, double sampleRate) noexcept
    {
        std::array<LinkwitzRiley::Coefficients, 4> c;
        for (size_t lane = 0; lane < 4; ++lane)
            c[lane] = LinkwitzRiley::design (cutoffHz[lane], sampleRate);

        g = Quad (c[0].g, c[1].g, c[2].g, c[3].g);
        r2 = Quad (c[0].r2);
        h = Quad (c[0].h, c[1].h, c[2].h, c[3].h);
        r2PlusG = r2 + g;
        reset();
    }

    void reset() noexcept { s1 = s2 = s3 = s4 = Quad (0.0f); }

    /** A two-channel filter's corner and states in lanes 0 and 1 (lanes 2 and 3 clear), so
        that both channels run as one; storeChannels() hands the states back. */
    static LinkwitzRileyQuad ofChannels (const LinkwitzRiley& filter) noexcept
    {
        LinkwitzRileyQuad quad;
        quad.g = Quad (filter.g);
        quad.r2 = Quad (filter.r2);
        quad.h = Quad (filter.h);
        quad.r2PlusG = quad.r2 + quad.g;
        const auto& a = filter.states[0];
        const auto& b = filter.states[1];
        quad.s1 = Quad (a.s1, b.s1, 0.0f, 0.0f);
        quad.s2 = Quad (a.s2, b.s2, 0.0f, 0.0f);
        quad.s3 = Quad (a.s3, b.s3, 0.0f, 0.0f);
        quad.s4 = Quad (a.s4, b.s4, 0.0f, 0.0f);
        return quad;
    }

    void storeChannels (LinkwitzRiley& filter) const noexcept
    {
        alignas (16) std::array<std::array<float, 4>, 4> lanes;
        s1.store (lanes[0].data());
        s2.store (lanes[1].data());
        s3.store (lanes[2].data());
        s4.store (lanes[3].data());
        for (size_t ch = 0; ch < LinkwitzRiley::maximumChannels; ++ch)
            filter.states[ch] = { lanes[0][ch], lanes[1][ch], lanes[2][ch], lanes[3][ch] };
    }

    /** LinkwitzRiley::lowPass() lane by lane. */
    Quad lowPass (Quad x) noexcept
    {
        Quad yL (0.0f), yB (0.0f), yH (0.0f);
        firstStage (x, yL, yB, yH);
        return secondStage (yL);
    }

    /** LinkwitzRiley::highPass() lane by lane: the second stage's high-pass output. */
    Quad highPass (Quad x) noexcept
    {
        Quad yL (0.0f), yB (0.0f), yH (0.0f);
        firstStage (x, yL, yB, yH);
        const auto yH2 = (yH - r2PlusG * s3 - s4) * h;
        const auto yB2 = g * yH2 + s3;
        s3 = g * yH2 + yB2;
        s4 = g * yB2 + (g * yB2 + s4);
        return yH2;
    }

    /** Both bands of one input: low + high is the all-pass. */
    void split (Quad x, Quad& low, Quad& high) noexcept
    {
        Quad yL (0.0f), yB (0.0f), yH (0.0f);
        firstStage (x, yL, yB, yH);
        low = secondStage (yL);
        high = yL - r2 * yB + yH - low;
    }

    /** The all-pass that low + high of split() add up to, from the first stage alone. */
    Quad allPass (Quad x) noexcept
    {
        Quad yL (0.0f), yB (0.0f), yH (0.0f);
        firstStage (x, yL, yB, yH);
        return yL - r2 * yB + yH;
    }

private:
    void firstStage (Quad x, Quad& yL, Quad& yB, Quad& yH) noexcept
    {
        yH = (x - r2PlusG * s1 - s2) * h;
        yB = g * yH + s1;
        s1 = g * yH + yB;
        yL = g * yB + s2;
        s2 = g * yB + yL;
    }

    Quad secondStage (Quad yL) noexcept
    {
        const auto yH2 = (yL - r2PlusG * s3 - s4) * h;
        const auto yB2 = g * yH2 + s3;
        s3 = g * yH2 + yB2;
        const auto yL2 = g * yB2 + s4;
        s4 = g * yB2 + yL2;
        return yL2;
    }

    Quad g { 0.0f }, r2 { 0.0f }, h { 1.0f }, r2PlusG { 0.0f };
    Quad s1 { 0.0f }, s2 { 0.0f }, s3 { 0.0f }, s4 { 0.0f };
};
} // namespace Vexoran
