#include "dsp/DrumBussModule.h"
#include "dsp/DrumBussTestSupport.h"

#include <gtest/gtest.h>

using namespace Vexoran;
using namespace Vexoran::Testing::DrumBuss;

namespace
{
constexpr double fs = 48000.0;

// Output of the module with only the drive in use; the drive ramp has 0.1 s to settle
// before `length` samples of a `frequency` sine at `amplitude` are kept.
Signal drivenSine (int mode, float drive, double frequency, float amplitude, size_t length)
{
    DrumBussModule module;
    prepare (module, fs);
    module.driveMode = mode;
    module.setDrive (drive);

    const size_t settle = 4800;
    const auto output = processStereo (module, sine (frequency, fs, amplitude, settle + length));
    return Signal (output.begin() + static_cast<long> (settle), output.end());
}
} // namespace

TEST (DrumBussDrive, CurvesFollowTheirFormulas)
{
    struct Case
    {
        int mode;
        float v, expected;
    };

    // f(v) at v = +-2: v / sqrt(q v^2 + 1) with q = 1 (Soft), 1.5 / 0.7 (Medium, positive / negative),
    // v / (v^8 + 1)^(1/8) (Hard), tanh (1.6 (u - 0.2 u^2)) of the Medium curve u (Thick Tube).
    const Case cases[] = {
        { DriveStage::soft, 2.0f, 0.8944272f },
        { DriveStage::soft, -2.0f, -0.8944272f },
        { DriveStage::medium, 2.0f, 0.7559289f },
        { DriveStage::medium, -2.0f, -1.0259784f },
        { DriveStage::hard, 2.0f, 0.9995128f },
        { DriveStage::hard, -2.0f, -0.9995128f },
        { DriveStage::hard, 1.0e6f, 1.0f },
        { DriveStage::thickTube, 2.0f, 0.7725529f },
        { DriveStage::thickTube, -2.0f, -0.9624699f },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (DriveStage::curve (c.mode, c.v), c.expected, 2.0e-6f) << "mode " << c.mode << " v " << c.v;

    EXPECT_FLOAT_EQ (DriveStage::gainForDrive (0.0f), 1.0f);
    EXPECT_NEAR (DriveStage::gainForDrive (100.0f), 1.9815f, 1.0e-3f);
}

TEST (DrumBussDrive, SoftAtFullDriveOnAFullScaleSinePeaksNear063)
{
    const auto output = drivenSine (DriveStage::soft, 100.0f, 1000.0, 1.0f, 4800);
    const auto [low, high] = std::minmax_element (output.begin(), output.end());

    // 1.98 / sqrt (1.98^2 + 1) / sqrt (1.98)
    EXPECT_NEAR (*high, 0.634f, 0.01f);
    EXPECT_NEAR (*low, -0.634f, 0.01f);
}

TEST (DrumBussDrive, OnlyMediumAndThickTubeAreAsymmetric)
{
    struct Case
    {
        int mode;
        bool asymmetric;
    };

    for (const auto& c : { Case { DriveStage::soft, false }, Case { DriveStage::medium, true }, Case { DriveStage::hard, false }, Case { DriveStage::thickTube, true } })
    {
        const auto output = drivenSine (c.mode, 100.0f, 1000.0, 0.9f, 4800);
        const auto fundamental = amplitudeAt (output, 0, output.size(), 1000.0, fs);
        const auto second = decibels (amplitudeAt (output, 0, output.size(), 2000.0, fs) / fundamental);
        const auto third = decibels (amplitudeAt (output, 0, output.size(), 3000.0, fs) / fundamental);

        // Every curve adds odd harmonics; only a curve that treats the half-waves differently adds even ones.
        EXPECT_GT (third, -40.0) << "mode " << c.mode;
        if (c.asymmetric)
            EXPECT_GT (second, -35.0) << "mode " << c.mode;
        else
            EXPECT_LT (second, -80.0) << "mode " << c.mode;
    }
}

TEST (DrumBussDrive, ActiveDriveKeepsTheReportedLatency)
{
    // Noise from 300 Hz to 3 kHz, where the oversampler's phase is close to its low-frequency
    // delay and the DC blocker's phase is small.
    auto input = noise (0.5f, 9600, 21);
    juce::dsp::LinkwitzRileyFilter<float> highPass, lowPass;
    highPass.setType (juce::dsp::LinkwitzRileyFilterType::highpass);
    highPass.prepare ({ fs, 512, 1 });
    highPass.setCutoffFrequency (300.0f);
    lowPass.prepare ({ fs, 512, 1 });
    lowPass.setCutoffFrequency (3000.0f);
    for (auto& x : input)
        x = lowPass.processSample (0, highPass.processSample (0, x));

    // A drive of 0.01 is active (oversampled) but below the shaping threshold, so the stage
    // is linear and its delay can be read off a cross-correlation.
    for (const auto drive : { 0.0f, 0.01f })
    {
        DrumBussModule module;
        prepare (module, fs);
        module.driveMode = DriveStage::soft;
        module.setDrive (drive);

        const auto output = processStereo (module, input);

        double correlation = 0.0;
        EXPECT_EQ (bestLag (output, input, 100, 4800, 4800, &correlation), module.getLatencyInSamples()) << "drive " << drive;
        EXPECT_GT (correlation, 0.99) << "drive " << drive;
    }
}

TEST (DrumBussDrive, ShelfAndDcBlockerActAtTwiceTheirDesignCorners)
{
    // Designed at 100 Hz (+4 dB shelf) and 20 Hz (high-pass) for the base rate, both run on
    // the 2x signal: the shelf is centred on 200 Hz and the high-pass has its -3 dB point at 40 Hz.
    const size_t length = 48000;
    const auto gainDb = [length] (int mode, double frequency) {
        const auto output = drivenSine (mode, 0.01f, frequency, 0.25f, length);
        return decibels (amplitudeAt (output, 0, length, frequency, fs) / 0.25);
    };

    EXPECT_NEAR (gainDb (DriveStage::soft, 40.0), -3.01, 0.1);
    EXPECT_NEAR (gainDb (DriveStage::soft, 20.0), -12.3, 0.2);
    EXPECT_NEAR (gainDb (DriveStage::soft, 1000.0), 0.0, 0.05);

    struct Case
    {
        double frequency, shelfDb;
    };

    for (const auto& c : { Case { 30.0, 4.0 }, Case { 200.0, 2.0 }, Case { 5000.0, 0.0 } })
        EXPECT_NEAR (gainDb (DriveStage::hard, c.frequency) - gainDb (DriveStage::soft, c.frequency), c.shelfDb, 0.1) << c.frequency << " Hz";
}
