#pragma once

#include "dsp/LinkwitzRiley.h"

#include <juce_dsp/juce_dsp.h>

#include <array>

namespace Vexoran
{
/** The crunch: a sine waveshaper on the mid band (150 Hz to 6 kHz) at 4x oversampling,
    between a +10.4 dB pre-emphasis shelf above about 5.5 kHz and its de-emphasis.

    The 4x interpolation and decimation use one 97-tap Kaiser-windowed low-pass whose two
    passes delay the path by exactly 24 base-rate samples. Both work polyphase on runs of
    samples, four base-rate samples side by side in one Quad.
*/
class CrunchShaper
{
public:
    static constexpr int maximumChannels = 2;
    static constexpr int numTaps = 97;
    static constexpr int factor = 4;
    static constexpr int baseRateDelay = 24;
    /** Base-rate samples one stretch of shapeRun() works on; longer runs go in pieces. */
    static constexpr int runCapacity = 128;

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
    float processSample (int channel, float x) noexcept;

    /** The first half of the path over a run of samples of one channel: the band filters
        and the pre-emphasis, whose states chain from sample to sample, so a run of them keeps
        the processor busy where one sample at a time would wait. */
    void emphasise (int channel, const float* input, float* emphasised, int numSamples) noexcept;

    /** emphasise() on channels 0 and 1 together, whose chains then overlap. */
    void emphasisePair (const float* left, const float* right, float* emphasisedLeft, float* emphasisedRight, int numSamples) noexcept;

    /** The second half: the 4x sine shaping and the de-emphasis of a run that emphasise()
        produced, into `shaped` (which may be the same array). */
    void shapeRun (int channel, const float* emphasised, float* shaped, int numSamples) noexcept;

    /** shapeRun() on channels 0 and 1 in place, their de-emphasis chains side by side. */
    void shapeRunPair (float* left, float* right, int numSamples) noexcept;

private:
    // Base-rate samples of history the filters reach back: the interpolation reads e[n - 23] ..
    // e[n], the decimation the shaped frames n - 24 .. n - 1.
    static constexpr int history = 24;
    // A run is worked four samples at a time, so up to three samples past its end are computed
    // (from stale values) and never used.
    static constexpr int bufferLength = history + runCapacity + 4;
    using Line = std::array<float, bufferLength>;

    float emphasiseSample (LinkwitzRiley& highPass, LinkwitzRiley& lowPass, float& preEmphasis, int channel, float x) const noexcept;
    void shapePiece (int channel, const float* emphasised, float* shaped, int numSamples) noexcept;
    void interpolateAndShape (int channel, int numSamples) noexcept;
    void decimate (int channel, float* decimated, int numSamples) const noexcept;
    void deEmphasise (int channel, const float* decimated, float* shaped, int numSamples) noexcept;
    void deEmphasisePair (const float* decimatedLeft, const float* decimatedRight, float* left, float* right, int numSamples) noexcept;
    void keepHistory (int channel, int numSamples) noexcept;

    struct ChannelState
    {
        // The emphasised input, and the shaped 4x signal as four phase lines: phase p of
        // base sample n is s[4n + p]. Index `history` is the first sample of the current run.
        alignas (16) Line input {};
        alignas (16) std::array<Line, factor> shaped {};
        float preEmphasis = 0.0f;
        float deEmphasis = 0.0f;
    };

    LinkwitzRiley bandHighPass, bandLowPass;
    std::array<ChannelState, maximumChannels> channels;

    // The kernel h split by phase. Every fourth tap is zero but the centre one, so phase 0
    // of the interpolation is 4 h[48] e[n - 12], and the decimation meets phase 0 only in
    // h[48] s[4 (n - 12)]. The other three phases have 24 taps each, stored four times over,
    // so that each is one aligned load as a Quad:
    //   interpolation, phase r, tap d: 4 h[4d + r] on e[n - d]
    //   decimation, phase p, tap k:    h[4k + 4 - p] on s[4 (n - 1 - k) + p]
    static constexpr size_t tapsPerPhase = history;
    alignas (16) std::array<float, (factor - 1) * tapsPerPhase * 4> interpolationTaps {};
    alignas (16) std::array<float, (factor - 1) * tapsPerPhase * 4> decimationTaps {};
    float interpolationCentre = 1.0f, decimationCentre = 0.25f;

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
