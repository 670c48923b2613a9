#pragma once

#include "dsp/BoomResonator.h"
#include "dsp/CrunchShaper.h"
#include "dsp/LinkwitzRiley.h"
#include "dsp/StageFade.h"
#include "dsp/TransientShaper.h"

#include <juce_dsp/juce_dsp.h>

#include <array>

namespace Vexoran
{
/** The drum buss's band stage: a three-band split at 150 Hz and 6 kHz, the crunch on the mid
    band, the damp low-pass on the mid and high bands, transient shaping of both, and the boom
    resonator on the low band.

    It always delays by 24 samples (the crunch's 4x path), whether it shapes or not; turning
    it on or off fades between its output and that plain delay over 20 ms. It runs on at most
    two channels; further channels pass untouched.
*/
class BandStage
{
public:
    static constexpr int delay = 24;
    static constexpr int maximumChannels = 2;

    BandStage();

    void prepare (const juce::dsp::ProcessSpec& spec);
    void reset() noexcept;
    void process (const juce::dsp::AudioBlock<float>& block) noexcept;

    //==============================================================================
    // Settings, written before each process() call.

    /** Crunch 0..100. */
    float crunch = 0.0f;
    /** Boom amount 0..100, followed by a 20 ms ramp. */
    float boomAmount = 0.0f;
    bool boomSolo = false;
    /** Transient shaping -100..100. */
    float transients = 0.0f;

    /** Damp corner in Hz (2000..20000 in use); coefficients are recomputed only when it changes. */
    void setDamp (float hz) noexcept;
    float getDamp() const noexcept { return damp; }

    void setBoomFrequency (float hz) noexcept { boom.setFrequency (hz); }
    void setBoomDecay (float decay) noexcept { boom.setDecay (decay); }

    //==============================================================================
    /** True when the stage split and shaped the last block, fully or in its fade (not just delayed it). */
    bool isActive() const noexcept { return active; }

    /** The stage's fade over the last block, for the dry path's split matcher. */
    StageFade::Replay fadeReplay() const noexcept { return fade.replay(); }

    /** The damp low-pass's b0 = n / (n + 1), n = tan (pi f / fs), as it stood at the end of the last block. */
    float getDampB0() const noexcept { return dampCoefficients.b0; }

private:
    struct DampCoefficients
    {
        float b0 = 0.0f, a1 = 0.0f; // b1 = b0
    };

    // The block is worked in chunks: the delayed input, its three bands and the crunch's path.
    // Bands are kept as Quads per sample: `lows` (low band of channels 0 and 1 in lanes 0 and 1)
    // and `uppers` (mid 0, mid 1, high 0, high 1), the lanes the damp works on together.
    static constexpr size_t chunkLength = CrunchShaper::runCapacity;
    struct Chunk
    {
        std::array<std::array<float, chunkLength>, maximumChannels> delayed, crunched, rings;
        alignas (16) std::array<float, 4 * chunkLength> lows, uppers;
        std::array<float, chunkLength> dynamicsGains;
    };

    // The split at 150 Hz and 6 kHz in one Quad: lanes 0 and 1 split channels 0 and 1 at 150 Hz,
    // lanes 2 and 3 split the upper band that gave at 6 kHz, one sample later. So each step
    // takes in sample k + 1 and hands out the three bands of sample k.
    struct ThreeBandSplit
    {
        LinkwitzRileyQuad crossovers;
        Quad pendingLow { 0.0f }, pendingUpper { 0.0f }; // the 150 Hz bands of the sample taken in last

        void prepare (double sampleRate) noexcept;
        void reset() noexcept;
        /** The first sample after a reset, which has no bands to hand out yet. */
        void start (float x0, float x1) noexcept;
        void step (float next0, float next1, float* lows, float* uppers) noexcept;
    };

    void updateDampCoefficients() noexcept;
    bool isWanted() const noexcept;
    void start (size_t channels) noexcept;
    void stop() noexcept;
    void delayOnly (const juce::dsp::AudioBlock<float>& block, size_t channels) noexcept;
    void run (const juce::dsp::AudioBlock<float>& block, size_t channels, bool wanted) noexcept;
    void delayChunk (const std::array<float*, maximumChannels>& data, size_t channels, size_t start, size_t length, Chunk& chunk) noexcept;
    bool ringsWanted (bool resting) noexcept;
    void splitAndDetectChunk (size_t channels, size_t length, Chunk& chunk, bool withRings) noexcept;
    void crunchChunk (const std::array<float*, maximumChannels>& data, size_t channels, size_t start, size_t length, Chunk& chunk) noexcept;
    bool isResting (bool wanted, bool crunchOn) const noexcept;
    void shapeResting (const std::array<float*, maximumChannels>& data, size_t channels, size_t start, size_t length,
                       const Chunk& chunk, bool crunchOn) noexcept;
    void shapeMoving (const std::array<float*, maximumChannels>& data, size_t channels, size_t start, size_t length,
                      const Chunk& chunk, bool wanted, bool crunchOn) noexcept;
    void advanceDamp() noexcept;
    float dampSample (float x, float& state) const noexcept;

    TransientShaper transientShaper;
    CrunchShaper crunchShaper;
    CrunchFade crunchFade;
    BoomResonator boom;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> boomRamp;

    std::array<std::array<float, delay>, maximumChannels> delayRings {};
    int delayPosition = 0;

    ThreeBandSplit split;

    DampCoefficients dampCoefficients, dampTarget, dampIncrement;
    int dampStepsLeft = 0;
    alignas (16) std::array<float, 4> dampStates {}; // mid 0, mid 1, high 0, high 1

    double sampleRate = 44100.0;
    int rampSteps = 882;
    float damp = 20000.0f;

    // 1 while the stage is heard, 0 while the block only passes the plain delay.
    StageFade fade;
    // 1 while boom solo is heard, 0 while the full mix is.
    StageFade soloFade;

    bool prepared = false;
    bool freshStart = true;
    bool active = false;
    // While the boom is silent and steady it rests; it starts again from clear states.
    bool boomResting = false;
};
} // namespace Vexoran
