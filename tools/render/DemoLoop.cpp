/*
 * Synthesises a stereo drum loop that comes out the same every time: synthesiseDemoLoop walks a
 * grid of sixteenth notes and on chosen steps calls kick, snare or hat, each of which mixes a
 * decaying synthetic hit into one shared buffer through Voice::add. The noise voices draw from one
 * seeded juce::Random in step order, so the same bars and tempo give the same samples. The
 * finished loop is then scaled to a fixed peak.
 */
#include "DemoLoop.h"

#include <cmath>
#include <functional>

namespace Vexoran::Render
{
namespace
{
constexpr double pi = 3.14159265358979323846;

// Writes channels 0 and 1, so out must have two channels.
struct Voice
{
    juce::AudioBuffer<float>& out;
    double sampleRate;

    // Hits are added into the buffer, so overlapping hits mix; a hit running past the end is cut
    // there.
    void add (int start, int length, float panLeft, float panRight, const std::function<float (double)>& sample)
    {
        const auto end = std::min (out.getNumSamples(), start + length);
        for (int i = start; i < end; ++i)
        {
            // sample gets the seconds since the hit began and is called once per sample in order,
            // which the callers' running phase and filter state depend on.
            const auto v = sample (static_cast<double> (i - start) / sampleRate);
            out.addSample (0, i, v * panLeft);
            out.addSample (1, i, v * panRight);
        }
    }
};

void kick (Voice& voice, int start)
{
    double phase = 0.0;
    // The pitch falls from 48 + 110 = 158 Hz at the start toward 48 Hz; the phase is summed per
    // sample because the frequency keeps changing.
    voice.add (start, static_cast<int> (0.45 * voice.sampleRate), 0.9f, 0.9f, [&phase, &voice] (double t) {
        const auto frequency = 48.0 + 110.0 * std::exp (-t * 28.0);
        phase += 2.0 * pi * frequency / voice.sampleRate;
        const auto click = std::exp (-t * 900.0) * 0.4;
        return static_cast<float> (std::sin (phase) * std::exp (-t * 7.0) + click);
    });
}

void snare (Voice& voice, int start, juce::Random& random)
{
    double phase = 0.0;
    float noiseState = 0.0f;
    voice.add (start, static_cast<int> (0.3 * voice.sampleRate), 0.62f, 0.68f, [&] (double t) {
        phase += 2.0 * pi * 185.0 / voice.sampleRate;
        const auto noise = random.nextFloat() * 2.0f - 1.0f;
        noiseState = noise - 0.5f * noiseState; // tilt the noise bright
        const auto body = std::sin (phase) * std::exp (-t * 22.0) * 0.55;
        return static_cast<float> (body + noiseState * std::exp (-t * 14.0) * 0.45);
    });
}

void hat (Voice& voice, int start, juce::Random& random, bool open)
{
    float previous = 0.0f;
    // An open hat decays more slowly and lasts 0.35 s against 0.08 s for a closed one.
    const auto decay = open ? 9.0 : 45.0;
    voice.add (start, static_cast<int> ((open ? 0.35 : 0.08) * voice.sampleRate), 0.22f, 0.3f, [&] (double t) {
        const auto noise = random.nextFloat() * 2.0f - 1.0f;
        const auto high = noise - previous; // first difference: a gentle high-pass
        previous = noise;
        return static_cast<float> (high * std::exp (-t * decay) * 0.5);
    });
}
} // namespace

juce::AudioBuffer<float> synthesiseDemoLoop (int bars, double beatsPerMinute)
{
    // At 112 bpm and 48 kHz a sixteenth is 48000 × 60 / 112 / 4 ≈ 6428.57 samples.
    const auto samplesPerSixteenth = demoSampleRate * 60.0 / beatsPerMinute / 4.0;
    const auto steps = bars * 16;
    // The loop plus half a second for the last tails: 4 bars are 64 sixteenths ≈ 411428.6 samples,
    // plus 24000, rounded up to 435429.
    juce::AudioBuffer<float> out (2, static_cast<int> (std::ceil (steps * samplesPerSixteenth + 0.5 * demoSampleRate)));
    out.clear();

    juce::Random random (0x5eed);
    Voice voice { out, demoSampleRate };

    for (int step = 0; step < steps; ++step)
    {
        // Each start is rounded from the step number, so rounding does not accumulate over the
        // loop.
        const auto start = static_cast<int> (std::round (step * samplesPerSixteenth));
        const auto inBar = step % 16;

        // Kicks fall on steps 0, 7 and 10 of each bar, snares on 4 and 12, hats on every even
        // step, the one on step 14 open.
        if (inBar == 0 || inBar == 7 || inBar == 10)
            kick (voice, start);
        if (inBar == 4 || inBar == 12)
            snare (voice, start, random);
        if (inBar % 2 == 0)
            hat (voice, start, random, inBar == 14);
    }

    // Leave headroom: the loop peaks at -3 dBFS.
    const auto peak = out.getMagnitude (0, out.getNumSamples());
    // A silent buffer is left as is; otherwise a peak of 1.4 gives a gain of about 0.505.
    if (peak > 0.0f)
        out.applyGain (0.7071f / peak);

    return out;
}
} // namespace Vexoran::Render
