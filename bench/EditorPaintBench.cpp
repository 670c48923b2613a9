// What the editor costs on the message thread: one idle timer frame (the tick plus painting
// exactly what it asked to repaint), one full-window paint, the memory an open window holds,
// and the time from an input event to its painted frame: a Magnitude drag step, the first touch
// after the static art was released for idling, the window growing into a larger art tier, and
// the idle window with and without the tape while no audio arrives. Run with the art beside the
// program (Resources/art), as in a plug-in bundle.

#include "DemoLoop.h"
#include "editor/VexoranAudioProcessorEditor.h"
#include "editor/art/ArtConstants.h"
#include "engine/VexoranAudioProcessor.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <malloc.h>
#include <memory>
#include <time.h>
#include <unistd.h>

namespace
{
constexpr double tickMs = 16.0;
constexpr int settleTicks = 90;
constexpr int reelCycleTicks = 200; // a reel frame every third 16 ms tick: all 61 within 200 ticks
constexpr int blockSize = 512;
constexpr int samplesPerTick = (int) (Vexoran::Render::demoSampleRate * tickMs / 1000.0);
constexpr double mebibyte = 1024.0 * 1024.0;
constexpr int idleReleaseTicks = Vexoran::Art::Limits::idleTicksBeforeRelease + 10;

/** Message-thread decode time in milliseconds since the process started. */
double messageThreadDecodeMs()
{
    return (double) Vexoran::Art::decodeStats().messageThreadNs.load() / 1.0e6;
}

double workerDecodeMs()
{
    return (double) Vexoran::Art::decodeStats().workerNs.load() / 1.0e6;
}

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
        editor = std::make_unique<VexoranAudioProcessorEditor> (processor);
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

    /** One timer tick and the paint of what it asked for, as the host's next frame. */
    void frame()
    {
        clock += tickMs;
        editor->timerCallback();
        paint (editor->takeRepaintLog());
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

/** CPU time of the calling thread in milliseconds: what the message thread spent itself,
    whatever else the machine is busy with. */
double threadCpuMs()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec * 1000.0 + (double) t.tv_nsec / 1.0e6;
}

/** Times what follows on the message thread as one event: the thread's CPU time, the wall
    time, and the decoding the message thread did meanwhile (how many images, and their wall time). */
struct EventFigures
{
    double cpuMs = 0.0, worstCpuMs = 0.0, wallMs = 0.0, decodeMs = 0.0;
    int decodes = 0, events = 0;

    template <typename Body>
    void measure (Body&& body)
    {
        auto& stats = Vexoran::Art::decodeStats();
        const auto decodesBefore = stats.messageThreadDecodes.load();
        const auto decodeBefore = messageThreadDecodeMs();
        const auto cpuBefore = threadCpuMs();
        const auto start = std::chrono::steady_clock::now();
        body();
        wallMs += std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
        const auto cpu = threadCpuMs() - cpuBefore;
        cpuMs += cpu;
        worstCpuMs = std::max (worstCpuMs, cpu);
        decodeMs += messageThreadDecodeMs() - decodeBefore;
        decodes += stats.messageThreadDecodes.load() - decodesBefore;
        ++events;
    }

    void report (benchmark::State& state) const
    {
        const auto n = (double) std::max (1, events);
        state.counters["cpu_ms"] = cpuMs / n;
        state.counters["worst_cpu_ms"] = worstCpuMs;
        state.counters["wall_ms"] = wallMs / n;
        state.counters["msg_decodes"] = decodes / n;
        state.counters["msg_decode_wall_ms"] = decodeMs / n;
    }
};

// Args: window width. A Magnitude drag step: the parameter moves as the drag writes it, the
// next timer tick sees the new visual state, and the frame paints what that tick asked for.
void editorMagnitudeDragStep (benchmark::State& state)
{
    OpenWindow window ((int) state.range (0), true, true);
    window.open();
    if (! window.artLoaded())
    {
        state.SkipWithError ("no art beside the program");
        return;
    }

    // The reels' first turn decodes their frames: done before, so that the steps measure the drag.
    for (int i = 0; i < reelCycleTicks; ++i)
    {
        window.tick();
        window.paint (window.editor->takeRepaintLog());
    }

    EventFigures figures;
    float magnitude = 50.0f, step = 0.7f;
    for (auto _ : state)
    {
        magnitude += step;
        if (magnitude > 95.0f || magnitude < 20.0f)
            step = -step;
        figures.measure ([&]
                         {
                             window.set ("magnitude", magnitude);
                             window.frame();
                         });
    }
    figures.report (state);
}

// Args: window width, what is touched (0: a module switch, 1: bypass, 2: magnitude). Before each
// touch the window idles long enough for the static art to be released; the touch is then the
// parameter change, the next tick and its painted frame.
void editorFirstTouchAfterIdle (benchmark::State& state)
{
    OpenWindow window ((int) state.range (0), true, true);
    window.open();
    if (! window.artLoaded())
    {
        state.SkipWithError ("no art beside the program");
        return;
    }

    EventFigures figures;
    int touches = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        // Idle until the layers are released: 1200 ticks after the last paint that needed them
        // (a little longer when art that arrived in the meantime asked for a repaint).
        for (int i = 0; i < 3 * idleReleaseTicks && (i < idleReleaseTicks || window.editor->getArt().isStackLoaded()); ++i)
        {
            window.frame();
            if (i % 100 == 99)
                juce::Thread::sleep (20); // time for a worker, as the real ticks would leave it
        }
        juce::ImageCache::releaseUnusedImages();
        const auto released = ! window.editor->getArt().isStackLoaded();
        state.ResumeTiming();
        if (! released)
        {
            state.SkipWithError ("the static art was not released after idling");
            return;
        }

        const auto odd = (++touches % 2) != 0;
        figures.measure ([&]
                         {
                             switch (state.range (1))
                             {
                                 case 0: window.set ("distEnabled", odd ? 0.0f : 1.0f); break;
                                 case 1: window.set ("bypass", odd ? 1.0f : 0.0f); break;
                                 default: window.set ("magnitude", odd ? 60.0f : 80.0f); break;
                             }
                             window.frame();
                         });
    }
    figures.report (state);
}

// Args: width before, width after (a larger art tier). The corner drag's step into the larger
// tier: the new size and the frame painted for it. A fresh window and a cold image cache each
// time, so the larger tier is never decoded already.
void editorTierChangeOnResize (benchmark::State& state)
{
    EventFigures figures;
    const auto workerBefore = workerDecodeMs();
    for (auto _ : state)
    {
        state.PauseTiming();
        juce::ImageCache::releaseUnusedImages();
        auto window = std::make_unique<OpenWindow> ((int) state.range (0), true, false);
        window->open();
        // Some seconds of frames, as the window would have shown before anyone grabs its corner.
        for (int i = 0; i < 300; ++i)
        {
            juce::Thread::sleep (16);
            window->frame();
        }
        const auto tierBefore = window->editor->getArt().getStackScale();
        juce::Image larger (juce::Image::ARGB, (int) state.range (1), (int) state.range (1) * 4 / 3, true);
        state.ResumeTiming();

        figures.measure ([&]
                         {
                             window->target = larger;
                             window->editor->setSize (larger.getWidth(), larger.getHeight());
                             window->paint (window->editor->getLocalBounds());
                         });

        state.PauseTiming();
        // The frames after it, until the larger tier is in use (at most ten seconds of ticks).
        for (int i = 0; i < 600 && window->editor->getArt().getStackScale() <= tierBefore; ++i)
        {
            juce::Thread::sleep (16);
            window->frame();
        }
        state.counters["tier_reached"] = window->editor->getArt().getStackScale();
        window.reset();
        state.ResumeTiming();
    }
    figures.report (state);
    state.counters["worker_decode_wall_ms"] = (workerDecodeMs() - workerBefore) / std::max<double> (1.0, (double) state.iterations());
}

// Args: window width, tape on. The window open with no audio arriving (a second of it played
// before the window opened): one timer frame, and the share of a core its 16 ms period costs
// (the message thread's CPU time per tick over the tick's 16 ms).
void editorIdleWithoutAudio (benchmark::State& state)
{
    OpenWindow window ((int) state.range (0), true, false);
    window.set ("tapeEnabled", state.range (1) != 0 ? 1.0f : 0.0f);
    window.open();
    if (! window.artLoaded())
    {
        state.SkipWithError ("no art beside the program");
        return;
    }

    double pixels = 0.0, paintedFrames = 0.0, busyMs = 0.0;
    const auto startFrame = window.editor->getReels().frame;
    for (auto _ : state)
    {
        const auto start = threadCpuMs();
        window.clock += tickMs;
        window.editor->timerCallback();
        const auto log = window.editor->takeRepaintLog();
        if (! log.isEmpty())
        {
            window.paint (log);
            paintedFrames += 1.0;
        }
        busyMs += threadCpuMs() - start;
        for (const auto& r : log)
            pixels += (double) r.getWidth() * r.getHeight();
    }

    const auto frames = (double) state.iterations();
    state.counters["px_per_frame"] = pixels / frames;
    state.counters["painted_frames_pct"] = 100.0 * paintedFrames / frames;
    state.counters["core_pct"] = 100.0 * busyMs / frames / tickMs;
    state.counters["reel_frames_turned"] = (double) ((window.editor->getReels().frame - startFrame + 61) % 61);
}
} // namespace

BENCHMARK (editorMagnitudeDragStep)
    ->ArgNames ({ "width" })
    ->Args ({ 600 })
    ->Args ({ 1200 })
    ->Unit (benchmark::kMillisecond)
    ->MinTime (0.5);

BENCHMARK (editorFirstTouchAfterIdle)
    ->ArgNames ({ "width", "touch" })
    ->ArgsProduct ({ { 600, 1200 }, { 0, 1, 2 } })
    ->Iterations (4)
    ->Unit (benchmark::kMillisecond);

BENCHMARK (editorTierChangeOnResize)
    ->ArgNames ({ "from", "to" })
    ->Args ({ 600, 660 })
    ->Args ({ 1080, 1200 })
    ->Args ({ 1200, 1300 })
    ->Iterations (3)
    ->Unit (benchmark::kMillisecond);

BENCHMARK (editorIdleWithoutAudio)
    ->ArgNames ({ "width", "tape" })
    ->ArgsProduct ({ { 600, 1200 }, { 0, 1 } })
    ->Unit (benchmark::kMicrosecond)
    ->MinTime (0.5);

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
