#pragma once

#include <juce_core/juce_core.h>

#include <utility>
#include <vector>

namespace Vexoran::Render
{
/** The tape's random generator starts from this unless --seed says otherwise, so two renders of
    the same input with the same options are the same to the bit. */
inline constexpr juce::int64 defaultSeed = 1;

struct RenderOptions
{
    juce::String inputPath;
    juce::String outputPath;
    juce::String outDir;          // --out-dir: a batch of inputPaths into this folder
    juce::StringArray inputPaths; // a batch's files and folders
    int jobs = 0;                 // files rendered at once in a batch; 0 = one per core
    bool demo = false;
    int blockSize = 512;
    bool keepLatency = false;
    int bitDepth = 32; // 32 = float; 16 and 24 = integer PCM
    bool quiet = false;
    bool showHelp = false;
    bool listParameters = false;
    bool listPresets = false;
    juce::int64 seed = defaultSeed; // of the tape's wow, flutter, wear and flux
    juce::String presetName; // applied before the --set values
    std::vector<std::pair<juce::String, juce::String>> settings; // ID, value text as given

    juce::String snapshotPath; // --snapshot: a PNG of the editor instead of audio
    int snapshotWidth = 600;
    int snapshotHeight = 800;
    juce::String hoverControl; // a control's layout name; empty = the pointer over nothing
};

/** The editor sizes a snapshot may take: widths from 360 to 1200 pixels, heights 4/3 of the
    width within a pixel (the window keeps 3:4). */
namespace SnapshotSize
{
inline constexpr int minimumWidth = 360;
inline constexpr int maximumWidth = 1200;

/** The height that goes with a width: width x 4 / 3 rounded to the nearest pixel. */
constexpr int heightForWidth (int width) noexcept { return (4 * width + 1) / 3; }
} // namespace SnapshotSize

struct ParsedOptions
{
    RenderOptions options;
    juce::String error; // empty when the arguments were understood
};

ParsedOptions parseArguments (const juce::StringArray& arguments);

juce::String usageText();
} // namespace Vexoran::Render
