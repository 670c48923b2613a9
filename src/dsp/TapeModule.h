#pragma once

#include "dsp/DSPModule.h"
#include "dsp/Tanh.h"

#include <array>
#include <vector>

namespace Vexoran
{
/** A tape machine: a delay of 22 ms whose read position wow, flutter and flux move
    about, a soft saturator, and wear (high-frequency loss and level dropouts).

    The dry signal may run through the same modulated delay (without saturation, wear
    or dropouts), so a dry/wet mix stays aligned and does not comb-filter. Channel 0 has
    its own rings; every further channel shares a second pair.
*/
class TapeModule : public DSPModule
{
public:
    static constexpr int ringSize = 16384;

    TapeModule();

    void prepare (const juce::dsp::ProcessSpec& spec) override;
    void process (const juce::dsp::AudioBlock<float>& wet) noexcept override;
    void reset() noexcept override;

    /** Processes the wet block, and the dry block through the same modulated delay. */
    void process (const juce::dsp::AudioBlock<float>& wet, const juce::dsp::AudioBlock<float>* dry) noexcept;

    /** The fixed base delay in samples: int(0.022 fs + 0.5). */
    int getBaseDelay() const noexcept;

    /** The one-pole steps of the random modulators per sample: tuned at 48 kHz and scaled so
        that every rate follows the same curves in time (and so swings the pitch as far). */
    struct Smoothing
    {
        float drift, flutterNoise, scrape, dropout;
    };
    static Smoothing smoothingAt (double sampleRate) noexcept;

    /** For tests: replaces the system-seeded random generator. */
    void setRandomSeed (juce::int64 seed) noexcept { random.setSeed (seed); }

    // Settings, written by the processor before every block. Each is a target: a change
    // moves the module there over 20 ms, sample by sample, so the read position never jumps.
    float saturation = 0.0f; // 0..100
    float wow = 0.0f;        // 0..100
    float flutter = 0.0f;    // 0..100
    float wear = 0.0f;       // 0..100
    float flux = 0.0f;       // 0..100
    float depthScale = 1.0f; // 0..1, scales all pitch modulation (the dry/wet mix's target)

private:
    struct Saturation
    {
        float p = 0.0f, g = 1.0f, o = 1.0f;
        static Saturation at (float rampValue) noexcept;
        float apply (float y) const noexcept
        {
            const auto v = g * y;
            return (tanhSample (v) - 0.1f * tanhSample (v * v)) / o * p + y * (1.0f - p);
        }
    };

    // Everything the settings decide for one sample: constant while no ramp moves.
    struct Shape
    {
        Saturation sat;
        float wearAmount = 0.0f, wearCoefficient = 0.0f, dropoutDepth = 0.0f;
        float fluxAmount = 0.0f, a1 = 0.0f, a2 = 0.0f, a3 = 0.0f, a4 = 0.0f;
        float wowIncrement1 = 0.0f, wowIncrement2 = 0.0f, jitter1 = 0.0f, jitter2 = 0.0f, driftRange = 0.0f;
        float depth = 1.0f;
    };

    struct HeldRandom
    {
        float smoothed = 0.0f, target = 0.0f;
        int counter = 0;
    };

    struct ReadPoint;

    // What a stereo chunk's read-back needs of each sample, gathered while the modulation runs.
    // The chunk's input goes into the rings when it is flushed, before anything is read back.
    // While no ramp moves, the shape's values are the same for every sample and are filled in
    // at the flush instead of sample by sample.
    struct StereoChunk
    {
        static constexpr size_t capacity = 64;
        size_t start = 0, length = 0;
        int firstWrite = 0;
        std::array<int, capacity> position;
        alignas (16) std::array<float, capacity> fraction, drive, level, blend, wearAmount, wearCoefficient, gain;

        void queue (size_t i, int writePosition, const ReadPoint& point, float dropoutGain) noexcept;
        void queueShape (const Shape& shape) noexcept;
        void fillShape (const Shape& shape) noexcept;
    };

    void flushStereoChunk (const juce::dsp::AudioBlock<float>& wet, const juce::dsp::AudioBlock<float>* dry, size_t dryChannels,
                           StereoChunk& chunk, const Shape* steadyShape) noexcept;
    void writeStereoChunk (const juce::dsp::AudioBlock<float>& wet, const juce::dsp::AudioBlock<float>* dry, size_t dryChannels,
                           const StereoChunk& chunk) noexcept;

    void processQuiet (const juce::dsp::AudioBlock<float>& wet, const juce::dsp::AudioBlock<float>* dry) noexcept;
    float writeAndRead (const juce::dsp::AudioBlock<float>& wet, size_t ch, size_t i, const ReadPoint& point) noexcept;
    void processChannelSample (const juce::dsp::AudioBlock<float>& wet, const juce::dsp::AudioBlock<float>* dry, size_t dryChannels,
                               size_t ch, size_t i, const ReadPoint& point, const Shape& shape, float saturated) noexcept;
    float uniform() noexcept;

    bool isRampMoving() const noexcept;
    bool isQuiet() const noexcept;
    void settleRamps() noexcept;
    void setWear (Shape&, float value) const noexcept;
    void setSpeeds (Shape&, float wowValue, float flutterValue, float fluxValue) const noexcept;
    Shape currentShape() noexcept;
    void advanceRamps (Shape&) noexcept;

    static constexpr float wowRate1 = 0.45f, wowRate2 = 0.17f;
    static constexpr float flutterRate1 = 6.8f, flutterRate2 = 13.2f;

    std::vector<float> rings; // frames of four lanes, one per position: wet 0, wet others, dry 0, dry others
    int writePosition = 0;
    double sampleRate = 44100.0;
    Smoothing smoothing = smoothingAt (44100.0);

    float wowPhase1 = 0.0f, wowPhase2 = 0.0f, flutterPhase1 = 0.0f, flutterPhase2 = 0.0f;
    HeldRandom drift, flutterNoise, scrape;
    float dropoutGain = 1.0f, dropoutTarget = 1.0f;
    int dropoutCounter = 0;
    std::array<float, 2> wearState {};
    SmoothRamp saturationRamp, wowRamp, flutterRamp, wearRamp, fluxRamp, depthRamp;
    bool freshStart = true;
    juce::Random random;
    Shape madeShape;
    std::array<float, 6> shapeMadeFor {}; // the ramps' values madeShape was worked out from
};
} // namespace Vexoran
