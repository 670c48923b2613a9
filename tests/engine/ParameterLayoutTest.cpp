/*
 * Pins the processor's host-facing parameters against a table written out by hand: order, ids,
 * names, types, ranges, skews, defaults and choice lists. It then checks how values snap, print
 * and parse, how the raw-value helpers isOn and choiceIndex read switches and choices, and that
 * the Param enum indexes parameterSpecs in table order. The fixture gives each test a fresh
 * processor and a lookup that flags missing ids.
 */
#include "engine/ParameterLayout.h"
#include "engine/VexoranAudioProcessor.h"

#include <gtest/gtest.h>

namespace
{
// One row per parameter. For choices, end is the last index, so the list has end + 1 entries; for
// bools, only defaultValue is checked.
struct Expected
{
    const char* id;
    const char* name;
    const char* kind; // "float", "choice", "bool"
    float start, end, interval, skew, defaultValue;
};

// The host-facing table, written out independently of the layout code.
const Expected expectedTable[] = {
    { "bypass", "Bypass", "bool", 0, 1, 0, 1, 0 },
    { "magnitude", "Magnitude", "float", 0, 100, 0.01f, 1, 100 },
    { "oversampling", "Oversampling", "choice", 0, 2, 1, 1, 1 },
    { "eqMagnitude", "EQ Amount", "float", 0, 100, 0.01f, 1, 100 },
    { "drumBussMagnitude", "Drum Buss Amount", "float", 0, 100, 0.01f, 1, 100 },
    { "tapeMagnitude", "Tape Amount", "float", 0, 100, 0.01f, 1, 100 },
    { "resMagnitude", "Resampler Amount", "float", 0, 100, 0.01f, 1, 100 },
    { "outMagnitude", "Output Amount", "float", 0, 100, 0.01f, 1, 100 },
    { "inputGain", "Input Gain", "float", -24, 24, 0.01f, 1, 0 },
    { "eqHpfFreq", "EQ Low Cutoff", "float", 20, 20000, 0.01f, 0.19889383f, 20 },
    { "eqLpfFreq", "EQ High Cutoff", "float", 20, 20000, 0.01f, 0.19889383f, 20000 },
    { "eqLowMode", "EQ Low Mode", "choice", 0, 1, 1, 1, 0 },
    { "eqHighMode", "EQ High Mode", "choice", 0, 1, 1, 1, 0 },
    { "compEnabled", "Comp On", "bool", 0, 1, 0, 1, 0 },
    { "compAmount", "Comp Amount", "float", 0, 100, 0.01f, 1, 0 },
    { "compTransients", "Transients", "float", -100, 100, 0.01f, 1, 0 },
    { "compAttack", "Attack", "float", 0.1f, 50, 0.01f, 0.3f, 1 },
    { "compRelease", "Release", "float", 20, 500, 0.1f, 0.4f, 80 },
    { "boomEnabled", "Boom On", "bool", 0, 1, 0, 1, 0 },
    { "compBoomAmount", "Boom Amount", "float", 0, 100, 0.01f, 1, 0 },
    { "compBoomFreq", "Boom Freq", "float", 30, 150, 0.01f, 0.5902345f, 60 },
    { "compBoomDecay", "Boom Decay", "float", 0, 100, 0.01f, 1, 50 },
    { "compBoomSolo", "Boom Solo", "bool", 0, 1, 0, 1, 0 },
    { "distEnabled", "Dist On", "bool", 0, 1, 0, 1, 0 },
    { "distDrive", "Drive", "float", 0, 100, 0.01f, 1, 0 },
    { "distMode", "Drive Mode", "choice", 0, 3, 1, 1, 3 },
    { "distCrunch", "Crunch", "float", 0, 100, 0.01f, 1, 0 },
    { "distDamp", "Damp", "float", 2000, 20000, 0.01f, 0.48605669f, 20000 },
    { "tapeEnabled", "Tape On", "bool", 0, 1, 0, 1, 0 },
    { "tapeSat", "Tape Sat", "float", 0, 100, 0.01f, 1, 0 },
    { "tapeWow", "Wow", "float", 0, 100, 0.01f, 1, 0 },
    { "tapeFlutter", "Flutter", "float", 0, 100, 0.01f, 1, 0 },
    { "tapeWear", "Wear", "float", 0, 100, 0.01f, 1, 0 },
    { "tapeFlux", "Flux", "float", 0, 100, 0.01f, 1, 0 },
    { "resEnabled", "Resampler On", "bool", 0, 1, 0, 1, 0 },
    { "resSampleRate", "Sample Rate", "float", 4000, 48000, 0.01f, 0.46331263f, 48000 },
    { "resBitDepth", "Bit Depth", "float", 4, 16, 0.01f, 1, 16 },
    { "resMix", "Resampler Mix", "float", 0, 100, 0.01f, 1, 0 },
    { "outputGain", "Output Gain", "float", -24, 24, 0.01f, 1, 0 },
    { "masterDryWet", "Dry/Wet", "float", 0, 100, 0.01f, 1, 100 },
    { "stereoWidth", "Stereo Width", "float", 0, 200, 0.01f, 1, 100 },
};

// Each TEST_F gets its own processor, so values set in one test never carry into another.
class ParameterTable : public ::testing::Test
{
protected:
    VexoranAudioProcessor processor;

    // Looks a parameter up by id and reports a missing id as a failure that names it.
    juce::RangedAudioParameter& param (const char* id)
    {
        auto* p = processor.getParameters().getParameter (id);
        EXPECT_NE (p, nullptr) << id;
        return *p;
    }
};
} // namespace

TEST_F (ParameterTable, HostSeesFortyOneParametersInTableOrder)
{
    // The processor's getParameters() returns the parameter state object here; its processor
    // member leads to the host's ordered list.
    const auto& params = processor.getParameters().processor.getParameters();
    // Both sizes are asserted before the loop, so indexing expectedTable by the host's index stays
    // in bounds.
    ASSERT_EQ (params.size(), 41);
    ASSERT_EQ (std::size (expectedTable), 41u);

    for (int i = 0; i < params.size(); ++i)
    {
        const auto& e = expectedTable[i];
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (params[i]);
        ASSERT_NE (ranged, nullptr);
        SCOPED_TRACE (e.id);

        EXPECT_EQ (ranged->getParameterID(), e.id);
        // getName is given room for 100 characters, so the full name is compared without
        // shortening.
        EXPECT_EQ (ranged->getName (100), e.name);
        EXPECT_EQ (ranged->getVersionHint(), 1);
        EXPECT_TRUE (ranged->isAutomatable());
        EXPECT_FALSE (ranged->isMetaParameter());
        EXPECT_EQ (ranged->getLabel(), "");

        const auto& range = ranged->getNormalisableRange();
        const std::string kind = e.kind;
        if (kind == "float")
        {
            ASSERT_NE (dynamic_cast<juce::AudioParameterFloat*> (ranged), nullptr);
            EXPECT_FLOAT_EQ (range.start, e.start);
            EXPECT_FLOAT_EQ (range.end, e.end);
            EXPECT_FLOAT_EQ (range.interval, e.interval);
            EXPECT_FLOAT_EQ (range.skew, e.skew);
        }
        else if (kind == "choice")
        {
            auto* choice = dynamic_cast<juce::AudioParameterChoice*> (ranged);
            ASSERT_NE (choice, nullptr);
            // The choice count comes from the row's end index: distMode with end 3 must have four
            // choices.
            EXPECT_EQ (choice->choices.size(), static_cast<int> (e.end) + 1);
        }
        else
        {
            ASSERT_NE (dynamic_cast<juce::AudioParameterBool*> (ranged), nullptr);
        }

        // The default is checked twice: once converted from the normalised default, and once as
        // the live raw value of a fresh processor, so the state starts where the host is told it
        // does.
        EXPECT_FLOAT_EQ (range.convertFrom0to1 (ranged->getDefaultValue()), e.defaultValue);
        EXPECT_FLOAT_EQ (processor.getParameters().getRawParameterValue (e.id)->load(), e.defaultValue);
    }
}

TEST_F (ParameterTable, ChoiceListsAreTheSharedNames)
{
    EXPECT_EQ (dynamic_cast<juce::AudioParameterChoice&> (param ("distMode")).choices,
               juce::StringArray ({ "Soft", "Medium", "Hard", "Thick Tube" }));
    EXPECT_EQ (dynamic_cast<juce::AudioParameterChoice&> (param ("eqLowMode")).choices, juce::StringArray ({ "Cut", "Shelf" }));
    EXPECT_EQ (dynamic_cast<juce::AudioParameterChoice&> (param ("eqHighMode")).choices, juce::StringArray ({ "Cut", "Shelf" }));
    EXPECT_EQ (dynamic_cast<juce::AudioParameterChoice&> (param ("oversampling")).choices, juce::StringArray ({ "1x", "2x", "4x" }));
}

TEST_F (ParameterTable, SkewedRangesPutTheGeometricMeanAtMidTravel)
{
    // For skew s, mid travel maps to start + (end − start)·0.5^(1/s). The long skews put the
    // geometric mean there: eqHpfFreq gives 20 + 19980·0.5^(1/0.19889) ≈ 632.46 = √(20·20000).
    // Attack and release use 0.3 and 0.4, so their midpoints are 0.1 + 49.9·0.5^(10/3) ≈ 5.05 and
    // 20 + 480·0.5^2.5 ≈ 104.85, not √(0.1·50) or √(20·500).
    const struct
    {
        const char* id;
        float midTravel;
        float tolerance;
    } cases[] = {
        { "eqHpfFreq", 632.46f, 0.02f },   { "eqLpfFreq", 632.46f, 0.02f },  { "compBoomFreq", 67.08f, 0.01f },
        { "distDamp", 6324.6f, 0.1f },     { "resSampleRate", 13856.4f, 0.1f }, { "compAttack", 5.05f, 0.01f },
        { "compRelease", 104.85f, 0.06f },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (param (c.id).convertFrom0to1 (0.5f), c.midTravel, c.tolerance) << c.id;
}

TEST_F (ParameterTable, ValuesSnapToTheirIntervals)
{
    auto& release = param ("compRelease");
    // Values snap to the nearest interval step counted from the range start. Release has step 0.1,
    // so 123.456 becomes 20 + 1035·0.1 = 123.5; drive has step 0.01, so 12.3456 becomes 12.35.
    release.setValueNotifyingHost (release.convertTo0to1 (123.456f));
    EXPECT_NEAR (processor.getParameters().getRawParameterValue ("compRelease")->load(), 123.5f, 1e-4f);

    auto& drive = param ("distDrive");
    drive.setValueNotifyingHost (drive.convertTo0to1 (12.3456f));
    EXPECT_NEAR (processor.getParameters().getRawParameterValue ("distDrive")->load(), 12.35f, 1e-4f);
}

TEST_F (ParameterTable, ValueTextsFollowTheFrameworkDefaults)
{
    // A float's decimals follow its interval: 0.01 prints two (−3.50, 20.00) and 0.1 prints one
    // (80.0). Choices print their names, and bools print On or Off.
    const struct
    {
        const char* id;
        float value;
        const char* text;
    } cases[] = {
        { "inputGain", -3.5f, "-3.50" }, { "compRelease", 80.0f, "80.0" },   { "eqHpfFreq", 20.0f, "20.00" },
        { "distMode", 0.0f, "Soft" },    { "distMode", 3.0f, "Thick Tube" }, { "eqLowMode", 1.0f, "Shelf" },
        { "bypass", 1.0f, "On" },        { "bypass", 0.0f, "Off" },
    };

    for (const auto& c : cases)
    {
        auto& p = param (c.id);
        EXPECT_EQ (p.getText (p.convertTo0to1 (c.value), 100), c.text) << c.id;
    }

    auto& gain = param ("outputGain");
    // Parsing reads the leading number and ignores the trailing unit, and a choice name maps back
    // to its index.
    EXPECT_NEAR (gain.convertFrom0to1 (gain.getValueForText ("6.5 dB")), 6.5f, 1e-4f);
    auto& mode = param ("distMode");
    EXPECT_FLOAT_EQ (mode.convertFrom0to1 (mode.getValueForText ("Hard")), 2.0f);
}

TEST (ParameterReadings, SwitchesAndChoicesReadFromRawValues)
{
    // These cases fix isOn's threshold at 0.5 inclusive and show choiceIndex truncating, so 2.7
    // reads as 2 rather than 3.
    EXPECT_FALSE (Vexoran::isOn (0.49f));
    EXPECT_TRUE (Vexoran::isOn (0.5f));
    EXPECT_EQ (Vexoran::choiceIndex (2.7f), 2);
    EXPECT_EQ (Vexoran::choiceIndex (0.0f), 0);
}

TEST (ParameterReadings, IndexEnumMatchesTheTable)
{
    // Param values index parameterSpecs directly; three spot checks across the range, plus a full
    // id comparison, tie both to expectedTable's order.
    const auto& specs = Vexoran::parameterSpecs();
    EXPECT_STREQ (specs[static_cast<size_t> (Vexoran::Param::inputGain)].id, "inputGain");
    EXPECT_STREQ (specs[static_cast<size_t> (Vexoran::Param::distDamp)].id, "distDamp");
    EXPECT_STREQ (specs[static_cast<size_t> (Vexoran::Param::stereoWidth)].id, "stereoWidth");
    for (size_t i = 0; i < specs.size(); ++i)
        EXPECT_STREQ (specs[i].id, expectedTable[i].id);
}
