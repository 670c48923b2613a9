/*
 * Turns the command line into a RenderOptions value and holds the usage text that describes it.
 * parseArguments reads the arguments in one pass, checks each option's value as it is taken, and
 * stops at the first error. It then decides the mode: help and the lists first, then a snapshot, a
 * batch, a demo, and last a single input and output. Each mode refuses options that belong to
 * another, so no given flag is silently dropped. Errors come back as text in ParsedOptions.
 */
#include "RenderOptions.h"

#include <cstdlib>

namespace Vexoran::Render
{
namespace
{
// Largest block size and job count accepted. The digit-count limits in the parsers keep
// getIntValue well inside int before these bounds are compared.
constexpr int maximumBlockSize = 65536;
constexpr int maximumJobs = 256;
// Output of --demo when no path follows it; main resolves it against the working directory.
constexpr const char* demoOutputName = "vexoran-demo.wav";

bool parseBlockSize (const juce::String& text, int& result)
{
    // At most six digits, so any accepted text converts without overflow, and seven-character text
    // such as "0000512" is refused. 0 and anything above 65536 fail the range test.
    if (! text.containsOnly ("0123456789") || text.isEmpty() || text.length() > 6)
        return false;
    result = text.getIntValue();
    return result >= 1 && result <= maximumBlockSize;
}

bool parseSeed (const juce::String& text, juce::int64& result)
{
    // Fifteen digits stay below the int64 maximum, so getLargeIntValue cannot wrap. Signs are not
    // allowed, so a seed is never negative.
    if (! text.containsOnly ("0123456789") || text.isEmpty() || text.length() > 15)
        return false;
    result = text.getLargeIntValue();
    return true;
}

/** Reads WIDTHxHEIGHT into the options; returns an error message, empty on success. */
juce::String parseSnapshotSize (const juce::String& text, RenderOptions& options)
{
    const auto isNumber = [] (const juce::String& part) {
        // Up to five digits, so each part converts exactly before its range is tested.
        return part.isNotEmpty() && part.length() <= 5 && part.containsOnly ("0123456789");
    };
    // Both halves split at the first x in either letter case, so "600X800" reads like "600x800".
    // With no x at all, the height half comes back empty.
    const auto widthText = text.upToFirstOccurrenceOf ("x", false, true);
    const auto heightText = text.fromFirstOccurrenceOf ("x", false, true);
    if (! text.containsIgnoreCase ("x") || ! isNumber (widthText) || ! isNumber (heightText))
        return "--size needs WIDTHxHEIGHT in pixels, e.g. 600x800";

    using namespace SnapshotSize;
    const auto width = widthText.getIntValue();
    const auto height = heightText.getIntValue();
    if (width < minimumWidth || width > maximumWidth)
        return "--size " + text + ": the width must be from " + juce::String (minimumWidth) + " to " + juce::String (maximumWidth)
               + " pixels";
    // A height one pixel either side is allowed: width 600 gives heightForWidth (2400 + 1) / 3 =
    // 800, so 799 to 801 pass.
    if (std::abs (height - heightForWidth (width)) > 1)
        return "--size " + text + ": a width of " + juce::String (width) + " needs a height of " + juce::String (heightForWidth (width))
               + " (the window keeps 3:4, within a pixel)";

    // The options change only after both checks pass.
    options.snapshotWidth = width;
    options.snapshotHeight = height;
    return {};
}
} // namespace

juce::String usageText()
{
    return "usage: vexoran-render [options] INPUT OUTPUT\n"
           "       vexoran-render [options] [--jobs N] --out-dir DIR INPUT...\n"
           "       vexoran-render [options] --demo [OUTPUT]\n"
           "       vexoran-render [--preset NAME] [--set ID=VALUE]... --snapshot OUT.png [--size WxH] [--hover CONTROL]\n"
           "\n"
           "Runs the Vexoran engine over an audio file the way a host does.\n"
           "INPUT is a mono or stereo WAV, AIFF or FLAC file; OUTPUT is written as WAV.\n"
           "With --out-dir, every INPUT file and every WAV, AIFF or FLAC file in an INPUT\n"
           "folder (and its subfolders) is rendered to a WAV file of the same name in DIR,\n"
           "at the same path below DIR as below the INPUT folder.\n"
           "\n"
           "options:\n"
           "  --set ID=VALUE     set a parameter in its own units (repeatable), e.g. --set inputGain=6\n"
           "                     choices take their name or index, switches on/off;\n"
           "                     IDs and names in any letter case\n"
           "  --out-dir DIR      render a batch of files and folders into DIR\n"
           "  --jobs N           files rendered at once in a batch (default: one per core)\n"
           "  --block N          block size handed to the engine (default 512)\n"
           "  --keep-latency     keep the engine's latency at the start of the output\n"
           "  --bits 16|24|32    output sample format (default 32-bit float)\n"
           "  --seed N           seed of the tape's random wow, flutter, wear and flux\n"
           "                     (default " + juce::String (defaultSeed) + "): the same seed renders the same output\n"
           "  --demo             render the built-in drum loop instead of an input file\n"
           "                     (default output: vexoran-demo.wav)\n"
           "  --preset NAME      start from a factory or user preset (--set values apply on top)\n"
           "  --snapshot OUT.png draw the editor, after one second of the demo loop, into a PNG\n"
           "                     instead of rendering audio\n"
           "  --size WxH         snapshot size in pixels: width 360 to 1200, height 4/3 of it\n"
           "                     (default 600x800)\n"
           "  --hover CONTROL    snapshot with the pointer over a control, e.g. --hover distDrive\n"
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
    bool sizeGiven = false;

    // Stores the message and returns a copy of what was parsed so far; callers look only at error
    // once it is set.
    const auto fail = [&parsed] (const juce::String& message) {
        parsed.error = message;
        return parsed;
    };

    for (int i = 0; i < arguments.size(); ++i)
    {
        const auto& arg = arguments[i];
        // Takes the next argument whatever it starts with, so "--set gain=-3" or a path beginning
        // with a dash is read as a value. It returns false only when the option is the last
        // argument.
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
            // A repeated option replaces its earlier value, except --set, which appends in the
            // order given.
            o.presetName = value;
        }
        else if (arg == "--out-dir")
        {
            if (! needsValue (value) || value.trim().isEmpty())
                return fail ("--out-dir needs the folder to write the batch into");
            o.outDir = value;
        }
        else if (arg == "--jobs")
        {
            // The three-digit limit is checked before getIntValue, so a long number cannot
            // overflow. 0 is refused, which leaves jobs 0 free to mean one per core.
            if (! needsValue (value) || ! value.containsOnly ("0123456789") || value.isEmpty() || value.length() > 3
                || value.getIntValue() < 1 || value.getIntValue() > maximumJobs)
                return fail ("--jobs needs a whole number of files from 1 to " + juce::String (maximumJobs));
            o.jobs = value.getIntValue();
        }
        else if (arg == "--block")
        {
            if (! needsValue (value) || ! parseBlockSize (value, o.blockSize))
                return fail ("--block needs a whole number of samples from 1 to " + juce::String (maximumBlockSize));
        }
        else if (arg == "--bits")
        {
            // Compared as text, so "016" or "24.0" is refused.
            if (! needsValue (value) || (value != "16" && value != "24" && value != "32"))
                return fail ("--bits takes 16, 24 or 32");
            o.bitDepth = value.getIntValue();
        }
        else if (arg == "--seed")
        {
            if (! needsValue (value) || ! parseSeed (value, o.seed))
                return fail ("--seed needs a whole number of up to 15 digits");
        }
        else if (arg == "--set")
        {
            // Only the ID must be non-empty; a value such as "gain=" keeps empty value text for
            // applySetting to judge.
            if (! needsValue (value) || ! value.containsChar ('=') || value.upToFirstOccurrenceOf ("=", false, false).trim().isEmpty())
                return fail ("--set needs ID=VALUE, e.g. --set inputGain=6");
            // Split at the first '=', so a value may itself contain '='.
            o.settings.emplace_back (value.upToFirstOccurrenceOf ("=", false, false).trim(),
                                     value.fromFirstOccurrenceOf ("=", false, false).trim());
        }
        else if (arg == "--snapshot")
        {
            if (! needsValue (value) || value.trim().isEmpty())
                return fail ("--snapshot needs the path of the PNG to write");
            o.snapshotPath = value;
        }
        else if (arg == "--size")
        {
            if (! needsValue (value))
                return fail ("--size needs WIDTHxHEIGHT in pixels, e.g. 600x800");
            if (const auto error = parseSnapshotSize (value, o); error.isNotEmpty())
                return fail (error);
            // Recorded on its own because the snapshot size fields hold 600x800 whether or not
            // --size was given.
            sizeGiven = true;
        }
        else if (arg == "--hover")
        {
            if (! needsValue (value) || value.trim().isEmpty())
                return fail ("--hover needs a control name, e.g. --hover distDrive");
            o.hoverControl = value.trim();
        }
        else if (arg.startsWith ("-") && arg.length() > 1)
            return fail ("unknown option '" + arg + "' (see --help)");
        else
            positional.add (arg);
    }

    // Help and the lists return before any mode checks, so they win even when the other arguments
    // name conflicting modes.
    if (o.showHelp || o.listParameters || o.listPresets)
        return parsed;

    if (o.snapshotPath.isNotEmpty())
    {
        // jobs above zero can only come from --jobs, since its parser refuses 0.
        if (o.outDir.isNotEmpty() || o.jobs > 0)
            return fail ("--snapshot draws the editor; it does not combine with --out-dir or --jobs");
        if (o.demo)
            return fail ("--snapshot draws the editor; it does not combine with --demo");
        if (! positional.isEmpty())
            return fail ("--snapshot takes no input or output audio path ('" + positional[0] + "')");
        return parsed;
    }
    // Reached only without --snapshot.
    if (sizeGiven || o.hoverControl.isNotEmpty())
        return fail ("--size and --hover only apply to --snapshot");

    if (o.outDir.isNotEmpty())
    {
        if (o.demo)
            return fail ("--out-dir renders input files; it does not combine with --demo");
        if (positional.isEmpty())
            return fail ("--out-dir needs at least one input file or folder (see --help)");
        o.inputPaths = positional;
        return parsed;
    }
    if (o.jobs > 0)
        return fail ("--jobs only applies to a batch with --out-dir");

    if (o.demo)
    {
        if (positional.size() > 1)
            return fail ("--demo takes at most one path, the output");
        o.outputPath = positional.isEmpty() ? juce::String (demoOutputName) : positional[0];
        return parsed;
    }

    // Three or more positional paths look like an attempted batch, so that case gets its own hint
    // before the general count error.
    if (positional.size() > 2)
        return fail ("expected an input and an output path; to render several inputs, name an output folder with --out-dir");
    if (positional.size() != 2)
        return fail ("expected an input and an output path (see --help)");

    o.inputPath = positional[0];
    o.outputPath = positional[1];
    return parsed;
}
} // namespace Vexoran::Render
