/*
 * Loads the built plug-in through JUCE's VST3 and LV2 hosting and checks what a host sees. This
 * covers the name, version and 41 parameters in order, the plug-in's own bypass, the bus layouts
 * and the reported latency. It also covers state saved and restored across instances, including a
 * 42-parameter state, and output that equals the render tool's for the same settings once aligned
 * by latency. HostedVST3 gives each test a fresh prepared instance. settings, testSignal and
 * expectMatchesRenderTool serve both formats. pluginDocument and setPluginDocument unwrap and
 * rewrap the plug-in's XML inside the host state so tests can read and edit it.
 */
#include "host/HostTestSupport.h"
#include "support/AudioTestUtils.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace Vexoran::HostTesting;

namespace
{
// Every instance is prepared and driven at this rate and block size, and the render tool gets the
// same block size.
constexpr double fs = 48000.0;
constexpr int blockSize = 512;

// Display names in host order, written out independently of the plug-in's code.
const char* const expectedNames[] = {
    "Bypass", "Magnitude", "Oversampling", "EQ Amount", "Drum Buss Amount", "Tape Amount", "Resampler Amount",
    "Output Amount", "Input Gain", "EQ Low Cutoff", "EQ High Cutoff", "EQ Low Mode", "EQ High Mode", "Comp On",
    "Comp Amount", "Transients", "Attack", "Release", "Boom On", "Boom Amount", "Boom Freq", "Boom Decay",
    "Boom Solo", "Dist On", "Drive", "Drive Mode", "Crunch", "Damp", "Tape On", "Tape Sat", "Wow", "Flutter",
    "Wear", "Flux", "Resampler On", "Sample Rate", "Bit Depth", "Resampler Mix", "Output Gain", "Dry/Wet",
    "Stereo Width",
};

// The same settings by display name (for a host) and by ID (for the render tool), in
// texts that every host's text entry takes (LV2 enumerations match their labels): the EQ
// and every section at work. The tape runs saturation only, which draws no random values,
// so two instances give the same output.
const struct
{
    // name is the host's display name, id is the parameter ID given to --set, and value is text
    // that both accept.
    const char* name;
    const char* id;
    const char* value;
} settings[] = {
    { "Input Gain", "inputGain", "4" },        { "EQ Low Cutoff", "eqHpfFreq", "180" }, { "EQ High Mode", "eqHighMode", "Shelf" },
    { "EQ High Cutoff", "eqLpfFreq", "6000" }, { "Comp On", "compEnabled", "On" },      { "Comp Amount", "compAmount", "60" },
    { "Transients", "compTransients", "30" },  { "Dist On", "distEnabled", "On" },      { "Drive", "distDrive", "40" },
    { "Drive Mode", "distMode", "Medium" },    { "Crunch", "distCrunch", "25" },        { "Damp", "distDamp", "9000" },
    { "Boom On", "boomEnabled", "On" },        { "Boom Amount", "compBoomAmount", "35" }, { "Tape On", "tapeEnabled", "On" },
    { "Tape Sat", "tapeSat", "50" },           { "Resampler On", "resEnabled", "On" },  { "Resampler Mix", "resMix", "30" },
    { "Bit Depth", "resBitDepth", "8" },       { "Dry/Wet", "masterDryWet", "80" },     { "Stereo Width", "stereoWidth", "140" },
    { "Output Gain", "outputGain", "-2" },
};

// One second of silence lets every host deliver its parameter changes before the
// music starts, then two seconds of decaying noise bursts.
juce::AudioBuffer<float> testSignal()
{
    // There are 48000 silent samples, then 96000 of bursts: 144000 samples, three seconds in all.
    const auto lead = static_cast<int> (fs);
    juce::AudioBuffer<float> signal (2, lead + 2 * static_cast<int> (fs));
    signal.clear();
    juce::Random random (42);
    for (int i = lead; i < signal.getNumSamples(); ++i)
    {
        // t goes from 0 to 1 over every 12000 samples, so a burst starts four times a second. Its
        // envelope falls from 1.2 to about 0.003 (1.2·e^-6) by the burst's end.
        const auto t = static_cast<float> ((i - lead) % 12000) / 12000.0f;
        const auto envelope = 1.2f * std::exp (-6.0f * t);
        signal.setSample (0, i, envelope * (random.nextFloat() * 2.0f - 1.0f));
        // Each channel draws its own random values, so left and right differ.
        signal.setSample (1, i, envelope * (random.nextFloat() * 2.0f - 1.0f));
    }
    return signal;
}

juce::AudioBuffer<float> renderWithTool (const ScratchFolder& scratch, const juce::AudioBuffer<float>& input)
{
    const auto in = scratch.file ("in.wav");
    const auto out = scratch.file ("out.wav");
    // Written at the default 32 bits, so the tool reads the same input the host processed.
    EXPECT_TRUE (writeWav (in, input, fs));

    juce::StringArray args { "--quiet", "--block", juce::String (blockSize) };
    for (const auto& s : settings)
        args.addArray ({ "--set", juce::String (s.id) + "=" + s.value });
    args.addArray ({ in.getFullPathName(), out.getFullPathName() });

    const auto run = runRenderTool (args);
    EXPECT_EQ (run.exitCode, 0) << run.output;
    // A failed run leaves an empty buffer, which the caller's length check catches.
    return readAudio (out).buffer;
}

// Latency changes reach the host from the plug-in's timer; an LV2 host sees them in the
// latency port after the next block.
int reportedLatency (juce::AudioPluginInstance& plugin)
{
    // Runs the message loop for 400 ms so the plug-in's timer can post its latency. The silent
    // block after it lets an LV2 latency port update.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (400);
    juce::AudioBuffer<float> block (2, blockSize);
    block.clear();
    juce::MidiBuffer midi;
    plugin.processBlock (block, midi);
    return plugin.getLatencySamples();
}

void expectMatchesRenderTool (juce::AudioPluginInstance& plugin)
{
    // Every name must match a hosted parameter, and an unmatched name stops the test.
    for (const auto& s : settings)
        ASSERT_TRUE (setParameterFromText (plugin, s.name, s.value)) << s.name;

    const auto input = testSignal();
    // Processing happens before latency is read, so the value belongs to the settings in use.
    const auto hosted = processInBlocks (plugin, input, blockSize);
    const auto latency = reportedLatency (plugin);
    // 1056 is what the tape alone reports in ReportsTheLatencyOfTheSectionsInUse, so a larger
    // value shows the other section's delay too.
    EXPECT_GT (latency, 1056); // drum buss and tape

    ScratchFolder scratch;
    const auto rendered = renderWithTool (scratch, input);
    ASSERT_EQ (rendered.getNumSamples(), input.getNumSamples());

    // Aligned by the reported latency, the host's output is the engine's output.
    const auto compared = input.getNumSamples() - latency;
    // rendered[i] is compared with hosted[i + latency], so the tool's output must already be
    // aligned with the input while the hosted output keeps its delay.
    EXPECT_LT (maximumDifference (rendered, hosted, latency, compared), 1.0e-6f);
    // Channel 0 from 1 s to 2 s must reach 0.1, so the match is not between two silent outputs.
    EXPECT_GT (rendered.getMagnitude (0, static_cast<int> (fs), static_cast<int> (fs)), 0.1f);
}

// The plug-in's own state block ("VC2!" + length + XML) sits at the front of the component
// state inside JUCE's VST3 host state.
std::unique_ptr<juce::XmlElement> pluginDocument (juce::AudioPluginInstance& plugin)
{
    juce::MemoryBlock state;
    plugin.getStateInformation (state);
    // The outer block is JUCE's host wrapper as binary XML, and its IComponent child holds the
    // component state in base64.
    const auto wrapper = juce::AudioProcessor::getXmlFromBinary (state.getData(), static_cast<int> (state.getSize()));
    if (wrapper == nullptr || wrapper->getChildByName ("IComponent") == nullptr)
        return {};

    juce::MemoryBlock component;
    component.fromBase64Encoding (wrapper->getChildByName ("IComponent")->getAllSubText());
    // The 4-byte magic and the 4-byte length come first, so fewer than 9 bytes cannot hold a
    // document.
    if (component.getSize() < 9 || std::memcmp (component.getData(), "VC2!", 4) != 0)
        return {};
    // Reads only as many bytes as the stored length, so anything after the plug-in's block is
    // ignored.
    return juce::AudioProcessor::getXmlFromBinary (component.getData(), static_cast<int> (component.getSize()));
}

void setPluginDocument (juce::AudioPluginInstance& plugin, const juce::XmlElement& document)
{
    juce::MemoryBlock component;
    // Packs the document the same way pluginDocument unpacks it: VC2! binary XML, base64, in an
    // IComponent child of a VST3PluginState wrapper.
    juce::AudioProcessor::copyXmlToBinary (document, component);
    juce::XmlElement wrapper ("VST3PluginState");
    wrapper.createNewChildElement ("IComponent")->addTextElement (component.toBase64Encoding());
    juce::MemoryBlock state;
    juce::AudioProcessor::copyXmlToBinary (wrapper, state);
    plugin.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
}

juce::StringPairArray paramValues (const juce::XmlElement& document)
{
    juce::StringPairArray values;
    // A repeated id overwrites the earlier value, so each id appears once.
    for (auto* param : document.getChildWithTagNameIterator ("PARAM"))
        values.set (param->getStringAttribute ("id"), param->getStringAttribute ("value"));
    return values;
}
} // namespace

class HostedVST3 : public ::testing::Test
{
protected:
    juce::VST3PluginFormat format;
    std::unique_ptr<juce::AudioPluginInstance> plugin;

    // Each test gets a fresh instance prepared at 48 kHz, and a load failure stops that test with
    // the format's error.
    void SetUp() override
    {
        juce::String error;
        plugin = loadPlugin (format, vst3Bundle(), fs, blockSize, error);
        ASSERT_NE (plugin, nullptr) << error;
        plugin->prepareToPlay (fs, blockSize);
    }

    void TearDown() override
    {
        if (plugin != nullptr)
            plugin->releaseResources();
    }
};

TEST_F (HostedVST3, IdentifiesItselfAndListsTheParametersInOrder)
{
    const auto description = plugin->getPluginDescription();
    EXPECT_EQ (description.name, "Vexoran");
    EXPECT_EQ (description.version, "1.1.4");
    EXPECT_EQ (description.manufacturerName, "Vexoran Audio");
    EXPECT_FALSE (description.isInstrument);
    EXPECT_FALSE (plugin->acceptsMidi());
    EXPECT_NEAR (plugin->getTailLengthSeconds(), 1.0, 1e-9);

    const auto& params = plugin->getParameters();
    // Names are checked by index against expectedNames, so a reorder or a renamed parameter fails
    // here.
    ASSERT_EQ (params.size(), 41);
    for (int i = 0; i < 41; ++i)
        EXPECT_EQ (params[i]->getName (100), expectedNames[i]) << i;
}

TEST_F (HostedVST3, ThePluginsOwnBypassIsTheHostsBypass)
{
    // JUCE's host takes the parameter the plug-in flags as its bypass (kIsBypass).
    const auto& params = plugin->getParameters();
    // Being the very object at index 0 shows the host uses the plug-in's Bypass and not one of its
    // own.
    auto* bypass = plugin->getBypassParameter();
    ASSERT_NE (bypass, nullptr);
    EXPECT_EQ (bypass, params[0]);
    EXPECT_EQ (bypass->getName (100), "Bypass");

    bypass->setValueNotifyingHost (1.0f);
    juce::AudioBuffer<float> silence (2, blockSize);
    silence.clear();
    // One silent block hands the change to the plug-in before the state is read.
    processInBlocks (*plugin, silence, blockSize);
    const auto document = pluginDocument (*plugin);
    ASSERT_NE (document, nullptr);
    // The document stores the value as 1.0 for on.
    EXPECT_EQ (paramValues (*document)["bypass"].getDoubleValue(), 1.0);
}

TEST_F (HostedVST3, LoadsAStateSavedWhenTheWrapperAddedItsOwnBypass)
{
    // Written by the build that listed 42 parameters; see tests/host/data/README.md.
    juce::MemoryBlock state;
    // VEXORAN_HOST_TEST_DATA is a path fixed when the tests are compiled.
    ASSERT_TRUE (juce::File (VEXORAN_HOST_TEST_DATA).getChildFile ("vst3-state-42-parameters.bin").loadFileAsData (state));
    plugin->setStateInformation (state.getData(), static_cast<int> (state.getSize()));

    const auto document = pluginDocument (*plugin);
    ASSERT_NE (document, nullptr);
    // After a 42-parameter state is loaded, the saved document holds 41 children.
    EXPECT_EQ (document->getNumChildElements(), 41);
    // Returns the display text of the first parameter with that name, or (missing).
    const auto text = [this] (const char* name)
    {
        for (auto* param : plugin->getParameters())
            if (param->getName (100) == name)
                return param->getCurrentValueAsText();
        return juce::String ("(missing)");
    };
    // startsWith accepts display texts with decimals or units after the number.
    EXPECT_TRUE (text ("Input Gain").startsWith ("4")) << text ("Input Gain");
    EXPECT_EQ (text ("Comp On"), "On");
    EXPECT_TRUE (text ("Comp Amount").startsWith ("60")) << text ("Comp Amount");
    EXPECT_EQ (text ("Drive Mode"), "Medium");
    EXPECT_TRUE (text ("Stereo Width").startsWith ("140")) << text ("Stereo Width");
    EXPECT_EQ (text ("Bypass"), "Off");

    // The state goes on working: it is saved and read again with the same settings.
    juce::MemoryBlock again;
    plugin->getStateInformation (again);
    juce::String error;
    // A second instance from the same bundle reads the resaved state, and its PARAM values must
    // equal the first instance's exactly.
    auto second = loadPlugin (format, vst3Bundle(), fs, blockSize, error);
    ASSERT_NE (second, nullptr) << error;
    second->setStateInformation (again.getData(), static_cast<int> (again.getSize()));
    const auto reread = pluginDocument (*second);
    ASSERT_NE (reread, nullptr);
    EXPECT_EQ (paramValues (*reread), paramValues (*document));
}

TEST_F (HostedVST3, AcceptsMonoAndStereoOnly)
{
    using Set = juce::AudioChannelSet;
    const auto layout = [] (Set in, Set out) {
        juce::AudioProcessor::BusesLayout l;
        l.inputBuses.add (in);
        l.outputBuses.add (out);
        return l;
    };

    plugin->releaseResources();
    EXPECT_TRUE (plugin->checkBusesLayoutSupported (layout (Set::stereo(), Set::stereo())));
    EXPECT_TRUE (plugin->checkBusesLayoutSupported (layout (Set::mono(), Set::mono())));
    // Only matching input and output sets are accepted: mono into stereo is refused, and so is
    // 5.1.
    EXPECT_FALSE (plugin->checkBusesLayoutSupported (layout (Set::mono(), Set::stereo())));
    EXPECT_FALSE (plugin->checkBusesLayoutSupported (layout (Set::create5point1(), Set::create5point1())));
}

TEST_F (HostedVST3, ReportsTheLatencyOfTheSectionsInUse)
{
    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;
    // Each call processes a silent block so the change reaches the plug-in. reportedLatency then
    // runs the timer and one more block.
    const auto latencyAfterABlock = [&] {
        block.clear();
        plugin->processBlock (block, midi);
        return reportedLatency (*plugin);
    };

    EXPECT_EQ (latencyAfterABlock(), 0);
    setParameterFromText (*plugin, "Tape On", "On");
    // Tape on adds 1056 samples, and turning it off returns the latency to 0.
    EXPECT_EQ (latencyAfterABlock(), 1056);
    setParameterFromText (*plugin, "Tape On", "Off");
    EXPECT_EQ (latencyAfterABlock(), 0);
}

TEST_F (HostedVST3, OutputEqualsTheEngineRenderingTheSameFile)
{
    expectMatchesRenderTool (*plugin);
}

TEST_F (HostedVST3, HostBypassPassesTheInputThrough)
{
    // A raised input gain would make any processed output differ from the input, so an exact zero
    // difference shows the input passed untouched.
    setParameterFromText (*plugin, "Input Gain", "12");
    auto* bypass = plugin->getBypassParameter();
    ASSERT_NE (bypass, nullptr);
    bypass->setValueNotifyingHost (1.0f);

    const auto input = testSignal();
    const auto output = processInBlocks (*plugin, input, blockSize);
    // The offset is 0 and the difference must be exactly 0, so the bypassed output is the input
    // sample for sample.
    EXPECT_EQ (maximumDifference (input, output, 0, input.getNumSamples()), 0.0f);
}

TEST_F (HostedVST3, TheHostsBypassCrossfadesWithoutAClick)
{
    // Compressor and distortion are on so the processed path clearly differs from the dry sine.
    for (const auto& [name, value] : { std::pair { "Comp On", "On" }, { "Comp Amount", "50" }, { "Dist On", "On" }, { "Drive", "60" } })
        ASSERT_TRUE (setParameterFromText (*plugin, name, value)) << name;

    // A 200 Hz sine at 0.4 with the host's bypass on from 0.3 s to 0.6 s.
    const auto length = static_cast<int> (1.0 * fs);
    juce::AudioBuffer<float> audio (2, length);
    Vexoran::Testing::fillSine (audio, 200.0, fs, 0.4f);
    const auto dry = audio;
    auto* hostBypass = plugin->getBypassParameter();
    ASSERT_NE (hostBypass, nullptr);

    juce::MidiBuffer midi;
    // Only whole blocks are processed: 48000 samples give 93 blocks, and the last 384 samples are
    // left as they were.
    for (int start = 0; start + blockSize <= length; start += blockSize)
    {
        // Bypass is set per block, so it turns on at the first block starting at or after 0.3 s.
        // That is sample 14848, because the block at 14336 starts at 0.2987 s.
        const auto t = start / fs;
        hostBypass->setValueNotifyingHost (t >= 0.3 && t < 0.6 ? 1.0f : 0.0f);
        // view points into audio's channels at the block's offset, so the output overwrites the
        // input in place.
        juce::AudioBuffer<float> view (audio.getArrayOfWritePointers(), 2, start, blockSize);
        plugin->processBlock (view, midi);
    }

    // From well after the sections came on; a clean sine like this one has 0.0003.
    double largest = 0.0;
    // The second difference x[i+1] - 2x[i] + x[i-1] is measured from 0.25 s, before the switch. It
    // stops at 47616 so only processed samples count, and a click shows as a large value.
    for (int i = static_cast<int> (0.25 * fs); i + 1 < length / blockSize * blockSize; ++i)
        largest = std::max (largest, std::abs (static_cast<double> (audio.getSample (0, i + 1)) - 2.0 * audio.getSample (0, i) + audio.getSample (0, i - 1)));
    EXPECT_LT (largest, 0.01);

    // The bypass was heard: late in it the input passes unchanged, and after it the sections are back.
    const auto at = [] (double seconds) { return static_cast<int> (seconds * fs); };
    // Used to line up output[i] with dry[i - latency].
    const auto latency = reportedLatency (*plugin);
    double bypassedDiff = 0.0, processedDiff = 0.0;
    // 0.5 s to 0.58 s is late in the bypass, after its crossfade, and ends before the bypass
    // stops.
    for (int i = at (0.5); i < at (0.58); ++i)
        bypassedDiff = std::max (bypassedDiff, (double) std::abs (audio.getSample (0, i) - dry.getSample (0, i - latency)));
    // 0.85 s to 0.95 s is well after the bypass has faded back out.
    for (int i = at (0.85); i < at (0.95); ++i)
        processedDiff = std::max (processedDiff, (double) std::abs (audio.getSample (0, i) - dry.getSample (0, i - latency)));
    EXPECT_LT (bypassedDiff, 1.0e-6);
    EXPECT_GT (processedDiff, 0.01);
}

TEST_F (HostedVST3, StateRoundTripKeepsEveryParameterThePresetNameAndItsChangedMark)
{
    const auto& params = plugin->getParameters();
    juce::AudioBuffer<float> silence (2, blockSize);
    silence.clear();
    juce::Random random (11);
    // Seed 11 sets every parameter to a repeatable random value, so the round trip covers values
    // other than the defaults.
    for (int i = 0; i < 41; ++i)
    {
        // Switches and choices on their own steps, so the host's copy of a value is the plug-in's.
        auto value = random.nextFloat();
        if (const auto steps = params[i]->getNumSteps(); steps > 1 && steps < 100)
            value = std::round (value * static_cast<float> (steps - 1)) / static_cast<float> (steps - 1);
        params[i]->setValueNotifyingHost (value);
    }
    processInBlocks (*plugin, silence, blockSize); // VST3 hands parameter changes over with audio

    auto document = pluginDocument (*plugin);
    ASSERT_NE (document, nullptr);
    EXPECT_EQ (document->getNumChildElements(), 41);
    // A fresh instance has no preset name and no changed mark.
    EXPECT_EQ (document->getStringAttribute ("vexoranPresetName"), "");
    EXPECT_EQ (document->getStringAttribute ("vexoranPresetDirty"), "0");

    // A project saved with "Glue Bus" current and unchanged comes back that way...
    document->setAttribute ("vexoranPresetName", "Glue Bus");
    // Writing the edited document back delivers the name as a project reload would.
    setPluginDocument (*plugin, *document);
    auto restored = pluginDocument (*plugin);
    ASSERT_NE (restored, nullptr);
    EXPECT_EQ (restored->getStringAttribute ("vexoranPresetName"), "Glue Bus");
    EXPECT_EQ (restored->getStringAttribute ("vexoranPresetDirty"), "0");

    // ...and a change from the host marks it changed.
    params[1]->setValueNotifyingHost (0.25f);
    processInBlocks (*plugin, silence, blockSize);
    const auto before = pluginDocument (*plugin);
    ASSERT_NE (before, nullptr);
    EXPECT_EQ (before->getStringAttribute ("vexoranPresetDirty"), "1");

    juce::MemoryBlock state;
    plugin->getStateInformation (state);
    juce::String error;
    auto second = loadPlugin (format, vst3Bundle(), fs, blockSize, error);
    ASSERT_NE (second, nullptr) << error;
    // The first instance's state, loaded into a new instance, must bring back the values, the name
    // and the changed mark.
    second->setStateInformation (state.getData(), static_cast<int> (state.getSize()));

    const auto after = pluginDocument (*second);
    ASSERT_NE (after, nullptr);
    EXPECT_EQ (paramValues (*after), paramValues (*before));
    EXPECT_EQ (after->getStringAttribute ("vexoranPresetName"), "Glue Bus");
    EXPECT_EQ (after->getStringAttribute ("vexoranPresetDirty"), "1");
    for (int i = 0; i < 41; ++i)
        EXPECT_NEAR (second->getParameters()[i]->getValue(), params[i]->getValue(), 1e-3f) << params[i]->getName (100);
}

TEST (HostedLV2, OutputEqualsTheEngineRenderingTheSameFile)
{
    juce::LV2PluginFormat format;
    const auto bundle = juce::File (lv2Bundle());
    // Searches the folder holding the bundle, recursively and synchronously, and the plug-in must
    // be found by its URI.
    const auto found = format.searchPathsForPlugins (juce::FileSearchPath (bundle.getParentDirectory().getFullPathName()), true, false);
    ASSERT_TRUE (found.contains ("https://vexoran.audio/plugins/vexoran")) << found.joinIntoString (", ");

    juce::String error;
    // For LV2 the URI, not a file path, identifies the plug-in to loadPlugin.
    auto plugin = loadPlugin (format, "https://vexoran.audio/plugins/vexoran", fs, blockSize, error);
    ASSERT_NE (plugin, nullptr) << error;
    EXPECT_EQ (plugin->getName(), "Vexoran");

    plugin->prepareToPlay (fs, blockSize);
    // Uses the same settings and signal as the VST3 check, so both formats are held to one render.
    expectMatchesRenderTool (*plugin);
    // Released by hand because this test has no fixture TearDown.
    plugin->releaseResources();
}
