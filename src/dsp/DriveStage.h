#pragma once

#include "dsp/BiquadDesign.h"
#include "dsp/DriveDryFollower.h"
#include "dsp/DriveOversampler.h"
#include "dsp/PrimingHistory.h"
#include "dsp/SampleDelay.h"
#include "dsp/StageFade.h"
#include "dsp/WholeLatency.h"

#include <juce_dsp/juce_dsp.h>

#include <vector>

namespace Vexoran
{
/** The drum buss's drive: four saturation curves at 1x, 2x (the default) or 4x oversampling.

    While the drive is inactive the block is only delayed by the oversampler's latency, so
    the stage always adds the same delay whether it shapes or not. Switching the drive on or
    off crossfades between that plain delay and the oversampled path over 20 ms; the plain
    delay keeps running underneath, and the oversampler is primed with the recent input
    before it is heard again. The dry path's follower of its phase is a DriveDryFollower.
*/
class DriveStage
{
public:
    enum Mode
    {
        soft = 0,
        medium = 1,
        hard = 2,
        thickTube = 3
    };

    /** Creates and prepares the oversampler and every filter; runs while audio is stopped. */
    void prepare (const juce::dsp::ProcessSpec& spec);

    /** Clears the oversampler, the filters, the latency delay and the fade; the drive ramp keeps its value. */
    void reset() noexcept;

    /** Processes the block in place; blocks longer than the prepared size are split. */
    void process (const juce::dsp::AudioBlock<float>& block) noexcept;

    /** Target of the 20 ms drive ramp (0..100); a new ramp starts only when the target changes. */
    void setDrive (float newDrive) noexcept { driveRamp.setTargetValue (newDrive); }

    /** A new curve takes over in a 20 ms crossfade while the drive is heard; one asked for
        during a crossfade follows when it ends. */
    void setMode (int newMode) noexcept;

    /** True while the oversampled path is heard, fully or in its fade. */
    bool isActive() const noexcept { return running; }

    /** The oversampler's latency rounded to whole samples; 0 until prepared. */
    int getLatency() const noexcept { return latency; }

    /** The latency the stage would have at a factor (1, 2 or 4); known once prepared. */
    int getLatency (int factor) const noexcept;

    /** The largest latency of any factor, for sizing delay lines. */
    int getLargestLatency() const noexcept;

    /** 1, 2 or 4. A change takes effect at once and clears the stage as reset() does, so the
        owner makes it while the stage is not heard. Allocates nothing once prepared. */
    void setOversamplingFactor (int factor) noexcept;
    int getOversamplingFactor() const noexcept { return oversampler.getFactor(); }

    /** How much longer than this stage's latency the dry path is delayed before matchDry()
        sees it (the stages after the drive add their own delay). Set before prepare(). */
    void setDryPathOffset (int samples) noexcept { dryOffset = std::max (0, samples); }

    /** Hands over the block's dry input before the processor delays it; call once per block,
        after process() (see DriveDryFollower::capture()). */
    void captureDry (const juce::dsp::AudioBlock<const float>& undelayed) noexcept;

    /** Gives the delayed dry block the oversampled path's linear response (the oversampler's
        filters, and the DC blocker's phase without its loss), in the same proportion as the last
        block faded between the two paths. Call once per block, after captureDry(). */
    void matchDry (const juce::dsp::AudioBlock<float>& dry) noexcept;

    /** True while matchDry() has anything to do. */
    bool needsDryMatching() const noexcept { return running || fade.blockStart > 0.0f; }

    /** Input gain P for a drive value d in 0..100: 1 at d = 0, about 1.98 (+5.9 dB) at d = 100. */
    static float gainForDrive (float drive) noexcept;

    /** The curve f(v) of the given mode, before the 1/sqrt(P) level compensation. */
    static float curve (int mode, float v) noexcept;

private:
    template <int curveMode>
    void shapeChannels (const juce::dsp::AudioBlock<float>& up, bool rampMoving, float constantGain) noexcept;

    void crossfadeCurves (const juce::dsp::AudioBlock<float>& up, bool rampMoving, float constantGain, float step) noexcept;
    void settleMode() noexcept;

    void processChunk (const juce::dsp::AudioBlock<float>& chunk) noexcept;
    float steadyGain() noexcept;
    void runOversampled (const juce::dsp::AudioBlock<float>& chunk, bool moving) noexcept;
    void prime() noexcept;
    void applyFactor() noexcept;
    void fadeWithPlain (const juce::dsp::AudioBlock<float>& chunk, const juce::dsp::AudioBlock<float>& plain, bool wanted) noexcept;

    DriveOversampler oversampler;
    WholeLatency wholeLatency;
    SampleDelay latencyDelay;
    float steadyGainDrive = -1.0f, steadyGainValue = 1.0f; // the gain at a drive, kept from chunk to chunk
    BiquadDesign::Biquad preShelf0, preShelfOthers, dcBlocker0, dcBlockerOthers;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> driveRamp;

    // Per oversampled sample while the ramp moves: P and 1/sqrt(P).
    std::vector<float> rampGains, rampCompensations;

    // The plain delay of the current chunk, and the input the oversampler is primed with.
    juce::AudioBuffer<float> through, primeScratch;
    PrimingHistory recentInput;

    DriveDryFollower dryFollower;
    int dryOffset = 0;

    double sampleRate = 44100.0;
    int maximumBlockSize = 0;
    int numChannels = 0;
    int latency = 0;
    int mode = soft;
    int requestedMode = soft;
    int fadingFromMode = soft;
    float modeFade = 1.0f; // weight of `mode` against `fadingFromMode`, per base-rate step
    // Between the plain delay (0) and the oversampled path (1).
    StageFade fade;
    bool running = false;
    bool freshStart = true;
    bool prepared = false;
};
} // namespace Vexoran
