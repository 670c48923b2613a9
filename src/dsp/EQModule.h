#pragma once

#include "dsp/DSPModule.h"

#include <array>

namespace Vexoran
{
/** The master EQ: a low side and a high side, each a 12 dB/octave cut or a -6 dB shelf.

    Each side runs as a state-variable filter in double precision, the same response as the
    bilinear biquad its coefficient set describes, but one whose corner may move while it
    runs: a new corner or mode glides there over 20 ms. A side that is not needed fades
    out and then stops; coming back it starts from the signal it meets and fades in. At its
    neutral settings (both sides Cut, low corner <= 21 Hz, high corner >= 19500 Hz) the EQ
    leaves the audio untouched.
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

    /** The low side's corner (Hz) and mode; the filter glides to a new setting from the next
        block on. Nothing is recomputed when neither changed, so it may be called every block. */
    void setLowSide (float corner, int mode) noexcept;

    /** The high side's corner (Hz) and mode, as setLowSide(). */
    void setHighSide (float corner, int mode) noexcept;

    float getLowCorner() const noexcept { return lowCorner; }
    float getHighCorner() const noexcept { return highCorner; }
    int getLowMode() const noexcept { return lowMode; }
    int getHighMode() const noexcept { return highMode; }

    bool isLowSideSkipped() const noexcept;
    bool isHighSideSkipped() const noexcept;

    double sampleRate = 44100.0;

    using Coefficients = juce::dsp::IIR::Coefficients<float>;
    const Coefficients* getLowCoefficients() const noexcept { return lowCoefficients.get(); }
    const Coefficients* getHighCoefficients() const noexcept { return highCoefficients.get(); }

private:
    // y = m0 x + m1 band + m2 low of a state-variable filter whose corner is g = tan (pi f / fs).
    struct Shape
    {
        double g = 0.0, m0 = 1.0, m1 = 0.0, m2 = 0.0;
        bool operator!= (const Shape& other) const noexcept { return g != other.g || m0 != other.m0 || m1 != other.m1 || m2 != other.m2; }
    };

    struct Side
    {
        Shape design, current, target, from;
        int remaining = 0;
        bool running = false;
        std::array<std::array<double, 2>, 2> state {}; // channel 0 and the others: two integrator states each
    };

    void recomputeLowSide() noexcept;
    void recomputeHighSide() noexcept;
    double limitedCorner (float corner) const noexcept;
    Shape lowShape() const noexcept;
    Shape highShape() const noexcept;
    static Shape bypassOf (const Shape& design) noexcept { return { design.g, 1.0, 0.0, 0.0 }; }
    static void settle (Side&, bool wanted) noexcept;
    bool startBlock (Side&, bool wanted, const juce::dsp::AudioBlock<float>& block) const noexcept;

    float lowCorner = defaultLowCorner;
    float highCorner = defaultHighCorner;
    int lowMode = cut;
    int highMode = cut;

    Side low, high;
    Coefficients::Ptr lowCoefficients, highCoefficients;
    int rampLength = 1;
};
} // namespace Vexoran
