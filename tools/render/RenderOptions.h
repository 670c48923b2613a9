#pragma once

#include <juce_core/juce_core.h>

#include <utility>
#include <vector>

namespace Vexoran::Render
{
struct RenderOptions
{
    juce::String inputPath;
    juce::String outputPath;
    bool demo = false;
    int blockSize = 512;
    bool keepLatency = false;
    int bitDepth = 32; // 32 = float; 16 and 24 = integer PCM
    bool quiet = false;
    bool showHelp = false;
    bool listParameters = false;
    bool listPresets = false;
    juce::String presetName; // applied before the --set values
    std::vector<std::pair<juce::String, juce::String>> settings; // ID, value text as given
};

struct ParsedOptions
{
    RenderOptions options;
    juce::String error; // empty when the arguments were understood
};

ParsedOptions parseArguments (const juce::StringArray& arguments);

juce::String usageText();
} // namespace Vexoran::Render
