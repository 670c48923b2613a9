/*
 * Writes the Turtle text of the LV2 bundle: the manifest, the DSP description, the UI description
 * and the factory presets, with describeBundle as the entry point. The DSP description lists four
 * audio ports, then the latency, free-wheeling and enabled ports, then one control port per entry
 * of parameterSpecs. Each control port takes its index from portOfParameter, and its unit and
 * properties from the parameter's kind and id. Presets are written by loading each factory preset
 * into the given processor and reading back its parameter values and state. The turtle* helpers
 * format the literals; each file except the preset blocks starts with the shared prefix block.
 */
#include "LV2Description.h"

#include "LV2Ports.h"
#include "engine/VexoranAudioProcessor.h"
#include "presets/FactoryPresets.h"

namespace Vexoran::Lv2
{
namespace
{
// Each Turtle file is parsed on its own, so every file repeats these declarations before it uses
// the short names.
const char* prefixes = "@prefix doap:  <http://usefulinc.com/ns/doap#> .\n"
                       "@prefix foaf:  <http://xmlns.com/foaf/0.1/> .\n"
                       "@prefix lv2:   <http://lv2plug.in/ns/lv2core#> .\n"
                       "@prefix bufs:  <http://lv2plug.in/ns/ext/buf-size#> .\n"
                       "@prefix opts:  <http://lv2plug.in/ns/ext/options#> .\n"
                       "@prefix pprop: <http://lv2plug.in/ns/ext/port-props#> .\n"
                       "@prefix pset:  <http://lv2plug.in/ns/ext/presets#> .\n"
                       "@prefix rdf:   <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
                       "@prefix rdfs:  <http://www.w3.org/2000/01/rdf-schema#> .\n"
                       "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
                       "@prefix ui:    <http://lv2plug.in/ns/extensions/ui#> .\n"
                       "@prefix units: <http://lv2plug.in/ns/extensions/units#> .\n"
                       "@prefix urid:  <http://lv2plug.in/ns/ext/urid#> .\n"
                       "\n";

// Turtle writes an IRI between angle brackets.
juce::String uri (const juce::String& text) { return "<" + text + ">"; }

// Preset numbers are one-based: index 0 gives pluginUri + ":preset1". The manifest and the preset
// file both call this, so they name the same subjects.
juce::String presetUri (size_t index) { return juce::String (pluginUri) + ":preset" + juce::String (static_cast<int> (index) + 1); }

// The unit a host shows beside a port, where the parameter has one.
const char* unitOf (Param p)
{
    switch (p)
    {
        case Param::inputGain:
        case Param::outputGain: return "units:db";
        case Param::eqHpfFreq:
        case Param::eqLpfFreq:
        case Param::compBoomFreq:
        case Param::distDamp:
        case Param::resSampleRate: return "units:hz";
        case Param::compAttack:
        case Param::compRelease: return "units:ms";
        case Param::resBitDepth: return nullptr;
        default: return nullptr;
    }
}

// Only floating parameters qualify. A range of 0..100 counts as percent, and so do compTransients
// and stereoWidth whatever their range. Booleans and choices never do.
bool isPercent (const ParameterSpec& spec, Param p)
{
    if (spec.kind != ParameterSpec::Kind::floating)
        return false;
    return (spec.start == 0.0f && spec.end == 100.0f) || p == Param::compTransients || p == Param::stereoWidth;
}

// The frequency ranges travel by ratio: their skew puts the geometric mean at mid-travel.
bool isLogarithmic (Param p) { return juce::String (unitOf (p)) == "units:hz"; }

// Items are joined by " , " and each one's value is its position, so { "Off", "On" } gives Off = 0
// and On = 1. The labels must be in the same order as the parameter's values.
juce::String scalePoints (const juce::StringArray& labels)
{
    juce::String text;
    for (int item = 0; item < labels.size(); ++item)
        text << (item > 0 ? " , " : "") << "[ rdfs:label " << turtleString (labels[item]) << " ; rdf:value " << item << " ]";
    return text;
}

// Each block opens by closing the previous port with "] , [", so it must follow another port.
// describeDsp writes seven ports before the first call. The port index comes from portOfParameter,
// not from the parameter's position.
juce::String controlPort (size_t index)
{
    const auto& spec = parameterSpecs()[index];
    const auto param = static_cast<Param> (index);
    juce::String text;
    text << "\t] , [\n"
         << "\t\ta lv2:InputPort , lv2:ControlPort ;\n"
         << "\t\tlv2:index " << static_cast<int> (portOfParameter (static_cast<int> (index))) << " ;\n"
         << "\t\tlv2:symbol " << turtleString (spec.id) << " ;\n"
         << "\t\tlv2:name " << turtleString (spec.name) << " ;\n"
         << "\t\tlv2:default " << turtleNumber (defaultPortValue (spec)) << " ;\n"
         << "\t\tlv2:minimum " << turtleNumber (spec.start) << " ;\n"
         << "\t\tlv2:maximum " << turtleNumber (spec.end);

    // A named unit wins, so a parameter with a unit never gets units:pc.
    if (const auto* unit = unitOf (param))
        text << " ;\n\t\tunits:unit " << unit;
    else if (isPercent (spec, param))
        text << " ;\n\t\tunits:unit units:pc";

    if (isLogarithmic (param))
        text << " ;\n\t\tlv2:portProperty pprop:logarithmic";

    // Switches are toggles with their two words as scale points, so a host's text entry takes
    // "On" and "Off" as it does a choice's items.
    if (spec.kind == ParameterSpec::Kind::boolean)
        text << " ;\n\t\tlv2:portProperty lv2:toggled , lv2:enumeration ;\n\t\tlv2:scalePoint " << scalePoints ({ "Off", "On" });

    // spec.choices is dereferenced here, so every choice parameter must carry its list.
    if (spec.kind == ParameterSpec::Kind::choice)
        text << " ;\n\t\tlv2:portProperty lv2:integer , lv2:enumeration ;\n\t\tlv2:scalePoint " << scalePoints (*spec.choices);

    // The port's bracket is left open: the next port or describeDsp's final "] ." closes it.
    return text << "\n";
}

juce::String describeDsp()
{
    // The version is split at its dots, and only parts 1 and 2 are written, as minor and micro
    // versions. For example, "1.4.2" gives minor 4 and micro 2.
    const auto version = juce::StringArray::fromTokens (Version::string, ".", "");
    juce::String text (prefixes);
    text << uri (pluginUri) << "\n"
         << "\ta lv2:Plugin , lv2:CompressorPlugin ;\n"
         << "\tdoap:name \"Vexoran\" ;\n"
         << "\trdfs:comment \"Drum-bus processor\" ;\n"
         << "\tdoap:license <http://opensource.org/licenses/GPL-3.0> ;\n"
         << "\tdoap:maintainer [\n"
         << "\t\ta foaf:Person ;\n"
         << "\t\tfoaf:name \"Vexoran Audio\" ;\n"
         << "\t\tfoaf:homepage <https://vexoran.audio>\n"
         << "\t] ;\n"
         << "\tdoap:release [ doap:revision " << turtleString (Version::string) << " ] ;\n"
         << "\tlv2:minorVersion " << version[1] << " ;\n"
         << "\tlv2:microVersion " << version[2] << " ;\n"
         << "\tlv2:requiredFeature urid:map ;\n"
         << "\tlv2:optionalFeature lv2:hardRTCapable , opts:options , bufs:boundedBlockLength ;\n"
         << "\topts:supportedOption bufs:maxBlockLength , bufs:nominalBlockLength ;\n"
         << "\tlv2:extensionData state:interface ;\n"
         << "\tui:ui " << uri (uiUri) << " ;\n"
         << "\tlv2:port [\n";

    // The index is the array position, 0 to 3. The first port uses the "[" that ends the header,
    // and each later port first closes the one before it.
    const char* audio[][3] = { { "lv2:InputPort", "audio_in_1", "Left In" },
                               { "lv2:InputPort", "audio_in_2", "Right In" },
                               { "lv2:OutputPort", "audio_out_1", "Left Out" },
                               { "lv2:OutputPort", "audio_out_2", "Right Out" } };
    for (int i = 0; i < 4; ++i)
        text << (i > 0 ? "\t] , [\n" : "") << "\t\ta " << audio[i][0] << " , lv2:AudioPort ;\n"
             << "\t\tlv2:index " << i << " ;\n"
             << "\t\tlv2:symbol \"" << audio[i][1] << "\" ;\n"
             << "\t\tlv2:name \"" << audio[i][2] << "\"\n";

    // The three designated ports take their indices from the LV2Ports constants. Latency is an
    // output the instance writes after each run; freeWheeling and enabled are inputs the host may
    // leave unconnected.
    text << "\t] , [\n"
         << "\t\ta lv2:OutputPort , lv2:ControlPort ;\n"
         << "\t\tlv2:index " << static_cast<int> (latency) << " ;\n"
         << "\t\tlv2:symbol \"latency\" ;\n"
         << "\t\tlv2:name \"Latency\" ;\n"
         << "\t\tlv2:designation lv2:latency ;\n"
         << "\t\tlv2:portProperty lv2:reportsLatency , lv2:integer , pprop:notOnGUI ;\n"
         << "\t\tunits:unit units:frame\n"
         << "\t] , [\n"
         << "\t\ta lv2:InputPort , lv2:ControlPort ;\n"
         << "\t\tlv2:index " << static_cast<int> (freeWheeling) << " ;\n"
         << "\t\tlv2:symbol \"freeWheeling\" ;\n"
         << "\t\tlv2:name \"Free Wheeling\" ;\n"
         << "\t\tlv2:designation lv2:freeWheeling ;\n"
         << "\t\tlv2:default 0 ; lv2:minimum 0 ; lv2:maximum 1 ;\n"
         << "\t\tlv2:portProperty lv2:toggled , lv2:connectionOptional , pprop:notOnGUI\n"
         << "\t] , [\n"
         << "\t\ta lv2:InputPort , lv2:ControlPort ;\n"
         << "\t\tlv2:index " << static_cast<int> (enabled) << " ;\n"
         << "\t\tlv2:symbol \"enabled\" ;\n"
         << "\t\tlv2:name \"Enabled\" ;\n"
         << "\t\tlv2:designation lv2:enabled ;\n"
         << "\t\tlv2:default 1 ; lv2:minimum 0 ; lv2:maximum 1 ;\n"
         << "\t\tlv2:portProperty lv2:toggled , lv2:connectionOptional , pprop:notOnGUI\n";

    // Parameter ports follow in parameterSpecs order, each one opening with a close of the port
    // before it.
    for (size_t i = 0; i < static_cast<size_t> (numParameters); ++i)
        text << controlPort (i);

    // Closes the last parameter port and the plugin's statement.
    return text << "\t] .\n";
}

// instance-access is required because instantiateWindow in LV2Entry returns no window without a
// pointer to the plug-in instance.
juce::String describeUi()
{
    juce::String text (prefixes);
    return text << uri (uiUri) << "\n"
                << "\tlv2:requiredFeature ui:idleInterface , ui:parent , <http://lv2plug.in/ns/ext/instance-access> ;\n"
                << "\tlv2:optionalFeature ui:resize , ui:touch , urid:map , opts:options ;\n"
                << "\tlv2:extensionData ui:idleInterface , ui:resize , opts:interface ;\n"
                << "\topts:supportedOption ui:scaleFactor .\n";
}

// The plugin and the UI name the same library. Each preset is listed with its label, so a host can
// show presets before it reads presets.ttl.
juce::String describeManifest (const juce::String& library, size_t numPresets)
{
    juce::String text (prefixes);
    text << uri (pluginUri) << "\n"
         << "\ta lv2:Plugin , lv2:CompressorPlugin ;\n"
         << "\tlv2:binary <" << library << "> ;\n"
         << "\trdfs:seeAlso <dsp.ttl> .\n\n"
         << uri (uiUri) << "\n"
         << "\ta ui:X11UI ;\n"
         << "\tlv2:binary <" << library << "> ;\n"
         << "\trdfs:seeAlso <ui.ttl> .\n";

    for (size_t i = 0; i < numPresets; ++i)
        text << "\n"
             << uri (presetUri (i)) << "\n"
             << "\ta pset:Preset ;\n"
             << "\tlv2:appliesTo " << uri (pluginUri) << " ;\n"
             << "\trdfs:label " << turtleString (factoryPresets()[i].name) << " ;\n"
             << "\trdfs:seeAlso <presets.ttl> .\n";
    return text;
}

// Returns the position of the first entry that is not a file and has this name, or -1 when there
// is none.
int factoryEntryIndex (const PresetManager& presets, const juce::String& name)
{
    const auto entries = presets.getEntries();
    for (size_t i = 0; i < entries.size(); ++i)
        if (! entries[i].isFile() && entries[i].name == name)
            return static_cast<int> (i);
    return -1;
}

// Each factory preset as a host stores it: the port values and the state block, so a host
// that applies either one alone still lands on the preset.
juce::String describePreset (VexoranAudioProcessor& processor, size_t index)
{
    const auto& preset = factoryPresets()[index];
    processor.getPresetManager().loadPreset (factoryEntryIndex (processor.getPresetManager(), preset.name));

    juce::MemoryBlock state;
    processor.getStateInformation (state);

    juce::String text;
    text << uri (presetUri (index)) << "\n"
         << "\ta pset:Preset ;\n"
         << "\tlv2:appliesTo " << uri (pluginUri) << " ;\n"
         << "\trdfs:label " << turtleString (preset.name) << " ;\n"
         << "\tlv2:port ";
    const auto& specs = parameterSpecs();
    // Values are written in plain units, through convertFrom0to1, and as decimals, so a switch
    // that is on is written as "1.0".
    for (size_t i = 0; i < specs.size(); ++i)
    {
        auto* param = processor.getParameters().getParameter (specs[i].id);
        text << (i > 0 ? " , " : "") << "[ lv2:symbol " << turtleString (specs[i].id) << " ; pset:value "
             << turtleDecimal (param->convertFrom0to1 (param->getValue())) << " ]";
    }
    // The state goes under stateKey as base64 text, the same form PluginInstance::save stores and
    // restore reads back.
    return text << " ;\n"
                << "\tstate:state [ " << uri (stateKey) << " " << turtleString (state.toBase64Encoding()) << " ] .\n\n";
}
} // namespace

// Whole numbers under 1e9 are printed as integers, so 120.0f becomes "120". Any other value gets
// six decimal places with trailing zeros removed: 0.25 becomes "0.250000" and then "0.25".
juce::String turtleNumber (float value)
{
    if (value == std::round (value) && std::abs (value) < 1.0e9f)
        return juce::String (static_cast<juce::int64> (value));
    auto text = juce::String (static_cast<double> (value), 6, false);
    while (text.endsWithChar ('0'))
        text = text.dropLastCharacters (1);
    // Drops a trailing dot left by the trimming. For example, 1e10, a whole number over the bound,
    // gives "10000000000.000000", then "10000000000.", then "10000000000".
    return text.endsWithChar ('.') ? text.dropLastCharacters (1) : text;
}

// An integer result gets ".0" added ("120" becomes "120.0"); a result that already has a dot is
// returned as it is.
juce::String turtleDecimal (float value)
{
    const auto text = turtleNumber (value);
    return text.containsChar ('.') ? text : text + ".0";
}

// Backslashes are escaped first, so the backslashes added for quotes and newlines are not doubled.
// For example, a"b becomes "a\"b".
juce::String turtleString (const juce::String& text)
{
    return "\"" + text.replace ("\\", "\\\\").replace ("\"", "\\\"").replace ("\n", "\\n") + "\"";
}

// The preset file is the prefix block followed by every preset in order, which leaves the
// processor on the last one.
BundleText describeBundle (VexoranAudioProcessor& processor, const juce::String& libraryFileName)
{
    BundleText bundle;
    const auto numPresets = factoryPresets().size();
    bundle.manifest = describeManifest (libraryFileName, numPresets);
    bundle.dsp = describeDsp();
    bundle.ui = describeUi();
    bundle.presets = prefixes;
    for (size_t i = 0; i < numPresets; ++i)
        bundle.presets << describePreset (processor, i);
    return bundle;
}
} // namespace Vexoran::Lv2
