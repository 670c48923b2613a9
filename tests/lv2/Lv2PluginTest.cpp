// The LV2 as a Linux host sees it: its description through lilv, its state as hosts save and
// restore it, and the host's control ports as what the engine plays.
#include <gtest/gtest.h>

#include "lv2/Lv2TestHost.h"

#include <lv2/core/lv2.h>
#include <lv2/port-props/port-props.h>
#include <lv2/units/units.h>

#include <cmath>
#include <cstdlib>
#include <set>

#include <stdlib.h>

namespace Vexoran::Lv2Testing
{
namespace
{
// With the first parameter port, this gives the exact port count the first test asserts: 7 + 41 =
// 48.
constexpr int numParameters = 41;
// Only ports from this index up are checked as parameter ports.
constexpr uint32_t firstParameterPort = 7;
const std::string fixtureFolder = VEXORAN_LV2_FIXTURES "/state-1.1.4";

// What SaveOldState.cpp set on the 1.1.4 LV2 before saving the fixture.
const std::map<std::string, float> fixtureSettings {
    { "magnitude", 63.5f },  { "oversampling", 2.0f }, { "compEnabled", 1.0f }, { "compAmount", 42.0f },
    { "compAttack", 12.5f }, { "eqHpfFreq", 80.0f },   { "eqLowMode", 1.0f },   { "distEnabled", 1.0f },
    { "distMode", 2.0f },    { "distDrive", 27.0f },   { "outputGain", -3.5f }, { "stereoWidth", 140.0f },
};

// Returns an empty string when the file cannot be opened, which callers cannot tell apart from an
// empty file.
std::string readFile (const std::string& path)
{
    std::string text;
    if (auto* file = std::fopen (path.c_str(), "rb"))
    {
        char chunk[4096];
        for (size_t n; (n = std::fread (chunk, 1, sizeof (chunk), file)) > 0;)
            text.append (chunk, n);
        std::fclose (file);
    }
    return text;
}

// Takes the quoted literal after the StateString key in the fixture's state.ttl, or an empty
// string when the key is missing; the test using it asserts the result is non-empty.
std::string fixtureStateText()
{
    const auto text = readFile (fixtureFolder + "/state.ttl");
    const auto key = text.find ("vexoran:StateString> \"");
    if (key == std::string::npos)
        return {};
    // The search pattern ends with the opening quote, so searching from key finds that quote, and
    // the text begins just after it.
    const auto start = text.find ('"', key) + 1;
    return text.substr (start, text.find ('"', start) - start);
}

// Builds a URI node for the property, asks lilv about the port at the index, and frees the node
// before returning.
bool portHas (TestHost& host, uint32_t index, const char* property)
{
    auto* node = lilv_new_uri (host.getWorld(), property);
    const auto has = lilv_port_has_property (host.getPlugin(), lilv_plugin_get_port_by_index (host.getPlugin(), index), node);
    lilv_node_free (node);
    return has;
}

std::string portUnit (TestHost& host, uint32_t index)
{
    auto* unit = lilv_new_uri (host.getWorld(), LV2_UNITS__unit);
    auto* values = lilv_port_get_value (host.getPlugin(), lilv_plugin_get_port_by_index (host.getPlugin(), index), unit);
    // Takes only the first unit value; a port with no unit gives an empty string, matching the ""
    // entries in the test table.
    std::string result = values != nullptr && lilv_nodes_size (values) > 0 ? lilv_node_as_uri (lilv_nodes_get_first (values)) : "";
    lilv_nodes_free (values);
    lilv_node_free (unit);
    return result;
}
} // namespace

TEST (Lv2Plugin, ListsEveryParameterAsAControlInputPortWithItsRangeAndKind)
{
    TestHost host;
    ASSERT_TRUE (host.isLoaded());
    ASSERT_EQ (host.portCount(), firstParameterPort + numParameters);

    struct Case
    {
        const char* symbol;
        float minimum, maximum, defaultValue;
        std::string unit;
        std::vector<const char*> properties;
    };
    // A sample of ten parameters with their range, default, unit URI and required properties; an
    // empty unit means none is declared.
    const Case cases[] {
        { "bypass", 0, 1, 0, "", { LV2_CORE__toggled } },
        { "magnitude", 0, 100, 100, LV2_UNITS__pc, {} },
        { "oversampling", 0, 2, 1, "", { LV2_CORE__integer, LV2_CORE__enumeration } },
        { "inputGain", -24, 24, 0, LV2_UNITS__db, {} },
        { "eqHpfFreq", 20, 20000, 20, LV2_UNITS__hz, { LV2_PORT_PROPS__logarithmic } },
        { "compAttack", 0.1f, 50, 1, LV2_UNITS__ms, {} },
        { "compTransients", -100, 100, 0, LV2_UNITS__pc, {} },
        { "distMode", 0, 3, 3, "", { LV2_CORE__integer, LV2_CORE__enumeration } },
        { "resSampleRate", 4000, 48000, 48000, LV2_UNITS__hz, { LV2_PORT_PROPS__logarithmic } },
        { "stereoWidth", 0, 200, 100, LV2_UNITS__pc, {} },
    };

    // lilv fills one entry per port, so each vector is sized to the port count.
    std::vector<float> minimum (host.portCount()), maximum (host.portCount()), defaults (host.portCount());
    lilv_plugin_get_port_ranges_float (host.getPlugin(), minimum.data(), maximum.data(), defaults.data());
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.symbol);
        const auto index = host.portIndex (c.symbol);
        // portIndex returns UINT32_MAX for an unknown symbol, so this catches a missing or
        // misspelt parameter.
        ASSERT_LT (index, host.portCount());
        EXPECT_GE (index, firstParameterPort);
        EXPECT_FLOAT_EQ (minimum[index], c.minimum);
        EXPECT_FLOAT_EQ (maximum[index], c.maximum);
        EXPECT_FLOAT_EQ (defaults[index], c.defaultValue);
        EXPECT_EQ (portUnit (host, index), c.unit);
        for (const auto* property : c.properties)
            EXPECT_TRUE (portHas (host, index, property)) << property;
    }

    auto* control = lilv_new_uri (host.getWorld(), LV2_CORE__ControlPort);
    auto* input = lilv_new_uri (host.getWorld(), LV2_CORE__InputPort);
    std::set<std::string> symbols;
    for (uint32_t i = firstParameterPort; i < host.portCount(); ++i)
    {
        const auto* port = lilv_plugin_get_port_by_index (host.getPlugin(), i);
        EXPECT_TRUE (lilv_port_is_a (host.getPlugin(), port, control) && lilv_port_is_a (host.getPlugin(), port, input)) << i;
        symbols.insert (lilv_node_as_string (lilv_port_get_symbol (host.getPlugin(), port)));
    }
    // The set removes duplicates, so a size of 41 also proves that every parameter symbol is
    // distinct.
    EXPECT_EQ (symbols.size(), static_cast<size_t> (numParameters));
    lilv_node_free (control);
    lilv_node_free (input);
}

TEST (Lv2Plugin, ChoicesAndSwitchesListTheirItemsAtTheirIndices)
{
    TestHost host;
    ASSERT_TRUE (host.isLoaded());
    const std::pair<const char*, std::vector<std::string>> cases[] {
        { "oversampling", { "1x", "2x", "4x" } },
        { "eqLowMode", { "Cut", "Shelf" } },
        { "distMode", { "Soft", "Medium", "Hard", "Thick Tube" } },
        { "compEnabled", { "Off", "On" } },
    };
    for (const auto& [symbol, labels] : cases)
    {
        SCOPED_TRACE (symbol);
        auto* points = lilv_port_get_scale_points (host.getPlugin(), lilv_plugin_get_port_by_index (host.getPlugin(), host.portIndex (symbol)));
        ASSERT_NE (points, nullptr);
        std::map<int, std::string> byValue;
        LILV_FOREACH (scale_points, i, points)
        {
            const auto* point = lilv_scale_points_get (points, i);
            // The float value is truncated to an int key; a repeated value would overwrite an
            // earlier label and shrink the map.
            byValue[static_cast<int> (lilv_node_as_float (lilv_scale_point_get_value (point)))] =
                lilv_node_as_string (lilv_scale_point_get_label (point));
        }
        lilv_scale_points_free (points);
        // Equal sizes rule out both extra and missing items.
        ASSERT_EQ (byValue.size(), labels.size());
        for (size_t i = 0; i < labels.size(); ++i)
            EXPECT_EQ (byValue[static_cast<int> (i)], labels[i]);
    }
}

TEST (Lv2Plugin, IsFiledAsADynamicsProcessorWithItsMakerAndNoEmptyMailbox)
{
    TestHost host;
    ASSERT_TRUE (host.isLoaded());
    // The plug-in class has to be the core vocabulary's compressor class.
    EXPECT_STREQ (lilv_node_as_uri (lilv_plugin_class_get_uri (lilv_plugin_get_class (host.getPlugin()))), LV2_CORE__CompressorPlugin);

    // An empty mailbox resolves to the bundle's own file.
    for (const auto* file : { "/manifest.ttl", "/dsp.ttl", "/ui.ttl", "/presets.ttl" })
        EXPECT_EQ (readFile (bundlePath() + file).find ("mbox"), std::string::npos) << file;

    auto* author = lilv_plugin_get_author_name (host.getPlugin());
    ASSERT_NE (author, nullptr);
    EXPECT_STREQ (lilv_node_as_string (author), "Vexoran Audio");
    // The author node is owned by the caller, so it is freed here.
    lilv_node_free (author);
}

TEST (Lv2Plugin, ListsTheFiftyOneFactoryPresetsByName)
{
    TestHost host;
    ASSERT_TRUE (host.isLoaded());
    const auto labels = host.presetLabels();
    EXPECT_EQ (labels.size(), 51u);
    // The set drops repeats, so equal sizes prove that no two presets share a label.
    const std::set<std::string> unique (labels.begin(), labels.end());
    EXPECT_EQ (unique.size(), labels.size());
    // presetLabels uses an empty string for a preset without a label, so this catches unlabelled
    // presets.
    EXPECT_EQ (unique.count (""), 0u);
    for (const auto* name : { "Init", "Glue Bus", "Tape Master", "808 Punch", "Loud & Proud" })
        EXPECT_EQ (unique.count (name), 1u) << name;
}

TEST (Lv2Plugin, AFactoryPresetSetsTheHostPortsAndTheStateAlike)
{
    for (const auto* name : { "Glue Bus", "Lo-Fi Cassette", "Init" })
    {
        SCOPED_TRACE (name);
        // Each preset gets a fresh host, so values left by an earlier preset cannot hide one the
        // preset does not set.
        TestHost host;
        ASSERT_TRUE (host.isLoaded());
        ASSERT_TRUE (host.loadPreset (name));
        // The restored values reach the plug-in only through runOne, so blocks must run before the
        // state is saved.
        host.runBlocks (4);

        const auto state = host.savedState();
        ASSERT_TRUE (state.valid);
        EXPECT_EQ (state.presetName, name);
        for (const auto& [id, value] : state.values)
            EXPECT_NEAR (host.hostValue (host.portIndex (id.c_str())), value, 1.0e-3f * std::max (1.0f, std::abs (value))) << id;
    }
}

TEST (Lv2Plugin, AStateSavedByRelease114LoadsExactly)
{
    const auto original = fixtureStateText();
    ASSERT_FALSE (original.empty());

    TestHost host;
    ASSERT_TRUE (host.isLoaded());
    ASSERT_TRUE (host.restoreStateFile (fixtureFolder));
    // Runs blocks so the engine plays the restored state before it is saved again.
    host.runBlocks (8);

    const auto state = host.savedState();
    ASSERT_TRUE (state.valid);
    for (const auto& [id, value] : fixtureSettings)
        EXPECT_FLOAT_EQ (state.values.at (id), value) << id;
    // Saved again, the state holds what the session held: every parameter, the preset's name.
    const auto before = decodeState (original);
    // The fixture stores all 41 parameters, the same count as numParameters.
    ASSERT_EQ (before.values.size(), 41u);
    EXPECT_EQ (state.values, before.values);
    EXPECT_EQ (state.presetName, before.presetName);
}

TEST (Lv2Plugin, PortsThatDidNotChangeNeverUndoARestoredState)
{
    TestHost host;
    ASSERT_TRUE (host.isLoaded());
    const auto magnitude = host.portIndex ("magnitude");
    // The fixture's magnitude of 63.5 differs from this default, so the check after the restore
    // can tell which value won.
    ASSERT_FLOAT_EQ (host.hostValue (magnitude), 100.0f); // the host's port still holds the default

    ASSERT_TRUE (host.restoreStateFile (fixtureFolder));
    // Fifty blocks, each copying the unchanged default back into the port, must still leave the
    // restored 63.5.
    host.runBlocks (50);
    EXPECT_FLOAT_EQ (host.savedState().values.at ("magnitude"), 63.5f);

    // A change of the host's own is played from the next block on.
    host.setHostValue (magnitude, 20.0f);
    host.runBlocks (1);
    EXPECT_FLOAT_EQ (host.savedState().values.at ("magnitude"), 20.0f);
}

TEST (Lv2Plugin, ARestoreBeforeThePortsAreConnectedKeepsTheState)
{
    // Some hosts restore a session's state first and connect the ports only for the first block.
    TestHost host;
    ASSERT_TRUE (host.isLoaded());
    // Disconnecting passes a null buffer for every control input port, while audio ports stay
    // connected.
    host.connectControlPorts (false);
    host.setHostValue (host.portIndex ("magnitude"), 30.0f); // what the host had before the session's state
    ASSERT_TRUE (host.restoreStateFile (fixtureFolder));
    host.connectControlPorts (true);
    // Once the ports are reconnected, their buffers carry the host's 30 again, but the restored
    // values must still win.
    host.runBlocks (20);
    const auto state = host.savedState();
    for (const auto& [id, value] : fixtureSettings)
        EXPECT_FLOAT_EQ (state.values.at (id), value) << id;
}

TEST (Lv2Plugin, AHostSettingAPortRightAfterARestoreIsHeard)
{
    TestHost host;
    ASSERT_TRUE (host.isLoaded());
    ASSERT_TRUE (host.restoreStateFile (fixtureFolder));
    host.setHostValue (host.portIndex ("compAmount"), 77.0f);
    host.runBlocks (1);
    const auto state = host.savedState();
    EXPECT_FLOAT_EQ (state.values.at ("compAmount"), 77.0f);
    // The compAmount write is heard on the very first block, while the other restored values stay
    // as restored.
    EXPECT_FLOAT_EQ (state.values.at ("magnitude"), 63.5f);
}

TEST (Lv2Plugin, TheHostsPortValuesAreWhatTheEnginePlays)
{
    TestHost host;
    ASSERT_TRUE (host.isLoaded());
    // The first blocks run with the defaults, so the new values below arrive as changes.
    host.runBlocks (2);

    const std::pair<const char*, float> settings[] {
        { "magnitude", 37.25f }, { "distMode", 1.0f }, { "compEnabled", 1.0f }, { "eqLpfFreq", 9000.0f }, { "inputGain", -12.5f },
    };
    for (const auto& [symbol, value] : settings)
        host.setHostValue (host.portIndex (symbol), value);
    host.runBlocks (1);

    const auto state = host.savedState();
    for (const auto& [symbol, value] : settings)
        EXPECT_NEAR (state.values.at (symbol), value, 0.01f) << symbol;

    // Beyond the range the parameter stops at its end.
    host.setHostValue (host.portIndex ("outputGain"), 90.0f);
    host.runBlocks (1);
    // 90 is past the top of the range, so the saved value is the range's upper end.
    EXPECT_FLOAT_EQ (host.savedState().values.at ("outputGain"), 24.0f);
}

TEST (Lv2Plugin, TheHostsBypassSwitchIsThePluginsOwnBypass)
{
    TestHost host;
    ASSERT_TRUE (host.isLoaded());
    host.runBlocks (2);
    const auto enabled = host.portIndex ("enabled");

    for (const auto [enabledValue, bypassed] : { std::pair { 0.0f, 1.0f }, std::pair { 1.0f, 0.0f } })
    {
        host.setHostValue (enabled, enabledValue);
        host.runBlocks (1);
        // The two switches are opposites: enabled 0 gives bypass 1, and enabled 1 gives bypass 0.
        EXPECT_FLOAT_EQ (host.savedState().values.at ("bypass"), bypassed) << "enabled " << enabledValue;
    }

    // The plug-in's own port switches it as well; the host's switch is followed only when it moves.
    host.setHostValue (host.portIndex ("bypass"), 1.0f);
    host.runBlocks (2);
    // enabled is still 1 from the loop, yet bypass stays 1, because the host's switch did not
    // move.
    EXPECT_FLOAT_EQ (host.savedState().values.at ("bypass"), 1.0f);
}

TEST (Lv2Plugin, ReportsTheChainLatencyOnItsLatencyPort)
{
    TestHost host;
    ASSERT_TRUE (host.isLoaded());
    auto* latency = lilv_new_uri (host.getWorld(), LV2_CORE__latency);
    // The latency port is found by its designation, not by a fixed index.
    const auto* port = lilv_plugin_get_port_by_designation (host.getPlugin(), nullptr, latency);
    lilv_node_free (latency);
    ASSERT_NE (port, nullptr);
    EXPECT_TRUE (lilv_plugin_has_latency (host.getPlugin()));

    host.runBlocks (2);
    EXPECT_EQ (host.latencyPort(), 0.0f) << "every section is off by default";

    // The drum buss and the tape on: the same latency the VST3 reports for them.
    host.setHostValue (host.portIndex ("compEnabled"), 1.0f);
    host.setHostValue (host.portIndex ("tapeEnabled"), 1.0f);
    // Many blocks run, so the reported latency has time to settle.
    host.runBlocks (400);
    EXPECT_GT (host.latencyPort(), 1056.0f);
    // Equal to its own floor means the latency is a whole number of samples.
    EXPECT_EQ (host.latencyPort(), std::floor (host.latencyPort()));
}
} // namespace Vexoran::Lv2Testing

namespace Vexoran::Lv2Testing
{
// The build describes the plug-in by running it: on a build machine that is someone's home, and
// the description is no session of the plug-in.
TEST (Lv2Description, WritingTheBundleLeavesTheUsersFoldersAndLogAlone)
{
    // mkdtemp replaces the Xs in place, so the pattern has to be a writable array, not a string
    // literal.
    char pattern[] = "/tmp/vexoran-lv2-describe-XXXXXX";
    ASSERT_NE (::mkdtemp (pattern), nullptr);
    const std::string home = pattern;
    const auto legacyPresets = home + "/config/Audio/Presets/Vexoran Audio/Vexoran";
    // A user preset in the legacy location that the tool must leave byte for byte as it is.
    ASSERT_EQ (std::system (("mkdir -p '" + legacyPresets + "' && echo x > '" + legacyPresets + "/Mine.preset'").c_str()), 0);

    // Every home and XDG variable points into the temporary folder, so anything the tool writes
    // lands where the checks below can see it.
    const auto command = "HOME='" + home + "' XDG_CONFIG_HOME='" + home + "/config' XDG_DATA_HOME='" + home + "/data' XDG_STATE_HOME='" + home
        + "/state' '" VEXORAN_LV2_TTL_TOOL "' '" + home + "/bundle' libVexoran.so";
    EXPECT_EQ (std::system (command.c_str()), 0);

    EXPECT_NE (readFile (home + "/bundle/dsp.ttl").find ("lv2:CompressorPlugin"), std::string::npos);
    EXPECT_NE (readFile (home + "/bundle/presets.ttl").find ("\"Glue Bus\""), std::string::npos);
    EXPECT_EQ (readFile (legacyPresets + "/Mine.preset"), "x\n");
    // test -e exits non-zero when the path is absent, so each check passes only if that folder was
    // never created.
    for (const auto* made : { "/data", "/state", "/.vexoran" })
        EXPECT_NE (std::system (("test -e '" + home + made + "'").c_str()), 0) << made;

    std::system (("rm -rf '" + home + "'").c_str());
}
} // namespace Vexoran::Lv2Testing
