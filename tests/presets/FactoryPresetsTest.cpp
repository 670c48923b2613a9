/*
 * Checks the factory preset table against a listing written out here, independently of it. The
 * listing is compared with the library's entry order, names and categories, with the parameter ids
 * and form of each stored XML document, and with the parameter values after each load. The fixture
 * and helpers come from the preset test support header. listedValues turns a listing's "id value"
 * text into a map, so expected values can be looked up by parameter id. Every load starts with
 * each parameter pushed away from its default, and the last test chains loads, so a parameter that
 * a preset does not name must come back to its default.
 */
#include "PresetTestSupport.h"

#include "engine/ParameterIDs.h"
#include "presets/FactoryPresets.h"

#include <map>

using namespace Vexoran;
using namespace Vexoran::Testing;

namespace
{
// The factory presets as listed for the product, written out independently of the code's table.
const struct
{
    // Must equal the library entry's name at the same index.
    const char* name;
    // Becomes the entry's group. Init's empty category adds no group, so only eight group names
    // are expected.
    const char* category;
    // The order matters, because the document test compares ids in this order. Empty text means
    // the preset names no parameter, which is the case for Init.
    const char* values; // "id value, id value, ..."
} listed[] = {
    { "Boom-Bap Bus", "Drum Bus", "compEnabled 1, compAmount 19.6, compTransients 4.4, compBoomAmount 11.2, distEnabled 1, distDrive 25, distMode 2, distCrunch 27.8, tapeEnabled 1, tapeSat 48.8, tapeWow 5, tapeWear 15.2" },
    { "Hard Hitter", "Drum Bus", "compEnabled 1, compAmount 60, compTransients 55, distEnabled 1, distDrive 60, distMode 2, distCrunch 40, boomEnabled 1, compBoomAmount 45, compBoomFreq 55, compBoomDecay 65" },
    { "Tight Snap", "Drum Bus", "compEnabled 1, compAmount 45, compTransients -63, compAttack 12.34, compRelease 69.6, compBoomAmount 24.8, distEnabled 1, distDrive 15.2, distMode 1, distCrunch 60.8, tapeEnabled 1" },
    { "Glue Bus", "Drum Bus", "compEnabled 1, compAmount 22, compAttack 10, compRelease 180, distEnabled 1, distDrive 15, distMode 0" },
    { "Parallel Smash", "Drum Bus", "compEnabled 1, compAmount 70, compAttack 0.5, compRelease 60, compTransients 15, distEnabled 1, distDrive 30, distMode 2, masterDryWet 55" },
    { "Vinyl Drums", "Drum Bus", "distEnabled 1, distDrive 30, distMode 1, tapeEnabled 1, tapeSat 30, tapeWow 20, tapeWear 30, resEnabled 1, resSampleRate 18000, resBitDepth 12, resMix 35" },
    { "Punch & Air", "Drum Bus", "compEnabled 1, compAmount 35, compTransients 20, boomEnabled 1, compBoomAmount 25, compBoomFreq 90, compBoomDecay 45" },
    { "Subtle Master", "Mix Bus & Master", "compEnabled 1, compAmount 20, compTransients 10, distEnabled 1, distDrive 12, distMode 0, tapeEnabled 1, tapeSat 27.2" },
    { "Master Glue", "Mix Bus & Master", "compEnabled 1, compAmount 18, compRelease 250, distEnabled 1, distDrive 10, distMode 0, stereoWidth 105" },
    { "Analog Polish", "Mix Bus & Master", "compEnabled 1, compAmount 15, distEnabled 1, distDrive 15, distMode 1, tapeEnabled 1, tapeSat 12" },
    { "Tape Master", "Mix Bus & Master", "compEnabled 1, compAmount 15, tapeEnabled 1, tapeSat 20, tapeWow 8" },
    { "Loud & Proud", "Mix Bus & Master", "compEnabled 1, compAmount 40, distEnabled 1, distDrive 25, distMode 3, outputGain 2" },
    { "Wide & Warm", "Mix Bus & Master", "distEnabled 1, distDrive 12, distMode 0, tapeEnabled 1, tapeSat 15, stereoWidth 135" },
    { "Lo-Fi Cassette", "Lo-Fi & Vintage", "compEnabled 1, compAmount 25, distEnabled 1, distDrive 15, distMode 0, tapeEnabled 1, tapeSat 50, tapeWow 25, tapeFlutter 15, tapeWear 20, tapeFlux 30, resEnabled 1, resSampleRate 22000, resBitDepth 12, resMix 45, eqLpfFreq 8000, eqHighMode 1" },
    { "Cassette Demo", "Lo-Fi & Vintage", "tapeEnabled 1, tapeSat 45, tapeWow 40, tapeFlutter 40, tapeWear 50" },
    { "VHS Tape", "Lo-Fi & Vintage", "tapeEnabled 1, tapeWear 60, tapeFlux 40, resEnabled 1, resSampleRate 16000, resBitDepth 10, resMix 45, eqLpfFreq 8000, eqHighMode 0" },
    { "Old Vinyl", "Lo-Fi & Vintage", "distEnabled 1, distDrive 15, distMode 1, tapeEnabled 1, tapeWow 30, tapeWear 40, resEnabled 1, resSampleRate 20000, resBitDepth 12, resMix 30, eqHpfFreq 50, eqLowMode 0" },
    { "8-Bit Crush", "Lo-Fi & Vintage", "distEnabled 1, distDrive 30, distMode 2, resEnabled 1, resSampleRate 12000, resBitDepth 8, resMix 80" },
    { "Dusty Sampler", "Lo-Fi & Vintage", "tapeEnabled 1, tapeSat 25, resEnabled 1, resSampleRate 22000, resBitDepth 12, resMix 50, eqLpfFreq 9000, eqHighMode 0" },
    { "Broken Tape", "Lo-Fi & Vintage", "tapeEnabled 1, tapeWow 50, tapeFlutter 50, tapeWear 60, tapeFlux 70" },
    { "Soft Warmth", "Saturation & Drive", "distEnabled 1, distDrive 25, distMode 0" },
    { "Tube Drive", "Saturation & Drive", "compEnabled 1, compAmount 20, distEnabled 1, distDrive 45, distMode 1" },
    { "Thick & Fat", "Saturation & Drive", "compEnabled 1, compAmount 25, distEnabled 1, distDrive 55, distMode 3, distCrunch 20" },
    { "Hard Clip", "Saturation & Drive", "distEnabled 1, distDrive 75, distMode 2, distCrunch 50, distDamp 12000" },
    { "Crunch Box", "Saturation & Drive", "distEnabled 1, distDrive 30, distMode 1, distCrunch 60, distDamp 9000" },
    { "Tape Saturation", "Saturation & Drive", "tapeEnabled 1, tapeSat 55, tapeWow 8" },
    { "808 Punch", "808 & Bass", "compEnabled 1, compAmount 35, compTransients 20, distEnabled 1, distDrive 20, distMode 0, boomEnabled 1, compBoomAmount 75, compBoomFreq 45, compBoomDecay 70" },
    { "808 Saturation", "808 & Bass", "compEnabled 1, compAmount 25, distEnabled 1, distDrive 45, distMode 3, distDamp 16000" },
    { "Sub Warmth", "808 & Bass", "compEnabled 1, compAmount 18, distEnabled 1, distDrive 20, distMode 0, boomEnabled 1, compBoomAmount 30, compBoomFreq 55, compBoomDecay 40" },
    { "Bass Growl", "808 & Bass", "compEnabled 1, compAmount 30, distEnabled 1, distDrive 55, distMode 2, distCrunch 40, distDamp 12000" },
    { "Tight Low End", "808 & Bass", "compEnabled 1, compAmount 40, compAttack 2, compRelease 60, compTransients -25, eqHpfFreq 35, eqLowMode 0" },
    { "DI Bass Warmth", "808 & Bass", "distEnabled 1, distDrive 30, distMode 1, tapeEnabled 1, tapeSat 25" },
    { "Lo-Fi Keys", "Keys & Synths", "tapeEnabled 1, tapeSat 30, tapeWow 30, tapeFlutter 20, resEnabled 1, resSampleRate 16000, resBitDepth 11, resMix 45, eqLpfFreq 9000, eqHighMode 1" },
    { "Warm Rhodes", "Keys & Synths", "compEnabled 1, compAmount 20, compRelease 200, distEnabled 1, distDrive 25, distMode 1, tapeEnabled 1, tapeSat 25" },
    { "Dusty Pad", "Keys & Synths", "tapeEnabled 1, tapeWow 25, tapeWear 45, tapeFlux 20, eqLpfFreq 8000, eqHighMode 0" },
    { "Vintage Synth", "Keys & Synths", "distEnabled 1, distDrive 40, distMode 3, distCrunch 25, resEnabled 1, resSampleRate 20000, resBitDepth 12, resMix 30" },
    { "Pluck Glue", "Keys & Synths", "compEnabled 1, compAmount 30, compTransients 15, distEnabled 1, distDrive 15, distMode 0" },
    { "Bright Synth Polish", "Keys & Synths", "distEnabled 1, distDrive 12, distMode 0, tapeEnabled 1, tapeSat 12, stereoWidth 120" },
    { "Guitar Warmth", "Guitar & Vocals", "compEnabled 1, compAmount 20, distEnabled 1, distDrive 30, distMode 1, tapeEnabled 1, tapeSat 20" },
    { "Guitar Crunch", "Guitar & Vocals", "compEnabled 1, compAmount 30, distEnabled 1, distDrive 60, distMode 2, distCrunch 45, distDamp 10000" },
    { "Acoustic Sparkle", "Guitar & Vocals", "compEnabled 1, compAmount 25, compRelease 200, distEnabled 1, distDrive 12, distMode 0, stereoWidth 115" },
    { "Vocal Glue", "Guitar & Vocals", "compEnabled 1, compAmount 28, compAttack 3, compRelease 100, distEnabled 1, distDrive 12, distMode 0, eqHpfFreq 120, eqLowMode 1" },
    { "Vocal Saturation", "Guitar & Vocals", "compEnabled 1, compAmount 25, distEnabled 1, distDrive 30, distMode 3, tapeEnabled 1, tapeSat 22" },
    { "Lo-Fi Vocal", "Guitar & Vocals", "tapeEnabled 1, tapeSat 35, tapeWow 25, tapeWear 30, resEnabled 1, resSampleRate 14000, resBitDepth 10, resMix 50, eqLpfFreq 7000, eqHighMode 0" },
    { "Radio Voice", "Guitar & Vocals", "compEnabled 1, compAmount 45, distEnabled 1, distDrive 35, distMode 2, eqHpfFreq 400, eqLowMode 0, eqLpfFreq 4000, eqHighMode 0" },
    { "Telephone", "Creative FX", "compEnabled 1, compAmount 50, distEnabled 1, distDrive 40, distMode 2, eqHpfFreq 500, eqLowMode 0, eqLpfFreq 3000, eqHighMode 0" },
    { "Underwater", "Creative FX", "tapeEnabled 1, tapeWow 50, tapeFlutter 40, eqLpfFreq 1500, eqHighMode 0" },
    { "Crushed & Filtered", "Creative FX", "resEnabled 1, resSampleRate 8000, resBitDepth 6, resMix 90, eqLpfFreq 5000, eqHighMode 0" },
    { "Warble Machine", "Creative FX", "tapeEnabled 1, tapeWow 70, tapeFlutter 60, tapeFlux 50" },
    { "Destroyed", "Creative FX", "distEnabled 1, distDrive 90, distMode 2, distCrunch 80, resEnabled 1, resSampleRate 6000, resBitDepth 5, resMix 80" },
    { "Init", "", "" },
};

// Splits on commas, trims each piece, and takes the text before the first space as the id and the
// text after it as a float. For example, "distDrive 25, distMode 2" gives {distDrive: 25,
// distMode: 2}, and empty text gives an empty map. A repeated id keeps its last value.
std::map<juce::String, float> listedValues (const char* text)
{
    std::map<juce::String, float> values;
    // No quote characters are given, so the tokens keep their surrounding spaces; hence the trims.
    for (const auto& pair : juce::StringArray::fromTokens (text, ",", {}))
        if (pair.trim().isNotEmpty())
            values[pair.trim().upToFirstOccurrenceOf (" ", false, false)] = pair.trim().fromFirstOccurrenceOf (" ", false, false).getFloatValue();
    return values;
}
} // namespace

using FactoryPresets = PresetLibraryFixture;

// The entry count equals the listing's count, so the table alone fills the library here, and index
// i in both refers to the same preset.
TEST_F (FactoryPresets, AreListedFirstInTableOrderWithTheirCategories)
{
    const auto entries = library().getEntries();
    ASSERT_EQ (entries.size(), std::size (listed));
    for (size_t i = 0; i < entries.size(); ++i)
    {
        EXPECT_EQ (entries[i].name, listed[i].name);
        EXPECT_EQ (entries[i].group, listed[i].category);
        // Every factory entry is expected to have kind 0 and an empty File, because it comes from
        // the table rather than from a file on disk.
        EXPECT_EQ (entries[i].kind, 0);
        EXPECT_EQ (entries[i].file, juce::File());
    }

    // Groups appear in the order their first preset appears in the table.
    EXPECT_EQ (library().getGroupNames(), juce::StringArray ({ "Drum Bus", "Mix Bus & Master", "Lo-Fi & Vintage", "Saturation & Drive",
                                                               "808 & Bass", "Keys & Synths", "Guitar & Vocals", "Creative FX" }));
}

TEST_F (FactoryPresets, DocumentsListOnlyTheirOwnParametersInOrderInTheFileForm)
{
    const auto entries = library().getEntries();
    const auto& boomBap = entries[0].data;
    // The stored text must match the file form exactly: the XML declaration, CRLF line ends, a
    // two-space indent, and the first listed parameter first.
    EXPECT_TRUE (boomBap.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<Vexoran>\r\n  <PARAM id=\"compEnabled\" value=\"1.0\"/>\r\n"));
    // A whole number is written with one decimal, so 25 becomes "25.0".
    EXPECT_TRUE (boomBap.contains ("<PARAM id=\"distDrive\" value=\"25.0\"/>")); // whole numbers keep one decimal

    // A document holds only the parameters its preset names, in listing order, and not the full
    // parameter set with defaults.
    for (size_t i = 0; i < entries.size(); ++i)
    {
        // An entry whose text fails to parse stops the test, naming that entry.
        const auto xml = juce::parseXML (entries[i].data);
        ASSERT_NE (xml, nullptr) << entries[i].name;
        juce::StringArray ids;
        for (auto* child : xml->getChildIterator())
            ids.add (child->getStringAttribute ("id"));

        juce::StringArray expectedIds;
        for (const auto& pair : juce::StringArray::fromTokens (listed[i].values, ",", {}))
            if (pair.trim().isNotEmpty())
                expectedIds.add (pair.trim().upToFirstOccurrenceOf (" ", false, false));
        EXPECT_EQ (ids, expectedIds) << entries[i].name;
    }

    // Init names nothing, so after the declaration its document is an empty root element.
    EXPECT_EQ (entries.back().data.fromFirstOccurrenceOf ("?>", false, false).trim(), "<Vexoran/>");
}

TEST_F (FactoryPresets, LoadingEachGivesExactlyTheListedValuesAndDefaultsForTheRest)
{
    // Start every load from a sound that differs from every default.
    for (size_t i = 0; i < std::size (listed); ++i)
    {
        // Each parameter is set to normalised 0.9 if its default is below 0.5, and to 0.1
        // otherwise. A default of 0.0 becomes 0.9, and 1.0 or 0.5 becomes 0.1. Either way the
        // value is at least 0.4 away from the default, so a parameter the load leaves alone fails
        // the default check.
        for (auto* parameter : hostParameters())
            parameter->setValueNotifyingHost (parameter->getDefaultValue() < 0.5f ? 0.9f : 0.1f);

        // Loads by table index, which matches the listing index as the first test shows.
        ASSERT_TRUE (library().loadPreset (static_cast<int> (i))) << listed[i].name;
        const auto values = listedValues (listed[i].values);

        for (const auto& spec : parameterSpecs())
        {
            const auto it = values.find (spec.id);
            // A parameter the listing names must take the listed value, and any other must be back
            // at its spec default.
            const auto expected = it != values.end() ? it->second : spec.defaultValue;
            // The tolerance is 1e-3 plus one millionth of the expected value. For 18000 that is
            // 0.019, and for 24.8 it is about 0.001.
            EXPECT_NEAR (value (spec.id), expected, 1e-3f + std::abs (expected) * 1e-6f) << listed[i].name << " " << spec.id;
        }

        // The pre-load parameter changes must not leave the library dirty or point it at another
        // entry.
        EXPECT_EQ (library().getCurrentIndex(), static_cast<int> (i));
        EXPECT_EQ (currentName(), listed[i].name);
        EXPECT_FALSE (library().isDirty());
    }
}

// Chains three loads to check that a preset clears the sections the previous one turned on,
// without naming them itself.
TEST_F (FactoryPresets, GlueBusAfterVinylDrumsLeavesTapeAndResamplerOff)
{
    ASSERT_TRUE (library().loadPreset (indexOf ("Vinyl Drums")));
    // These are preconditions: if Vinyl Drums did not turn both sections on, the off checks below
    // would prove nothing.
    ASSERT_TRUE (isOn (value (ParamID::tapeEnabled)));
    ASSERT_TRUE (isOn (value (ParamID::resEnabled)));

    ASSERT_TRUE (library().loadPreset (indexOf ("Glue Bus")));
    // Glue Bus names neither tapeEnabled nor resEnabled, so both must return to their off
    // defaults.
    EXPECT_FALSE (isOn (value (ParamID::tapeEnabled)));
    EXPECT_FALSE (isOn (value (ParamID::resEnabled)));
    // resMix is not named by Glue Bus, so the 35 from Vinyl Drums must give way to its default,
    // which is expected to be exactly 0.
    EXPECT_EQ (value (ParamID::resMix), 0.0f);
    // The one Glue Bus value checked directly still arrives, alongside the resets.
    EXPECT_NEAR (value (ParamID::compRelease), 180.0f, 1e-3f);

    ASSERT_TRUE (library().loadPreset (indexOf ("Tight Snap")));
    // Tight Snap sets compBoomAmount without naming boomEnabled. The amount is stored, but it must
    // not switch the boom section on.
    EXPECT_NEAR (value (ParamID::compBoomAmount), 24.8f, 1e-3f);
    EXPECT_FALSE (isOn (value (ParamID::boomEnabled)));
}
