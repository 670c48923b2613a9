/*
 * Tests of DrumBussModule under setting changes and odd input. A move of any single control during
 * a steady sine must neither kink the waveform nor produce more high-frequency energy than either
 * setting makes when held. Renders with every section on must not depend on the block size. One
 * enormous sample must leave no trace a second later. A half-wet, half-dry mix of a light drive
 * must not comb. render drives the module block by block, applies the move at a block boundary and
 * high-passes channel 0 at 8 kHz so clicks stand out. The rate-parameterised suites run at 44.1,
 * 48 and 96 kHz.
 */
#include "dsp/DrumBussModule.h"
#include "dsp/DrumBussTestSupport.h"

#include <functional>
#include <gtest/gtest.h>

using namespace Vexoran;
using namespace Vexoran::Testing::DrumBuss;

namespace
{
using Setting = std::function<void (DrumBussModule&)>;

// The move time is rounded down to a multiple of this block size.
constexpr int blockSize = 64;
// The move comes 0.3 s in, and the output is watched for 0.2 s after it, giving 0.5 s renders.
constexpr double moveSeconds = 0.3;
constexpr double watchSeconds = 0.2;
// A 4th-order high-pass at 8 kHz leaves a clean 200 Hz sine far below this; a click does not.
constexpr double highPassFloor = 1.0e-4;

struct Render
{
    // Processed channel 0.
    Signal output;
    // The same output through the 8 kHz high-pass, where a click shows up and the 200 Hz sine
    // barely does.
    Signal highPassed;
};

// A 200 Hz sine at 0.4 through the module; `move` (if any) is applied at moveSeconds, at a
// block boundary, as the processor would apply a new setting.
Render render (double sampleRate, const Setting& setup, const Setting& move)
{
    DrumBussModule module;
    prepare (module, sampleRate, blockSize);
    // Setup runs before any audio, so the starting setting is in force from the first sample.
    setup (module);

    // At 48 kHz this is 24000 samples.
    const auto length = static_cast<size_t> ((moveSeconds + watchSeconds) * sampleRate);
    // Integer division rounds down to a block start. At 44.1 kHz, 13230 becomes 206 × 64 = 13184;
    // at 48 kHz, 14400 is already a multiple of 64.
    const auto moveAt = static_cast<size_t> (moveSeconds * sampleRate) / blockSize * blockSize;
    auto input = sine (200.0, sampleRate, 0.4f, length);
    // Both channels get the same sine; only the left one is analysed.
    Signal right = input;
    std::vector<float*> pointers { input.data(), right.data() };

    for (size_t start = 0; start < length; start += blockSize)
    {
        // An exact match works because start advances by blockSize and moveAt is a multiple of it.
        // An empty move (the default-constructed function) applies nothing.
        if (start == moveAt && move)
            move (module);
        const auto n = std::min (static_cast<size_t> (blockSize), length - start);
        // Processed in place, so input ends up holding the module's output.
        module.process (juce::dsp::AudioBlock<float> (pointers.data(), 2, start, n));
    }

    // The filter is prepared fresh for each render, so every output starts from the same filter
    // state.
    juce::dsp::LinkwitzRileyFilter<float> highPass;
    highPass.setType (juce::dsp::LinkwitzRileyFilterType::highpass);
    highPass.prepare ({ sampleRate, 512, 1 });
    highPass.setCutoffFrequency (8000.0f);

    Signal filtered (length);
    // Run sample by sample on channel 0 only.
    for (size_t i = 0; i < length; ++i)
        filtered[i] = highPass.processSample (0, input[i]);

    return { input, filtered };
}

double largestSecondDifference (const Signal& s, size_t from, size_t to)
{
    double largest = 0.0;
    // Starts at 1 or later so that i − 1 is valid, and stops at to − 2 so that i + 1 stays below
    // to.
    for (size_t i = std::max<size_t> (from, 1); i + 1 < to; ++i)
        largest = std::max (largest, std::abs (static_cast<double> (s[i + 1]) - 2.0 * s[i] + s[i - 1]));
    return largest;
}

double peak (const Signal& s, size_t from, size_t to)
{
    double largest = 0.0;
    for (size_t i = from; i < to; ++i)
        largest = std::max (largest, static_cast<double> (std::abs (s[i])));
    return largest;
}

// before runs at setup and move at the move boundary; name labels the failure messages.
struct Transition
{
    const char* name;
    Setting before, move;
};

// Leaves the module at its defaults.
const Setting nothing = [] (DrumBussModule&) {};

// Most controls are moved in both directions, because turning a stage on and turning it off take
// different paths.
std::vector<Transition> transitions()
{
    return {
        { "Transients 0 -> 10", nothing, [] (DrumBussModule& m) { m.transients = 10.0f; } },
        { "Transients 10 -> 0", [] (DrumBussModule& m) { m.transients = 10.0f; }, [] (DrumBussModule& m) { m.transients = 0.0f; } },
        { "Damp 20000 -> 10000", nothing, [] (DrumBussModule& m) { m.setDamp (10000.0f); } },
        { "Damp 10000 -> 20000", [] (DrumBussModule& m) { m.setDamp (10000.0f); }, [] (DrumBussModule& m) { m.setDamp (20000.0f); } },
        { "Boom Amount 0 -> 40", nothing, [] (DrumBussModule& m) { m.boomAmount = 40.0f; } },
        { "Boom Amount 40 -> 0", [] (DrumBussModule& m) { m.boomAmount = 40.0f; }, [] (DrumBussModule& m) { m.boomAmount = 0.0f; } },
        { "Crunch 0 -> 30", nothing, [] (DrumBussModule& m) { m.crunch = 30.0f; } },
        { "Crunch 30 -> 0", [] (DrumBussModule& m) { m.crunch = 30.0f; }, [] (DrumBussModule& m) { m.crunch = 0.0f; } },
        { "Boom Solo on", [] (DrumBussModule& m) { m.boomAmount = 40.0f; }, [] (DrumBussModule& m) { m.boomSolo = true; } },
        { "Boom Solo off", [] (DrumBussModule& m) { m.boomAmount = 40.0f; m.boomSolo = true; }, [] (DrumBussModule& m) { m.boomSolo = false; } },
        { "Drive 50 -> 0", [] (DrumBussModule& m) { m.driveMode = DriveStage::soft; m.setDrive (50.0f); }, [] (DrumBussModule& m) { m.setDrive (0.0f); } },
        { "Drive 0 -> 50", [] (DrumBussModule& m) { m.driveMode = DriveStage::soft; }, [] (DrumBussModule& m) { m.setDrive (50.0f); } },
        // A new curve crossfades with the old one; Hard brings its pre-shelf in under the fade.
        { "Drive Mode Soft -> Hard", [] (DrumBussModule& m) { m.driveMode = DriveStage::soft; m.setDrive (60.0f); }, [] (DrumBussModule& m) { m.driveMode = DriveStage::hard; } },
        { "Drive Mode Hard -> Soft", [] (DrumBussModule& m) { m.driveMode = DriveStage::hard; m.setDrive (60.0f); }, [] (DrumBussModule& m) { m.driveMode = DriveStage::soft; } },
        { "Drive Mode Medium -> Thick Tube", [] (DrumBussModule& m) { m.driveMode = DriveStage::medium; m.setDrive (100.0f); }, [] (DrumBussModule& m) { m.driveMode = DriveStage::thickTube; } },
        // The whole sweep of the knob lands in one block; the amount's own ramp must glide it.
        { "Comp Amount 0 -> 100", nothing, [] (DrumBussModule& m) { m.compressionAmount = 100.0f; } },
        { "Comp Amount 100 -> 20", [] (DrumBussModule& m) { m.compressionAmount = 100.0f; }, [] (DrumBussModule& m) { m.compressionAmount = 20.0f; } },
    };
}
} // namespace

class DrumBussTransitions : public testing::TestWithParam<double>
{
};

// Every move of a single control on a steady sine is smooth: no sample-to-sample kink a
// clean sine does not have, and no burst of high frequencies that neither setting makes
// when held.
TEST_P (DrumBussTransitions, SingleMovesNeitherClickNorBurst)
{
    const auto sampleRate = GetParam();

    for (const auto& t : transitions())
    {
        // Three renders per case: moved changes the setting mid-stream, old holds the starting
        // setting throughout, and held applies both settings at setup so the new one is in force
        // from the start.
        const auto moved = render (sampleRate, t.before, t.move);
        const auto old = render (sampleRate, t.before, {});
        const auto held = render (sampleRate, [&t] (DrumBussModule& m) { t.before (m); t.move (m); }, {});

        // The window opens 10 ms before the move. At 48 kHz it runs from sample 13920, with the
        // move at 14400.
        const auto from = static_cast<size_t> ((moveSeconds - 0.01) * sampleRate);
        const auto to = moved.output.size();

        EXPECT_LT (largestSecondDifference (moved.output, from, to), 0.01) << t.name << " at " << sampleRate;

        // The steady reference is the larger high-frequency peak of the two held renders. The 1e-4
        // floor keeps a near-silent reference from inflating the ratio.
        const auto steady = std::max ({ peak (old.highPassed, from, to), peak (held.highPassed, from, to), highPassFloor });
        // 6 dB lets the moved render's high-frequency peak reach about twice the steady one.
        EXPECT_LE (decibels (peak (moved.highPassed, from, to) / steady), 6.0) << t.name << " at " << sampleRate;
    }
}

INSTANTIATE_TEST_SUITE_P (DrumBussRates, DrumBussTransitions, testing::Values (44100.0, 48000.0, 96000.0));

namespace
{
// Puts every section at a non-default value, so block-size and spike tests pass through all of
// them at once.
void everySectionOn (DrumBussModule& m)
{
    m.compressionAmount = 80.0f;
    m.transients = 40.0f;
    m.driveMode = DriveStage::thickTube;
    m.setDrive (60.0f);
    m.crunch = 50.0f;
    m.setDamp (8000.0f);
    m.boomAmount = 60.0f;
    m.setBoomFrequency (55.0f);
    m.setBoomDecay (70.0f);
}

// Kick (a falling 60 Hz sine), snare (a noise burst) and hat (short noise), four beats a second.
Signal drumLoop (double sampleRate, size_t length)
{
    Signal s (length, 0.0f);
    juce::Random random (9);
    // A quarter-second beat: 12000 samples at 48 kHz.
    const auto beat = static_cast<size_t> (0.25 * sampleRate);

    for (size_t i = 0; i < length; ++i)
    {
        // t restarts at every beat, so each hit decays from its own onset.
        const auto t = static_cast<double> (i % beat) / sampleRate;
        // Odd beats are snare; even beats are kick plus hat.
        const bool snare = (i / beat) % 2 == 1;
        // The phase is 2π·60·t·(1 + e^(−t/0.02)), so the pitch starts near 120 Hz and falls toward
        // 60 Hz while the level decays with an 80 ms constant.
        const auto kick = snare ? 0.0 : 0.7 * std::exp (-t / 0.08) * std::sin (twoPi * 60.0 * t * (1.0 + std::exp (-t / 0.02)));
        // A noise value is drawn for every sample, whichever drum plays, so the loop is the same
        // for any length prefix.
        const auto noise = random.nextFloat() * 2.0f - 1.0f;
        // The snare is 0.5 with a 50 ms decay; the hat is 0.15 with a 10 ms decay.
        const auto hit = (snare ? 0.5 * std::exp (-t / 0.05) : 0.15 * std::exp (-t / 0.01)) * noise;
        s[i] = static_cast<float> (kick + hit);
    }

    return s;
}
} // namespace

TEST (DrumBussModule, RendersDoNotDependOnTheBlockSize)
{
    constexpr double sampleRate = 48000.0;
    // One second at 48 kHz.
    const auto input = drumLoop (sampleRate, 48000);

    // Each size gets a fresh module, so no state carries between renders.
    const auto renderWith = [&input] (int size) {
        DrumBussModule module;
        prepare (module, sampleRate, size);
        everySectionOn (module);
        return process (module, { input, input }, size).front();
    };

    const auto reference = renderWith (512);
    // 1 is the extreme case, 7 does not divide the signal length, and 4096 is larger than the
    // reference's 512.
    for (const auto size : { 1, 7, 4096 })
    {
        const auto output = renderWith (size);
        auto largest = 0.0;
        for (size_t i = 0; i < input.size(); ++i)
            largest = std::max (largest, static_cast<double> (std::abs (output[i] - reference[i])));
        EXPECT_LT (largest, 1.0e-6) << "blocks of " << size;
    }
}

TEST (DrumBussModule, OneHugeSampleIsForgottenWithinASecond)
{
    constexpr double sampleRate = 48000.0;
    // Two seconds, so a full second remains after the spike.
    const auto clean = drumLoop (sampleRate, 96000);

    // Two spike sizes, each with drive off and on.
    for (const auto huge : { 1.0e30f, 1.0e10f })
        for (const auto drive : { 0.0f, 60.0f })
        {
            auto spiked = clean;
            // The spike sits at 0.5 s.
            spiked[24000] = huge;

            // The clean and spiked inputs go through identical renders, so any difference comes
            // from the spike.
            const auto renderOf = [drive] (const Signal& input) {
                DrumBussModule module;
                prepare (module, sampleRate);
                everySectionOn (module);
                module.setDrive (drive);
                return process (module, { input, input }).front();
            };

            const auto a = renderOf (clean);
            const auto b = renderOf (spiked);

            auto largest = 0.0;
            // Compared from one second after the spike to the end, which is samples 72000 to
            // 95999.
            for (size_t i = 24000 + 48000; i < clean.size(); ++i)
                largest = std::max (largest, static_cast<double> (std::abs (a[i] - b[i])));
            EXPECT_LT (largest, 1.0e-3) << huge << " with drive " << drive;
        }
}

class DrumBussDryPhase : public testing::TestWithParam<double>
{
};

// Half wet, half dry of a near-transparent drive must add up as if both paths were in phase:
// the dry path follows the oversampler and the DC blocker's phase, but keeps its level (the wet
// path's DC blocker cuts below 40 Hz, and with the band stage its damp low-pass sits at 20 kHz).
TEST_P (DrumBussDryPhase, HalfMixOfATransparentSettingDoesNotComb)
{
    const auto sampleRate = GetParam();
    // The highest test frequency is 18 kHz at 44.1 kHz and 0.45·fs otherwise: 21.6 kHz at 48 kHz
    // and 43.2 kHz at 96 kHz.
    const auto top = sampleRate < 45000.0 ? 18000.0 : 0.45 * sampleRate;

    for (const bool bandStage : { false, true })
        for (const auto frequency : { 20.0, 50.0, 150.0, 1000.0, 6000.0, 12000.0, top })
        {
            DrumBussModule module;
            prepare (module, sampleRate, blockSize);
            module.driveMode = DriveStage::soft;
            module.setDrive (5.0f);
            // A non-zero but negligible transients amount is how this case puts the band stage in
            // the path.
            if (bandStage)
                module.transients = 1.0e-6f;

            // The first 0.25 s is left for settling, and the next 0.25 s is measured. That span
            // holds whole periods of every test frequency; for example 20 Hz gives 5 periods.
            const auto settle = static_cast<size_t> (0.25 * sampleRate);
            const auto length = settle + static_cast<size_t> (0.25 * sampleRate);
            auto input = sine (frequency, sampleRate, 0.01f, length);
            auto wet = input;
            const auto latency = static_cast<size_t> (module.getLatencyInSamples());
            Signal dry (length, 0.0f);
            // dry is pre-filled with the input delayed by the module's latency, and its first
            // latency samples stay zero.
            std::copy (input.begin(), input.end() - static_cast<long> (latency), dry.begin() + static_cast<long> (latency));

            // As the processor does: each block, the wet through the module, then the undelayed
            // dry handed over, then the delayed dry matched.
            for (size_t start = 0; start < length; start += blockSize)
            {
                const auto size = std::min (static_cast<size_t> (blockSize), length - start);
                float* wetChannel = wet.data();
                float* dryChannel = dry.data();
                const float* inputChannel = input.data();
                module.process (juce::dsp::AudioBlock<float> (&wetChannel, 1, start, size));
                module.captureDryInput (juce::dsp::AudioBlock<const float> (&inputChannel, 1, start, size));
                module.matchDryPhase (juce::dsp::AudioBlock<float> (&dryChannel, 1, start, size));
            }

            Signal mix (length);
            for (size_t i = 0; i < length; ++i)
                mix[i] = 0.5f * (wet[i] + dry[i]);

            // The measured span is 0.25 s.
            const auto span = length - settle;
            const auto wetLevel = amplitudeAt (wet, settle, span, frequency, sampleRate);
            const auto dryLevel = amplitudeAt (dry, settle, span, frequency, sampleRate);
            const auto mixLevel = amplitudeAt (mix, settle, span, frequency, sampleRate);
            const auto where = std::string (bandStage ? "with" : "without") + " the band stage at " + std::to_string (frequency) + " Hz";
            // Equal levels averaged in phase give 0 dB. A 90° offset would give about −3 dB,
            // because |0.5(A + jA)| = 0.707A.
            EXPECT_NEAR (decibels (mixLevel / (0.5 * (wetLevel + dryLevel))), 0.0, 0.5) << where;
            // The dry path alone must stay within 0.5 dB of the input's 0.01.
            EXPECT_NEAR (decibels (dryLevel / 0.01), 0.0, 0.5) << "dry path " << where;
        }
}

INSTANTIATE_TEST_SUITE_P (DrumBussRates, DrumBussDryPhase, testing::Values (44100.0, 48000.0, 96000.0));
