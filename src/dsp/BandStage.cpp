#include "dsp/BandStage.h"

#include "dsp/Bilinear.h"
#include "dsp/EnvelopeCoefficient.h"

#include <cmath>

namespace Vexoran
{
namespace
{
constexpr double lowCorner = 150.0;
constexpr double highCorner = 6000.0;
constexpr float dampBypassCorner = 19000.0f;
constexpr float crunchOnThreshold = 0.001f;
constexpr float boomOutputScale = 6.0f;
constexpr float minimumSoloAmount = 0.001f;
constexpr double rampSeconds = 0.02;
} // namespace

//==============================================================================
void BandStage::ThreeBandSplit::prepare (double sampleRate) noexcept
{
    crossovers.prepare ({ lowCorner, lowCorner, highCorner, highCorner }, sampleRate);
    reset();
}

void BandStage::ThreeBandSplit::reset() noexcept
{
    crossovers.reset();
    pendingLow = pendingUpper = Quad (0.0f);
}

void BandStage::ThreeBandSplit::start (float x0, float x1) noexcept
{
    // Lanes 2 and 3 take in 0 from clear states, which leaves them clear.
    crossovers.split (Quad (x0, x1, 0.0f, 0.0f), pendingLow, pendingUpper);
}

void BandStage::ThreeBandSplit::step (float next0, float next1, float* lows, float* uppers) noexcept
{
    Quad low (0.0f), high (0.0f);
    crossovers.split (lowHalves (Quad (next0, next1, 0.0f, 0.0f), pendingUpper), low, high);

    pendingLow.store (lows);
    highHalves (low, high).store (uppers); // mid 0, mid 1, high 0, high 1
    pendingLow = low;
    pendingUpper = high;
}

//==============================================================================
BandStage::BandStage()
{
    boom.setFrequency (60.0f);
    boom.setDecay (50.0f);
    boomRamp.setCurrentAndTargetValue (0.0f);
}

void BandStage::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = spec.sampleRate;
    rampSteps = std::max (1, static_cast<int> (std::floor (rampSeconds * sampleRate)));
    fade.setLength (rampSteps);
    soloFade.setLength (rampSteps);

    dampStepsLeft = 0;
    updateDampCoefficients();

    split.prepare (sampleRate);
    crunchShaper.prepare ({ spec.sampleRate, spec.maximumBlockSize, maximumChannels });
    crunchFade.setFadeLength (rampSteps);
    transientShaper.prepare (sampleRate);

    boomRamp.reset (rampSteps);
    boomRamp.setCurrentAndTargetValue (juce::jlimit (0.0f, 100.0f, boomAmount) / 100.0f);
    boom.prepare (sampleRate);

    prepared = true;
    reset();
}

void BandStage::reset() noexcept
{
    transientShaper.reset();
    crunchShaper.reset();
    crunchFade.reset();
    boom.reset();
    boomResting = false;
    split.reset();

    for (auto& ring : delayRings)
        ring.fill (0.0f);
    delayPosition = 0;
    dampStates.fill (0.0f);

    fade.settle (0.0f);
    soloFade.settle (0.0f);
    freshStart = true;
    active = false;
}

void BandStage::setDamp (float hz) noexcept
{
    if (hz == damp)
        return;

    damp = hz;
    updateDampCoefficients();
}

void BandStage::updateDampCoefficients() noexcept
{
    const auto f = juce::jlimit (1.0, std::max (1.0, 0.48 * sampleRate), static_cast<double> (damp));
    const auto n = Bilinear::warpedCorner (f, sampleRate);
    const auto denominator = n + 1.0;

    if (std::abs (denominator) <= std::numeric_limits<float>::epsilon())
        dampTarget = {};
    else
        dampTarget = { static_cast<float> (n / denominator), static_cast<float> ((n - 1.0) / denominator) };

    // While the stage is heard the corner glides there over 20 ms: a first-order low-pass
    // stays stable for any b0 in 0..1 with a1 = 2 b0 - 1, so a straight line in b0 is a safe
    // path. Otherwise nothing is heard and it can jump.
    if (fade.position <= 0.0f || ! prepared)
    {
        dampCoefficients = dampTarget;
        dampStepsLeft = 0;
        return;
    }

    dampStepsLeft = rampSteps;
    dampIncrement.b0 = (dampTarget.b0 - dampCoefficients.b0) / static_cast<float> (rampSteps);
}

void BandStage::advanceDamp() noexcept
{
    if (--dampStepsLeft <= 0)
    {
        dampCoefficients = dampTarget;
        dampStepsLeft = 0;
        return;
    }

    dampCoefficients.b0 += dampIncrement.b0;
    dampCoefficients.a1 = 2.0f * dampCoefficients.b0 - 1.0f;
}

float BandStage::dampSample (float x, float& state) const noexcept
{
    const auto y = dampCoefficients.b0 * x + state;
    state = dampCoefficients.b0 * x - dampCoefficients.a1 * y;
    return y;
}

bool BandStage::isWanted() const noexcept
{
    // Ramps and the crunch fade run out inside the stage's own 20 ms fade, so only the
    // settings decide whether it should be heard.
    return boomAmount > 0.0f || crunch > 0.0f || transients != 0.0f || damp < dampBypassCorner || boomSolo;
}

void BandStage::process (const juce::dsp::AudioBlock<float>& block) noexcept
{
    const auto numChannels = block.getNumChannels();
    if (! prepared || numChannels == 0 || block.getNumSamples() == 0)
        return;

    transientShaper.setAmount (transients);
    boomRamp.setTargetValue (juce::jlimit (0.0f, 100.0f, boomAmount) / 100.0f);
    // Turned off, the crunch fades out at the drive it had rather than jumping to none.
    if (crunch > crunchOnThreshold)
        crunchShaper.setAmount (crunch);

    const auto channels = std::min (numChannels, static_cast<size_t> (maximumChannels));
    const auto wanted = isWanted();

    if (wanted && fade.position <= 0.0f)
    {
        start (channels);

        // Straight after a reset there is nothing to fade from: the stage starts fully on.
        if (freshStart)
        {
            fade.position = 1.0f;
            soloFade.position = boomSolo ? 1.0f : 0.0f;
        }
    }

    freshStart = false;
    fade.beginBlock (wanted);
    active = wanted || fade.position > 0.0f;

    if (! active)
    {
        delayOnly (block, channels);
        return;
    }

    run (block, channels, wanted);

    if (! wanted && fade.position <= 0.0f)
        stop();
}

void BandStage::start (size_t channels) noexcept
{
    // The split, damp, boom and detector states are cleared, then primed with the 24 samples
    // waiting in the delay ring, so the stage never resumes from audio of its last run.
    split.reset();
    dampStates.fill (0.0f);
    boom.reset();
    boomResting = false;
    transientShaper.reset();
    crunchFade.reset();
    soloFade.position = boomSolo ? 1.0f : 0.0f;

    std::array<std::array<float, delay>, maximumChannels> waiting {};
    for (size_t ch = 0; ch < channels; ++ch)
        for (size_t k = 0; k < static_cast<size_t> (delay); ++k)
            waiting[ch][k] = delayRings[ch][(static_cast<size_t> (delayPosition) + k) % delay];

    // The split reads one sample ahead; after the ring's last sample that is its first again,
    // which is where the next block starts.
    split.start (waiting[0][0], waiting[1][0]);
    alignas (16) std::array<float, 4> lows, uppers;

    for (size_t k = 0; k < static_cast<size_t> (delay); ++k)
    {
        const auto next = (k + 1) % delay;
        split.step (waiting[0][next], waiting[1][next], lows.data(), uppers.data());

        for (size_t ch = 0; ch < channels; ++ch)
        {
            dampSample (uppers[ch], dampStates[ch]);
            dampSample (uppers[2 + ch], dampStates[2 + ch]);
            boom.processSample (static_cast<int> (ch), lows[ch]);
        }
    }
}

void BandStage::stop() noexcept
{
    // Whatever was still gliding has been faded out with the stage; it rests at its target.
    boomRamp.setCurrentAndTargetValue (boomRamp.getTargetValue());
    transientShaper.settleRamps();
    crunchFade.reset();
    dampCoefficients = dampTarget;
    dampStepsLeft = 0;
}

void BandStage::delayOnly (const juce::dsp::AudioBlock<float>& block, size_t channels) noexcept
{
    const auto numSamples = block.getNumSamples();
    auto position = delayPosition;

    for (size_t ch = 0; ch < channels; ++ch)
    {
        auto* data = block.getChannelPointer (ch);
        auto& ring = delayRings[ch];
        position = delayPosition;

        for (size_t i = 0; i < numSamples; ++i)
        {
            const auto delayed = ring[static_cast<size_t> (position)];
            ring[static_cast<size_t> (position)] = data[i];
            data[i] = delayed;
            position = position + 1 == delay ? 0 : position + 1;
        }
    }

    delayPosition = position;
}

void BandStage::run (const juce::dsp::AudioBlock<float>& block, size_t channels, bool wanted) noexcept
{
    const auto numSamples = block.getNumSamples();
    const bool crunchOn = crunch > crunchOnThreshold;

    // A crunch path that starts again begins from clear band filters and histories; its
    // first 64 samples are not heard, which covers the filters' start.
    if (crunchFade.startBlock (crunchOn))
        crunchShaper.reset();

    // Within a block the crunch can only stop, never start: its path runs for the whole block
    // while it is anything but off (after it stops it is cleared before it starts again).
    const bool crunchRuns = crunchFade.getState() != CrunchFade::off;

    std::array<float*, maximumChannels> data {};
    for (size_t ch = 0; ch < channels; ++ch)
        data[ch] = block.getChannelPointer (ch);

    for (size_t start = 0; start < numSamples; start += chunkLength)
    {
        const auto length = std::min (chunkLength, numSamples - start);
        Chunk chunk;

        // The filters whose states chain from sample to sample each run over the whole chunk
        // first, so their chains overlap; then the shaping goes sample by sample.
        const auto resting = isResting (wanted, crunchOn);
        delayChunk (data, channels, start, length, chunk);
        splitAndDetectChunk (channels, length, chunk, ringsWanted (resting));
        if (crunchRuns)
            crunchChunk (data, channels, start, length, chunk);

        if (resting)
            shapeResting (data, channels, start, length, chunk, crunchOn);
        else
            shapeMoving (data, channels, start, length, chunk, wanted, crunchOn);
    }
}

void BandStage::delayChunk (const std::array<float*, maximumChannels>& data, size_t channels, size_t start, size_t length, Chunk& chunk) noexcept
{
    auto position = delayPosition;

    for (size_t ch = 0; ch < maximumChannels; ++ch)
    {
        if (ch >= channels)
        {
            std::fill_n (chunk.delayed[ch].begin(), length, 0.0f);
            continue;
        }

        auto& ring = delayRings[ch];
        position = delayPosition;

        for (size_t i = 0; i < length; ++i)
        {
            auto& slot = ring[static_cast<size_t> (position)];
            chunk.delayed[ch][i] = slot;
            slot = data[ch][start + i];
            position = position + 1 == delay ? 0 : position + 1;
        }
    }

    delayPosition = position;
}

bool BandStage::ringsWanted (bool resting) noexcept
{
    // At rest a silent boom is not run at all (it adds exactly 0 there), and it starts again
    // from clear states when it is next heard.
    if (resting && boomRamp.getTargetValue() <= 0.0f)
    {
        boomResting = true;
        return false;
    }
    return true;
}

void BandStage::splitAndDetectChunk (size_t channels, size_t length, Chunk& chunk, bool withRings) noexcept
{
    // The split, the transient detector and the boom in one loop: none hears another (the
    // boom takes the low band as the split hands it out), so the processor works on their
    // sample-to-sample chains at once instead of waiting out each in turn; the boom's, through
    // two tanh, is the longest. The split reads one sample ahead: past the chunk's end, the
    // sample the ring gives next.
    const auto ahead = static_cast<size_t> (delayPosition);
    const auto last0 = delayRings[0][ahead];
    const auto last1 = channels > 1 ? delayRings[1][ahead] : 0.0f;

    // The detector hears the channels' mean.
    const auto detectorScale = 1.0f / static_cast<float> (channels);

    // On copies, so the states stay in registers (see CrunchShaper::emphasise); the channels
    // are named, not counted, for the same reason.
    auto bands = split;
    auto detector = transientShaper;
    if (withRings && boomResting)
    {
        boom.reset();
        boomResting = false;
    }
    auto resonator = boom;
    BoomResonator::Pair resonatorPair (boom);
    const auto stereo = channels > 1;

    for (size_t i = 0; i < length; ++i)
    {
        const auto next = i + 1;
        bands.step (next < length ? chunk.delayed[0][next] : last0,
                    next < length ? chunk.delayed[1][next] : last1,
                    chunk.lows.data() + 4 * i,
                    chunk.uppers.data() + 4 * i);

        const auto detectorSum = stereo ? chunk.delayed[0][i] + chunk.delayed[1][i] : chunk.delayed[0][i];
        chunk.dynamicsGains[i] = detector.processSample (detectorSum * detectorScale);

        if (withRings && stereo)
        {
            alignas (16) float rings[4];
            resonatorPair.process (Quad::load (chunk.lows.data() + 4 * i)).store (rings);
            chunk.rings[0][i] = rings[0];
            chunk.rings[1][i] = rings[1];
        }
        else if (withRings)
        {
            chunk.rings[0][i] = resonator.processSample (0, chunk.lows[4 * i]);
        }
    }

    split = bands;
    transientShaper = detector;
    if (stereo)
        resonatorPair.finish();
    else
        boom = resonator;
}

void BandStage::crunchChunk (const std::array<float*, maximumChannels>& data, size_t channels, size_t start, size_t length, Chunk& chunk) noexcept
{
    // The crunch has its own band filters on the undelayed input; its 4x path lags by 24
    // samples, so it lines up with the delayed bands.
    const auto n = static_cast<int> (length);
    if (channels == 2)
        crunchShaper.emphasisePair (data[0] + start, data[1] + start, chunk.crunched[0].data(), chunk.crunched[1].data(), n);
    else
        crunchShaper.emphasise (0, data[0] + start, chunk.crunched[0].data(), n);

    if (channels == 2)
        crunchShaper.shapeRunPair (chunk.crunched[0].data(), chunk.crunched[1].data(), n);
    else
        crunchShaper.shapeRun (0, chunk.crunched[0].data(), chunk.crunched[0].data(), n);
}

bool BandStage::isResting (bool wanted, bool crunchOn) const noexcept
{
    // Nothing fades or glides: the stage is fully heard without solo, the damp corner and the
    // boom level hold still, and the crunch is steadily on or steadily off.
    const auto crunchState = crunchFade.getState();
    const bool crunchSteady = crunchOn ? crunchState == CrunchFade::on : crunchState == CrunchFade::off;

    return wanted && fade.position >= 1.0f && ! boomSolo && soloFade.position <= 0.0f && dampStepsLeft == 0
        && ! boomRamp.isSmoothing() && crunchSteady;
}

void BandStage::shapeResting (const std::array<float*, maximumChannels>& data, size_t channels, size_t start, size_t length,
                              const Chunk& chunk, bool crunchOn) noexcept
{
    // The same arithmetic as shapeMoving() at rest, the damp's four one-poles (mid and high of
    // both channels) in one Quad. A silent boom was not run; it adds exactly 0 there.
    const Quad b0 (dampCoefficients.b0), a1 (dampCoefficients.a1);
    auto states = Quad::load (dampStates.data());
    const auto boomLevel = boomRamp.getTargetValue();
    const bool boomHeard = boomLevel > 0.0f;
    alignas (16) std::array<float, 4> outputs;

    for (size_t i = 0; i < length; ++i)
    {
        auto upper = Quad::load (chunk.uppers.data() + 4 * i);
        if (crunchOn)
            upper = lowHalves (Quad (chunk.crunched[0][i], chunk.crunched[1][i], 0.0f, 0.0f), highHalves (upper, upper));

        const auto damped = b0 * upper + states;
        states = b0 * upper - a1 * damped;

        // Lanes 0 and 1: low + (mid + high) x the transient gain.
        const auto lows = Quad::load (chunk.lows.data() + 4 * i);
        (lows + (damped + highHalves (damped, damped)) * Quad (chunk.dynamicsGains[i])).store (outputs.data());

        for (size_t ch = 0; ch < channels; ++ch)
        {
            auto output = outputs[ch];
            if (boomHeard)
                output = output + boomOutputScale * boomLevel * chunk.rings[ch][i];
            data[ch][start + i] = output;
        }
    }

    states.store (dampStates.data());
}

void BandStage::shapeMoving (const std::array<float*, maximumChannels>& data, size_t channels, size_t start, size_t length,
                             const Chunk& chunk, bool wanted, bool crunchOn) noexcept
{
    for (size_t i = 0; i < length; ++i)
    {
        const auto position = crunchFade.next (crunchOn);
        const auto crunchWeight = position > 0.0f && position < 1.0f ? fadeCurve (position) : position;

        const auto bandFade = fade.advance (wanted);
        const auto solo = soloFade.advance (boomSolo);
        if (dampStepsLeft > 0)
            advanceDamp();

        const auto dynamicsGain = chunk.dynamicsGains[i];
        const auto boomLevel = boomRamp.getNextValue();

        for (size_t ch = 0; ch < channels; ++ch)
        {
            const auto x24 = chunk.delayed[ch][i];
            const auto low = chunk.lows[4 * i + ch];
            const auto mid = chunk.uppers[4 * i + ch];
            const auto high = chunk.uppers[4 * i + 2 + ch];

            auto midMixed = mid;
            if (crunchWeight >= 1.0f)
                midMixed = chunk.crunched[ch][i];
            else if (crunchWeight > 0.0f)
                midMixed = mid + (chunk.crunched[ch][i] - mid) * crunchWeight;

            const auto ring = chunk.rings[ch][i];
            auto output = 0.0f;

            if (solo < 1.0f)
            {
                const auto damped = dampSample (midMixed, dampStates[ch]) + dampSample (high, dampStates[2 + ch]);
                output = low + damped * dynamicsGain + boomOutputScale * boomLevel * ring;
            }

            if (solo > 0.0f)
            {
                const auto soloOutput = boomOutputScale * std::max (boomLevel, minimumSoloAmount) * ring;
                output = solo >= 1.0f ? soloOutput : output + (soloOutput - output) * fadeCurve (solo);
            }

            // Both paths are 24 samples late, so they fade without a comb at the crossovers'
            // delay; at rest the stage's own output passes untouched.
            data[ch][start + i] = bandFade >= 1.0f ? output : x24 + (output - x24) * fadeCurve (bandFade);
        }
    }
}
} // namespace Vexoran
