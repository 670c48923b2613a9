// What the editor costs on the message thread: one idle timer frame (the tick plus painting
// exactly what it asked to repaint), one full-window paint, and the memory an open window
// holds. Run with the art beside the program (Resources/art), as in a plug-in bundle.

#include "DemoLoop.h"
#include "editor/VexoranAudioProcessorEditor.h"
#include "editor/art/ArtConstants.h"
#include "engine/VexoranAudioProcessor.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <malloc.h>
#include <memory>
#include <unistd.h>

namespace
{
constexpr double tickMs = 16.0;
constexpr int settleTicks = 90;
constexpr int reelCycleTicks = 200; // a reel frame every third 16 ms tick: all 61 within 200 ticks
constexpr int blockSize = 512;
constexpr int samplesPerTick = (int) (Vexoran::Render::demoSampleRate * tickMs / 1000.0);
constexpr double mebibyte = 1024.0 * 1024.0;

double residentBytes()
{
    std::ifstream statm ("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return (double) resident * (double) sysconf (_SC_PAGESIZE);
}

/** A processor fed with the demo loop, and its editor driven by hand on its own clock. */
class OpenWindow
{
public:
    OpenWindow (int width, bool paintCache, bool playingAudio)
        : loop (Vexoran::Render::synthesiseDemoLoop()),
          playing (playingAudio),
          target (juce::Image::ARGB, width, width * 4 / 3, true)
    {
        // The editor reads the cache switch when it is built and the headless switch on its first tick.
        if (paintCache)
            unsetenv (Vexoran::Art::Switches::noPaintCache);
        else
            setenv (Vexoran::Art::Switches::noPaintCache, "1", 1);
        setenv ("VEXORAN_HEADLESS_RENDER", "1", 1);

        if (playing)
        {
            const std::pair<const char*, float> busy[] = { { "distEnabled", 1.0f }, { "distDrive", 40.0f }, { "tapeEnabled", 1.0f },
                                                           { "tapeSat", 40.0f },    { "compEnabled", 1.0f }, { "compAmount", 60.0f } };
            for (const auto& [id, value] : busy)
                set (id, value);
        }

        processor.setRateAndBufferSizeDetails (Vexoran::Render::demoSampleRate, blockSize);
        processor.prepareToPlay (Vexoran::Render::demoSampleRate, blockSize);
        feed ((int) Vexoran::Render::demoSampleRate); // a second of audio before the window opens
    }

    /** Builds the window, lets the meters settle and paints twice, so that the background
        composite (when the cache is on) is built. */
    void open()
    {
        editor.reset (dynamic_cast<VexoranAudioProcessorEditor*> (processor.createEditor()));
        editor->stopTimer();
        editor->setClockForTesting ([this] { return clock; });
        editor->setSize (target.getWidth(), target.getHeight());

        for (int i = 0; i < settleTicks; ++i)
            tick();
        paint (editor->getLocalBounds());
        paint (editor->getLocalBounds());
        editor->takeRepaintLog();
    }

    ~OpenWindow()
    {
        editor.reset();
        unsetenv (Vexoran::Art::Switches::noPaintCache);
    }

    void set (const char* id, float value)
    {
        auto* parameter = processor.getParameters().getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    /** The next stretch of the loop through the processor, as the host would play it. */
    void feed (int samples)
    {
        juce::MidiBuffer midi;
        while (samples > 0)
        {
            const auto n = std::min ({ samples, blockSize, loop.getNumSamples() - position });
            block.setSize (loop.getNumChannels(), n, false, false, true);
            for (int ch = 0; ch < loop.getNumChannels(); ++ch)
                block.copyFrom (ch, 0, loop, ch, position, n);
            processor.processBlock (block, midi);
            position = (position + n) % loop.getNumSamples();
            samples -= n;
        }
    }

    void tick()
    {
        if (playing)
            feed (samplesPerTick);
        clock += tickMs;
        editor->timerCallback();
    }

    void paint (const juce::RectangleList<int>& areas)
    {
        juce::Graphics g (target);
        g.reduceClipRegion (areas);
        editor->paintEntireComponent (g, true);
    }

    bool artLoaded() const { return editor->getArt().isStackLoaded() || editor->getArt().getCacheStats().hasComposite; }

    /** Bytes of the decoded images the editor's art holds (stack, dynamic, controls, composite). */
    double heldImageBytes() const
    {
        using namespace Vexoran::Art;
        auto& art = editor->getArt();
        const auto bytesOf = [] (const juce::Image& image) { return image.isValid() ? 4.0 * image.getWidth() * image.getHeight() : 0.0; };
        double total = 0.0;
        for (int i = 0; i < numStackLayers; ++i)
            total += bytesOf (art.getStackSprite ((StackLayer) i).image);
        for (int i = 0; i < numDynamicImages; ++i)
            total += bytesOf (art.getDynamicImage ((DynamicImage) i));
        for (int i = 0; i < numSharedControlImages; ++i)
            total += bytesOf (art.getSharedControlImage ((SharedControlImage) i));
        const auto stats = art.getCacheStats();
        if (stats.hasComposite)
            total += 4.0 * stats.key.width * stats.key.height * stats.key.displayScale * stats.key.displayScale;
        return total;
    }

    VexoranAudioProcessor processor;
    juce::AudioBuffer<float> loop, block;
    int position = 0;
    const bool playing;
    double clock = 0.0;
    juce::Image target; // stands for the host's window surface
    std::unique_ptr<VexoranAudioProcessorEditor> editor;
};

// Args: window width (height is 4/3 of it), paint cache on, audio playing with modules on.
void editorIdleFrame (benchmark::State& state)
{
    OpenWindow window ((int) state.range (0), state.range (1) != 0, state.range (2) != 0);
    window.open();
    if (! window.artLoaded())
    {
        state.SkipWithError ("no art beside the program");
        return;
    }

    double areas = 0.0, pixels = 0.0, paintedFrames = 0.0;
    for (auto _ : state)
    {
        if (window.playing)
        {
            state.PauseTiming();
            window.feed (samplesPerTick);
            state.ResumeTiming();
        }
        window.clock += tickMs;
        window.editor->timerCallback();
        const auto log = window.editor->takeRepaintLog();
        if (! log.isEmpty())
        {
            window.paint (log);
            paintedFrames += 1.0;
        }

        areas += log.getNumRectangles();
        for (const auto& r : log)
            pixels += (double) r.getWidth() * r.getHeight();
    }

    const auto frames = (double) state.iterations();
    state.counters["areas_per_frame"] = areas / frames;
    state.counters["px_per_frame"] = pixels / frames;
    state.counters["painted_frames_pct"] = 100.0 * paintedFrames / frames;
    state.counters["window_pct_per_frame"] = 100.0 * pixels / frames / ((double) window.editor->getWidth() * window.editor->getHeight());
}

// Args: window width, paint cache on.
void editorFullPaint (benchmark::State& state)
{
    OpenWindow window ((int) state.range (0), state.range (1) != 0, true);
    window.open();
    if (! window.artLoaded())
    {
        state.SkipWithError ("no art beside the program");
        return;
    }

    const juce::RectangleList<int> everything (window.editor->getLocalBounds());
    for (auto _ : state)
        window.paint (everything);

    state.counters["px"] = (double) window.editor->getWidth() * window.editor->getHeight();
    state.counters["cache_builds"] = window.editor->getArt().getCacheStats().builds;
}

// Args: window width, paint cache on. One window per run: the growth of resident memory from
// just before the processor's window is built to after its first painted frames (the paint
// target exists before), again after the reels have turned through every frame, and the
// decoded images the editor's art holds itself (reel frames live in the shared image cache).
void editorMemory (benchmark::State& state)
{
    for (auto _ : state)
    {
        {
            // A window opened and closed first takes the process's one-time costs (fonts, shared
            // look-and-feel) out of the figure, whichever run comes first.
            OpenWindow warmUp ((int) state.range (0), state.range (1) != 0, true);
            warmUp.open();
        }
        OpenWindow window ((int) state.range (0), state.range (1) != 0, true);
        juce::ImageCache::releaseUnusedImages();
        malloc_trim (0);
        const auto before = residentBytes();

        window.open();
        if (! window.artLoaded())
        {
            state.SkipWithError ("no art beside the program");
            return;
        }
        const auto after = residentBytes();

        // Then long enough playing for the reels to show every frame once, painting what each tick asks for.
        for (int i = 0; i < reelCycleTicks; ++i)
        {
            window.tick();
            window.paint (window.editor->takeRepaintLog());
        }
        const auto playingAfter = residentBytes();

        state.counters["rss_growth_MiB"] = (after - before) / mebibyte;
        state.counters["rss_growth_reel_cycle_MiB"] = (playingAfter - before) / mebibyte;
        state.counters["held_images_MiB"] = window.heldImageBytes() / mebibyte;
        state.counters["process_rss_MiB"] = playingAfter / mebibyte;
    }
    juce::ImageCache::releaseUnusedImages();
}
} // namespace

BENCHMARK (editorIdleFrame)
    ->ArgNames ({ "width", "cache", "playing" })
    ->ArgsProduct ({ { 600, 1200 }, { 1, 0 }, { 0, 1 } })
    ->Unit (benchmark::kMicrosecond)
    ->MinTime (0.5);

BENCHMARK (editorFullPaint)
    ->ArgNames ({ "width", "cache" })
    ->ArgsProduct ({ { 600, 1200 }, { 1, 0 } })
    ->Unit (benchmark::kMillisecond)
    ->MinTime (0.5);

BENCHMARK (editorMemory)
    ->ArgNames ({ "width", "cache" })
    ->ArgsProduct ({ { 600, 1200 }, { 1, 0 } })
    ->Iterations (1)
    ->Unit (benchmark::kMillisecond);
