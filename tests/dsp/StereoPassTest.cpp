#include "dsp/BoomResonator.h"
#include "dsp/EQModule.h"
#include "dsp/FirstOrderAllPass.h"
#include "dsp/HalfBandOversampler.h"
#include "dsp/TapeModule.h"
#include "support/AudioTestUtils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <tuple>

// The engine runs a stereo pair's filters in one pass (both channels in one register, or
// every filter of the pair in one loop). Each channel must still get exactly what it would
// get alone, through the plain one-channel path: these compare the two ways on the same input.

using namespace Vexoran;

namespace
{
constexpr double fs = 48000.0;

juce::AudioBuffer<float> noise (int channels, int length, float amplitude, juce::int64 seed)
{
    juce::AudioBuffer<float> buffer (channels, length);
    Testing::fillNoise (buffer, amplitude, seed);
    return buffer;
}

juce::AudioBuffer<float> channelOf (const juce::AudioBuffer<float>& stereo, int channel)
{
    juce::AudioBuffer<float> mono (1, stereo.getNumSamples());
    mono.copyFrom (0, 0, stereo, channel, 0, stereo.getNumSamples());
    return mono;
}

// Runs `process` over the buffer in blocks of varied sizes, so block ends fall anywhere.
template <typename Process>
void inVariedBlocks (juce::AudioBuffer<float>& buffer, Process&& process)
{
    constexpr int sizes[] = { 512, 1, 37, 300, 64 };
    for (int start = 0, k = 0; start < buffer.getNumSamples(); ++k)
    {
        const auto n = std::min (sizes[k % 5], buffer.getNumSamples() - start);
        process (juce::dsp::AudioBlock<float> (buffer).getSubBlock (static_cast<size_t> (start), static_cast<size_t> (n)));
        start += n;
    }
}

void expectSameSamples (const juce::AudioBuffer<float>& actual, int actualChannel, const juce::AudioBuffer<float>& expected,
                        int expectedChannel, float tolerance, const char* what)
{
    for (int i = 0; i < expected.getNumSamples(); ++i)
    {
        if (tolerance == 0.0f)
            ASSERT_EQ (actual.getSample (actualChannel, i), expected.getSample (expectedChannel, i)) << what << " at " << i;
        else
            ASSERT_NEAR (actual.getSample (actualChannel, i), expected.getSample (expectedChannel, i), tolerance) << what << " at " << i;
    }
}
} // namespace

TEST (StereoPass, EachEqChannelIsTheMonoEqToTheBit)
{
    // Both sides in use, at a corner and shape of each kind.
    for (const auto& [lowCorner, lowMode, highCorner, highMode] :
         { std::tuple { 120.0f, EQModule::shelf, 6000.0f, EQModule::cut }, std::tuple { 60.0f, EQModule::cut, 12000.0f, EQModule::shelf } })
    {
        const auto run = [&] (juce::AudioBuffer<float>& buffer) {
            EQModule eq;
            eq.setLowSide (lowCorner, lowMode);
            eq.setHighSide (highCorner, highMode);
            eq.prepare ({ fs, 512, 2 });
            inVariedBlocks (buffer, [&eq] (const juce::dsp::AudioBlock<float>& block) { eq.process (block); });
        };

        auto stereo = noise (2, 20000, 0.8f, 11);
        auto left = channelOf (stereo, 0);
        run (stereo);
        run (left);
        expectSameSamples (stereo, 0, left, 0, 0.0f, "EQ, left");
    }
}

TEST (StereoPass, TheOversamplersOnePassIsItsThreePassesToTheBit)
{
    // Both designs in use (the 2x stage and the 4x stage's second half), with and without
    // something done at 2x and after the way down.
    const auto curve = [] (Quad twice) noexcept { return twice * Quad (0.7f) + twice * twice * Quad (0.2f); };
    for (const auto& [upWidth, upDb, downWidth, downDb] : { std::tuple { 0.05f, -90.0f, 0.06f, -75.0f }, std::tuple { 0.10f, -80.0f, 0.12f, -65.0f } })
    {
        HalfBandOversampler inPasses, inOnePass;
        inPasses.prepare (2, 512, upWidth, upDb, downWidth, downDb);
        inOnePass.prepare (2, 512, upWidth, upDb, downWidth, downDb);

        auto expected = noise (2, 12000, 0.9f, 5);
        auto actual = expected;

        inVariedBlocks (expected, [&] (const juce::dsp::AudioBlock<float>& block) {
            auto up = inPasses.processSamplesUp (block);
            for (size_t ch = 0; ch < 2; ++ch)
                for (size_t i = 0; i < up.getNumSamples(); ++i)
                {
                    auto& x = up.getChannelPointer (ch)[i];
                    x = 0.7f * x + x * x * 0.2f;
                }
            inPasses.processSamplesDown (block);
            for (size_t i = 0; i < block.getNumSamples(); ++i)
                block.getChannelPointer (1)[i] *= -0.5f;
        });

        inVariedBlocks (actual, [&] (const juce::dsp::AudioBlock<float>& block) {
            ASSERT_TRUE (inOnePass.processStereoThrough (block, curve, [] (float&, float& right) noexcept { right *= -0.5f; }));
        });

        for (int ch = 0; ch < 2; ++ch)
            expectSameSamples (actual, ch, expected, ch, 0.0f, "up, curve and down");
    }
}

TEST (StereoPass, TheBoomPairIsEachChannelsResonatorToTheBit)
{
    // Loud enough that its states leave the small range where tanh is the series.
    for (const auto level : { 0.05f, 4.0f })
    {
        BoomResonator single, paired;
        for (auto* boom : { &single, &paired })
        {
            boom->prepare (fs);
            boom->setFrequency (55.0f);
            boom->setDecay (80.0f);
        }

        const auto input = noise (2, 8000, level, 9);
        BoomResonator::Pair pair (paired);
        for (int i = 0; i < input.getNumSamples(); ++i)
        {
            alignas (16) float rings[4];
            pair.process (Quad (input.getSample (0, i), input.getSample (1, i), 0.0f, 0.0f)).store (rings);
            ASSERT_EQ (rings[0], single.processSample (0, input.getSample (0, i))) << level << " at " << i;
            ASSERT_EQ (rings[1], single.processSample (1, input.getSample (1, i))) << level << " at " << i;
            ASSERT_EQ (rings[2], 0.0f);
        }
        pair.finish();

        // The states handed back carry on as the single resonator's.
        ASSERT_EQ (paired.processSample (0, 0.3f), single.processSample (0, 0.3f));
        ASSERT_EQ (paired.processSample (1, -0.3f), single.processSample (1, -0.3f));
    }
}

TEST (StereoPass, TheAllPassPairIsEachChannelsAllPassToTheBit)
{
    FirstOrderAllPass<double> left { -0.97 }, right { 0.31 }, pairedLeft = left, pairedRight = right;
    const auto input = noise (2, 4000, 1.0f, 3);

    FirstOrderAllPassPair pair (pairedLeft, pairedRight);
    for (int i = 0; i < input.getNumSamples(); ++i)
    {
        float l = 0.0f, r = 0.0f;
        pair.processSample (DoublePair::fromFloats (input.getSample (0, i), input.getSample (1, i))).toFloats (l, r);
        ASSERT_EQ (l, static_cast<float> (left.processSample (input.getSample (0, i)))) << i;
        ASSERT_EQ (r, static_cast<float> (right.processSample (input.getSample (1, i)))) << i;
    }
    pair.storeInto (pairedLeft, pairedRight);
    EXPECT_EQ (pairedLeft.processSample (0.5), left.processSample (0.5));
    EXPECT_EQ (pairedRight.processSample (0.5), right.processSample (0.5));
}

TEST (StereoPass, TheTapesStereoChunksMatchItsOneChannelPathWhileSettingsGlide)
{
    // A stereo block is read back a chunk at a time, a mono one sample by sample; channel 0 of
    // both hears the same modulation (same seed). Only the saturation's tanh differs between
    // them (four at a time against one), by a few float steps.
    const auto run = [] (juce::AudioBuffer<float>& wet, juce::AudioBuffer<float>& dry) {
        TapeModule tape;
        tape.setRandomSeed (77);
        tape.saturation = 60.0f;
        tape.wow = 50.0f;
        tape.flutter = 70.0f;
        tape.wear = 40.0f;
        tape.flux = 30.0f;
        tape.prepare ({ fs, 512, 2 });

        for (int start = 0, block = 0; start < wet.getNumSamples(); ++block)
        {
            // Every setting moves now and then, so chunks with gliding and with steady shapes both occur.
            if (block % 40 == 20)
            {
                tape.saturation = 100.0f - tape.saturation;
                tape.wear = 90.0f - tape.wear;
                tape.wow = 80.0f - tape.wow;
                tape.depthScale = tape.depthScale < 1.0f ? 1.0f : 0.6f;
            }
            const auto n = static_cast<size_t> (std::min (block % 3 == 0 ? 200 : 61, wet.getNumSamples() - start));
            juce::dsp::AudioBlock<float> d (dry.getArrayOfWritePointers(), static_cast<size_t> (dry.getNumChannels()), static_cast<size_t> (start), n);
            tape.process (juce::dsp::AudioBlock<float> (wet.getArrayOfWritePointers(), static_cast<size_t> (wet.getNumChannels()),
                                                        static_cast<size_t> (start), n),
                          &d);
            start += static_cast<int> (n);
        }
    };

    auto wet = noise (2, 48000, 0.7f, 21), dry = noise (2, 48000, 0.7f, 22);
    auto wetLeft = channelOf (wet, 0), dryLeft = channelOf (dry, 0);
    run (wet, dry);
    run (wetLeft, dryLeft);

    expectSameSamples (wet, 0, wetLeft, 0, 2.0e-6f, "tape wet, left");
    expectSameSamples (dry, 0, dryLeft, 0, 0.0f, "tape dry, left");
}

TEST (StereoPass, BranchFreeHelpersAreTheirPlainFormsToTheBit)
{
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto infinity = std::numeric_limits<float>::infinity();
    const auto same = [] (float a, float b) { return std::memcmp (&a, &b, sizeof (float)) == 0 || (std::isnan (a) && std::isnan (b)); };

    for (const auto x : { -2.0f, -1.0f, -0.0f, 0.0f, 1.0e-30f, 0.3f, 0.9999999f, 1.0f, 1.5f, infinity, -infinity, nan })
    {
        EXPECT_TRUE (same (clampToUnit (x), std::min (std::max (x, 0.0f), 1.0f))) << x;
        for (const auto y : { -1.0f, 0.0f, 0.3f, nan })
            EXPECT_TRUE (same (selectIfGreater (x, y, 5.0f, 7.0f), x > y ? 5.0f : 7.0f)) << x << " " << y;
    }

    // The series, its boundary, the exponential's range and beyond it, both signs.
    for (const auto x : { 0.0f, 1.0e-6f, 0.1f, 0.2499999f, 0.25f, 0.7f, 3.0f, 19.9f, 20.0f, 40.0f })
        for (const auto sign : { 1.0f, -1.0f })
        {
            const auto v = sign * x;
            alignas (16) float lanes[4];
            tanhQuadExact (Quad (v, 0.1f, -0.2f, 0.05f)).store (lanes); // one lane large makes every lane go alone
            EXPECT_TRUE (same (lanes[0], tanhSample (v))) << v;
            EXPECT_TRUE (same (lanes[2], tanhSample (-0.2f))) << v;
        }
}
