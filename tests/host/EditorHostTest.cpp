// The plug-in's window as a host shows it: the built VST3 loaded through JUCE's own hosting,
// its editor in a window on the display, while another thread keeps processing audio.
// These tests need an X display (scripts/test.sh runs them under xvfb-run).

#include "host/HostTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <thread>

// Last: Xlib's macros (None, Status, True...) must not meet the headers above.
#include <X11/Xlib.h>

using namespace Vexoran::HostTesting;

namespace
{
constexpr double fs = 48000.0;
constexpr int blockSize = 512;

constexpr int minimumWidth = 360;
constexpr int maximumWidth = 1200;
constexpr int heightForWidth (int width) { return (4 * width + 1) / 3; } // 3:4, rounded

bool haveDisplay()
{
    const auto* display = std::getenv ("DISPLAY");
    return display != nullptr && *display != 0;
}

void pump (int milliseconds) { juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds); }

/** The size of the deepest X window below `window`: inside the host's window that is the
    plug-in's own, embedded window (host window, embedding window, plug-in window). */
juce::Point<int> deepestWindowSize (::Display* display, ::Window window, int& depth)
{
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    juce::Point<int> deepest;
    auto deepestDepth = -1;
    if (XQueryTree (display, window, &root, &parent, &children, &count) != 0)
    {
        for (unsigned int i = 0; i < count; ++i)
        {
            auto childDepth = 0;
            const auto size = deepestWindowSize (display, children[i], childDepth);
            if (childDepth > deepestDepth)
            {
                deepestDepth = childDepth;
                deepest = size;
            }
        }
        if (children != nullptr)
            XFree (children);
    }

    if (deepestDepth >= 0)
    {
        depth = deepestDepth + 1;
        return deepest;
    }

    ::Window ignoredRoot = 0;
    int x = 0, y = 0;
    unsigned int width = 0, height = 0, borderWidth = 0, bitDepth = 0;
    XGetGeometry (display, window, &ignoredRoot, &x, &y, &width, &height, &borderWidth, &bitDepth);
    depth = 0;
    return { static_cast<int> (width), static_cast<int> (height) };
}

/** The plug-in's own window inside the host's window, as the X server has it, once it has
    the expected size (or the last size seen after a second). */
juce::Point<int> pluginWindowSize (juce::Component& hostWindow, juce::Point<int> expected)
{
    auto* peer = hostWindow.getPeer();
    auto* display = XOpenDisplay (nullptr);
    if (peer == nullptr || display == nullptr)
        return {};

    juce::Point<int> size;
    for (int attempt = 0; attempt < 50; ++attempt)
    {
        auto depth = 0;
        size = deepestWindowSize (display, reinterpret_cast<::Window> (peer->getNativeHandle()), depth);
        if (depth >= 2 && size == expected)
            break;
        pump (20);
    }
    XCloseDisplay (display);
    return size;
}

/** A host's audio thread: processBlock without pause on a 220 Hz tone, counting blocks and
    watching the output. */
class AudioThread
{
public:
    explicit AudioThread (juce::AudioPluginInstance& p) : plugin (p) {}
    ~AudioThread() { stop(); }

    void stop()
    {
        running = false;
        if (thread.joinable())
            thread.join();
    }

    juce::int64 blocks() const { return processed.load(); }
    bool outputWasFinite() const { return finite.load(); }
    float outputPeak() const { return peak.load(); }

private:
    void run()
    {
        juce::AudioBuffer<float> block (std::max (2, plugin.getTotalNumOutputChannels()), blockSize);
        juce::MidiBuffer midi;
        double phase = 0.0;
        const auto step = juce::MathConstants<double>::twoPi * 220.0 / fs;

        while (running.load())
        {
            block.clear();
            for (int i = 0; i < blockSize; ++i, phase += step)
                for (int ch = 0; ch < 2; ++ch)
                    block.setSample (ch, i, 0.25f * static_cast<float> (std::sin (phase)));

            plugin.processBlock (block, midi);

            auto blockPeak = peak.load();
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < blockSize; ++i)
                {
                    const auto sample = block.getSample (ch, i);
                    if (! std::isfinite (sample))
                        finite = false;
                    else
                        blockPeak = std::max (blockPeak, std::abs (sample));
                }
            peak = blockPeak;
            ++processed;
            std::this_thread::yield();
        }
    }

    juce::AudioPluginInstance& plugin;
    std::atomic<bool> running { true }, finite { true };
    std::atomic<juce::int64> processed { 0 };
    std::atomic<float> peak { 0.0f };
    std::thread thread { [this] { run(); } }; // last: starts once everything above exists
};

/** The host's window around the plug-in's editor; it owns the editor and fits itself to it. */
class HostWindow : public juce::DocumentWindow
{
public:
    explicit HostWindow (juce::AudioProcessorEditor* editor) : juce::DocumentWindow ("Vexoran", juce::Colours::black, 0, true)
    {
        setContentOwned (editor, true);
        setTopLeftPosition (20, 20);
        setVisible (true);
    }
};

class HostedEditor : public ::testing::Test
{
protected:
    juce::VST3PluginFormat format;
    std::unique_ptr<juce::AudioPluginInstance> plugin;

    void SetUp() override
    {
        if (! haveDisplay())
            GTEST_SKIP() << "needs an X display: run under xvfb-run (scripts/test.sh does)";

        juce::String error;
        plugin = loadPlugin (format, vst3Bundle(), fs, blockSize, error);
        ASSERT_NE (plugin, nullptr) << error;
        ASSERT_TRUE (plugin->hasEditor());
        plugin->prepareToPlay (fs, blockSize);
    }

    void TearDown() override
    {
        if (plugin != nullptr)
            plugin->releaseResources();
    }
};
} // namespace

TEST_F (HostedEditor, OpensAndClosesAHundredTimesWhileAudioRuns)
{
    AudioThread audio (*plugin);
    juce::int64 blocksAtHalfway = 0;

    for (int i = 0; i < 100; ++i)
    {
        SCOPED_TRACE ("opening " + std::to_string (i + 1));
        auto* editor = plugin->createEditorIfNeeded();
        ASSERT_NE (editor, nullptr);
        EXPECT_EQ (plugin->getActiveEditor(), editor);
        {
            HostWindow window (editor);
            pump (30);
            ASSERT_TRUE (window.isOnDesktop());
            EXPECT_GE (editor->getWidth(), minimumWidth);
        }
        EXPECT_EQ (plugin->getActiveEditor(), nullptr);

        if (i == 49)
            blocksAtHalfway = audio.blocks();
    }

    const auto blocks = audio.blocks();
    audio.stop();
    EXPECT_GT (blocksAtHalfway, 0);
    EXPECT_GT (blocks, blocksAtHalfway); // the audio thread never stalled behind the windows
    EXPECT_TRUE (audio.outputWasFinite());
    EXPECT_GT (audio.outputPeak(), 0.05f);
}

TEST_F (HostedEditor, FollowsEverySizeOfTheScaleRange)
{
    AudioThread audio (*plugin);
    auto* editor = plugin->createEditorIfNeeded();
    ASSERT_NE (editor, nullptr);
    HostWindow window (editor);
    pump (100);

    // The first size follows the display; whatever it is, it is one of the range's.
    EXPECT_GE (editor->getWidth(), minimumWidth);
    EXPECT_LE (editor->getWidth(), maximumWidth);
    EXPECT_NEAR (editor->getHeight(), heightForWidth (editor->getWidth()), 1);

    // Up the range in one step size and down it in another, so both directions land on
    // widths whose 4/3 is not whole; the odd steps resize the host's window instead.
    std::vector<int> widths;
    for (int w = minimumWidth; w < maximumWidth; w += 47)
        widths.push_back (w);
    for (int w = maximumWidth; w >= minimumWidth; w -= 61)
        widths.push_back (w);
    widths.push_back (minimumWidth);

    for (size_t step = 0; step < widths.size(); ++step)
    {
        const auto width = widths[step];
        const auto height = heightForWidth (width);
        const auto byWindow = step % 2 == 1;
        SCOPED_TRACE (juce::String (width) + "x" + juce::String (height) + (byWindow ? " by the window" : " by the editor"));

        if (byWindow)
            window.setContentComponentSize (width, height);
        else
            editor->setSize (width, height);
        pump (20);

        EXPECT_NEAR (editor->getWidth(), width, 1);
        EXPECT_NEAR (editor->getHeight(), heightForWidth (editor->getWidth()), 1);
        const auto border = window.getContentComponentBorder();
        EXPECT_EQ (window.getWidth() - border.getLeftAndRight(), editor->getWidth()); // the host's window agrees
        EXPECT_EQ (window.getHeight() - border.getTopAndBottom(), editor->getHeight());
        EXPECT_EQ (pluginWindowSize (window, { editor->getWidth(), editor->getHeight() }),
                   juce::Point<int> (editor->getWidth(), editor->getHeight())); // and so does the plug-in's own
    }

    audio.stop();
    EXPECT_GT (audio.blocks(), 0);
    EXPECT_TRUE (audio.outputWasFinite());
}

TEST_F (HostedEditor, KeepsAskedSizesWithinTheScaleRange)
{
    auto* editor = plugin->createEditorIfNeeded();
    ASSERT_NE (editor, nullptr);
    HostWindow window (editor);
    pump (100);

    const struct
    {
        int askedWidth, askedHeight, width, height;
    } cases[] = {
        { 300, 400, minimumWidth, heightForWidth (minimumWidth) },
        { 1500, 2000, maximumWidth, heightForWidth (maximumWidth) },
        // Other shapes come back 3:4 (VST3's checkSizeConstraint answers with the constrainer).
        { 900, 800, 600, 800 },
        { 600, 1200, 600, 800 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.askedWidth) + "x" + juce::String (c.askedHeight));
        editor->setSize (c.askedWidth, c.askedHeight);
        pump (20);
        EXPECT_NEAR (editor->getWidth(), c.width, 1);
        EXPECT_NEAR (editor->getHeight(), c.height, 1);
    }
}

TEST_F (HostedEditor, ReopensAtTheSizeLastChosen)
{
    // 720 x 960 fits the test display, so nothing but the remembered width decides.
    {
        auto* editor = plugin->createEditorIfNeeded();
        ASSERT_NE (editor, nullptr);
        HostWindow window (editor);
        pump (50);
        window.setContentComponentSize (720, 960);
        pump (50);
        ASSERT_EQ (editor->getWidth(), 720);
    }
    pump (50);

    auto* editor = plugin->createEditorIfNeeded();
    ASSERT_NE (editor, nullptr);
    HostWindow window (editor);
    pump (50);
    EXPECT_EQ (editor->getWidth(), 720);
    EXPECT_EQ (editor->getHeight(), 960);
}
