#include "RenderOptions.h"

namespace Vexoran::Render
{
namespace
{
constexpr int maximumBlockSize = 65536;
constexpr const char* demoOutputName = "vexoran-demo.wav";

bool parseBlockSize (const juce::String& text, int& result)
{
    if (! text.containsOnly ("0123456789") || text.isEmpty() || text.length() > 6)
        return false;
    result = text.getIntValue();
    return result >= 1 && result <= maximumBlockSize;
}
} // namespace

juce::String usageText()
{
    return "usage: vexoran-render [options] INPUT OUTPUT\n"
           "       vexoran-render [options] --demo [OUTPUT]\n"
           "\n"
           "Runs the Vexoran engine over an audio file the way a host does.\n"
           "INPUT is a mono or stereo WAV, AIFF or FLAC file; OUTPUT is written as WAV.\n"
           "\n"
           "options:\n"
           "  --set ID=VALUE     set a parameter in its own units (repeatable), e.g. --set inputGain=6\n"
           "                     choices take their name or index, switches on/off\n"
           "  --block N          block size handed to the engine (default 512)\n"
           "  --keep-latency     keep the engine's latency at the start of the output\n"
           "  --bits 16|24|32    output sample format (default 32-bit float)\n"
           "  --demo             render the built-in drum loop instead of an input file\n"
           "                     (default output: vexoran-demo.wav)\n"
           "  --preset NAME      start from a factory or user preset (--set values apply on top)\n"
           "  --list-params      list every parameter with its range and default\n"
           "  --list-presets     list every preset with its group\n"
           "  --quiet            no progress bar\n"
           "  --help             this text\n";
}

ParsedOptions parseArguments (const juce::StringArray& arguments)
{
    ParsedOptions parsed;
    auto& o = parsed.options;
    juce::StringArray positional;

    const auto fail = [&parsed] (const juce::String& message) {
        parsed.error = message;
        return parsed;
    };

    for (int i = 0; i < arguments.size(); ++i)
    {
        const auto& arg = arguments[i];
        const auto needsValue = [&] (juce::String& value) {
            if (i + 1 >= arguments.size())
                return false;
            value = arguments[++i];
            return true;
        };

        juce::String value;

        if (arg == "--help" || arg == "-h")
            o.showHelp = true;
        else if (arg == "--demo")
            o.demo = true;
        else if (arg == "--keep-latency")
            o.keepLatency = true;
        else if (arg == "--quiet" || arg == "-q")
            o.quiet = true;
        else if (arg == "--list-params")
            o.listParameters = true;
        else if (arg == "--list-presets")
            o.listPresets = true;
        else if (arg == "--preset")
        {
            if (! needsValue (value) || value.trim().isEmpty())
                return fail ("--preset needs a preset name (see --list-presets)");
            o.presetName = value;
        }
        else if (arg == "--block")
        {
            if (! needsValue (value) || ! parseBlockSize (value, o.blockSize))
                return fail ("--block needs a whole number of samples from 1 to " + juce::String (maximumBlockSize));
        }
        else if (arg == "--bits")
        {
            if (! needsValue (value) || (value != "16" && value != "24" && value != "32"))
                return fail ("--bits takes 16, 24 or 32");
            o.bitDepth = value.getIntValue();
        }
        else if (arg == "--set")
        {
            if (! needsValue (value) || ! value.containsChar ('=') || value.upToFirstOccurrenceOf ("=", false, false).trim().isEmpty())
                return fail ("--set needs ID=VALUE, e.g. --set inputGain=6");
            o.settings.emplace_back (value.upToFirstOccurrenceOf ("=", false, false).trim(),
                                     value.fromFirstOccurrenceOf ("=", false, false).trim());
        }
        else if (arg.startsWith ("-") && arg.length() > 1)
            return fail ("unknown option '" + arg + "' (see --help)");
        else
            positional.add (arg);
    }

    if (o.showHelp || o.listParameters || o.listPresets)
        return parsed;

    if (o.demo)
    {
        if (positional.size() > 1)
            return fail ("--demo takes at most one path, the output");
        o.outputPath = positional.isEmpty() ? juce::String (demoOutputName) : positional[0];
        return parsed;
    }

    if (positional.size() != 2)
        return fail ("expected an input and an output path (see --help)");

    o.inputPath = positional[0];
    o.outputPath = positional[1];
    return parsed;
}
} // namespace Vexoran::Render
