#pragma once

#include "dsp/LinkwitzRiley.h"

#include <juce_dsp/juce_dsp.h>

#include <array>

namespace Vexoran
{
/** The crunch: a sine waveshaper on the mid band (150 Hz to 6 kHz) at 4x oversampling,
    between a +10.4 dB pre-emphasis shelf above about 5.5 kHz and its de-emphasis.

    The 4x interpolation and decimation use one 97-tap Kaiser-windowed low-pass whose two
    passes delay the path by exactly 24 base-rate samples.
*/
class CrunchShaper
{
public:
    static constexpr int maximumChannels = 2;
    static constexpr int numTaps = 97;
    static constexpr int factor = 4;
    static constexpr int inputHistory = 25; // base-rate samples one interpolation reads
    static constexpr int shapedFrames = 24; // base-rate frames of four 4x samples the decimation reads
    static constexpr int baseRateDelay = 24;

    using Kernel = std::array<float, numTaps>;

    /** The 4x filter: windowed sinc at a quarter of the 4x rate, Kaiser beta 7.857, unity DC gain. */
    static Kernel designKernel();

    /** Zeroth-order modified Bessel function of the first kind. */
    static double besselI0 (double x) noexcept;

    /** Sets up the band filters and emphasis for the rate, designs the kernel, clears everything. */
    void prepare (const juce::dsp::ProcessSpec& spec);

    /** Clears the band filters, the emphasis states and the histories. */
    void reset() noexcept;

    /** Clears the histories and both emphasis states, before the path starts after a pause. */
    void clearHistories() noexcept;

    /** Crunch 0..100: the drive into the sine is 1 + 12.6 x crunch / 100. */
    void setAmount (float crunch) noexcept;

    /** Runs one base-rate sample of channel 0 or 1; the result lags x by 24 samples. */
    float processSample (int channel, float x) noexcept { return shapeEmphasised (channel, emphasise (channel, x)); }

    /** The first half of processSample() over a run of samples of one channel: the band filters
        and the pre-emphasis, whose states chain from sample to sample, so a run of them keeps
        the processor busy where one sample at a time would wait. */
    void emphasise (int channel, const float* input, float* emphasised, int numSamples) noexcept;

    /** emphasise() on channels 0 and 1 together, whose chains then overlap. */
    void emphasisePair (const float* left, const float* right, float* emphasisedLeft, float* emphasisedRight, int numSamples) noexcept;

    /** The second half of processSample(): the 4x sine shaping and the de-emphasis of one
        sample that emphasise() produced. */
    float shapeEmphasised (int channel, float emphasised) noexcept;

private:
    float emphasise (int channel, float x) noexcept;

    float emphasiseSample (LinkwitzRiley& highPass, LinkwitzRiley& lowPass, float& preEmphasis, int channel, float x) const noexcept;

    struct ChannelState
    {
        // Each history is stored twice in a row so that a window never wraps. The shaped 4x
        // signal is kept in frames of four: s[4m], s[4m + 1], s[4m + 2], s[4m + 3].
        alignas (16) std::array<float, 2 * inputHistory> input {};
        alignas (16) std::array<float, 2 * shapedFrames * factor> shaped {};
        int inputPosition = 0;
        int shapedPosition = 0;
        float preEmphasis = 0.0f;
        float deEmphasis = 0.0f;
    };


    LinkwitzRiley bandHighPass, bandLowPass;
    std::array<ChannelState, maximumChannels> channels;
    // The kernel regrouped so that one vector operation serves the four 4x phases: for each
    // input (oldest first) the four interpolation taps 4h[4d + r], and for each stored frame
    // (oldest first) the four decimation taps that meet it.
    alignas (16) std::array<float, inputHistory * factor> interpolation {};
    alignas (16) std::array<float, shapedFrames * factor> decimation {};
    float emphasisCoefficient = 0.0f;
    float drive = 1.0f;
    float compensation = 1.0f;
};

/** The crunch's fade state machine: primes the oversampling histories for 64 samples, then
    fades the crunch in; fades it out when the crunch turns off. Fades take 64 samples unless
    the owner sets a length (the module uses its 20 ms ramp length). */
class CrunchFade
{
public:
    enum State
    {
        off = 0,
        priming,
        fadingIn,
        on,
        fadingOut
    };

    static constexpr int length = 64;

    /** Length of the fades in and out, in samples (at least 1); priming stays at 64. */
    void setFadeLength (int samples) noexcept { fadeLength = std::max (1, samples); }

    /** At the start of a block: returns true when the crunch path leaves its rest and must
        start from cleared histories. */
    bool startBlock (bool crunchOn) noexcept
    {
        if (state != off || ! crunchOn)
            return false;

        state = priming;
        counter = 0;
        return true;
    }

    /** Advances one sample and returns the crossfade position (0 = dry mid band, 1 = crunch). */
    float next (bool crunchOn) noexcept
    {
        switch (state)
        {
            case priming:
                if (! crunchOn)
                {
                    state = off;
                    return 0.0f;
                }
                if (++counter >= length)
                {
                    state = fadingIn;
                    counter = 0;
                }
                return 0.0f;

            case fadingIn:
                if (crunchOn)
                {
                    if (++counter >= fadeLength)
                        state = on;
                    return static_cast<float> (counter) / static_cast<float> (fadeLength);
                }
                state = fadingOut;
                counter = fadeLength - counter; // continue from the same position
                return stepFadeOut();

            case on:
                if (crunchOn)
                    return 1.0f;
                state = fadingOut;
                counter = 0;
                return stepFadeOut();

            case fadingOut:
                return stepFadeOut();

            case off:
            default:
                return 0.0f;
        }
    }

    void reset() noexcept
    {
        state = off;
        counter = 0;
    }

    State getState() const noexcept { return state; }

private:
    float stepFadeOut() noexcept
    {
        const auto fade = 1.0f - static_cast<float> (++counter) / static_cast<float> (fadeLength);
        if (counter >= fadeLength)
        {
            state = off;
            counter = 0;
        }
        return fade;
    }

    State state = off;
    int counter = 0;
    int fadeLength = length;
};
} // namespace Vexoran
