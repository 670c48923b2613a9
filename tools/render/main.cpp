/*
 * Entry point of the vexoran-render tool. It parses the arguments and then runs help, the
 * parameter or preset list, an editor snapshot, a batch into a folder, or a single render to a WAV
 * file. Every path that writes output checks the stop signal before replacing a file, and on a
 * signal returns the exit status a shell expects. Progress goes to stderr, and only when stderr is
 * a terminal. The single-file bar, the batch bar and interrupted all share progressLineOpen, so a
 * message never lands at the end of a half-drawn bar.
 */
#include "AudioFiles.h"
#include "BatchRender.h"
#include "DemoLoop.h"
#include "EngineSetup.h"
#include "OfflineRender.h"
#include "ParameterSettings.h"
#include "PresetChoice.h"
#include "RenderOptions.h"
#include "SnapshotSupport.h"
#include "StopSignals.h"

#include "diagnostics/SessionLog.h"
#include "editor/EditorSnapshot.h"
#include "engine/VexoranAudioProcessor.h"

#include <cstdio>
#include <iostream>
#include <unistd.h>

namespace
{
// Example: at 48000 Hz the bar appears for inputs longer than 240000 samples.
constexpr double progressAfterSeconds = 5.0; // shorter renders finish before a bar helps

// True while a progress bar stands on the terminal without its line end.
bool progressLineOpen = false;

int failWith (const juce::String& message)
{
    std::cerr << "vexoran-render: " << message << std::endl;
    return 1;
}

/** A stop signal ended the run before it changed any file. */
int interrupted()
{
    if (progressLineOpen)
        std::cerr << "\n";
    std::cerr << "vexoran-render: interrupted" << std::endl;
    return Vexoran::Tools::exitStatusForSignal (Vexoran::Tools::stopSignal());
}

std::function<void (double)> progressBar (bool wanted)
{
    // No bar when it is unwanted or when stderr is piped or redirected, so logs get no carriage
    // returns. An empty std::function stands for no progress callback.
    if (! wanted || ! isatty (fileno (stderr)))
        return {};

    return [lastShown = -1] (double fraction) mutable {
        constexpr int width = 40;
        const auto percent = static_cast<int> (fraction * 100.0);
        // Redraws only when the whole percentage changes, so a render draws the bar at most about
        // a hundred times.
        if (percent == lastShown)
            return;
        lastShown = percent;
        // Example: fraction 0.5 fills 20 of the 40 cells and prints 50%.
        const auto filled = static_cast<int> (fraction * width);
        std::fprintf (stderr, "\r[%s%s] %3d%%", std::string (static_cast<size_t> (filled), '#').c_str(),
                      std::string (static_cast<size_t> (width - filled), '.').c_str(), percent);
        // At 100% the line is ended, so later output starts on a fresh line.
        progressLineOpen = percent < 100;
        if (! progressLineOpen)
            std::fprintf (stderr, "\n");
        std::fflush (stderr);
    };
}

/** The batch's bar: files finished of all, and the time left at the pace so far. */
class BatchProgressBar
{
public:
    explicit BatchProgressBar (bool wanted) : shown (wanted && isatty (fileno (stderr))) {}

    void draw (const Vexoran::Render::BatchRun& run)
    {
        if (! shown)
            return;
        constexpr int width = 30;
        // The sum of the files' shares may fall short of one by a rounding.
        const auto fraction = run.filesFinished() == run.filesInBatch() ? 1.0 : run.progress();
        const auto filled = static_cast<int> (fraction * width);
        // \r returns to the start of the line and \033[K erases the old bar, since the file counts
        // and the time text can get shorter.
        std::fprintf (stderr, "\r\033[K[%s%s] %d/%d files  %s", std::string (static_cast<size_t> (filled), '#').c_str(),
                      std::string (static_cast<size_t> (width - filled), '.').c_str(), run.filesFinished(), run.filesInBatch(),
                      timeLeft (fraction).toRawUTF8());
        std::fflush (stderr);
        progressLineOpen = true;
    }

    /** Takes the bar off its line so that a message stands on a line of its own. */
    void clear()
    {
        if (shown && progressLineOpen)
            std::fprintf (stderr, "\r\033[K");
        progressLineOpen = false;
    }

    void finish()
    {
        if (shown && progressLineOpen)
            std::fprintf (stderr, "\n");
        progressLineOpen = false;
    }

private:
    juce::String timeLeft (double fraction) const
    {
        const auto elapsed = (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0;
        // Before a second has passed, or before any progress exists, the estimate would be noise
        // or a division by zero.
        if (fraction <= 0.0 || elapsed < 1.0)
            return "--:-- left";
        // Time left at the average pace so far: 30 s elapsed at fraction 0.25 gives 30 × 0.75 /
        // 0.25 = 90 s, shown as "1:30 left".
        const auto seconds = juce::roundToInt (elapsed * (1.0 - fraction) / fraction);
        return juce::String (seconds / 60) + ":" + juce::String (seconds % 60).paddedLeft ('0', 2) + " left";
    }

    const bool shown;
    const double started = juce::Time::getMillisecondCounterHiRes();
};

int runBatch (const Vexoran::Render::RenderOptions& options)
{
    using namespace Vexoran::Render;
    constexpr int redrawMilliseconds = 100;

    const auto cwd = juce::File::getCurrentWorkingDirectory();
    auto plan = planBatch (cwd, options.inputPaths, options.outDir);
    if (plan.error.isNotEmpty())
        return failWith (plan.error);

    // A preset or setting that cannot apply would fail every file alike: said once, up front.
    {
        // The probe serves only this check and is destroyed at the end of the block, before the
        // run starts.
        VexoranAudioProcessor probe;
        if (const auto error = setUpEngine (probe, options); error.isNotEmpty())
            return failWith (error);
    }
    if (Vexoran::Tools::stopRequested())
        return interrupted();

    // Refusals from planning are printed before the bar starts; failWith's return value is not
    // needed here.
    for (const auto& refusal : plan.refusals)
        failWith (refusal);

    const auto jobs = options.jobs > 0 ? options.jobs : juce::SystemStats::getNumCpus();
    // The total counts refused inputs too, so the summary reports them among the files.
    const auto total = static_cast<int> (plan.items.size()) + plan.refusals.size();
    BatchProgressBar bar (! options.quiet);
    BatchRun run (std::move (plan.items), options, jobs, [] { return Vexoran::Tools::stopRequested(); });

    const auto reportFailures = [&] {
        const auto failures = run.takeFailures();
        if (failures.isEmpty())
            return;
        bar.clear();
        for (const auto& failure : failures)
            failWith (failure);
    };

    // Waits up to 100 ms at a time, so failures are reported and the bar is redrawn about ten
    // times a second until the run ends.
    for (auto finished = false; ! finished;)
    {
        finished = run.waitUntilFinished (redrawMilliseconds);
        reportFailures();
        bar.draw (run);
    }
    bar.finish();

    const auto rendered = run.filesRendered();
    // Refused inputs count as failures, so a batch with any refusal exits with status 1.
    const auto failed = run.filesFailed() + plan.refusals.size();
    // A stopped batch reports how many files were done and exits with the signal's status rather
    // than 1.
    if (run.wasInterrupted())
    {
        std::cerr << "vexoran-render: interrupted (" << rendered << " of " << total << " files rendered)" << std::endl;
        return Vexoran::Tools::exitStatusForSignal (Vexoran::Tools::stopSignal());
    }

    if (! options.quiet)
        std::cout << "rendered " << rendered << " of " << total << " files into "
                  << cwd.getChildFile (options.outDir).getFullPathName().quoted ('\'') << ", " << failed << " failed" << std::endl;
    return failed > 0 ? 1 : 0;
}

int runSnapshot (const Vexoran::Render::RenderOptions& options)
{
    // Resolved against the working directory, so relative paths work as typed.
    const auto output = juce::File::getCurrentWorkingDirectory().getChildFile (options.snapshotPath);

    VexoranAudioProcessor processor;
    // Preset and settings go in before the feeder prepares the processor and starts feeding it.
    if (const auto error = Vexoran::Render::setUpEngine (processor, options); error.isNotEmpty())
        return failWith (error);

    // The demo loop plays while the editor's timer runs, as in a host, so the meters stand
    // where that audio puts them.
    Vexoran::Render::DemoFeeder feeder (processor);

    Vexoran::EditorSnapshot::Options snapshot;
    // Before each editor timer tick, 0.016 s of the loop is played, about a sixtieth of a second.
    snapshot.beforeEachTick = [&feeder] { feeder.play (0.016); };
    snapshot.width = options.snapshotWidth;
    snapshot.height = options.snapshotHeight;
    snapshot.hoverControl = options.hoverControl;
    const auto drawn = Vexoran::EditorSnapshot::render (processor, snapshot);
    processor.releaseResources();

    // A stop during drawing ends the run here, before the PNG is written, so an existing file
    // stays as it was.
    if (Vexoran::Tools::stopRequested())
        return interrupted();

    if (drawn.error.isNotEmpty() || ! drawn.image.isValid())
        return failWith ("cannot draw the editor: " + (drawn.error.isNotEmpty() ? drawn.error : juce::String ("no image")));

    if (const auto error = Vexoran::Render::writePngFile (output, drawn.image); error.isNotEmpty())
        return failWith (error);

    if (! options.quiet)
        std::cout << "wrote " << output.getFullPathName() << " (" << drawn.image.getWidth() << "x" << drawn.image.getHeight()
                  << " PNG)" << std::endl;
    return 0;
}

int run (const juce::StringArray& arguments)
{
    using namespace Vexoran::Render;

    const auto parsed = parseArguments (arguments);
    if (parsed.error.isNotEmpty())
        return failWith (parsed.error);

    const auto& options = parsed.options;
    if (options.showHelp)
    {
        std::cout << usageText();
        return 0;
    }
    if (options.listParameters)
    {
        std::cout << describeParameters();
        return 0;
    }
    if (options.listPresets)
    {
        // The preset list comes from a full processor's preset manager. The stop check after
        // building it keeps an interrupted run from printing the list.
        VexoranAudioProcessor processor;
        const auto text = describePresets (processor.getPresetManager());
        if (Vexoran::Tools::stopRequested())
            return interrupted();
        std::cout << text;
        return 0;
    }
    if (options.snapshotPath.isNotEmpty())
        return runSnapshot (options);
    if (options.outDir.isNotEmpty())
        return runBatch (options);

    const auto cwd = juce::File::getCurrentWorkingDirectory();
    const auto output = cwd.getChildFile (options.outputPath);

    LoadedAudio input;
    if (options.demo)
    {
        input.audio = synthesiseDemoLoop();
        input.sampleRate = demoSampleRate;
    }
    else
    {
        const auto inputFile = cwd.getChildFile (options.inputPath);
        // Both checks come before the input is read, so a folder or the input file itself is
        // refused before any work.
        if (output.isDirectory())
            return failWith ("the output " + output.getFullPathName().quoted ('\'')
                             + " is a folder; to render into a folder, name it with --out-dir");
        if (isSameFile (inputFile, output))
            return failWith ("the output '" + options.outputPath + "' is the input file; choose another output path");

        input = readAudioFile (inputFile);
        if (input.error.isNotEmpty())
            return failWith (input.error);
    }

    // A stop during loading is honoured here, before the engine is built.
    if (Vexoran::Tools::stopRequested())
        return interrupted();

    VexoranAudioProcessor processor;
    if (const auto error = setUpEngine (processor, options); error.isNotEmpty())
        return failWith (error);

    RenderSettings settings;
    settings.sampleRate = input.sampleRate;
    settings.blockSize = options.blockSize;
    settings.keepLatency = options.keepLatency;
    const auto longRender = input.audio.getNumSamples() > progressAfterSeconds * input.sampleRate;
    settings.onProgress = progressBar (longRender && ! options.quiet);
    settings.stopRequested = [] { return Vexoran::Tools::stopRequested(); };

    const auto result = renderToWavFile (processor, input.audio, settings, output, options.bitDepth);
    // The stop is checked before the error, so an interrupted render reports as interrupted rather
    // than as a failure.
    if (result.interrupted)
        return interrupted();
    if (result.error.isNotEmpty())
        return failWith (result.error);

    if (! options.quiet)
        std::cout << "wrote " << output.getFullPathName() << " (" << input.audio.getNumChannels() << " ch, "
                  << input.sampleRate << " Hz, " << result.frames << " frames, latency " << result.latency
                  << (options.keepLatency ? " kept" : " removed") << ")" << std::endl;
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    // Installed before anything else, so a signal during startup is recorded instead of ending the
    // process at once.
    Vexoran::Tools::catchStopSignals();
    // A render is not a plug-in session: it must neither hide a host's crash from the plug-in's
    // next start nor be taken for one.
    Vexoran::Diagnostics::keepProcessOutOfSharedLog();

    // JUCE's GUI support stays up for the whole run; the snapshot path builds an editor and draws
    // images.
    juce::ScopedJuceInitialiser_GUI juce;

    juce::StringArray arguments;
    // argv[0], the program's own name, is skipped; each argument is decoded as UTF-8.
    for (int i = 1; i < argc; ++i)
        arguments.add (juce::String::fromUTF8 (argv[i]));

    return run (arguments);
}
