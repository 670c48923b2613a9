#include "dsp/DrumBussModule.h"
#include "dsp/DrumBussTestSupport.h"

#include <functional>
#include <gtest/gtest.h>

using namespace Vexoran;
using namespace Vexoran::Testing::DrumBuss;

namespace
{
constexpr double fs = 48000.0;

double steadyGainDb (DrumBussModule& module, double frequency)
{
    const size_t settle = 9600, length = 9600;
    const auto output = processStereo (module, sine (frequency, fs, 0.25f, settle + length));
    return decibels (amplitudeAt (output, settle, length, frequency, fs) / 0.25);
}
} // namespace

TEST (DrumBussBandStage, RunsOnlyWhileOneOfItsFeaturesIsInUse)
{
    struct Case
    {
        const char* name;
        std::function<void (DrumBussModule&)> setup;
        bool active;
    };

    const Case cases[] = {
        { "nothing", [] (DrumBussModule&) {}, false },
        { "compressor and drive only", [] (DrumBussModule& m) { m.compressionAmount = 100.0f; m.setDrive (100.0f); }, false },
        { "damp 19000", [] (DrumBussModule& m) { m.setDamp (19000.0f); }, false },
        { "damp 18999", [] (DrumBussModule& m) { m.setDamp (18999.0f); }, true },
        { "crunch", [] (DrumBussModule& m) { m.crunch = 0.5f; }, true },
        { "transients", [] (DrumBussModule& m) { m.transients = -1.0f; }, true },
        { "boom amount", [] (DrumBussModule& m) { m.boomAmount = 1.0f; }, true },
        { "boom solo", [] (DrumBussModule& m) { m.boomSolo = true; }, true },
    };

    for (const auto& c : cases)
    {
        DrumBussModule module;
        prepare (module, fs);
        c.setup (module);
        processStereo (module, noise (0.5f, 512, 1));
        EXPECT_EQ (module.isBandStageActive(), c.active) << c.name;
    }
}

TEST (DrumBussBandStage, StaysActiveUntilRampsAndTheCrunchFadeHaveFinished)
{
    const std::function<void (DrumBussModule&, bool)> features[] = {
        [] (DrumBussModule& m, bool on) { m.transients = on ? 50.0f : 0.0f; },
        [] (DrumBussModule& m, bool on) { m.boomAmount = on ? 50.0f : 0.0f; },
        [] (DrumBussModule& m, bool on) { m.crunch = on ? 50.0f : 0.0f; },
    };

    for (size_t k = 0; k < std::size (features); ++k)
    {
        DrumBussModule module;
        prepare (module, fs, 32);
        features[k] (module, true);
        processStereo (module, noise (0.5f, 4800, 2), 32);

        // Ramps take 960 samples at 48 kHz, the crunch fade 64: still running after the next 32.
        features[k] (module, false);
        processStereo (module, noise (0.5f, 32, 3), 32);
        EXPECT_TRUE (module.isBandStageActive()) << "feature " << k;

        processStereo (module, noise (0.5f, 960, 4), 32);
        processStereo (module, noise (0.5f, 32, 5), 32);
        EXPECT_FALSE (module.isBandStageActive()) << "feature " << k;
    }
}

TEST (DrumBussBandStage, DampLowPassesOnlyAboveTheLowBand)
{
    struct Case
    {
        double frequency, expectedDb, tolerance;
    };

    // A first-order low-pass at 2 kHz (bilinear: -3.01 dB at 2 kHz, -13.06 dB at 8 kHz) on
    // the bands above 150 Hz; a 50 Hz tone lives in the untouched low band.
    for (const auto& c : { Case { 50.0, 0.0, 0.05 }, Case { 2000.0, -3.01, 0.05 }, Case { 8000.0, -13.06, 0.1 } })
    {
        DrumBussModule module;
        prepare (module, fs);
        module.setDamp (2000.0f);
        EXPECT_NEAR (steadyGainDb (module, c.frequency), c.expectedDb, c.tolerance) << c.frequency << " Hz";
    }
}

TEST (DrumBussBandStage, DryPhaseMatchingFollowsTheBandSplit)
{
    // At the crossovers the split turns the phase by 180 degrees: a dry path left as it is
    // would cancel against the wet one, the matched one lines up with it.
    for (const auto frequency : { 150.0, 1000.0, 6000.0 })
    {
        DrumBussModule module;
        prepare (module, fs);
        module.transients = 1.0e-6f; // keeps the band stage running with gains of 1 +- 1e-5

        const size_t length = 19200, settle = 9600;
        const auto input = sine (frequency, fs, 0.5f, length);
        const auto wet = processStereo (module, input);
        ASSERT_TRUE (module.isBandStageActive());

        // The processor delays the dry path by the module's latency before matching it.
        const auto latency = static_cast<size_t> (module.getLatencyInSamples());
        Signal dry (length, 0.0f);
        std::copy (input.begin(), input.end() - static_cast<long> (latency), dry.begin() + static_cast<long> (latency));
        auto matched = dry;
        std::vector<float*> pointers { matched.data() };
        module.matchDryPhase (juce::dsp::AudioBlock<float> (pointers.data(), 1, matched.size()));
        EXPECT_TRUE (module.isMatchingDryPhase());

        Signal matchedError (length), plainError (length);
        for (size_t i = 0; i < length; ++i)
        {
            matchedError[i] = wet[i] - matched[i];
            plainError[i] = wet[i] - dry[i];
        }

        // The damp filter at 20 kHz still turns the phase a little at 6 kHz.
        EXPECT_LT (rms (matchedError, settle, length - settle), 0.12 * rms (wet, settle, length - settle)) << frequency;
        EXPECT_NEAR (rms (matched, settle, length - settle), rms (dry, settle, length - settle), 1.0e-3) << frequency;
        if (frequency != 1000.0)
        {
            EXPECT_GT (rms (plainError, settle, length - settle), 1.5 * rms (wet, settle, length - settle)) << frequency;
        }

        module.stopDryPhaseMatching();
        EXPECT_FALSE (module.isMatchingDryPhase());
        Signal silence (64, 0.0f);
        std::vector<float*> silent { silence.data() };
        module.matchDryPhase (juce::dsp::AudioBlock<float> (silent.data(), 1, silence.size()));
        EXPECT_EQ (*std::max_element (silence.begin(), silence.end()), 0.0f) << "matching states cleared";
    }
}
