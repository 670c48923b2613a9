#pragma once

#include "dsp/DriveOversampler.h"
#include "dsp/FirstOrderAllPass.h"
#include "dsp/PrimingHistory.h"
#include "dsp/SampleDelay.h"
#include "dsp/StageFade.h"
#include "dsp/WholeLatency.h"

#include <juce_dsp/juce_dsp.h>

#include <vector>

namespace Vexoran
{
/** The drive's phase on the dry path: a copy of the drive's oversampler (the same filters, no
    curve) with its whole-latency all-pass, and the DC blocker's phase without its loss. It runs
    on the dry input before the processor delays it; the result is lined up with the delayed dry
    block and faded in as the drive was.
*/
class DriveDryFollower
{
public:
    /** Sizes everything; `offset` is how much longer than the drive's latency the dry path is
        delayed before match() sees it (the stages after the drive add their own delay). */
    void prepare (const juce::dsp::ProcessSpec& spec, int offset);

    /** Follows the drive's oversampling factor (1, 2 or 4); clears nothing (see reset()). */
    void setFactor (int factor) noexcept;

    void reset() noexcept;

    /** Takes the block's dry input before the processor delays it, once per block. While the
        drive is heard the copy runs on it; otherwise only the recent input is kept, for priming
        the copy when the drive comes back. */
    void capture (const juce::dsp::AudioBlock<const float>& undelayed, bool driveHeard) noexcept;

    /** Gives the delayed dry block the copy's response, in the proportion `fade` replays. */
    void match (const juce::dsp::AudioBlock<float>& dry, StageFade::Replay fade) const noexcept;

private:
    void prime() noexcept;
    void run (const juce::dsp::AudioBlock<float>& block) noexcept;
    bool runStereoInOnePass (const juce::dsp::AudioBlock<float>& block) noexcept;
    void runInPasses (const juce::dsp::AudioBlock<float>& block) noexcept;

    DriveOversampler oversampler;
    WholeLatency wholeLatency;
    std::vector<FirstOrderAllPass<double>> phaseLeads; // heard with their sign turned, see prepare()
    SampleDelay offsetDelay;
    // The matched block, and the recent dry input the copy is primed with.
    juce::AudioBuffer<float> matched, primeScratch;
    PrimingHistory recent;
    int offset = 0;
    int recentLength = 0;
    int matchedLength = 0;
    int maximumBlockSize = 0;
    int numChannels = 0;
    bool running = false;
};
} // namespace Vexoran
