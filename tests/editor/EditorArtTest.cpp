/*
 * Checks how the editor art loads, paints, caches and releases its layered background. The fixture
 * writes every stack layer as one flat colour at a tenth of its placed size, so a sampled pixel
 * tells which layers were drawn there and how strongly. Each test builds an EditorArt over that
 * folder with a breadcrumb log and reads pixels back at design points on the 1800 x 2400 canvas.
 * They compare the layer-by-layer paint with the mixed looks and the cached composite. They follow
 * tier loading on the worker through waitForArt, and drive idle release through timerTick under
 * different environments.
 */
#include "editor/art/ArtConstants.h"
#include "editor/art/EditorArt.h"
#include "editor/ArtTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

using namespace Vexoran::Art;
using Vexoran::Testing::ArtFolder;
using Vexoran::Testing::BreadcrumbLog;

namespace
{
// Each static layer is one flat colour, a tenth of its full size: what a pixel shows then
// says exactly which layers were drawn there, and how strongly.
const juce::Colour backgroundColour (0xFF404040), ioColour (0xFF0000C0), ioOffColour (0xFF000040);
// Off and on panels differ only in grey level, so a pixel between them reads as the on panel's
// opacity over the off one.
const juce::Colour panelOff (0xFF202020), panelOn (0xFFE0E0E0), meterColour (0xFF00C000), topBarColour (0xFFC0C000);

// Every module's on layer shares panelOn; any layer not named here falls to panelOff.
juce::Colour colourFor (StackLayer layer)
{
    switch (layer)
    {
        case stackBackground: return backgroundColour;
        case stackIO: return ioColour;
        case stackIOOff: return ioOffColour;
        case stackVU: return meterColour;
        case stackTopBar: return topBarColour;
        case stackDriveOn: case stackTapeOn: case stackBoomOn: case stackResamplerOn: case stackCompressorOn: return panelOn;
        default: return panelOff;
    }
}

class EditorArtTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Each file is the placed size divided by ten and rounded, so the art scale tests compare
        // against these file sizes: a 180 px background at 35 % is 63 px.
        for (int i = 0; i < numStackLayers; ++i)
        {
            const auto& p = stackPlacements[i];
            art.write (p.file, ArtFolder::solid (juce::roundToInt (p.art.w / 10), juce::roundToInt (p.art.h / 10), colourFor ((StackLayer) i)));
        }
    }

    // Deleting a file before makeArt makes the loader find that layer missing.
    void removeFile (const char* file) { art.folder.getChildFile (file).deleteFile(); }

    // Builds a fresh source over the fixture folder with the log's sink, so every breadcrumb from
    // loading and releasing lands in log.
    std::unique_ptr<EditorArt> makeArt (ArtEnvironment env = {})
    {
        source = std::make_unique<ArtSource> (art.folder, log.sink());
        return std::make_unique<EditorArt> (*source, env);
    }

    // Paints at a 360 x 480 window (a fifth of the canvas) and reads the design point back.
    static juce::Image paintStack (EditorArt& editorArt, const VisualState& state)
    {
        juce::Image image (juce::Image::ARGB, 360, 480, true);
        juce::Graphics g (image);
        // The layers are loaded at 0.5 before paintStaticStack draws them scaled into the cleared
        // 360 x 480 image.
        editorArt.loadStackArt (0.5f);
        editorArt.paintStaticStack (g, 360.0f, 480.0f, state);
        return image;
    }

    static juce::Colour at (const juce::Image& image, float designX, float designY)
    {
        // Maps a design point to the image's pixel. For example, driveX 300 at width 360 gives x
        // 60, and driveY 800 at height 480 gives y 160.
        return image.getPixelAt ((int) (designX * image.getWidth() / 1800.0f), (int) (designY * image.getHeight() / 2400.0f));
    }

    static void expectNear (juce::Colour actual, juce::Colour expected, int tolerance = 3)
    {
        // Channels are compared separately within a small tolerance, since scaling and blending
        // can shift a level or two; only the first check prints both colours.
        EXPECT_NEAR (actual.getRed(), expected.getRed(), tolerance) << actual.toDisplayString (true) << " vs " << expected.toDisplayString (true);
        EXPECT_NEAR (actual.getGreen(), expected.getGreen(), tolerance);
        EXPECT_NEAR (actual.getBlue(), expected.getBlue(), tolerance);
    }

    /** Polls as the editor's timer does until the worker has nothing outstanding. */
    static bool waitForArt (EditorArt& editorArt)
    {
        // A ten-second deadline makes a stuck worker fail the test instead of hanging it.
        // Collecting before each check lets work finished since the last poll count.
        const auto end = juce::Time::getMillisecondCounter() + 10000;
        while (juce::Time::getMillisecondCounter() < end)
        {
            editorArt.collectFinishedArt();
            if (! editorArt.isArtPending())
                return true;
            juce::Thread::sleep (2);
        }
        return false;
    }

    ArtFolder art;
    BreadcrumbLog log;
    std::unique_ptr<ArtSource> source;
};

// Points inside one panel and clear of every layer drawn after it.
constexpr float driveX = 300, driveY = 800;
constexpr float compressorX = 1400, compressorY = 1900;
constexpr float headerX = 900, headerY = 200;
constexpr float ioX = 900, ioY = 2300;
// Sets bits 0 to 4, matching the module bits built as 1u << module.
constexpr uint32_t allModules = 0x1F;
} // namespace

TEST_F (EditorArtTest, ModuleRuleShowsTheOnPanelOnlyWhenEnabledUnbypassedAndAtTheMagnitude)
{
    auto editorArt = makeArt();
    const auto driveBit = 1u << moduleDrive;

    struct Case
    {
        bool bypass;
        uint32_t mask;
        float magnitude;
        juce::Colour drive;
    };
    // At half magnitude the on colour lies halfway over the off one: grey 0x20 and 0xE0 meet near
    // 0x80.
    const auto half = panelOff.interpolatedWith (panelOn, 0.5f);
    const Case cases[] = {
        { false, allModules, 1.0f, panelOn },
        { false, allModules & ~driveBit, 1.0f, panelOff }, // its switch off
        { true, allModules, 1.0f, panelOff },              // global bypass
        { false, allModules, 0.0f, panelOff },             // no magnitude
        { false, allModules, 0.5f, half },                 // on panel at half opacity over the off one
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ("bypass ") + (c.bypass ? "on" : "off") + " mask " + juce::String (c.mask) + " magnitude " + juce::String (c.magnitude));
        // VisualState is brace-built as bypass, magnitude, mask, in that order.
        const auto image = paintStack (*editorArt, { c.bypass, c.magnitude, c.mask });
        expectNear (at (image, driveX, driveY), c.drive);
        // Another module follows its own switch, not the drive's.
        expectNear (at (image, compressorX, compressorY), c.bypass ? panelOff : panelOff.interpolatedWith (panelOn, c.magnitude));
        // The IO strip ignores mask and magnitude and switches to its dark colour only under
        // bypass.
        expectNear (at (image, ioX, ioY), c.bypass ? ioOffColour : ioColour);
        // The header point shows only the background in every case.
        expectNear (at (image, headerX, headerY), backgroundColour);
    }
}

TEST_F (EditorArtTest, MissingLayersFallBackWithoutCrashingAndRecordOneBreadcrumb)
{
    removeFile ("background.jpg");
    removeFile ("IO-off.png");
    auto editorArt = makeArt();

    // Painting bypassed makes the IO point ask for the removed IO-off layer.
    const auto image = paintStack (*editorArt, { true, 1.0f, allModules });
    // With the background file gone, nothing is drawn at the header, so it reads black.
    EXPECT_EQ (at (image, headerX, headerY), juce::Colours::black);
    expectNear (at (image, ioX, ioY), ioColour); // bypassed, but without its dark strip the normal one shows
    expectNear (at (image, driveX, driveY), panelOff);
    // Two missing files still give a single resourceMissing breadcrumb and one stackLoaded.
    EXPECT_EQ (log.count (Texts::resourceMissing), 1);
    EXPECT_EQ (log.count (Texts::stackLoaded), 1);
}

TEST_F (EditorArtTest, StackGrowsToALargerTierOffTheMessageThreadShowingTheOldTierMeanwhile)
{
    auto editorArt = makeArt();
    const VisualState state;
    juce::Image small (juce::Image::ARGB, 600, 800, true), large (juce::Image::ARGB, 1200, 1600, true);

    {
        juce::Graphics g (small);
        editorArt->paint (g, 600, 800, state); // the first paint has nothing else to show
    }
    // The first paint loads the stack at once at the 0.35 tier and logs stackLoaded with 35 as its
    // first value.
    EXPECT_FLOAT_EQ (editorArt->getStackScale(), 0.35f);
    EXPECT_EQ (editorArt->getStackSprite (stackBackground).image.getWidth(), 63); // 180 px at 35 %
    ASSERT_FALSE (log.entries.empty());
    EXPECT_EQ (log.entries.back().text, Texts::stackLoaded);
    EXPECT_EQ (log.entries.back().a, 35.0);
    ASSERT_TRUE (waitForArt (*editorArt));

    // The window grows into the 70 % tier: the paint decodes nothing and shows the old tier stretched.
    auto& decodes = decodeStats();
    // Counters are read before the large paint so only the decodes it causes are compared.
    const auto messageThreadDecodes = decodes.messageThreadDecodes.load();
    const auto workerDecodes = decodes.workerDecodes.load();
    {
        juce::Graphics g (large);
        editorArt->paint (g, 1200, 1600, state);
    }
    // The large paint decodes nothing on the message thread; it keeps the 0.35 layers stretched,
    // so every sampled colour is unchanged.
    EXPECT_EQ (decodes.messageThreadDecodes.load(), messageThreadDecodes);
    EXPECT_FLOAT_EQ (editorArt->getStackScale(), 0.35f);
    expectNear (at (large, headerX, headerY), backgroundColour);
    expectNear (at (large, ioX, ioY), ioColour);
    expectNear (at (large, driveX, driveY), panelOff);
    EXPECT_EQ (log.count (Texts::stackLoaded), 1);

    // The next timer ticks find the larger tier ready, and the looks for the new size with it.
    ASSERT_TRUE (waitForArt (*editorArt));
    // After the worker finishes, the 0.7 tier is live: the 180 px background becomes 126 px.
    EXPECT_FLOAT_EQ (editorArt->getStackScale(), 0.7f);
    EXPECT_EQ (editorArt->getStackSprite (stackBackground).image.getWidth(), 126);
    // Reaching the new tier took at least one worker decode per layer and none on the message
    // thread.
    EXPECT_GE (decodes.workerDecodes.load() - workerDecodes, numStackLayers);
    EXPECT_EQ (decodes.messageThreadDecodes.load(), messageThreadDecodes);
    EXPECT_EQ (log.count (Texts::stackLoaded), 2);
    // The looks are rebuilt for the new size together with the tier.
    EXPECT_TRUE (editorArt->getStackBases().fits (1200, 1600, 1.0f));

    // Shrinking again keeps the larger art.
    juce::Graphics g (small);
    // A smaller window never swaps back to the smaller tier, and no further stackLoaded is logged.
    editorArt->paint (g, 600, 800, state);
    EXPECT_FLOAT_EQ (editorArt->getStackScale(), 0.7f);
    ASSERT_TRUE (waitForArt (*editorArt));
    EXPECT_FLOAT_EQ (editorArt->getStackScale(), 0.7f);
    EXPECT_EQ (log.count (Texts::stackLoaded), 2);
}

TEST_F (EditorArtTest, LooksMixEveryStateAsTheLayersDrawnOneByOne)
{
    auto editorArt = makeArt();
    // The layers are copied out at 0.5 so that StackBases::render mixes the same sprites that
    // paintStaticStack draws.
    editorArt->loadStackArt (0.5f);
    StackSprites layers;
    for (int i = 0; i < numStackLayers; ++i)
        layers[(size_t) i] = editorArt->getStackSprite ((StackLayer) i);
    // Renders the looks at 360 x 480 with display scale 1, the same size the direct paint uses.
    const auto bases = StackBases::render (layers, 360, 480, 1.0f, {});
    ASSERT_TRUE (bases.isValid());
    EXPECT_TRUE (bases.fits (360, 480, 1.0f));

    // Where a layer's edge crosses a pixel, the two ways may round it differently.
    const auto nearAnEdge = [] (int x, int y)
    {
        for (const auto& p : stackPlacements)
        {
            // Scales each placement by 0.2, the ratio of 360 to 1800. Any pixel within 2 of one of
            // its four edges counts as an edge pixel.
            const auto r = juce::Rectangle<float> (p.art.x, p.art.y, p.art.w, p.art.h) * 0.2f;
            const auto inX = x >= r.getX() - 2 && x <= r.getRight() + 2, inY = y >= r.getY() - 2 && y <= r.getBottom() + 2;
            if ((inY && (std::abs (x - r.getX()) <= 2 || std::abs (x - r.getRight()) <= 2))
                || (inX && (std::abs (y - r.getY()) <= 2 || std::abs (y - r.getBottom()) <= 2)))
                return true;
        }
        return false;
    };

    const auto bit = [] (int module) { return 1u << module; };
    const VisualState states[] = {
        { false, 1.0f, allModules },
        { false, 0.5f, allModules },
        { false, 0.3f, bit (moduleDrive) | bit (moduleBoom) },       // panels that overlap: one on, one off
        { false, 0.8f, bit (moduleTape) | bit (moduleCompressor) },  // the later one on, the earlier off
        { false, 0.6f, bit (moduleCompressor) | bit (moduleResampler) }, // both on
        { false, 0.0f, allModules },
        { false, 1.0f, 0u },
        { true, 1.0f, allModules },
    };

    for (const auto& state : states)
    {
        SCOPED_TRACE (juce::String ("bypass ") + (state.bypassOn ? "on" : "off") + " mask " + juce::String (state.moduleMask)
                      + " magnitude " + juce::String (state.magnitudeFraction));
        juce::Image direct (juce::Image::ARGB, 360, 480, true), mixed (juce::Image::ARGB, 360, 480, true);
        {
            juce::Graphics g (direct);
            editorArt->paintStaticStack (g, 360.0f, 480.0f, state);
        }
        {
            juce::Graphics g (mixed);
            bases.paint (g, 360.0f, 480.0f, state);
        }

        // More than 120000 of the 172800 pixels must still be compared after edge pixels are
        // skipped, so skipping cannot hollow out the check.
        int differing = 0, compared = 0;
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 360; ++x)
            {
                if (nearAnEdge (x, y))
                    continue;
                ++compared;
                const auto a = direct.getPixelAt (x, y), b = mixed.getPixelAt (x, y);
                // A pixel counts as different when any channel is off by more than 2.
                if (std::abs (a.getRed() - b.getRed()) > 2 || std::abs (a.getGreen() - b.getGreen()) > 2 || std::abs (a.getBlue() - b.getBlue()) > 2)
                    ++differing;
            }
        EXPECT_GT (compared, 120000);
        EXPECT_EQ (differing, 0);
    }
}

TEST_F (EditorArtTest, CompositeIsBuiltOnlyOnceTwoPaintsAgreeAndThenReused)
{
    auto editorArt = makeArt();
    juce::Image direct (juce::Image::ARGB, 360, 480, true), cached (juce::Image::ARGB, 360, 480, true);
    const VisualState resting { false, 0.6f, allModules };

    {
        juce::Graphics g (direct);
        editorArt->paint (g, 360, 480, resting);
    }
    // The first paint of a state builds nothing.
    EXPECT_EQ (editorArt->getCacheStats().builds, 0);

    {
        juce::Graphics g (cached);
        editorArt->paint (g, 360, 480, resting);
    }
    // A second paint with the same state agrees with the first, so the composite is built once.
    EXPECT_EQ (editorArt->getCacheStats().builds, 1);
    EXPECT_TRUE (editorArt->getCacheStats().hasComposite);

    // The composite shows what the direct paint showed.
    for (auto [x, y] : { std::pair<float, float> { driveX, driveY }, { compressorX, compressorY }, { ioX, ioY }, { headerX, headerY } })
        expectNear (at (cached, x, y), at (direct, x, y), 2);

    juce::Image scratch (juce::Image::ARGB, 360, 480, true);
    juce::Graphics g (scratch);
    editorArt->paint (g, 360, 480, resting);
    EXPECT_EQ (editorArt->getCacheStats().builds, 1); // reused

    // A dragged magnitude changes the key on every paint: nothing is built meanwhile.
    for (int i = 0; i < 6; ++i)
        editorArt->paint (g, 360, 480, { false, 0.1f * (float) i, allModules });
    EXPECT_EQ (editorArt->getCacheStats().builds, 1);

    // Two paints at 0.9 agree, so a second build happens and the cache key records 0.9.
    editorArt->paint (g, 360, 480, { false, 0.9f, allModules });
    editorArt->paint (g, 360, 480, { false, 0.9f, allModules });
    EXPECT_EQ (editorArt->getCacheStats().builds, 2);
    EXPECT_EQ (editorArt->getCacheStats().key.magnitudeFraction, 0.9f);
}

TEST_F (EditorArtTest, CompositeHasThePhysicalPixelSizeOfTheDisplay)
{
    auto editorArt = makeArt();
    juce::Image target (juce::Image::ARGB, 720, 960, true);
    juce::Graphics g (target);
    // The 2x transform makes the 360 x 480 paint cover 720 x 960 physical pixels, and the
    // composite key takes that display scale.
    g.addTransform (juce::AffineTransform::scale (2.0f));

    editorArt->paint (g, 360, 480, {});
    editorArt->paint (g, 360, 480, {});
    const auto stats = editorArt->getCacheStats();
    EXPECT_EQ (stats.builds, 1);
    EXPECT_FLOAT_EQ (stats.key.displayScale, 2.0f);
    EXPECT_FLOAT_EQ (editorArt->getStackScale(), 0.4f); // 720 physical pixels of 1800
}

TEST_F (EditorArtTest, ByteLimitOfZeroStopsTryingAfterThreeFailures)
{
    ArtEnvironment env;
    // No bytes are allowed, so every composite allocation fails.
    env.maxPaintCacheBytes = 0;
    auto editorArt = makeArt (env);
    juce::Image target (juce::Image::ARGB, 360, 480, true);
    juce::Graphics g (target);

    // Five keys with magnitudes 0, 0.2, 0.4, 0.6 and 0.8, each painted three times.
    for (int key = 0; key < 5; ++key)
    {
        const VisualState state { false, 0.2f * (float) key, allModules };
        editorArt->paint (g, 360, 480, state);
        editorArt->paint (g, 360, 480, state);
        editorArt->paint (g, 360, 480, state); // the failed key is not tried again
    }

    const auto stats = editorArt->getCacheStats();
    // Only three attempts are made and all three fail. The remaining keys get none, and a failed
    // key is not retried.
    EXPECT_EQ (stats.buildAttempts, 3);
    EXPECT_EQ (stats.failures, 3);
    EXPECT_EQ (stats.builds, 0);
    EXPECT_FALSE (stats.hasComposite);

    // The single cacheAllocFailed breadcrumb carries the 360 x 480 size and scale 1.
    ASSERT_EQ (log.count (Texts::cacheAllocFailed), 1);
    for (const auto& e : log.entries)
        if (e.text == Texts::cacheAllocFailed)
        {
            EXPECT_EQ (e.a, 360.0);
            EXPECT_EQ (e.b, 480.0);
            EXPECT_EQ (e.c, 1.0);
        }

    // The stack is still painted, layer by layer.
    expectNear (at (target, driveX, driveY), panelOff.interpolatedWith (panelOn, 0.8f));
}

TEST_F (EditorArtTest, NoPaintCacheNeverBuildsAComposite)
{
    ArtEnvironment env;
    env.paintCacheEnabled = false;
    auto editorArt = makeArt (env);
    juce::Image target (juce::Image::ARGB, 360, 480, true);
    juce::Graphics g (target);
    for (int i = 0; i < 3; ++i)
        editorArt->paint (g, 360, 480, {});
    // With the cache off, not even an attempt is counted.
    EXPECT_EQ (editorArt->getCacheStats().buildAttempts, 0);
    expectNear (at (target, headerX, headerY), backgroundColour);
}

TEST_F (EditorArtTest, StackIsReleasedAfterIdleTicksOrAtOnceWhenHidden)
{
    // Paints once, then sends default ticks. Optionally, halfway through, it drops the composite
    // and paints again so that paint needs the layers. It reports whether the stack is still
    // loaded at the end.
    const auto idleRelease = [this] (ArtEnvironment env, int ticks, bool paintHalfway)
    {
        auto editorArt = makeArt (env);
        juce::Image target (juce::Image::ARGB, 360, 480, true);
        juce::Graphics g (target);
        editorArt->paint (g, 360, 480, {});
        for (int i = 0; i < ticks; ++i)
        {
            if (paintHalfway && i == ticks / 2)
            {
                editorArt->dropComposite(); // so that this paint needs the layers
                editorArt->paint (g, 360, 480, {});
            }
            editorArt->timerTick ({});
        }
        return editorArt->isStackLoaded();
    };

    const auto before = log.count (Texts::stackReleased);
    // One tick short of idleTicksBeforeRelease keeps the stack; exactly that many releases it and
    // logs one stackReleased.
    EXPECT_TRUE (idleRelease ({}, Limits::idleTicksBeforeRelease - 1, false));
    EXPECT_FALSE (idleRelease ({}, Limits::idleTicksBeforeRelease, false));
    EXPECT_EQ (log.count (Texts::stackReleased), before + 1);
    EXPECT_TRUE (idleRelease ({}, Limits::idleTicksBeforeRelease, true)); // a paint that needed the layers restarts the count

    ArtEnvironment noRelease;
    noRelease.artReleaseEnabled = false;
    // With release off, or with the paint cache off, 5000 idle ticks leave the stack loaded.
    EXPECT_TRUE (idleRelease (noRelease, 5000, false));
    ArtEnvironment noCache;
    noCache.paintCacheEnabled = false;
    EXPECT_TRUE (idleRelease (noCache, 5000, false));

    // Hidden: the composite goes at once, and the stack with it unless release is off.
    for (auto env : { ArtEnvironment {}, noCache, noRelease })
    {
        auto editorArt = makeArt (env);
        juce::Image target (juce::Image::ARGB, 360, 480, true);
        juce::Graphics g (target);
        editorArt->paint (g, 360, 480, {});
        editorArt->paint (g, 360, 480, {});

        // A headless render with the editor not showing keeps the stack.
        TickState headless;
        headless.editorShowing = false;
        headless.headlessRender = true;
        editorArt->timerTick (headless);
        EXPECT_TRUE (editorArt->isStackLoaded());

        TickState hidden;
        hidden.editorShowing = false;
        editorArt->timerTick (hidden);
        EXPECT_FALSE (editorArt->getCacheStats().hasComposite);
        // Hidden always drops the composite; the stack stays only when release is off.
        EXPECT_EQ (editorArt->isStackLoaded(), ! env.artReleaseEnabled);

        // The next paint that needs the layers loads them again.
        editorArt->paint (g, 360, 480, {});
        EXPECT_TRUE (editorArt->isStackLoaded());
    }
}

TEST_F (EditorArtTest, WindowArtIsReleasedAfterBeingHiddenForTheIdleTime)
{
    // Writes the two window images that the preset browser and settings load.
    art.write ("presetwindow-blank.png", ArtFolder::solid (177, 103, juce::Colours::orange));
    art.write ("settings_bg.png", ArtFolder::solid (180, 135, juce::Colours::orange));
    auto editorArt = makeArt();

    editorArt->loadPresetBrowserArt (0.5f);
    editorArt->loadSettingsArt (0.5f);
    // Loaded at 0.5, the 177 and 180 px files become 89 and 90 px wide.
    EXPECT_EQ (editorArt->getPresetBrowserSprite (0).image.getWidth(), 89);
    EXPECT_EQ (editorArt->getSettingsImage ("settings_bg.png").getWidth(), 90);

    TickState open;
    open.presetBrowserVisible = true;
    open.settingsVisible = true;
    // Idle ticks one short of the limit come first. Then one tick with both windows visible
    // restarts both counts.
    for (int i = 0; i < Limits::idleTicksBeforeRelease - 1; ++i)
        editorArt->timerTick ({});
    editorArt->timerTick (open); // in use again: both counts restart
    for (int i = 0; i < Limits::idleTicksBeforeRelease - 1; ++i)
        editorArt->timerTick ({});
    EXPECT_TRUE (editorArt->isPresetBrowserArtLoaded());
    EXPECT_TRUE (editorArt->isSettingsArtLoaded());

    // This tick reaches the limit, so both windows' art goes: the preset sprite turns null and one
    // settingsReleased is logged.
    editorArt->timerTick ({});
    EXPECT_FALSE (editorArt->isPresetBrowserArtLoaded());
    EXPECT_FALSE (editorArt->isSettingsArtLoaded());
    EXPECT_TRUE (editorArt->getPresetBrowserSprite (0).image.isNull());
    EXPECT_EQ (log.count (Texts::settingsReleased), 1);
}

TEST_F (EditorArtTest, DynamicArtLoadsOnceAtFullSize)
{
    art.write ("EQfill.png", ArtFolder::solid (673, 102, juce::Colours::orange));
    art.write ("reel_07.png", ArtFolder::solid (58, 60, juce::Colours::orange));
    auto editorArt = makeArt();

    editorArt->ensureDynamicArt();
    // A second call loads nothing more, so only one dynamicLoaded breadcrumb appears.
    editorArt->ensureDynamicArt();
    EXPECT_TRUE (editorArt->isDynamicArtLoaded());
    EXPECT_EQ (log.count (Texts::dynamicLoaded), 1);
    // Dynamic images keep the file's own width, 673 px, without scaling.
    EXPECT_EQ (editorArt->getDynamicImage (dynamicEqFill).getWidth(), 673);

    const auto fill = editorArt->getDynamicSprite (dynamicEqFill);
    // The art rectangle is the design position with the file's size. The content rectangle is
    // inset 8 px per side: 433 + 8 = 441 and 673 - 16 = 657.
    EXPECT_EQ (fill.art, juce::Rectangle<float> (433, 2163, 673, 102));
    EXPECT_EQ (fill.content, juce::Rectangle<int> (441, 2171, 657, 86));
    EXPECT_TRUE (fill.isLoaded());

    EXPECT_EQ (editorArt->loadReelFrame (7).getWidth(), 58);
    // Frame 61 yields a null image.
    EXPECT_TRUE (editorArt->loadReelFrame (61).isNull());
}

// The shipped art has translucent panel rims, where a mix of the looks alone would show the
// panel under a rim in the wrong state: the window paints those rims from the layers.
TEST_F (EditorArtTest, ShippedArtPaintedFromTheLooksMatchesTheLayersDrawnOneByOne)
{
    // Built without a fixture folder, this art loads whatever ships beside the tests; the test
    // skips when the background is absent.
    EditorArt editorArt;
    juce::Image first (juce::Image::ARGB, 600, 800, true);
    {
        juce::Graphics g (first);
        editorArt.paint (g, 600, 800, {});
    }
    if (! editorArt.getStackSprite (stackBackground).isLoaded())
        GTEST_SKIP() << "no art beside the tests";
    ASSERT_TRUE (waitForArt (editorArt));
    ASSERT_TRUE (editorArt.getStackBases().fits (600, 800, 1.0f));

    const auto bit = [] (int module) { return 1u << module; };
    const VisualState states[] = {
        { false, 0.57f, allModules },
        { false, 0.8f, bit (moduleDrive) | bit (moduleCompressor) },
        { false, 0.35f, bit (moduleTape) | bit (moduleResampler) },
        { false, 1.0f, bit (moduleBoom) }, // its rim lies over the tape panel, which is off
        { true, 1.0f, allModules },
    };
    int index = 0;
    for (const auto& state : states)
    {
        SCOPED_TRACE (juce::String ("bypass ") + (state.bypassOn ? "on" : "off") + " mask " + juce::String (state.moduleMask)
                      + " magnitude " + juce::String (state.magnitudeFraction));
        juce::Image direct (juce::Image::ARGB, 600, 800, true), mixed (juce::Image::ARGB, 600, 800, true);
        {
            juce::Graphics g (direct);
            editorArt.paintStaticStack (g, 600.0f, 800.0f, state);
        }
        {
            juce::Graphics g (mixed);
            editorArt.paint (g, 600, 800, state);
        }

        // over4 counts pixels where any channel differs by more than 4. The difference image
        // magnifies each channel gap 16 times, capped at 255.
        int over4 = 0;
        juce::Image difference (juce::Image::RGB, 600, 800, true);
        for (int y = 0; y < 800; ++y)
            for (int x = 0; x < 600; ++x)
            {
                const auto a = direct.getPixelAt (x, y), b = mixed.getPixelAt (x, y);
                const auto dr = std::abs (a.getRed() - b.getRed()), dg = std::abs (a.getGreen() - b.getGreen()),
                           db = std::abs (a.getBlue() - b.getBlue());
                over4 += std::max ({ dr, dg, db }) > 4 ? 1 : 0;
                difference.setPixelAt (x, y, juce::Colour ((juce::uint8) juce::jmin (255, 16 * dr), (juce::uint8) juce::jmin (255, 16 * dg),
                                                           (juce::uint8) juce::jmin (255, 16 * db)));
            }
        EXPECT_LE (over4, 10); // a few single pixels where a rim's edge is resampled differently

        // When VEXORAN_TEST_SNAPSHOTS names a folder, each state's three images are written there
        // as PNGs numbered by state.
        if (const auto* folder = std::getenv ("VEXORAN_TEST_SNAPSHOTS"))
            for (auto [image, name] : { std::pair<juce::Image*, const char*> { &direct, "layers" }, { &mixed, "looks" }, { &difference, "difference" } })
            {
                juce::FileOutputStream stream (juce::File (folder).getChildFile ("stack-" + juce::String (index) + "-" + name + ".png"));
                if (stream.openedOk())
                    juce::PNGImageFormat().writeImageToStream (*image, stream);
            }
        ++index;
    }
}
