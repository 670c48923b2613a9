#pragma once

#include "dsp/FirstOrderAllPass.h"
#include "dsp/LinkwitzRiley.h"
#include "dsp/StageFade.h"

#include <juce_dsp/juce_dsp.h>

#include <array>

namespace Vexoran
{
/** The band stage's phase on the dry path: the split's LP150 + AP6000 (HP150), and the damp's
    phase without its loss, faded in and out with the stage so that a dry/wet mix does not
    comb. Channels 0 and 1 are matched (the band stage runs on at most two); further channels
    pass untouched.
*/
class BandSplitMatcher
{
public:
    void prepare (double sampleRate) noexcept;

    /** Clears every state. */
    void reset() noexcept;

    /** Matches the (already latency-aligned) dry block, each sample in the proportion the
        stage's fade had: `fade` replays the stage's last block, `dampB0` is its damp's b0. */
    void process (const juce::dsp::AudioBlock<float>& dry, StageFade::Replay fade, float dampB0) noexcept;

private:
    // Lanes 0 and 1: channels 0 and 1 (lanes 2 and 3 idle).
    LinkwitzRileyQuad split150, allPass6000;
    std::array<FirstOrderAllPass<double>, 2> dampPhase {};
};
} // namespace Vexoran
