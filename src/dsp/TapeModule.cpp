#include "dsp/TapeModule.h"

#include "dsp/EnvelopeCoefficient.h"
#include "dsp/Quad.h"

#include "dsp/Tanh.h"

#include <cmath>
#include <limits>

namespace Vexoran
{
namespace
{
constexpr int mask = TapeModule::ringSize - 1;
constexpr float twoPi = juce::MathConstants<float>::twoPi;
// The four rings are interleaved, one frame of four lanes per position, so one read-back
// serves all four at once in a stereo block.
constexpr int wet0 = 0, wetOthers = 1, dry0 = 2, dryOthers = 3;
constexpr size_t lanes = 4;

// One lane of the interleaved rings, indexed by ring position.
struct Lane
{
    float* frames;
    int lane;

    float& operator[] (int position) const noexcept { return frames[lanes * static_cast<size_t> (position) + static_cast<size_t> (lane)]; }
};

// Below these the leftovers of flux and wear move the output by far less than a float
// step at full scale, so the plain delay may take over without a jump.
constexpr float quietScrape = 1.0e-4f;
constexpr float quietDropout = 1.0e-5f;

} // namespace

// The four ring positions around a fractional read position, shared by every ring.
struct TapeModule::ReadPoint
{
    int i0, i1, i2, i3;
    float f;

    /** The point `delay` samples (4 or more) behind the write position. */
    static ReadPoint behind (int writePosition, float delay) noexcept
    {
        // The read position wp - d lies `up - d` past the sample wp - up, with up = ceil (d):
        // both exact in float (up - d is below 1 and d at least 4), so no double is needed.
        const auto whole = static_cast<int> (delay);
        const auto up = whole + static_cast<int> (static_cast<float> (whole) < delay);
        return { (writePosition - up) & mask, static_cast<float> (up) - delay };
    }

    ReadPoint (int position, float fraction) noexcept
        : i0 ((position - 1) & mask), i1 (position), i2 ((position + 1) & mask), i3 ((position + 2) & mask), f (fraction)
    {
    }

    float read (const Lane& ring) const noexcept { return catmullRom (ring[i0], ring[i1], ring[i2], ring[i3], f); }

    /** All four lanes at once: wet 0, wet others, dry 0, dry others. */
    Quad readFrames (const float* frames) const noexcept
    {
        const auto at = [frames] (int position) { return Quad::loadUnaligned (frames + lanes * static_cast<size_t> (position)); };
        return catmullRom (at (i0), at (i1), at (i2), at (i3), Quad (f));
    }

    // Four-point Catmull-Rom, on single samples or on Quads lane by lane.
    template <typename T>
    static T catmullRom (T a, T b, T c, T d, T f) noexcept
    {
        return b + T (0.5f) * f * (c - a + f * (T (2.0f) * a - T (5.0f) * b + T (4.0f) * c - d + f * (T (3.0f) * (b - c) + d - a)));
    }
};

namespace
{
// Each phase moves on by its increment and wraps into 0 .. 2 pi.
Quad advancePhases (Quad phases, Quad increments) noexcept
{
    const auto advanced = phases + increments;
    return advanced - selectIfGreater (advanced, Quad (twoPi), Quad (twoPi), Quad (0.0f));
}
} // namespace

TapeModule::TapeModule()
{
    shapeMadeFor.fill (std::numeric_limits<float>::quiet_NaN()); // nothing made yet
}

TapeModule::Smoothing TapeModule::smoothingAt (double rate) noexcept
{
    return { stepAtRate (0.00006f, rate), stepAtRate (0.06f, rate), stepAtRate (0.0004f, rate), stepAtRate (0.02f, rate) };
}

void TapeModule::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = spec.sampleRate;
    smoothing = smoothingAt (sampleRate);
    shapeMadeFor.fill (std::numeric_limits<float>::quiet_NaN()); // made for another rate
    rings.assign (lanes * static_cast<size_t> (ringSize), 0.0f);

    // Changes ramp over 20 ms, except that a large change of the pitch modulation's depth
    // takes up to 100 ms: wow alone can move the read position by 2 % of a second, and in
    // 20 ms that would be a pitch swoop of more than an octave.
    const auto rampLength = static_cast<int> (std::floor (0.02 * sampleRate));
    const auto fullDepthLength = static_cast<float> (0.1 * sampleRate);
    saturationRamp.reset (rampLength);
    wearRamp.reset (rampLength);
    for (auto* r : { &wowRamp, &flutterRamp, &fluxRamp })
        r->reset (rampLength, fullDepthLength / 100.0f);
    depthRamp.reset (rampLength, fullDepthLength);

    reset();
}

void TapeModule::reset() noexcept
{
    std::fill (rings.begin(), rings.end(), 0.0f);
    writePosition = 0;
    wowPhase1 = wowPhase2 = flutterPhase1 = flutterPhase2 = 0.0f;
    drift = flutterNoise = scrape = HeldRandom {};
    dropoutGain = dropoutTarget = 1.0f;
    dropoutCounter = 0;
    wearState = {};
    settleRamps();
    freshStart = true;
}

void TapeModule::settleRamps() noexcept
{
    saturationRamp.setCurrentAndTargetValue (saturation);
    wowRamp.setCurrentAndTargetValue (wow);
    flutterRamp.setCurrentAndTargetValue (flutter);
    wearRamp.setCurrentAndTargetValue (wear);
    fluxRamp.setCurrentAndTargetValue (flux);
    depthRamp.setCurrentAndTargetValue (depthScale);
}

int TapeModule::getBaseDelay() const noexcept
{
    return static_cast<int> (0.022 * sampleRate + 0.5);
}

float TapeModule::uniform() noexcept
{
    return std::min (random.nextFloat(), 0.9999999f);
}

TapeModule::Saturation TapeModule::Saturation::at (float rampValue) noexcept
{
    const auto s = juce::jlimit (0.0f, 100.0f, rampValue) * 0.01f;
    Saturation sat;
    sat.g = std::pow (10.0f, 0.3f * std::pow (s, 1.2f));
    sat.o = std::pow (std::max (sat.g, 1.0f), 0.4f);
    sat.p = std::pow (s, 0.6f);
    return sat;
}

void TapeModule::setWear (Shape& shape, float value) const noexcept
{
    const auto fs = static_cast<float> (sampleRate);
    shape.wearAmount = juce::jlimit (0.0f, 100.0f, value) / 100.0f;
    shape.wearCoefficient = std::exp (-twoPi * (20000.0f - 17500.0f * shape.wearAmount) / fs);
    shape.dropoutDepth = 0.45f * shape.wearAmount * shape.wearAmount;
}

void TapeModule::setSpeeds (Shape& shape, float wowValue, float flutterValue, float fluxValue) const noexcept
{
    const auto fs = static_cast<float> (sampleRate);
    const auto fluxAmount = juce::jlimit (0.0f, 100.0f, fluxValue) / 100.0f;
    const auto wowDepth = std::min (1.0f, juce::jlimit (0.0f, 100.0f, wowValue) / 100.0f + 0.45f * fluxAmount);
    const auto flutterDepth = std::min (1.0f, juce::jlimit (0.0f, 100.0f, flutterValue) / 100.0f + 0.45f * fluxAmount);

    shape.fluxAmount = fluxAmount;
    shape.a1 = 0.012f * wowDepth * fs;
    shape.a2 = 0.0045f * wowDepth * fs;
    shape.a3 = 0.0015f * flutterDepth * fs;
    shape.a4 = 0.0007f * flutterDepth * fs;
    shape.wowIncrement1 = twoPi * wowRate1 * (1.0f + 0.35f * fluxAmount) / fs;
    shape.wowIncrement2 = twoPi * wowRate2 * (1.0f + 0.55f * fluxAmount) / fs;
    shape.jitter1 = 0.35f * fluxAmount;
    shape.jitter2 = 0.55f * fluxAmount;
    shape.driftRange = 0.7f * fluxAmount + 0.3f;
}

TapeModule::Shape TapeModule::currentShape() noexcept
{
    // Called every block: the powers are worked out again only when a ramp has moved.
    const std::array<float, 6> values { saturationRamp.getCurrentValue(), wearRamp.getCurrentValue(), wowRamp.getCurrentValue(),
                                        flutterRamp.getCurrentValue(), fluxRamp.getCurrentValue(), depthRamp.getCurrentValue() };
    if (values == shapeMadeFor)
        return madeShape;

    Shape shape;
    shape.sat = Saturation::at (values[0]);
    setWear (shape, values[1]);
    setSpeeds (shape, values[2], values[3], values[4]);
    shape.depth = juce::jlimit (0.0f, 1.0f, values[5]);
    madeShape = shape;
    shapeMadeFor = values;
    return shape;
}

void TapeModule::advanceRamps (Shape& shape) noexcept
{
    // Only what a moving ramp drives is worked out again.
    if (saturationRamp.isSmoothing())
        shape.sat = Saturation::at (saturationRamp.getNextValue());

    if (wearRamp.isSmoothing())
        setWear (shape, wearRamp.getNextValue());

    if (wowRamp.isSmoothing() || flutterRamp.isSmoothing() || fluxRamp.isSmoothing())
        setSpeeds (shape, wowRamp.getNextValue(), flutterRamp.getNextValue(), fluxRamp.getNextValue());

    if (depthRamp.isSmoothing())
        shape.depth = juce::jlimit (0.0f, 1.0f, depthRamp.getNextValue());
}

bool TapeModule::isRampMoving() const noexcept
{
    return saturationRamp.isSmoothing() || wowRamp.isSmoothing() || flutterRamp.isSmoothing() || wearRamp.isSmoothing()
           || fluxRamp.isSmoothing() || depthRamp.isSmoothing();
}

bool TapeModule::isQuiet() const noexcept
{
    // A scrape or a dropout still on its way back would jump to nothing in the plain delay.
    return saturation == 0.0f && wow == 0.0f && flutter == 0.0f && wear == 0.0f && flux == 0.0f && ! isRampMoving()
           && std::abs (scrape.smoothed) < quietScrape && std::abs (1.0f - dropoutGain) < quietDropout;
}

void TapeModule::process (const juce::dsp::AudioBlock<float>& wet) noexcept
{
    process (wet, nullptr);
}

void TapeModule::processQuiet (const juce::dsp::AudioBlock<float>& wet, const juce::dsp::AudioBlock<float>* dry) noexcept
{
    const auto delay = getBaseDelay();
    const auto numChannels = wet.getNumChannels();

    for (size_t i = 0; i < wet.getNumSamples(); ++i)
    {
        const auto readPosition = (writePosition - delay) & mask;

        for (size_t ch = 0; ch < numChannels; ++ch)
        {
            const Lane w { rings.data(), ch == 0 ? wet0 : wetOthers };
            w[writePosition] = wet.getSample (static_cast<int> (ch), static_cast<int> (i));
            wet.setSample (static_cast<int> (ch), static_cast<int> (i), w[readPosition]);

            if (dry != nullptr && ch < dry->getNumChannels())
            {
                const Lane d { rings.data(), ch == 0 ? dry0 : dryOthers };
                d[writePosition] = dry->getSample (static_cast<int> (ch), static_cast<int> (i));
                dry->setSample (static_cast<int> (ch), static_cast<int> (i), d[readPosition]);
            }
        }

        writePosition = (writePosition + 1) & mask;
    }
}

void TapeModule::process (const juce::dsp::AudioBlock<float>& wet, const juce::dsp::AudioBlock<float>* dry) noexcept
{
    if (rings.empty() || wet.getNumChannels() == 0 || wet.getNumSamples() == 0)
        return;

    // Nothing has been heard since the reset, so there is nothing to glide from.
    if (freshStart)
        settleRamps();
    freshStart = false;

    saturationRamp.setTargetValue (saturation);
    wowRamp.setTargetValue (wow);
    flutterRamp.setTargetValue (flutter);
    wearRamp.setTargetValue (wear);
    fluxRamp.setTargetValue (flux);
    depthRamp.setTargetValue (depthScale);

    if (isQuiet())
    {
        processQuiet (wet, dry);
        return;
    }

    const auto fs = static_cast<float> (sampleRate);
    const bool moving = isRampMoving();
    auto shape = currentShape();

    const auto baseDelay = getBaseDelay();
    const auto excursion = static_cast<float> (std::max (baseDelay - 8, 0));

    const auto driftHold = static_cast<int> (0.5 * sampleRate);
    const auto noiseHold = static_cast<int> (0.012 * sampleRate);
    const auto dropoutHold = static_cast<int> (0.025 * sampleRate);
    const auto scrapeMinimum = static_cast<int> (0.06 * sampleRate);
    const auto scrapeRandomRange = std::max (1, static_cast<int> (0.14 * sampleRate));

    const auto numChannels = wet.getNumChannels();
    const auto dryChannels = dry != nullptr ? dry->getNumChannels() : 0;

    // A stereo block is read back a chunk at a time, after the chunk's input is written: safe
    // while the furthest read stays behind everything the chunk writes.
    const bool stereoChunks = numChannels == 2 && 2 * baseDelay + static_cast<int> (StereoChunk::capacity) + 4 < ringSize;
    StereoChunk chunk;

    // The four oscillators side by side, in the order their sines are summed: flutter 2,
    // flutter 1, wow 1, wow 2. Wow runs at its set speeds; the flutter's speed wobbles with
    // the noise. In lanes without a flutter the speed is 0 and the wow increment is added to it.
    auto phases = Quad (flutterPhase2, flutterPhase1, wowPhase1, wowPhase2);
    const Quad flutterSpeeds (twoPi * flutterRate2, twoPi * flutterRate1, 0.0f, 0.0f);
    const auto jittersOf = [] (const Shape& s) { return Quad (s.jitter2, s.jitter1, 0.0f, 0.0f); };
    const auto wowIncrementsOf = [] (const Shape& s) { return Quad (0.0f, 0.0f, s.wowIncrement1, s.wowIncrement2); };
    auto jitters = jittersOf (shape);
    auto wowIncrements = wowIncrementsOf (shape);

    for (size_t i = 0; i < wet.getNumSamples(); ++i)
    {
        if (moving)
        {
            advanceRamps (shape);
            jitters = jittersOf (shape);
            wowIncrements = wowIncrementsOf (shape);
        }

        if (drift.counter < driftHold)
            ++drift.counter;
        else
        {
            drift.target = (uniform() - 0.5f) * 2.0f * shape.driftRange;
            drift.counter = 0;
        }
        drift.smoothed += (drift.target - drift.smoothed) * smoothing.drift;

        if (flutterNoise.counter < noiseHold)
            ++flutterNoise.counter;
        else
        {
            flutterNoise.target = (uniform() - 0.5f) * 2.0f;
            flutterNoise.counter = 0;
        }
        flutterNoise.smoothed += (flutterNoise.target - flutterNoise.smoothed) * smoothing.flutterNoise;

        const auto n = Quad (flutterNoise.smoothed);
        phases = advancePhases (phases, flutterSpeeds * (Quad (1.0f) + n * jitters) / Quad (fs) + wowIncrements);

        if (scrape.counter > 1)
            --scrape.counter;
        else
        {
            scrape.counter = scrapeMinimum + random.nextInt (scrapeRandomRange);
            scrape.target = (uniform() - 0.5f) * 2.0f * shape.fluxAmount * 0.0035f * fs;
        }
        scrape.smoothed += (scrape.target - scrape.smoothed) * smoothing.scrape;

        if (dropoutCounter > 1)
            --dropoutCounter;
        else
        {
            dropoutTarget = 1.0f - shape.dropoutDepth * uniform();
            dropoutCounter = dropoutHold;
        }
        dropoutGain += (dropoutTarget - dropoutGain) * smoothing.dropout;

        alignas (16) float sines[4];
        fullTurnSine (phases).store (sines);
        const auto modulation = (shape.a4 * sines[0] + shape.a3 * sines[1] + 0.4f * shape.a1 * drift.smoothed
                                 + shape.a1 * sines[2] + 0.7f * shape.a2 * sines[3] + scrape.smoothed)
                                * shape.depth;
        const auto m = juce::jlimit (-excursion, excursion, modulation);
        const auto point = ReadPoint::behind (writePosition, juce::jlimit (4.0f, 16380.0f, static_cast<float> (baseDelay) + m));

        if (stereoChunks)
        {
            if (moving)
                chunk.queueShape (shape);
            chunk.queue (i, writePosition, point, dropoutGain);
            if (chunk.length == StereoChunk::capacity)
                flushStereoChunk (wet, dry, dryChannels, chunk, moving ? nullptr : &shape);
        }
        else
            for (size_t ch = 0; ch < numChannels; ++ch)
                processChannelSample (wet, dry, dryChannels, ch, i, point, shape, shape.sat.apply (writeAndRead (wet, ch, i, point)));

        writePosition = (writePosition + 1) & mask;
    }

    alignas (16) float phaseValues[4];
    phases.store (phaseValues);
    flutterPhase2 = phaseValues[0];
    flutterPhase1 = phaseValues[1];
    wowPhase1 = phaseValues[2];
    wowPhase2 = phaseValues[3];

    if (stereoChunks)
        flushStereoChunk (wet, dry, dryChannels, chunk, moving ? nullptr : &shape);
}

void TapeModule::StereoChunk::queue (size_t i, int writePosition, const ReadPoint& point, float dropoutGain) noexcept
{
    if (length == 0)
    {
        start = i;
        firstWrite = writePosition;
    }

    position[length] = point.i1;
    fraction[length] = point.f;
    gain[length] = dropoutGain;
    ++length;
}

void TapeModule::StereoChunk::queueShape (const Shape& shape) noexcept
{
    // For the sample queue() adds next.
    drive[length] = shape.sat.g;
    level[length] = shape.sat.o;
    blend[length] = shape.sat.p;
    wearAmount[length] = shape.wearAmount;
    wearCoefficient[length] = shape.wearCoefficient;
}

void TapeModule::StereoChunk::fillShape (const Shape& shape) noexcept
{
    std::fill_n (drive.begin(), length, shape.sat.g);
    std::fill_n (level.begin(), length, shape.sat.o);
    std::fill_n (blend.begin(), length, shape.sat.p);
    std::fill_n (wearAmount.begin(), length, shape.wearAmount);
    std::fill_n (wearCoefficient.begin(), length, shape.wearCoefficient);
}

void TapeModule::writeStereoChunk (const juce::dsp::AudioBlock<float>& wet, const juce::dsp::AudioBlock<float>* dry, size_t dryChannels,
                                   const StereoChunk& chunk) noexcept
{
    const auto* wetLeft = wet.getChannelPointer (0) + chunk.start;
    const auto* wetRight = wet.getChannelPointer (1) + chunk.start;
    const auto* dryLeft = dryChannels > 0 ? dry->getChannelPointer (0) + chunk.start : nullptr;
    const auto* dryRight = dryChannels > 1 ? dry->getChannelPointer (1) + chunk.start : nullptr;

    for (size_t n = 0; n < chunk.length; ++n)
    {
        auto* frame = rings.data() + lanes * static_cast<size_t> ((chunk.firstWrite + static_cast<int> (n)) & mask);
        frame[wet0] = wetLeft[n];
        frame[wetOthers] = wetRight[n];
        if (dryLeft != nullptr)
            frame[dry0] = dryLeft[n];
        if (dryRight != nullptr)
            frame[dryOthers] = dryRight[n];
    }
}

void TapeModule::flushStereoChunk (const juce::dsp::AudioBlock<float>& wet, const juce::dsp::AudioBlock<float>* dry, size_t dryChannels,
                                   StereoChunk& chunk, const Shape* steadyShape) noexcept
{
    const auto length = chunk.length;
    if (length == 0)
        return;

    writeStereoChunk (wet, dry, dryChannels, chunk);
    if (steadyShape != nullptr)
        chunk.fillShape (*steadyShape);
    chunk.length = 0;

    // Every ring's read-back of each sample at once: wet 0, wet others, dry 0, dry others.
    alignas (16) std::array<std::array<float, StereoChunk::capacity>, lanes> readBack;
    for (size_t n = 0; n < length; ++n)
    {
        alignas (16) std::array<float, lanes> frame;
        const ReadPoint point (chunk.position[n], chunk.fraction[n]);
        point.readFrames (rings.data()).store (frame.data());
        for (size_t l = 0; l < lanes; ++l)
            readBack[l][n] = frame[l];
    }

    for (size_t ch = 0; ch < 2; ++ch)
    {
        auto& y = readBack[ch];

        // The saturation four samples at a time, as Saturation::apply() works it out for one.
        size_t n = 0;
        for (; n + 4 <= length; n += 4)
        {
            const auto x = Quad::load (y.data() + n);
            const auto g = Quad::load (chunk.drive.data() + n);
            const auto o = Quad::load (chunk.level.data() + n);
            const auto p = Quad::load (chunk.blend.data() + n);
            const auto v = g * x;
            const auto shaped = (tanhQuad (v) - Quad (0.1f) * tanhQuad (v * v)) / o * p + x * (Quad (1.0f) - p);
            shaped.store (y.data() + n);
        }
        for (; n < length; ++n)
        {
            Saturation sat;
            sat.g = chunk.drive[n];
            sat.o = chunk.level[n];
            sat.p = chunk.blend[n];
            y[n] = sat.apply (y[n]);
        }

        if (ch < dryChannels)
            std::copy_n (readBack[2 + ch].begin(), length, dry->getChannelPointer (ch) + chunk.start);
    }

    // The wear's one-pole on both channels in one loop, so their chains overlap.
    auto* left = wet.getChannelPointer (0) + chunk.start;
    auto* right = wet.getChannelPointer (1) + chunk.start;
    auto leftState = wearState[0], rightState = wearState[1];
    const auto wearSample = [] (float value, float& state, float k, float amount) {
        state = value * (1.0f - k) + state * k;
        return state * amount + value * (1.0f - amount);
    };

    for (size_t n = 0; n < length; ++n)
    {
        auto l = readBack[0][n], r = readBack[1][n];
        if (chunk.wearAmount[n] > 0.0f)
        {
            l = wearSample (l, leftState, chunk.wearCoefficient[n], chunk.wearAmount[n]);
            r = wearSample (r, rightState, chunk.wearCoefficient[n], chunk.wearAmount[n]);
        }
        left[n] = l * chunk.gain[n];
        right[n] = r * chunk.gain[n];
    }

    wearState[0] = leftState;
    wearState[1] = rightState;
}

float TapeModule::writeAndRead (const juce::dsp::AudioBlock<float>& wet, size_t ch, size_t i, const ReadPoint& point) noexcept
{
    const Lane w { rings.data(), ch > 0 ? wetOthers : wet0 };
    w[writePosition] = wet.getChannelPointer (ch)[i];
    return point.read (w);
}

void TapeModule::processChannelSample (const juce::dsp::AudioBlock<float>& wet, const juce::dsp::AudioBlock<float>* dry, size_t dryChannels,
                                       size_t ch, size_t i, const ReadPoint& point, const Shape& shape, float saturated) noexcept
{
    const auto others = ch > 0;
    auto y = saturated;

    if (shape.wearAmount > 0.0f)
    {
        auto& state = wearState[others ? 1 : 0];
        state = y * (1.0f - shape.wearCoefficient) + state * shape.wearCoefficient;
        y = state * shape.wearAmount + y * (1.0f - shape.wearAmount);
    }

    wet.getChannelPointer (ch)[i] = y * dropoutGain;

    if (ch < dryChannels)
    {
        const Lane r { rings.data(), others ? dryOthers : dry0 };
        auto* dryData = dry->getChannelPointer (ch);
        r[writePosition] = dryData[i];
        dryData[i] = point.read (r);
    }
}
} // namespace Vexoran
