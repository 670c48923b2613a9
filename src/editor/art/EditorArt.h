#pragma once

#include "editor/art/ArtResources.h"
#include "editor/art/Sprite.h"
#include "editor/art/StackBases.h"
#include "editor/art/StackWorker.h"

#include <array>
#include <cstdint>

namespace Vexoran::Art
{
/** What one composite of the static layers was rendered for. */
struct PaintCacheKey
{
    int width = 0, height = 0; // component size in pixels
    float displayScale = 1.0f;
    bool bypassOn = false;
    float magnitudeFraction = 0.0f;
    uint32_t moduleMask = 0;

    bool operator== (const PaintCacheKey& other) const noexcept;
    bool operator!= (const PaintCacheKey& other) const noexcept { return ! operator== (other); }
};

/** What the editor's timer knows at one tick, for the release rules. */
struct TickState
{
    bool editorShowing = true;
    bool headlessRender = false; // VEXORAN_HEADLESS_RENDER: treat as showing
    bool presetBrowserVisible = false;
    bool settingsVisible = false;
};

/** The dynamic images, in the order of their table group. */
enum DynamicImage
{
    dynamicEqHandle,
    dynamicEqHandleOff,
    dynamicEqFill,
    dynamicEqFillOff,
    dynamicSlider,
    dynamicModeLight,
    dynamicBoomSoloOn,
    dynamicBoomSoloOff,
    dynamicBoomSoloModuleOff,
    dynamicSettingsHover,
    dynamicArrowLeftHover,
    dynamicArrowRightHover,
    dynamicSaveButtonHover,
    dynamicPresetBarHover,
    dynamicGlobalOff,
    dynamicPowerOff,
    dynamicReelOff,
    numDynamicImages
};

enum SharedControlImage
{
    sharedDial,
    sharedOffKnob,
    sharedSwitch,
    sharedSwitchOff,
    sharedButtonsGlow,
    numSharedControlImages
};

/** The editor's art: its groups with their load and release rules, the static stack and
    the cached composite of it. One per editor; message thread only, apart from its worker.

    Only the window's first paint decodes the static layers on the message thread. After that
    a worker decodes them at a larger tier and renders the stack's looks (StackBases) for each
    new window size; until its result arrives (collected by timerTick) the window shows the art
    it has, stretched. Every state change then paints from the looks, so the layers may be
    released while the window idles without the next change waiting for them.
*/
class EditorArt
{
public:
    explicit EditorArt (ArtSource& source = ArtSource::getDefault(), ArtEnvironment environment = ArtEnvironment::forEditor());
    ~EditorArt();

    //==============================================================================
    /** Loads dial, knob, switch and glow art at full size (at construction). */
    void loadSharedControlArt();
    const juce::Image& getSharedControlImage (SharedControlImage which) const noexcept { return sharedControls[(size_t) which]; }

    //==============================================================================
    /** Loads the fifteen static layers at `scale`; layers that did load are kept when one fails. */
    void loadStackArt (float scale);
    void releaseStackArt();
    bool isStackLoaded() const noexcept { return stackLoaded; }
    float getStackScale() const noexcept { return stackScale; }
    const Sprite& getStackSprite (StackLayer layer) const noexcept { return stack[(size_t) layer]; }

    /** Loads the dynamic images once, at full size; the editor calls it on its first paint. */
    void ensureDynamicArt();
    bool isDynamicArtLoaded() const noexcept { return dynamicLoaded; }
    const juce::Image& getDynamicImage (DynamicImage which) const noexcept { return dynamic[(size_t) which]; }

    /** A dynamic image with a fixed place on the canvas as a sprite (EQ fill, hover images). */
    Sprite getDynamicSprite (DynamicImage which) const;
    Sprite getDynamicSprite (const char* fileName) const;
    /** A face of a control beside the preset bar, loaded with the dynamic images; drawn over
        the control's rectangle wherever the layout puts it. */
    juce::Image getBarControlImage (const char* fileName) const;

    /** One reel frame (0..60), decoded at `scale` (full size at 1) through the shared image
        cache. The reels are drawn at the window's scale, so the editor asks for its art tier:
        all 61 frames stay cached while the reels turn, and at full size they would hold
        about 80 MiB whatever the window's size. */
    juce::Image loadReelFrame (int index, float scale = 1.0f);

    //==============================================================================
    void loadPresetBrowserArt (float scale);
    void releasePresetBrowserArt();
    bool isPresetBrowserArtLoaded() const noexcept { return presetBrowserLoaded; }
    const Sprite& getPresetBrowserSprite (size_t index) const noexcept { return presetBrowserSprites[index]; }
    const juce::Image& getPresetStripImage (size_t index) const noexcept { return presetStripImages[index]; }
    /** The search field's frame, stretched over the field's layout item. */
    const juce::Image& getPresetSearchImage() const noexcept { return presetSearchImage; }

    /** The settings window's images, in table order; the window loads them when it opens. */
    void loadSettingsArt (float scale);
    void releaseSettingsArt();
    bool isSettingsArtLoaded() const noexcept { return settingsLoaded; }
    juce::Image getSettingsImage (const char* fileName) const;

    //==============================================================================
    /** Draws the static layers directly: background (black without it), I/O strip, the
        resampler, compressor and drive panels, the meter, the tape and boom panels, the top bar.
    */
    void paintStaticStack (juce::Graphics& g, float width, float height, const VisualState& state) const;

    /** One editor paint of the static layers: from the composite when its key matches,
        otherwise (re)loading the stack at the current tier and building the composite once
        two paints in a row agree on the key.
    */
    void paint (juce::Graphics& g, int width, int height, const VisualState& state);

    /** Takes what the worker finished and applies the release rules, once per timer tick.
        True when new art arrived that the window should be painted with again.
    */
    bool timerTick (const TickState& tick);

    /** Takes what the worker finished, if anything: true when it changed the art. */
    bool collectFinishedArt();

    /** True while the worker has a job the editor has not collected yet. */
    bool isArtPending() const noexcept { return jobOutstanding; }

    /** The looks of the stack at the last size the worker rendered them for. */
    const StackBases& getStackBases() const noexcept { return bases; }

    /** Stops the worker within `waitMs` (the editor's teardown budget); safe to call again. */
    void stopWorker (int waitMs);

    /** Drops the composite (the editor is hidden); the stack art stays. */
    void dropComposite();

    struct CacheStats
    {
        int buildAttempts = 0;
        int builds = 0;
        int failures = 0;
        bool hasComposite = false;
        PaintCacheKey key;
    };
    CacheStats getCacheStats() const;

    const ArtEnvironment& getEnvironment() const noexcept { return environment; }

private:
    void releaseStackImages();
    void dropBases();
    void requestStack (float tier, int width, int height, float displayScale);
    bool mayHoldBases (int width, int height, float displayScale) const noexcept;
    bool buildComposite (juce::Graphics& g, const PaintCacheKey& key, const VisualState& state, bool fromBases);

    ArtSource& source;
    const ArtEnvironment environment;

    std::array<juce::Image, numSharedControlImages> sharedControls;

    StackSprites stack;
    bool stackLoaded = false;
    float stackScale = 0.0f;
    int stackIdleTicks = 0;

    std::array<juce::Image, numDynamicImages> dynamic;
    juce::HashMap<juce::String, juce::Image> barControlImages;
    bool dynamicLoaded = false;
    bool dynamicAttempted = false;

    std::array<Sprite, std::size (presetBrowserPlacements)> presetBrowserSprites;
    std::array<juce::Image, std::size (presetStripFiles)> presetStripImages;
    juce::Image presetSearchImage;
    bool presetBrowserLoaded = false;
    int presetBrowserIdleTicks = 0;

    juce::HashMap<juce::String, juce::Image> settingsImages;
    bool settingsLoaded = false;
    int settingsIdleTicks = 0;

    // The worker and what it last made; `generation` counts releases, whose results are stale.
    std::unique_ptr<StackWorker> worker;
    StackBases bases;
    uint64_t generation = 0;
    bool jobOutstanding = false;
    StackJob lastJob;
    StackBases refusedBases; // only its size: where rendering the looks failed

    // Paint cache.
    juce::Image composite;
    PaintCacheKey compositeKey, lastKey, failedKey;
    bool haveLastKey = false, haveFailedKey = false;
    int failureCount = 0;
    int buildAttempts = 0, builds = 0;

    JUCE_DECLARE_NON_COPYABLE (EditorArt)
};
} // namespace Vexoran::Art
