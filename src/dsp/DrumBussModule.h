#pragma once

#include "dsp/BandSplitMatcher.h"
#include "dsp/BandStage.h"
#include "dsp/Compressor.h"
#include "dsp/DSPModule.h"
#include "dsp/DriveStage.h"

namespace Vexoran
{
/** The drum-buss section: compressor, oversampled drive (1x, 2x or 4x), then the band stage
    (crunch, damp, transient shaping and the boom resonator), and the dry path's followers of
    the drive's and the band stage's phase.

    The module always delays by getLatencyInSamples(): the oversampler's latency plus the
    band stage's 24 samples, whether or not a stage is shaping. The band stage runs on at
    most two channels.
*/
class DrumBussModule : public DSPModule
{
public:
    static constexpr int bandStageDelay = BandStage::delay;
    static constexpr int bandStageChannels = BandStage::maximumChannels;

    void prepare (const juce::dsp::ProcessSpec& spec) override;
    void process (const juce::dsp::AudioBlock<float>& block) noexcept override;
    void reset() noexcept override;

    //==============================================================================
    // Settings, written before each process() call.

    /** Compression amount 0..100 (threshold, ratio and make-up follow it). */
    float compressionAmount = 0.0f;
    /** Drive curve, see DriveStage::Mode. */
    int driveMode = DriveStage::thickTube;
    /** Crunch 0..100. */
    float crunch = 0.0f;
    /** Boom amount 0..100, followed by a 20 ms ramp. */
    float boomAmount = 0.0f;
    bool boomSolo = false;
    /** Transient shaping -100..100. */
    float transients = 0.0f;

    void setAttack (float milliseconds) noexcept { compressor.setAttack (milliseconds); }
    void setRelease (float milliseconds) noexcept { compressor.setRelease (milliseconds); }

    /** Drive 0..100 as the target of a 20 ms ramp; a new ramp starts only when it changes. */
    void setDrive (float drive) noexcept { driveStage.setDrive (drive); }

    /** Damp corner in Hz (2000..20000 in use); coefficients are recomputed only when it changes. */
    void setDamp (float hz) noexcept { bandStage.setDamp (hz); }
    float getDamp() const noexcept { return bandStage.getDamp(); }

    void setBoomFrequency (float hz) noexcept { bandStage.setBoomFrequency (hz); }
    void setBoomDecay (float decay) noexcept { bandStage.setBoomDecay (decay); }

    //==============================================================================
    /** The oversampler's latency in whole samples, fixed by prepare(). */
    int getOversamplingLatency() const noexcept { return driveStage.getLatency(); }

    /** The module's total delay: oversampler latency + 24. */
    int getLatencyInSamples() const noexcept { return getOversamplingLatency() + bandStageDelay; }

    /** The module's total delay at a drive oversampling factor (1, 2 or 4). */
    int getLatencyInSamples (int factor) const noexcept { return driveStage.getLatency (factor) + bandStageDelay; }

    /** The largest total delay of any factor, for sizing the owner's delay lines. */
    int getLargestLatencyInSamples() const noexcept { return driveStage.getLargestLatency() + bandStageDelay; }

    /** The drive's oversampling: 1, 2 (the default) or 4; the crunch keeps its own 4x. A change
        moves the latency and clears the drive as reset() does, so the owner makes it while the
        module is not heard. */
    void setOversamplingFactor (int factor) noexcept { driveStage.setOversamplingFactor (factor); }
    int getOversamplingFactor() const noexcept { return driveStage.getOversamplingFactor(); }

    /** The compressor's gain reduction over the last block in dB; lock-free, any thread. */
    float getGainReductionDb() const noexcept { return compressor.getGainReductionDb(); }

    /** True when the band stage split and shaped the last block, fully or in its fade
        (not just delayed it). */
    bool isBandStageActive() const noexcept { return bandStage.isActive(); }

    /** True while the wet path has a phase of its own that the dry path should follow:
        the band split or the drive's oversampler, heard or fading. */
    bool needsDryPhaseMatching() const noexcept { return bandStage.isActive() || driveStage.needsDryMatching(); }

    //==============================================================================
    /** Hands over the block's dry input before it is delayed by the module's latency: the
        drive's dry-path copy of its oversampler runs on it. Call every block while the module
        runs, after process() and before matchDryPhase(). */
    void captureDryInput (const juce::dsp::AudioBlock<const float>& undelayed) noexcept;

    /** Gives the (already latency-aligned) dry signal the phase response of the wet path:
        the drive's oversampler (and its DC blocker's phase) while the drive is in use, and the
        band split, LP150 + AP6000 (HP150), while the band stage runs, each in the proportion
        the last block faded it in, so a dry/wet mix does not comb. May be called every block:
        it passes what needs no matching. The band split is matched on channels 0 and 1, the
        ones the band stage runs on. */
    void matchDryPhase (const juce::dsp::AudioBlock<float>& dry) noexcept;

    /** Clears the matching filters once when matching was running, and stops it. */
    void stopDryPhaseMatching() noexcept;

    bool isMatchingDryPhase() const noexcept { return matchingActive; }

private:
    void passBandSettings() noexcept;
    void clearMatchingFilters() noexcept;

    Compressor compressor;
    DriveStage driveStage;
    BandStage bandStage;
    BandSplitMatcher splitMatcher;

    bool prepared = false;
    bool matchingActive = false;
    bool matchFiltersClear = true;
};
} // namespace Vexoran
