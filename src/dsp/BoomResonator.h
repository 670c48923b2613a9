#pragma once

#include "dsp/Tanh.h"

#include <juce_dsp/juce_dsp.h>

#include <array>

namespace Vexoran
{
/** A saturating two-pole resonator: a zero-delay-feedback state-variable low-pass whose two
    integrator states pass through tanh as they are stored.

    With small signals it is a resonant low-pass at the set frequency; at high excitation the
    stored states saturate, so the ring grows less than the input.
*/
class BoomResonator
{
public:
    static constexpr int maximumChannels = 2;

    BoomResonator();

    /** Stores the sample rate and recomputes g for the current frequency. */
    void prepare (double newSampleRate) noexcept;

    /** Clears both channels' states. */
    void reset() noexcept;

    /** Frequency in Hz (30..150 in use); takes effect at the next sample without clearing state. */
    void setFrequency (float hz) noexcept;

    /** Decay 0..100: damping k from 1.5 (Q about 0.67) down to 0.05 (Q 20). */
    void setDecay (float decay) noexcept;
    static float dampingForDecay (float decay) noexcept { return 1.5f - 1.45f * decay / 100.0f; }

    /** Seconds a free ring at the frequency and decay takes to fall by dropDb: its amplitude
        falls by 1/e every 2 / (k x 2 pi f) seconds (0.21 s at 30 Hz and decay 100). */
    static double ringSeconds (float hz, float decay, double dropDb) noexcept;

    /** One sample of channel 0 or 1; returns the resonator's low-pass output. */
    float processSample (int channel, float x) noexcept
    {
        auto& s1 = state1[static_cast<size_t> (channel)];
        auto& s2 = state2[static_cast<size_t> (channel)];

        const auto h = (x - (g + k) * s1 - s2) * normaliser;
        const auto v = g * h;
        const auto band = s1 + v;
        const auto low = s2 + g * band;
        s1 = tanhSample (band) + v;
        s2 = tanhSample (low) + g * band;
        return low;
    }

    /** processSample() on channels 0 and 1 at once, in lanes 0 and 1 (2 and 3 are ignored and
        come out 0), the same to the bit; its states live in the object (in registers, where
        it is a local) until finish() hands them back. */
    class Pair
    {
    public:
        explicit Pair (BoomResonator& resonator) noexcept
            : owner (resonator),
              s1 (resonator.state1[0], resonator.state1[1], 0.0f, 0.0f),
              s2 (resonator.state2[0], resonator.state2[1], 0.0f, 0.0f),
              g (resonator.g),
              gPlusK (resonator.g + resonator.k),
              normaliser (resonator.normaliser)
        {
        }

        Quad process (Quad x) noexcept
        {
            const auto h = (x - gPlusK * s1 - s2) * normaliser;
            const auto v = g * h;
            const auto band = s1 + v;
            const auto low = s2 + g * band;
            // Both states' tanh in one pass: band in lanes 0 and 1, low in 2 and 3.
            const auto saturated = tanhQuadExact (lowHalves (band, low));
            s1 = lowHalves (saturated + v, Quad (0.0f));
            s2 = lowHalves (highHalves (saturated, saturated) + g * band, Quad (0.0f));
            return lowHalves (low, Quad (0.0f));
        }

        void finish() noexcept
        {
            alignas (16) float values[4];
            s1.store (values);
            owner.state1 = { values[0], values[1] };
            s2.store (values);
            owner.state2 = { values[0], values[1] };
        }

    private:
        BoomResonator& owner;
        Quad s1, s2, g, gPlusK, normaliser;
    };

private:
    void updateGain() noexcept;
    void updateNormaliser() noexcept { normaliser = 1.0f / (1.0f + g * (g + k)); }

    std::array<float, maximumChannels> state1 {}, state2 {};
    double sampleRate = 44100.0;
    float frequency = 60.0f;
    float g = 0.0f;
    float k = 1.5f;
    float normaliser = 1.0f;
};
} // namespace Vexoran
