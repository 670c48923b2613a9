#include "engine/VexoranAudioProcessor.h"
#include "DemoLoop.h"
#include "support/AudioTestUtils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

// The whole plug-in under automation: a control that moves while a sine plays must not
// click, a dry/wet mix of a transparent setting must stay flat, one absurd sample must
// not leave a trace, and the host's block size must not change the output.

namespace
{
using Vexoran::Testing::setParameter;

struct Setting
{
    const char* id;
    float value;
};
using Settings = std::vector<Setting>;

constexpr double rates[] = { 44100.0, 48000.0, 96000.0 };
constexpr int hostBlock = 512;

// Not a parameter: the host's own bypass, which calls processBlockBypassed instead.
constexpr const char* hostBypass = "hostBypass";

void apply (VexoranAudioProcessor& processor, const Settings& settings)
{
    for (const auto& s : settings)
        if (std::string_view (s.id) != hostBypass)
            setParameter (processor.getParameters(), s.id, s.value);
}

// The host's bypass as the settings leave it, or as it was.
bool hostBypassIn (const Settings& settings, bool current)
{
    for (const auto& s : settings)
        if (std::string_view (s.id) == hostBypass)
            current = s.value >= 0.5f;
    return current;
}

double peakDb (double gain) { return 20.0 * std::log10 (std::max (gain, 1.0e-12)); }

//==============================================================================
// Transitions: a 200 Hz sine at 0.4, a control moved once (or swept, a new value every
// block, as a host's automation arrives) while it plays.

constexpr double sineFrequency = 200.0;
constexpr float sineLevel = 0.4f;
constexpr double fromTime = 0.15;  // `before` gives way to `from`
constexpr double moveTime = 0.4;   // `from` gives way to `to`
constexpr double sweepTime = 0.3;
constexpr double afterTime = 0.3;  // long enough for a section's warm-up and every ramp
constexpr double maxSecondDifference = 0.01; // a clean 200 Hz sine at 0.4 has 0.0003
// A setting whose held sound is itself steppy (the resampler's held samples) may step as
// hard as that in a move, and a little harder, but not jump.
constexpr double steadyStepMargin = 1.5;
constexpr double maxBurstDb = 6.0;
// Below -60 dBFS a burst above 8 kHz is inaudible under the sine; a steady state that is
// quieter than that is measured against this floor.
constexpr double burstFloor = 0.001;

struct Transition
{
    const char* name;
    Settings base;   // held throughout
    Settings from;   // before the move
    Settings to;     // after the move
    Settings before; // held until shortly before the move, then `from`: a history to resume from
    bool sweep;
};

enum class Move
{
    step,
    sweep
};

Transition transition (const char* name, Settings base, Settings from, Settings to, Move move = Move::step, Settings before = {})
{
    return { name, std::move (base), std::move (from), std::move (to), std::move (before), move == Move::sweep };
}

struct Figures
{
    double secondDifference = 0.0;
    double burst = 0.0; // peak above 8 kHz
};

enum class Schedule
{
    move,
    holdFrom,
    holdTo
};

float lerpNormalised (VexoranAudioProcessor& processor, const Setting& from, float to, double t)
{
    auto* p = processor.getParameters().getParameter (from.id);
    const auto a = p->convertTo0to1 (from.value);
    const auto b = p->convertTo0to1 (to);
    return p->convertFrom0to1 (a + static_cast<float> (t) * (b - a));
}

Figures renderTransition (const Transition& row, double sampleRate, Schedule schedule)
{
    VexoranAudioProcessor processor;
    processor.setRandomSeed (7);
    apply (processor, row.base);
    const auto& first = schedule == Schedule::holdTo ? row.to : (row.before.empty() ? row.from : row.before);
    apply (processor, first);
    auto bypassedByHost = hostBypassIn (row.base, hostBypassIn (first, false));
    processor.prepareToPlay (sampleRate, hostBlock);

    const auto duration = moveTime + (row.sweep ? sweepTime : 0.0) + afterTime;
    const auto numSamples = static_cast<int> (duration * sampleRate);
    const auto windowStart = static_cast<int> ((moveTime - 0.005) * sampleRate);

    // A 4th-order Butterworth high-pass at 8 kHz, in double so it adds no noise of its own.
    using Coefficients = juce::dsp::IIR::Coefficients<double>;
    juce::dsp::IIR::Filter<double> highPass[2][2];
    const double qs[] = { 0.5411961, 1.3065630 };
    for (auto& channel : highPass)
        for (int stage = 0; stage < 2; ++stage)
            channel[stage].coefficients = Coefficients::makeHighPass (sampleRate, 8000.0, qs[stage]);

    juce::AudioBuffer<float> buffer (2, hostBlock);
    juce::MidiBuffer midi;
    float history[2][2] {};
    Figures figures;
    bool fromApplied = row.before.empty();

    for (int start = 0; start < numSamples; start += hostBlock)
    {
        const auto t = start / sampleRate;
        if (schedule != Schedule::holdTo && ! fromApplied && t >= fromTime)
        {
            apply (processor, row.from);
            bypassedByHost = hostBypassIn (row.from, bypassedByHost);
            fromApplied = true;
        }

        if (schedule == Schedule::move && t >= moveTime)
        {
            if (! row.sweep)
            {
                apply (processor, row.to);
                bypassedByHost = hostBypassIn (row.to, bypassedByHost);
            }
            else
                for (size_t i = 0; i < row.to.size(); ++i)
                    setParameter (processor.getParameters(), row.to[i].id,
                                  lerpNormalised (processor, row.from[i], row.to[i].value, std::min (1.0, (t - moveTime) / sweepTime)));
        }

        Vexoran::Testing::fillSine (buffer, sineFrequency, sampleRate, sineLevel, start);
        if (bypassedByHost)
            processor.processBlockBypassed (buffer, midi);
        else
            processor.processBlock (buffer, midi);

        for (int ch = 0; ch < 2; ++ch)
        {
            const auto* data = buffer.getReadPointer (ch);
            for (int i = 0; i < hostBlock; ++i)
            {
                const auto n = start + i;
                const double x = data[i];
                const auto high = highPass[ch][1].processSample (highPass[ch][0].processSample (x));
                if (n >= windowStart && n < numSamples)
                {
                    figures.burst = std::max (figures.burst, std::abs (high));
                    figures.secondDifference = std::max (figures.secondDifference, std::abs (x - 2.0 * history[ch][1] + history[ch][0]));
                }
                history[ch][0] = history[ch][1];
                history[ch][1] = data[i];
            }
        }
    }

    return figures;
}

const std::vector<Transition>& transitions()
{
    static const Settings driveAndComp { { "distEnabled", 1 }, { "distDrive", 60 }, { "compEnabled", 1 }, { "compAmount", 50 } };
    static const Settings withTape { { "distEnabled", 1 }, { "distDrive", 60 }, { "compEnabled", 1 }, { "compAmount", 50 },
                                     { "tapeEnabled", 1 }, { "tapeSat", 30 }, { "tapeFlutter", 40 } };
    static const Settings resampler { { "resMix", 100 }, { "resSampleRate", 8000 } };
    static const std::vector<Transition> rows {
        // The band stage takes over from the plain delay, and gives way to it.
        transition ("TransientsOn", { { "compEnabled", 1 } }, { { "compTransients", 0 } }, { { "compTransients", 10 } }),
        transition ("TransientsOff", { { "compEnabled", 1 } }, { { "compTransients", 10 } }, { { "compTransients", 0 } }),
        transition ("DampDown", { { "distEnabled", 1 } }, { { "distDamp", 20000 } }, { { "distDamp", 10000 } }),
        transition ("DampUp", { { "distEnabled", 1 } }, { { "distDamp", 10000 } }, { { "distDamp", 20000 } }),
        transition ("BoomOn", { { "boomEnabled", 1 } }, { { "compBoomAmount", 0 } }, { { "compBoomAmount", 40 } }),
        transition ("BoomOff", { { "boomEnabled", 1 } }, { { "compBoomAmount", 40 } }, { { "compBoomAmount", 0 } }),
        transition ("CrunchOn", { { "distEnabled", 1 } }, { { "distCrunch", 0 } }, { { "distCrunch", 30 } }),
        transition ("CrunchOff", { { "distEnabled", 1 } }, { { "distCrunch", 30 } }, { { "distCrunch", 0 } }, Move::step),
        transition ("BoomSoloOn", { { "boomEnabled", 1 }, { "compBoomAmount", 40 } }, { { "compBoomSolo", 0 } }, { { "compBoomSolo", 1 } }),
        transition ("BoomSoloOff", { { "boomEnabled", 1 }, { "compBoomAmount", 40 } }, { { "compBoomSolo", 1 } }, { { "compBoomSolo", 0 } }),
        // The drive fades out and in; the whole section leaving with the compressor still on.
        transition ("DriveOff", { { "distEnabled", 1 } }, { { "distDrive", 50 } }, { { "distDrive", 0 } }, Move::step),
        transition ("DriveOn", { { "distEnabled", 1 } }, { { "distDrive", 0 } }, { { "distDrive", 50 } }),
        transition ("DistOffWithCompOn", { { "compEnabled", 1 }, { "distDrive", 50 } }, { { "distEnabled", 1 } }, { { "distEnabled", 0 } }, Move::step),
        transition ("MagnitudeToZero",
                    { { "compEnabled", 1 }, { "compAmount", 50 }, { "distEnabled", 1 }, { "distDrive", 50 }, { "tapeEnabled", 1 }, { "tapeWow", 60 } },
                    { { "magnitude", 100 } }, { { "magnitude", 0 } }, Move::step),
        // Tape modulation and amounts.
        transition ("WowOn", { { "tapeEnabled", 1 } }, { { "tapeWow", 0 } }, { { "tapeWow", 100 } }),
        transition ("WowSweep", { { "tapeEnabled", 1 } }, { { "tapeWow", 0 } }, { { "tapeWow", 100 } }, Move::sweep),
        transition ("FlutterOn", { { "tapeEnabled", 1 } }, { { "tapeFlutter", 0 } }, { { "tapeFlutter", 100 } }),
        transition ("FluxOn", { { "tapeEnabled", 1 } }, { { "tapeFlux", 0 } }, { { "tapeFlux", 100 } }),
        transition ("WearOn", { { "tapeEnabled", 1 } }, { { "tapeWear", 0 } }, { { "tapeWear", 100 } }),
        transition ("TapeAmountToZero", { { "tapeEnabled", 1 }, { "tapeWow", 60 }, { "tapeFlutter", 60 } }, { { "tapeMagnitude", 100 } }, { { "tapeMagnitude", 0 } }),
        transition ("DryWetWithWow", { { "tapeEnabled", 1 }, { "tapeWow", 100 } }, { { "masterDryWet", 100 } }, { { "masterDryWet", 40 } }),
        // The master EQ and the compressor.
        transition ("EqLowPassSweep", {}, { { "eqLpfFreq", 20000 } }, { { "eqLpfFreq", 1000 } }, Move::sweep),
        transition ("EqSideResuming", {}, { { "eqLpfFreq", 20000 } }, { { "eqLpfFreq", 2000 } }, Move::step, { { "eqLpfFreq", 2000 } }),
        transition ("CompAmountSweep", { { "compEnabled", 1 } }, { { "compAmount", 0 } }, { { "compAmount", 100 } }, Move::sweep),
        // Sections whose switch changes the chain's latency.
        transition ("CompOn", { { "compAmount", 30 } }, { { "compEnabled", 0 } }, { { "compEnabled", 1 } }),
        transition ("CompOff", { { "compAmount", 30 } }, { { "compEnabled", 1 } }, { { "compEnabled", 0 } }),
        transition ("TapeOn", { { "tapeSat", 30 } }, { { "tapeEnabled", 0 } }, { { "tapeEnabled", 1 } }),
        transition ("TapeOff", { { "tapeSat", 30 } }, { { "tapeEnabled", 1 } }, { { "tapeEnabled", 0 } }),
        // Both bypasses crossfade with the latency-aligned input: from the start, and after the
        // sections have run (their state is then from before the bypass).
        transition ("BypassOff", driveAndComp, { { "bypass", 1 } }, { { "bypass", 0 } }),
        transition ("BypassOn", driveAndComp, { { "bypass", 0 } }, { { "bypass", 1 } }),
        transition ("BypassOffAfterRunning", driveAndComp, { { "bypass", 1 } }, { { "bypass", 0 } }, Move::step, { { "bypass", 0 } }),
        transition ("BypassOffWithTape", withTape, { { "bypass", 1 } }, { { "bypass", 0 } }, Move::step, { { "bypass", 0 } }),
        transition ("HostBypassOff", driveAndComp, { { hostBypass, 1 } }, { { hostBypass, 0 } }),
        transition ("HostBypassOn", driveAndComp, { { hostBypass, 0 } }, { { hostBypass, 1 } }),
        transition ("HostBypassOffAfterRunning", driveAndComp, { { hostBypass, 1 } }, { { hostBypass, 0 } }, Move::step, { { hostBypass, 0 } }),
        transition ("HostBypassOnWithTape", withTape, { { hostBypass, 0 } }, { { hostBypass, 1 } }),
        // The resampler fades in and out; switched on again, it holds nothing from before.
        transition ("ResamplerOn", resampler, { { "resEnabled", 0 } }, { { "resEnabled", 1 } }),
        transition ("ResamplerBackOn", resampler, { { "resEnabled", 0 } }, { { "resEnabled", 1 } }, Move::step, { { "resEnabled", 1 } }),
        transition ("ResamplerOff", resampler, { { "resEnabled", 1 } }, { { "resEnabled", 0 } }),
        // The drive's curves crossfade, the Hard mode's pre-shelf with them.
        transition ("DriveModeSoftToHard", { { "distEnabled", 1 }, { "distDrive", 60 } }, { { "distMode", 0 } }, { { "distMode", 2 } }),
        transition ("DriveModeHardToSoft", { { "distEnabled", 1 }, { "distDrive", 60 } }, { { "distMode", 2 } }, { { "distMode", 0 } }),
        transition ("DriveModeMediumToThickTube", { { "distEnabled", 1 }, { "distDrive", 100 } }, { { "distMode", 1 } }, { { "distMode", 3 } }),
        transition ("DriveModeSweep", { { "distEnabled", 1 }, { "distDrive", 100 } }, { { "distMode", 0 } }, { { "distMode", 3 } }, Move::sweep),
    };
    return rows;
}

class AutomationTransition : public testing::TestWithParam<std::tuple<size_t, double>>
{
};

TEST_P (AutomationTransition, MovesWithoutAClick)
{
    const auto& row = transitions()[std::get<0> (GetParam())];
    const auto sampleRate = std::get<1> (GetParam());

    const auto moved = renderTransition (row, sampleRate, Schedule::move);
    const auto heldFrom = renderTransition (row, sampleRate, Schedule::holdFrom);
    const auto heldTo = renderTransition (row, sampleRate, Schedule::holdTo);

    const auto steadyBurst = std::max ({ heldFrom.burst, heldTo.burst, burstFloor });
    const auto burstDb = peakDb (moved.burst) - peakDb (steadyBurst);
    const auto steadySecondDifference = std::max (heldFrom.secondDifference, heldTo.secondDifference);

    RecordProperty ("secondDifference", std::to_string (moved.secondDifference));
    RecordProperty ("heldSecondDifference", std::to_string (steadySecondDifference));
    RecordProperty ("burstAboveSteadyDb", std::to_string (burstDb));
    RecordProperty ("burstDbfs", std::to_string (peakDb (moved.burst)));
    RecordProperty ("heldBurstDbfs", std::to_string (peakDb (std::max (heldFrom.burst, heldTo.burst))));

    EXPECT_LT (moved.secondDifference, std::max (maxSecondDifference, steadyStepMargin * steadySecondDifference))
        << "held: " << steadySecondDifference;
    EXPECT_LE (burstDb, maxBurstDb) << "burst at " << peakDb (moved.burst) << " dBFS, steady at " << peakDb (steadyBurst) << " dBFS";
}

std::string rateName (double sampleRate) { return std::to_string (static_cast<int> (sampleRate)); }

INSTANTIATE_TEST_SUITE_P (Rows, AutomationTransition,
                          testing::Combine (testing::Range (size_t { 0 }, transitions().size()), testing::ValuesIn (rates)),
                          [] (const auto& info) {
                              return std::string (transitions()[std::get<0> (info.param)].name) + "_" + rateName (std::get<1> (info.param));
                          });

//==============================================================================
// A dry/wet mix of a setting that barely touches the sound: wherever the wet path shifts the
// phase (the drive's oversampler and its DC blocker, the band split), the dry path must follow,
// or the mix combs. The two paths may differ in level where the wet path has a loss of its own
// (the DC blocker's 40 Hz high-pass, the damp low-pass at 20 kHz), so the mix is held to the two
// levels added in phase; the dry path on its own stays flat. Measured up to 0.9 x Nyquist, and
// no higher than 18 kHz.

struct MixRow
{
    const char* name;
    Settings settings;
    float mix;
};

const std::vector<MixRow>& mixRows()
{
    static const Settings drive { { "distEnabled", 1 }, { "distDrive", 5 }, { "distMode", 0 } };
    static const Settings bandStage { { "compEnabled", 1 }, { "compAmount", 0 }, { "compTransients", 10 } };
    static const std::vector<MixRow> rows {
        { "Drive25", drive, 25 },         { "Drive50", drive, 50 },         { "Drive75", drive, 75 },
        { "BandStage25", bandStage, 25 }, { "BandStage50", bandStage, 50 }, { "BandStage75", bandStage, 75 },
    };
    return rows;
}

// The output's level at one frequency relative to the input's, from one DFT bin over whole periods.
double gainAt (const Settings& settings, float mix, double sampleRate, double frequency)
{
    VexoranAudioProcessor processor;
    apply (processor, settings);
    setParameter (processor.getParameters(), "masterDryWet", mix);
    processor.prepareToPlay (sampleRate, hostBlock);

    constexpr float level = 0.1f;
    const auto settle = static_cast<int> (0.15 * sampleRate);
    const auto periods = std::max (4.0, std::ceil (0.05 * frequency));
    const auto measured = static_cast<int> (std::round (periods * sampleRate / frequency));
    const auto numSamples = settle + measured;

    double re = 0.0, im = 0.0;
    juce::AudioBuffer<float> buffer (2, hostBlock);
    juce::MidiBuffer midi;
    for (int start = 0; start < numSamples; start += hostBlock)
    {
        Vexoran::Testing::fillSine (buffer, frequency, sampleRate, level, start);
        processor.processBlock (buffer, midi);
        for (int i = 0; i < hostBlock; ++i)
        {
            const auto n = start + i;
            if (n < settle || n >= numSamples)
                continue;
            const auto phase = 2.0 * juce::MathConstants<double>::pi * frequency * n / sampleRate;
            re += buffer.getSample (0, i) * std::cos (phase);
            im += buffer.getSample (0, i) * std::sin (phase);
        }
    }
    return 2.0 * std::hypot (re, im) / measured / level;
}

class AutomationTransitionMix : public testing::TestWithParam<std::tuple<size_t, double>>
{
};

TEST_P (AutomationTransitionMix, TransparentSettingMixesWithoutComb)
{
    const auto& row = mixRows()[std::get<0> (GetParam())];
    const auto sampleRate = std::get<1> (GetParam());

    const auto top = std::min (0.9 * sampleRate / 2.0, 18000.0);
    const double frequencies[] = { 20.0, 40.0, 60.0, 150.0, 400.0, 1000.0, 3000.0, 6000.0, 10000.0, 14000.0, top };
    const auto wetShare = row.mix / 100.0;

    double worstMix = 0.0, worstMixFrequency = 0.0, worstDry = 0.0;
    for (const auto f : frequencies)
    {
        const auto dry = gainAt (row.settings, 0.0f, sampleRate, f);
        const auto wet = gainAt (row.settings, 100.0f, sampleRate, f);
        const auto mixed = gainAt (row.settings, row.mix, sampleRate, f);

        const auto mixDeviation = peakDb (mixed) - peakDb (wetShare * wet + (1.0 - wetShare) * dry);
        if (std::abs (mixDeviation) > std::abs (worstMix))
        {
            worstMix = mixDeviation;
            worstMixFrequency = f;
        }
        if (std::abs (peakDb (dry)) > std::abs (worstDry))
            worstDry = peakDb (dry);
    }

    RecordProperty ("worstMixDeviationDb", std::to_string (worstMix));
    RecordProperty ("worstMixFrequencyHz", std::to_string (worstMixFrequency));
    RecordProperty ("worstDryDeviationDb", std::to_string (worstDry));
    EXPECT_LE (std::abs (worstMix), 0.5) << worstMix << " dB at " << worstMixFrequency << " Hz";
    EXPECT_LE (std::abs (worstDry), 0.5) << "the dry path alone";
}

INSTANTIATE_TEST_SUITE_P (Rows, AutomationTransitionMix,
                          testing::Combine (testing::Range (size_t { 0 }, mixRows().size()), testing::ValuesIn (rates)),
                          [] (const auto& info) {
                              return std::string (mixRows()[std::get<0> (info.param)].name) + "_" + rateName (std::get<1> (info.param));
                          });

//==============================================================================
// The same promise with the tape's pitch modulation in the chain: the tape moves the dry path
// through the same modulated delay as the wet path, so a drum-buss section before it must not
// turn the mix into a flanger. A tone's envelope through the modulated tape is not flat on its
// own (the read position's interpolation loses a little, more at some fractions than at others),
// so each short frame is held against the same frame without the drum-buss section: adding the
// section may change the level only as it does without modulation, within the mix table's 0.5 dB.

struct TapeMixRow
{
    std::string name;
    Settings settings;
    float mix;
};

const std::vector<TapeMixRow>& tapeMixRows()
{
    static const std::vector<TapeMixRow> rows = [] {
        const std::pair<const char*, Setting> modulations[] = { { "Wow", { "tapeWow", 100 } },
                                                                { "Flutter", { "tapeFlutter", 100 } },
                                                                { "Flux", { "tapeFlux", 100 } } };
        const std::pair<const char*, Settings> stages[] = {
            { "Comp", { { "compEnabled", 1 }, { "compAmount", 0 } } },
            { "Drive", { { "distEnabled", 1 }, { "distDrive", 5 }, { "distMode", 0 } } },
            { "BandStage", { { "compEnabled", 1 }, { "compAmount", 0 }, { "compTransients", 10 } } },
        };

        std::vector<TapeMixRow> made;
        for (const auto& [modulationName, modulation] : modulations)
            for (const auto& [stageName, stage] : stages)
                for (const float mix : { 25.0f, 50.0f, 75.0f })
                {
                    Settings settings { { "tapeEnabled", 1 }, modulation };
                    settings.insert (settings.end(), stage.begin(), stage.end());
                    made.push_back ({ std::string (modulationName) + stageName + std::to_string (static_cast<int> (mix)), settings, mix });
                }
        return made;
    }();
    return rows;
}

// A tone's envelope relative to its input level, in dB per frame of at least 12 periods,
// after the tape's delay and the modulation have settled.
std::vector<double> envelopeDb (const Settings& settings, float mix, double sampleRate, double frequency)
{
    VexoranAudioProcessor processor;
    processor.setRandomSeed (5); // every render with the tape then moves it the same way
    apply (processor, settings);
    setParameter (processor.getParameters(), "masterDryWet", mix);
    processor.prepareToPlay (sampleRate, hostBlock);

    constexpr float level = 0.1f;
    const auto settle = static_cast<int> (0.1 * sampleRate);
    const auto frame = static_cast<int> (std::ceil (std::max (0.001, 12.0 / frequency) * sampleRate));
    const auto frames = static_cast<int> (0.25 * sampleRate) / frame;
    const auto numSamples = settle + frames * frame;

    std::vector<double> energy (static_cast<size_t> (frames), 0.0);
    juce::AudioBuffer<float> buffer (2, hostBlock);
    juce::MidiBuffer midi;
    for (int start = 0; start < numSamples; start += hostBlock)
    {
        Vexoran::Testing::fillSine (buffer, frequency, sampleRate, level, start);
        processor.processBlock (buffer, midi);
        for (int i = 0; i < hostBlock; ++i)
        {
            const auto n = start + i - settle;
            if (n >= 0 && n < frames * frame)
                energy[static_cast<size_t> (n / frame)] += static_cast<double> (buffer.getSample (0, i)) * buffer.getSample (0, i);
        }
    }

    std::vector<double> decibels;
    for (const auto e : energy)
        decibels.push_back (peakDb (std::sqrt (2.0 * e / frame) / level));
    return decibels;
}

double meanOf (const std::vector<double>& values)
{
    double sum = 0.0;
    for (const auto v : values)
        sum += v;
    return sum / static_cast<double> (std::max<size_t> (1, values.size()));
}

Settings withoutModulation (Settings settings)
{
    for (auto& s : settings)
        if (std::string_view (s.id) == "tapeWow" || std::string_view (s.id) == "tapeFlutter" || std::string_view (s.id) == "tapeFlux")
            s.value = 0.0f;
    return settings;
}

Settings tapeOnly (const Settings& settings)
{
    Settings kept;
    for (const auto& s : settings)
        if (std::string_view (s.id).rfind ("tape", 0) == 0)
            kept.push_back (s);
    return kept;
}

// What the drum-buss section does to the level with the tape standing still. The same for every
// modulation, so it is worked out once per section, mix, rate and frequency.
double sectionGainWithoutModulation (const Settings& settings, float mix, double sampleRate, double frequency)
{
    const auto still = withoutModulation (settings);
    std::ostringstream key;
    for (const auto& s : still)
        key << s.id << '=' << s.value << ' ';
    key << mix << ' ' << sampleRate << ' ' << frequency;

    static std::map<std::string, double> known;
    if (const auto found = known.find (key.str()); found != known.end())
        return found->second;

    const auto gain = meanOf (envelopeDb (still, mix, sampleRate, frequency)) - meanOf (envelopeDb (tapeOnly (still), mix, sampleRate, frequency));
    known.emplace (key.str(), gain);
    return gain;
}

class AutomationTransitionTapeMix : public testing::TestWithParam<std::tuple<size_t, double>>
{
};

TEST_P (AutomationTransitionTapeMix, ModulatedTapeMixesWithoutFlanging)
{
    const auto& row = tapeMixRows()[std::get<0> (GetParam())];
    const auto sampleRate = std::get<1> (GetParam());

    double worst = 0.0, worstFrequency = 0.0;
    for (const auto f : { 6000.0, std::min (15000.0, 0.9 * sampleRate / 2.0) })
    {
        const auto mixed = envelopeDb (row.settings, row.mix, sampleRate, f);
        const auto reference = envelopeDb (tapeOnly (row.settings), row.mix, sampleRate, f);
        const auto sectionGain = sectionGainWithoutModulation (row.settings, row.mix, sampleRate, f);

        for (size_t i = 0; i < mixed.size(); ++i)
        {
            const auto deviation = mixed[i] - reference[i] - sectionGain;
            if (std::abs (deviation) > std::abs (worst))
            {
                worst = deviation;
                worstFrequency = f;
            }
        }

        if (f >= 15000.0)
        {
            RecordProperty ("envelopeMinimumDb15k", std::to_string (*std::min_element (mixed.begin(), mixed.end())));
            RecordProperty ("envelopeMeanDb15k", std::to_string (meanOf (mixed)));
        }
    }

    RecordProperty ("worstDeviationDb", std::to_string (worst));
    RecordProperty ("worstFrequencyHz", std::to_string (worstFrequency));
    EXPECT_LE (std::abs (worst), 0.5) << worst << " dB at " << worstFrequency << " Hz";
}

INSTANTIATE_TEST_SUITE_P (Rows, AutomationTransitionTapeMix,
                          testing::Combine (testing::Range (size_t { 0 }, tapeMixRows().size()), testing::ValuesIn (rates)),
                          [] (const auto& info) { return tapeMixRows()[std::get<0> (info.param)].name + "_" + rateName (std::get<1> (info.param)); });

//==============================================================================
// The demo drum loop with every section on, rendered whole: one sample of 1e30 must leave no
// trace a second later, and the host's block size must not change the output.

const Settings& everySectionOn()
{
    static const Settings settings {
        { "eqHpfFreq", 60 }, { "eqLpfFreq", 14000 },
        { "compEnabled", 1 }, { "compAmount", 60 }, { "compTransients", 30 },
        { "boomEnabled", 1 }, { "compBoomAmount", 40 },
        { "distEnabled", 1 }, { "distDrive", 50 }, { "distCrunch", 30 }, { "distDamp", 12000 },
        { "tapeEnabled", 1 }, { "tapeSat", 50 }, { "tapeWow", 40 }, { "tapeFlutter", 40 }, { "tapeWear", 40 }, { "tapeFlux", 40 },
        { "resEnabled", 1 }, { "resSampleRate", 22050 }, { "resBitDepth", 12 }, { "resMix", 50 },
        { "masterDryWet", 80 }, { "stereoWidth", 120 },
    };
    return settings;
}

juce::AudioBuffer<float> renderLoop (const Settings& settings, juce::AudioBuffer<float> audio, int blockSize)
{
    VexoranAudioProcessor processor;
    processor.setRandomSeed (11);
    apply (processor, settings);
    processor.prepareToPlay (Vexoran::Render::demoSampleRate, blockSize);

    juce::MidiBuffer midi;
    for (int start = 0; start < audio.getNumSamples(); start += blockSize)
    {
        const auto length = std::min (blockSize, audio.getNumSamples() - start);
        juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), 2, start, length);
        processor.processBlock (block, midi);
    }
    return audio;
}

double largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int from)
{
    double largest = 0.0;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = from; i < a.getNumSamples(); ++i)
            largest = std::max (largest, std::abs (static_cast<double> (a.getSample (ch, i)) - b.getSample (ch, i)));
    return largest;
}

struct LoopRow
{
    const char* name;
    Settings settings;
};

class AutomationTransitionLoop : public testing::TestWithParam<LoopRow>
{
};

TEST_P (AutomationTransitionLoop, OneHugeSampleIsForgottenWithinASecond)
{
    const auto& row = GetParam();
    const auto loop = Vexoran::Render::synthesiseDemoLoop (1);
    const auto at = static_cast<int> (0.3 * Vexoran::Render::demoSampleRate);

    auto spiked = loop;
    spiked.setSample (0, at, 1.0e30f);

    const auto clean = renderLoop (row.settings, loop, hostBlock);
    const auto hit = renderLoop (row.settings, spiked, hostBlock);
    const auto difference = largestDifference (clean, hit, at + static_cast<int> (Vexoran::Render::demoSampleRate));

    RecordProperty ("differenceAfterOneSecond", std::to_string (difference));
    EXPECT_LT (difference, 1.0e-3);
}

INSTANTIATE_TEST_SUITE_P (Rows, AutomationTransitionLoop,
                          testing::Values (LoopRow { "Compressor", { { "compEnabled", 1 }, { "compAmount", 80 } } },
                                           LoopRow { "EverySection", everySectionOn() }),
                          [] (const auto& info) { return std::string (info.param.name); });

class AutomationTransitionBlocks : public testing::TestWithParam<int>
{
};

TEST_P (AutomationTransitionBlocks, BlockSizeDoesNotChangeTheOutput)
{
    const auto loop = Vexoran::Render::synthesiseDemoLoop (1);

    const auto reference = renderLoop (everySectionOn(), loop, hostBlock);
    const auto other = renderLoop (everySectionOn(), loop, GetParam());
    const auto difference = largestDifference (reference, other, 0);

    std::ostringstream figure;
    figure << std::scientific << difference;
    RecordProperty ("largestDifference", figure.str());
    EXPECT_LT (difference, 1.0e-6);
}

INSTANTIATE_TEST_SUITE_P (Rows, AutomationTransitionBlocks,
                          testing::Values (1, 7, 4096),
                          [] (const auto& info) { return "Block" + std::to_string (info.param); });
} // namespace
