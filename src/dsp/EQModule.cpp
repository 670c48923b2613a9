/*
 * Filters audio through two independent sides in series: a low side (high-pass cut or low shelf)
 * and a high side (low-pass cut or high shelf). setLowSide and setHighSide store a corner and
 * mode, then recompute two things: a biquad coefficient set that is only read through the getters,
 * and the Shape that process() actually runs. At each block, startBlock decides whether each side
 * runs and starts a smoothstep glide toward the wanted Shape, or toward its bypass when the side
 * is skipped. When nothing glides on one or two channels, process() takes a fast path; otherwise
 * it runs a per-sample loop that advances the glide. prepare() must come first: until then
 * process() does nothing.
 */
#include "dsp/EQModule.h"

#include "dsp/Bilinear.h"
#include "dsp/BiquadDesign.h"
#include "dsp/DoublePair.h"

#include <cmath>

namespace Vexoran
{
namespace
{
// The shelf depth in dB; shelfA below turns it into the A that both shelf shapes use.
constexpr double shelfGainDb = -6.0;
// A Cut low side at or below this corner, or a Cut high side at or above highSkipCorner, counts as
// skipped: it fades out and stops, so the neutral settings leave audio unchanged.
constexpr float lowSkipCorner = 21.0f;
constexpr float highSkipCorner = 19500.0f;
// The filter's 1/Q term, the same for every corner, so both cut sides keep one resonance wherever
// they are set.
constexpr double damping = 1.0 / BiquadDesign::q;

using BiquadDesign::store;

// The per-sample gains of one side's filter, worked out from its shape.
struct Gains
{
    // a1..a3 depend only on the corner g and damping; m0..m2 are copied from the Shape and weight
    // the input, band and low outputs.
    double a1, a2, a3, m0, m1, m2;

    // Rebuilt from a Shape whenever that Shape changes, so a glide costs one division per side per
    // sample.
    template <typename Shape>
    explicit Gains (const Shape& s) noexcept
        : a1 (1.0 / (1.0 + s.g * (s.g + damping))), a2 (s.g * a1), a3 (s.g * a2), m0 (s.m0), m1 (s.m1), m2 (s.m2)
    {
    }

    // Trapezoidal integrators: the response is the bilinear transform's, and the states stay
    // meaningful while the gains move. On a double, or on a DoublePair holding both channels
    // of a stereo pair (each half then gets the same arithmetic as a double alone).
    template <typename Sample>
    Sample process (Sample x, Sample& s0, Sample& s1) const noexcept
    {
        // s0 holds the band integrator's state and s1 the low one's; v1 and v2 are this sample's
        // band and low outputs, solved without a delay inside the loop.
        const auto v3 = x - s1;
        const auto v1 = Sample (a1) * s0 + Sample (a2) * v3;
        const auto v2 = s1 + Sample (a2) * s0 + Sample (a3) * v3;
        // Each integrator's new state is twice its output minus its old state, which is the
        // trapezoidal update.
        s0 = Sample (2.0) * v1 - s0;
        s1 = Sample (2.0) * v2 - s1;
        // Example: a Cut high side has m0 = m1 = 0 and m2 = 1, so it returns the low output alone.
        return Sample (m0) * x + Sample (m1) * v1 + Sample (m2) * v2;
    }

    // Takes a channel's state pair in the layout of Side::state: s[0] is the band state and s[1]
    // the low state.
    double process (double x, std::array<double, 2>& s) const noexcept { return process (x, s[0], s[1]); }
};

// The -6 dB shelves' A = 10^(gain / 40).
const double shelfA = std::pow (10.0, shelfGainDb / 40.0);
} // namespace

void EQModule::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = spec.sampleRate;
    // The glide length is 20 ms in samples, at least one. At 48 kHz it is 960 samples; below 50 Hz
    // the product falls under one and the floor of 1 applies.
    rampLength = std::max (1, static_cast<int> (std::floor (0.02 * sampleRate)));

    const auto lowCorner0 = limitedCorner (lowCorner);
    const auto highCorner0 = limitedCorner (highCorner);
    // These lines create the objects that store() writes into; the recompute calls below then
    // overwrite them with the mode that is actually set.
    lowCoefficients = new Coefficients (1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f);
    highCoefficients = new Coefficients (1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f);
    store (lowCoefficients.get(), BiquadDesign::highPass (lowCorner0, sampleRate));
    store (highCoefficients.get(), BiquadDesign::lowPass (highCorner0, sampleRate));

    // Both Shapes are rebuilt for the new sample rate before reset() settles each side on them.
    recomputeLowSide();
    recomputeHighSide();
    reset();
}

void EQModule::reset() noexcept
{
    settle (low, ! isLowSideSkipped());
    settle (high, ! isHighSideSkipped());
}

void EQModule::settle (Side& side, bool wanted) noexcept
{
    // A skipped side settles on its bypass with running false, so the next process() leaves it
    // alone; a wanted side starts at its design with no glide.
    side.target = side.current = wanted ? side.design : bypassOf (side.design);
    side.remaining = 0;
    side.running = wanted;
    side.state = {};
}

double EQModule::limitedCorner (float corner) const noexcept
{
    // Clamps the corner to between 1 Hz and 48% of the rate, where the tan warp stays finite; at
    // 44.1 kHz the top is 21168 Hz. The max keeps the upper bound above the lower one at very low
    // rates.
    return juce::jlimit (1.0, std::max (1.0, 0.48 * sampleRate), static_cast<double> (corner));
}

EQModule::Shape EQModule::lowShape() const noexcept
{
    const auto f = limitedCorner (lowCorner);
    if (lowMode == shelf)
    {
        const auto a = shelfA;
        // For the low shelf, the corner is divided by sqrt(A) and the low output is weighted by
        // A^2 - 1. With A = 10^(-6/40), A^2 is about 0.501, so at DC the output is x + (A^2 - 1)
        // x, about -6 dB, and at high frequencies it is x. Shelf corners stay at 2 Hz or more.
        return { Bilinear::warpedCorner (std::max (2.0, f), sampleRate) / std::sqrt (a), 1.0, damping * (a - 1.0), a * a - 1.0 };
    }
    // The high-pass output is x minus damping times band minus low.
    return { Bilinear::warpedCorner (f, sampleRate), 1.0, -damping, -1.0 };
}

EQModule::Shape EQModule::highShape() const noexcept
{
    const auto f = limitedCorner (highCorner);
    if (highMode == shelf)
    {
        const auto a = shelfA;
        // The high shelf mirrors the low one: m0 = A^2 gives about -6 dB at high frequencies,
        // while at DC A^2 x + (1 - A^2) x returns x.
        return { Bilinear::warpedCorner (std::max (2.0, f), sampleRate) * std::sqrt (a), a * a, damping * a * (1.0 - a), 1.0 - a * a };
    }
    // The low-pass output is the low output alone.
    return { Bilinear::warpedCorner (f, sampleRate), 0.0, 0.0, 1.0 };
}

void EQModule::setLowSide (float corner, int mode) noexcept
{
    if (corner == lowCorner && mode == lowMode)
        return;

    lowCorner = corner;
    lowMode = mode;
    recomputeLowSide();
}

void EQModule::setHighSide (float corner, int mode) noexcept
{
    if (corner == highCorner && mode == highMode)
        return;

    highCorner = corner;
    highMode = mode;
    recomputeHighSide();
}

void EQModule::recomputeLowSide() noexcept
{
    const auto f = limitedCorner (lowCorner);
    // The biquad set mirrors the same corner and mode for readers of getLowCoefficients; process()
    // never uses it.
    store (lowCoefficients.get(), lowMode == shelf ? BiquadDesign::lowShelf (std::max (2.0, f), shelfGainDb, sampleRate) : BiquadDesign::highPass (f, sampleRate));
    low.design = lowShape();
}

void EQModule::recomputeHighSide() noexcept
{
    const auto f = limitedCorner (highCorner);
    store (highCoefficients.get(), highMode == shelf ? BiquadDesign::highShelf (std::max (2.0, f), shelfGainDb, sampleRate) : BiquadDesign::lowPass (f, sampleRate));
    high.design = highShape();
}

bool EQModule::isLowSideSkipped() const noexcept
{
    // Only a Cut side can be skipped; a shelf runs at any corner.
    return lowMode == cut && lowCorner <= lowSkipCorner;
}

bool EQModule::isHighSideSkipped() const noexcept
{
    return highMode == cut && highCorner >= highSkipCorner;
}

bool EQModule::startBlock (Side& side, bool wanted, const juce::dsp::AudioBlock<float>& block) const noexcept
{
    if (wanted && ! side.running)
    {
        // Coming back: the filter starts as if the first sample had always been there, and
        // its output fades in from the plain signal.
        side.running = true;
        // Starting at bypass makes the check below see the design as new, which opens a full glide
        // from the unfiltered signal.
        side.current = side.target = bypassOf (side.design);
        for (size_t group = 0; group < 2; ++group)
        {
            const auto ch = std::min (group, block.getNumChannels() - 1);
            // State {0, first sample} means the band output is zero and the low output equals the
            // input, which is the steady state of a constant input, so restarting makes no step.
            // On a mono block both groups take channel 0.
            side.state[group] = { 0.0, static_cast<double> (block.getSample (static_cast<int> (ch), 0)) };
        }
    }

    if (! side.running)
        return false;

    const auto wantedShape = wanted ? side.design : bypassOf (side.design);
    // A new wanted shape, whether from a changed setting or a switch between design and bypass,
    // restarts the glide from wherever current stands, even mid-glide.
    if (wantedShape != side.target)
    {
        side.from = side.current;
        side.target = wantedShape;
        side.remaining = rampLength;
    }

    // An unwanted side stops only once its fade to bypass has finished; until then it keeps
    // running, ramping toward bypass.
    if (! wanted && side.remaining == 0)
    {
        // Faded out: the output is the input exactly, so the side can stop.
        side.running = false;
        return false;
    }

    return true;
}

void EQModule::process (const juce::dsp::AudioBlock<float>& block) noexcept
{
    const auto numChannels = block.getNumChannels();
    const auto numSamples = block.getNumSamples();

    // A null coefficient set means prepare() has not run yet.
    if (numChannels == 0 || numSamples == 0 || lowCoefficients == nullptr)
        return;

    const bool runLow = startBlock (low, ! isLowSideSkipped(), block);
    const bool runHigh = startBlock (high, ! isHighSideSkipped(), block);

    if (! runLow && ! runHigh)
        return;

    // Gains for the current shapes; when nothing glides they stay fixed for the whole block.
    Gains lowGains (low.current), highGains (high.current);
    const auto inverseLength = 1.0 / static_cast<double> (rampLength);
    // Called once per sample before the channel loop, so every channel in a sample sees the same
    // gains.
    const auto advance = [inverseLength] (Side& side, Gains& gains) noexcept {
        if (side.remaining == 0)
            return;

        // The last step lands exactly on target instead of on an interpolated value, so no
        // rounding is left in current.
        if (--side.remaining == 0)
        {
            side.current = side.target;
        }
        else
        {
            // An S-shaped glide: a fade that starts or stops at full speed is itself a click.
            const auto u = 1.0 - side.remaining * inverseLength;
            // Example: with rampLength 960 and remaining 480 after the decrement, u = 0.5 and w =
            // 0.5, halfway between from and target. The first step already moves, with u = 1/960.
            const auto w = u * u * (3.0 - 2.0 * u);
            const auto& a = side.from;
            const auto& b = side.target;
            side.current = { a.g + (b.g - a.g) * w, a.m0 + (b.m0 - a.m0) * w, a.m1 + (b.m1 - a.m1) * w, a.m2 + (b.m2 - a.m2) * w };
        }

        gains = Gains (side.current);
    };

    // Nothing glides and each channel has states of its own: on copies of the states, so they
    // stay in registers; a stereo pair in one pass, each state holding both channels.
    if (low.remaining == 0 && high.remaining == 0 && numChannels == 2)
    {
        auto* left = block.getChannelPointer (0);
        auto* right = block.getChannelPointer (1);
        // Each DoublePair holds one integrator's state for channels 0 and 1: low0 carries both
        // band states and low1 both low states.
        DoublePair low0 (low.state[0][0], low.state[1][0]), low1 (low.state[0][1], low.state[1][1]);
        DoublePair high0 (high.state[0][0], high.state[1][0]), high1 (high.state[0][1], high.state[1][1]);

        for (size_t i = 0; i < numSamples; ++i)
        {
            auto x = DoublePair::fromFloats (left[i], right[i]);
            if (runLow)
                x = lowGains.process (x, low0, low1);
            if (runHigh)
                x = highGains.process (x, high0, high1);
            x.toFloats (left[i], right[i]);
        }

        // The states go back into Side's layout, state[channel][integrator].
        low.state = { { { low0.first(), low1.first() }, { low0.second(), low1.second() } } };
        high.state = { { { high0.first(), high1.first() }, { high0.second(), high1.second() } } };
        return;
    }

    // The mono path runs one channel on state group 0.
    if (low.remaining == 0 && high.remaining == 0 && numChannels == 1)
    {
        for (size_t ch = 0; ch < numChannels; ++ch)
        {
            auto* data = block.getChannelPointer (ch);
            auto lowState = low.state[ch];
            auto highState = high.state[ch];

            for (size_t i = 0; i < numSamples; ++i)
            {
                auto x = static_cast<double> (data[i]);
                if (runLow)
                    x = lowGains.process (x, lowState);
                if (runHigh)
                    x = highGains.process (x, highState);
                data[i] = static_cast<float> (x);
            }

            low.state[ch] = lowState;
            high.state[ch] = highState;
        }
        return;
    }

    // At least one side is gliding, so the gains change every sample and the loop runs sample by
    // sample across the channels.
    for (size_t i = 0; i < numSamples; ++i)
    {
        if (runLow)
            advance (low, lowGains);
        if (runHigh)
            advance (high, highGains);

        // Channel 0 has its own states; every other channel shares the second ones.
        for (size_t ch = 0; ch < numChannels; ++ch)
        {
            auto* data = block.getChannelPointer (ch);
            const auto group = std::min<size_t> (ch, 1);
            auto x = static_cast<double> (data[i]);

            if (runLow)
                x = lowGains.process (x, low.state[group]);
            if (runHigh)
                x = highGains.process (x, high.state[group]);

            data[i] = static_cast<float> (x);
        }
    }
}
} // namespace Vexoran
