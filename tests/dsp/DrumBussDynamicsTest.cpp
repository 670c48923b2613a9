#include "dsp/DrumBussModule.h"
#include "dsp/DrumBussTestSupport.h"

#include <gtest/gtest.h>

using namespace Vexoran;
using namespace Vexoran::Testing::DrumBuss;

namespace
{
constexpr double fs = 48000.0;

// A +-level square at half the sample rate passes the detector's high-pass at exactly unity,
// so the detector settles on `level` itself.
Signal nyquistSquare (double levelDb, size_t length)
{
    const auto level = static_cast<float> (std::pow (10.0, levelDb / 20.0));
    Signal s (length);
    for (size_t i = 0; i < length; ++i)
        s[i] = i % 2 == 0 ? level : -level;
    return s;
}

Signal decayingTone (double frequency, double timeConstant, size_t start, size_t length)
{
    Signal s (length, 0.0f);
    for (size_t i = start; i < length; ++i)
    {
        const auto t = static_cast<double> (i - start) / fs;
        s[i] = static_cast<float> (0.5 * std::exp (-t / timeConstant) * std::sin (twoPi * frequency * t));
    }
    return s;
}
} // namespace

TEST (DrumBussCompressor, AmountSetsThresholdRatioAndMakeUp)
{
    struct Case
    {
        float amount;
        double detectorDb, reductionDb, netDb;
    };

    // Threshold -24 x A/100 dB, ratio 1 + 3 x A/100, make-up 6 x A/100 dB.
    const Case cases[] = {
        { 100.0f, -12.0, -9.0, -3.0 },
        { 100.0f, -30.0, 0.0, 6.0 },
        { 50.0f, -6.0, -3.6, -0.6 },
        { 50.0f, -18.0, 0.0, 3.0 },
    };

    for (const auto& c : cases)
    {
        DrumBussModule module;
        prepare (module, fs);
        module.compressionAmount = c.amount;

        const auto input = nyquistSquare (c.detectorDb, 24000);
        const auto output = processStereo (module, input);

        const auto level = std::abs (static_cast<double> (output.back()));
        EXPECT_NEAR (decibels (level / std::abs (static_cast<double> (input.back()))), c.netDb, 0.02) << c.amount << " at " << c.detectorDb;
        EXPECT_NEAR (module.getGainReductionDb(), c.reductionDb, 0.02) << c.amount << " at " << c.detectorDb;
    }
}

TEST (DrumBussCompressor, AmountZeroAtRestIsSkipped)
{
    DrumBussModule module;
    prepare (module, fs);
    module.compressionAmount = 100.0f;
    processStereo (module, nyquistSquare (-6.0, 4800));
    ASSERT_LT (module.getGainReductionDb(), -10.0f);

    // Threshold, ratio and make-up (2 -> 1) glide back for 20 ms after the amount returns to 0,
    // then the stage is skipped.
    module.compressionAmount = 0.0f;
    const auto rampInput = nyquistSquare (-6.0, 512);
    const auto ramping = processStereo (module, rampInput);
    EXPECT_GT (std::abs (rms (ramping, 256, 256) / rms (rampInput, 0, 256) - 1.0), 0.05);
    processStereo (module, nyquistSquare (-6.0, 1024));

    const auto input = noise (1.0f, 2048, 4);
    const auto output = processStereo (module, input);
    EXPECT_EQ (module.getGainReductionDb(), 0.0f);
    const auto latency = static_cast<size_t> (module.getLatencyInSamples());
    for (size_t i = latency; i < input.size(); ++i)
        ASSERT_EQ (output[i], input[i - latency]) << i;
}

TEST (DrumBussCompressor, LowEndHardlyDrivesTheDetector)
{
    const auto reductionFor = [] (double frequency) {
        DrumBussModule module;
        prepare (module, fs);
        module.compressionAmount = 100.0f;
        processStereo (module, sine (frequency, fs, 0.5f, 24000));
        return module.getGainReductionDb();
    };

    const auto low = reductionFor (40.0);
    const auto mid = reductionFor (1000.0);
    EXPECT_LT (mid, -10.0f);
    EXPECT_GT (low, 0.4f * mid);
}

TEST (DrumBussTransients, PlusFiftyGivesTheAttackAndSustainGains)
{
    // b = 0.5^0.7 = 0.616: attack +12 b = +7.39 dB, sustain +6 b = +3.69 dB.
    TransientShaper shaper;
    shaper.prepare (fs);
    shaper.setAmount (50.0f);

    // A steady level (a half-rate square passes the detector's high-pass unchanged): both
    // envelopes agree and the attack gain applies.
    auto gain = 0.0f;
    for (int i = 0; i < 9600; ++i)
        gain = shaper.processSample (i % 2 == 0 ? 0.3f : -0.3f);
    EXPECT_NEAR (decibels (gain), 7.39, 0.05);

    // 50 ms after it stops, the fast envelope has fallen far below the slow one: sustain gain.
    for (int i = 0; i < 2400; ++i)
        gain = shaper.processSample (0.0f);
    EXPECT_NEAR (decibels (gain), 3.69, 0.05);
}

TEST (DrumBussTransients, PlusFiftyLiftsADecayingTailBySustainGain)
{
    DrumBussModule module;
    prepare (module, fs);
    module.transients = 50.0f;
    processStereo (module, Signal (2048, 0.0f));

    // A tail decaying with a 15 ms time constant: the fast envelope falls sooner, the sustain gain applies.
    const auto input = decayingTone (3000.0, 0.015, 0, 9600);
    const auto output = processStereo (module, input);
    const auto latency = static_cast<size_t> (module.getLatencyInSamples());
    const size_t from = 4800, length = 480;
    EXPECT_NEAR (decibels (rms (output, from + latency, length) / rms (input, from, length)), 3.69, 0.4);
}

TEST (DrumBussTransients, MinusHundredPassesAttacksAndSilencesTails)
{
    DrumBussModule module;
    prepare (module, fs);
    module.transients = -100.0f;
    processStereo (module, Signal (2048, 0.0f));

    const size_t onset = 4800;
    const auto input = decayingTone (2000.0, 0.015, onset, 14400);
    const auto output = processStereo (module, input);
    const auto latency = static_cast<size_t> (module.getLatencyInSamples());

    const auto gainDb = [&] (double fromMs, double toMs) {
        const auto from = onset + static_cast<size_t> (fromMs * 48.0);
        const auto length = static_cast<size_t> ((toMs - fromMs) * 48.0);
        return decibels (rms (output, from + latency, length) / rms (input, from, length));
    };

    EXPECT_NEAR (gainDb (0.0, 2.0), 0.0, 1.0);
    EXPECT_LT (gainDb (60.0, 100.0), -30.0);

    // Below the 150 Hz split nothing is shaped.
    module.reset();
    const auto low = processStereo (module, sine (60.0, fs, 0.5f, 19200));
    EXPECT_NEAR (decibels (amplitudeAt (low, 9600, 9600, 60.0, fs) / 0.5), 0.0, 0.3);
}
