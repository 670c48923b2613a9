#pragma once

#include "dsp/SampleDelay.h"

#include <juce_dsp/juce_dsp.h>

#include <memory>
#include <vector>

namespace Vexoran
{
/** The drum buss's drive: four saturation curves at 2x oversampling.

    While the drive is inactive the block is only delayed by the oversampler's latency, so
    the stage always adds the same delay whether it shapes or not.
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

    /** Clears the oversampler, the filters and the latency delay; the drive ramp keeps its value. */
    void reset() noexcept;

    /** Processes the block in place; blocks longer than the prepared size are split. */
    void process (const juce::dsp::AudioBlock<float>& block) noexcept;

    /** Target of the 20 ms drive ramp (0..100); a new ramp starts only when the target changes. */
    void setDrive (float newDrive) noexcept { driveRamp.setTargetValue (newDrive); }

    void setMode (int newMode) noexcept { mode = juce::jlimit (0, 3, newMode); }

    /** True while the ramp's target or current value is above 0.001. */
    bool isActive() const noexcept;

    /** The oversampler's latency rounded to whole samples; 0 until prepared. */
    int getLatency() const noexcept { return latency; }

    /** Input gain P for a drive value d in 0..100: 1 at d = 0, about 1.98 (+5.9 dB) at d = 100. */
    static float gainForDrive (float drive) noexcept;

    /** The curve f(v) of the given mode, before the 1/sqrt(P) level compensation. */
    static float curve (int mode, float v) noexcept;

private:
    template <int curveMode>
    void shapeChannels (const juce::dsp::AudioBlock<float>& up, bool rampMoving, float constantGain) noexcept;

    void processChunk (const juce::dsp::AudioBlock<float>& chunk) noexcept;

    using Filter = juce::dsp::IIR::Filter<float>;

    std::unique_ptr<juce::dsp::Oversampling<float>> oversampler;
    SampleDelay latencyDelay;
    Filter preShelf0, preShelfOthers, dcBlocker0, dcBlockerOthers;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> driveRamp;

    // Per oversampled sample while the ramp moves: P and 1/sqrt(P).
    std::vector<float> rampGains, rampCompensations;

    double sampleRate = 44100.0;
    int maximumBlockSize = 0;
    int numChannels = 0;
    int latency = 0;
    int mode = soft;
};
} // namespace Vexoran
