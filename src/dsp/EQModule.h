#pragma once

#include "dsp/DSPModule.h"

namespace Vexoran
{
/** The master EQ: a low side and a high side, each a 12 dB/octave cut or a -6 dB shelf.

    At its neutral settings (both sides Cut, low corner <= 21 Hz, high corner >= 19500 Hz)
    it leaves the audio and its filter states untouched.
*/
class EQModule : public DSPModule
{
public:
    enum Mode
    {
        cut = 0,
        shelf = 1
    };

    static constexpr float defaultLowCorner = 20.0f;
    static constexpr float defaultHighCorner = 20000.0f;

    void prepare (const juce::dsp::ProcessSpec& spec) override;
    void process (const juce::dsp::AudioBlock<float>& block) noexcept override;
    void reset() noexcept override;

    /** Recomputes the low-side coefficients from lowCorner and lowMode (in place). */
    void recomputeLowSide() noexcept;

    /** Recomputes the high-side coefficients from highCorner and highMode (in place). */
    void recomputeHighSide() noexcept;

    bool isLowSideSkipped() const noexcept;
    bool isHighSideSkipped() const noexcept;

    float lowCorner = defaultLowCorner;
    float highCorner = defaultHighCorner;
    int lowMode = cut;
    int highMode = cut;
    double sampleRate = 44100.0;

    using Coefficients = juce::dsp::IIR::Coefficients<float>;
    const Coefficients* getLowCoefficients() const noexcept { return lowCoefficients.get(); }
    const Coefficients* getHighCoefficients() const noexcept { return highCoefficients.get(); }

private:
    using Filter = juce::dsp::IIR::Filter<float>;

    double limitedCorner (float corner) const noexcept;

    Filter lowFilter0, lowFilterOthers, highFilter0, highFilterOthers;
    Coefficients::Ptr lowCoefficients, highCoefficients;
};
} // namespace Vexoran
