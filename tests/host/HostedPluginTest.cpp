#include "host/HostTestSupport.h"
#include "support/AudioTestUtils.h"

#include <gtest/gtest.h>

using namespace Vexoran::HostTesting;

namespace
{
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

// The same settings by display name (for a host) and by ID (for the render tool).
const struct
{
    const char* name;
    const char* id;
    const char* value;
} settings[] = {
    { "Input Gain", "inputGain", "4" },      { "EQ Low Cutoff", "eqHpfFreq", "180" }, { "EQ High Mode", "eqHighMode", "Shelf" },
    { "EQ High Cutoff", "eqLpfFreq", "6000" }, { "Dry/Wet", "masterDryWet", "80" },   { "Stereo Width", "stereoWidth", "140" },
    { "Output Gain", "outputGain", "-2" },
};

// One second of silence lets every host deliver its parameter changes before the
// music starts, then two seconds of decaying noise bursts.
juce::AudioBuffer<float> testSignal()
{
    const auto lead = static_cast<int> (fs);
    juce::AudioBuffer<float> signal (2, lead + 2 * static_cast<int> (fs));
    signal.clear();
    juce::Random random (42);
    for (int i = lead; i < signal.getNumSamples(); ++i)
    {
        const auto t = static_cast<float> ((i - lead) % 12000) / 12000.0f;
        const auto envelope = 1.2f * std::exp (-6.0f * t);
        signal.setSample (0, i, envelope * (random.nextFloat() * 2.0f - 1.0f));
        signal.setSample (1, i, envelope * (random.nextFloat() * 2.0f - 1.0f));
    }
    return signal;
}

juce::AudioBuffer<float> renderWithTool (const ScratchFolder& scratch, const juce::AudioBuffer<float>& input)
{
    const auto in = scratch.file ("in.wav");
    const auto out = scratch.file ("out.wav");
    EXPECT_TRUE (writeWav (in, input, fs));

    juce::StringArray args { "--quiet", "--block", juce::String (blockSize) };
    for (const auto& s : settings)
        args.addArray ({ "--set", juce::String (s.id) + "=" + s.value });
    args.addArray ({ in.getFullPathName(), out.getFullPathName() });

    const auto run = runRenderTool (args);
    EXPECT_EQ (run.exitCode, 0) << run.output;
    return readAudio (out).buffer;
}

void expectMatchesRenderTool (juce::AudioPluginInstance& plugin)
{
    for (const auto& s : settings)
        ASSERT_TRUE (setParameterFromText (plugin, s.name, s.value)) << s.name;

    const auto input = testSignal();
    const auto hosted = processInBlocks (plugin, input, blockSize);
    const auto latency = plugin.getLatencySamples();

    ScratchFolder scratch;
    const auto rendered = renderWithTool (scratch, input);
    ASSERT_EQ (rendered.getNumSamples(), input.getNumSamples());

    // Aligned by the reported latency, the host's output is the engine's output.
    const auto compared = input.getNumSamples() - latency;
    EXPECT_LT (maximumDifference (rendered, hosted, latency, compared), 1.0e-6f);
    EXPECT_GT (rendered.getMagnitude (0, static_cast<int> (fs), static_cast<int> (fs)), 0.1f);
}
} // namespace

class HostedVST3 : public ::testing::Test
{
protected:
    juce::VST3PluginFormat format;
    std::unique_ptr<juce::AudioPluginInstance> plugin;

    void SetUp() override
    {
        juce::String error;
        plugin = loadPlugin (format, VEXORAN_VST3_BUNDLE, fs, blockSize, error);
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

    // The host-facing bypass is the format wrapper's own, listed after ours.
    const auto& params = plugin->getParameters();
    ASSERT_GE (params.size(), 41);
    for (int i = 0; i < 41; ++i)
        EXPECT_EQ (params[i]->getName (100), expectedNames[i]) << i;
    for (int i = 41; i < params.size(); ++i)
        EXPECT_EQ (params[i], plugin->getBypassParameter());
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
    EXPECT_FALSE (plugin->checkBusesLayoutSupported (layout (Set::mono(), Set::stereo())));
    EXPECT_FALSE (plugin->checkBusesLayoutSupported (layout (Set::create5point1(), Set::create5point1())));
}

TEST_F (HostedVST3, ReportsNoLatencyWithEverySectionOff)
{
    juce::AudioBuffer<float> block (2, blockSize);
    block.clear();
    juce::MidiBuffer midi;
    plugin->processBlock (block, midi);
    EXPECT_EQ (plugin->getLatencySamples(), 0);
}

TEST_F (HostedVST3, OutputEqualsTheEngineRenderingTheSameFile)
{
    expectMatchesRenderTool (*plugin);
}

TEST_F (HostedVST3, HostBypassPassesTheInputThrough)
{
    setParameterFromText (*plugin, "Input Gain", "12");
    auto* bypass = plugin->getBypassParameter();
    ASSERT_NE (bypass, nullptr);
    bypass->setValueNotifyingHost (1.0f);

    const auto input = testSignal();
    const auto output = processInBlocks (*plugin, input, blockSize);
    EXPECT_EQ (maximumDifference (input, output, 0, input.getNumSamples()), 0.0f);
}

TEST (HostedLV2, OutputEqualsTheEngineRenderingTheSameFile)
{
    juce::LV2PluginFormat format;
    const auto bundle = juce::File (VEXORAN_LV2_BUNDLE);
    const auto found = format.searchPathsForPlugins (juce::FileSearchPath (bundle.getParentDirectory().getFullPathName()), true, false);
    ASSERT_TRUE (found.contains ("https://vexoran.audio/plugins/vexoran")) << found.joinIntoString (", ");

    juce::String error;
    auto plugin = loadPlugin (format, "https://vexoran.audio/plugins/vexoran", fs, blockSize, error);
    ASSERT_NE (plugin, nullptr) << error;
    EXPECT_EQ (plugin->getName(), "Vexoran");

    plugin->prepareToPlay (fs, blockSize);
    expectMatchesRenderTool (*plugin);
    plugin->releaseResources();
}
