/*
 * Loads the editor's image groups through an ArtSource, releases them after idle timer ticks, and
 * paints the static stack by one of several routes. paint first tries a cached composite keyed by
 * PaintCacheKey. Next it tries the worker-rendered looks (bases), with the panel rims filled in
 * from loaded layers. During a resize it stretches old art coarsely, and failing all else it
 * paints the layers themselves. requestStack posts StackJobs to a lazily created StackWorker.
 * collectFinishedArt, which timerTick calls, adopts a result only while its generation equals the
 * counter that releasing layers or looks increments.
 */
#include "editor/art/EditorArt.h"

#include "editor/art/ArtConstants.h"

#include <cmath>
#include <cstring>

namespace Vexoran::Art
{
namespace
{
// Calls `function` with each table entry of `group` and its position counted among that group's
// entries only, so the index matches the order of arrays such as sharedControls and dynamic that
// hold one group each.
template <typename Function>
void forEachInGroup (ArtGroup group, Function&& function)
{
    size_t index = 0;
    for (const auto& entry : resourceTable)
        if (entry.group == group)
            function (index++, entry);
}

juce::String resourceNameOf (const char* fileName)
{
    return ArtSource::nameForFile (fileName);
}

// What a closing editor waits for its worker when nobody gave it a budget.
constexpr int workerStopWaitMs = 100;

/** Where the looks' mix is not exact: the translucent rims of the module panels (art rectangle
    less the opaque content), as far as they lie over another module's panel. A rim over
    anything else depends on its own panel's state alone, which the mix gets right. */
juce::RectangleList<int> panelRims (float width, float height)
{
    // Factors from the design canvas to the target size: a canvas twice the target's width gives
    // sx = 0.5.
    const auto sx = width / editorCanvas.w, sy = height / editorCanvas.h;
    // Rounds outwards, so a rim never misses a partly covered pixel.
    const auto artOf = [sx, sy] (const Placement& p)
    { return juce::Rectangle<float> (p.art.x * sx, p.art.y * sy, p.art.w * sx, p.art.h * sy).getSmallestIntegerContainer(); };

    juce::RectangleList<int> rims;
    for (int module = 0; module < numModules; ++module)
    {
        juce::RectangleList<int> others;
        // Everything any other module's panel can cover, whether it is on or off.
        for (int other = 0; other < numModules; ++other)
            if (other != module)
                others.add (artOf (stackPlacements[moduleArt[other].offLayer]).getUnion (artOf (stackPlacements[moduleArt[other].onLayer])));

        for (auto layer : { moduleArt[module].onLayer, moduleArt[module].offLayer })
        {
            const auto& p = stackPlacements[layer];
            juce::RectangleList<int> rim (artOf (p));
            // Content edges are rounded inwards (ceil for left and top, floor for right and
            // bottom), so the opaque area subtracted never reaches into a partly covered pixel.
            const auto left = (int) std::ceil ((float) p.content.x * sx), top = (int) std::ceil ((float) p.content.y * sy);
            const auto right = (int) std::floor ((float) (p.content.x + p.content.w) * sx);
            // The subtraction needs both spans above 4 so that reducing by 2 on each side still
            // leaves an area: a span of 5 keeps 1 pixel.
            const auto bottom = (int) std::floor ((float) (p.content.y + p.content.h) * sy);
            // Two pixels more inwards take in the rounded corners and the edge's resampling.
            if (right - left > 4 && bottom - top > 4)
                rim.subtract (juce::Rectangle<int> (left, top, right - left, bottom - top).reduced (2));
            // Keeps only the part of the rim that lies over other modules' panels.
            rim.clipTo (others);
            rims.add (rim);
        }
    }
    return rims;
}

/** The stack from its looks, with the panels' rims from the layers when they are loaded (a
    rim shows the panel under it, whose state the looks cannot know). */
void paintMixedStack (juce::Graphics& g, const StackBases& bases, const StackSprites& layers, bool layersLoaded,
                      float width, float height, const VisualState& state)
{
    // The looks paint the whole area first; the layers are then painted in full but clipped to the
    // rims, so only those pixels are replaced. Without loaded layers the looks stand alone, rims
    // included.
    bases.paint (g, width, height, state);
    if (! layersLoaded)
        return;
    juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (panelRims (width, height));
    paintStackLayers (g, layers, width, height, state);
}
} // namespace

// Compares every field exactly, floats included; paint clamps magnitudeFraction before building a
// key, so two fractions both above 1, or both below 0, give equal keys.
bool PaintCacheKey::operator== (const PaintCacheKey& other) const noexcept
{
    return width == other.width && height == other.height && displayScale == other.displayScale
           && bypassOn == other.bypassOn && magnitudeFraction == other.magnitudeFraction
           && moduleMask == other.moduleMask;
}

EditorArt::EditorArt (ArtSource& artSource, ArtEnvironment env)
    : source (artSource), environment (env)
{
    // The sprites get their placement geometry only; their images come later from loadStackArt or
    // a worker result, and until then Sprite::draw skips them.
    for (size_t i = 0; i < stack.size(); ++i)
        stack[i] = Sprite::fromPlacement (stackPlacements[i]);
    for (size_t i = 0; i < presetBrowserSprites.size(); ++i)
        presetBrowserSprites[i] = Sprite::fromPlacement (presetBrowserPlacements[i]);
}

EditorArt::~EditorArt()
{
    stopWorker (workerStopWaitMs);
}

void EditorArt::stopWorker (int waitMs)
{
    if (worker != nullptr)
        worker->stop (waitMs);
    // The worker is destroyed once stop returns. Clearing jobOutstanding lets a later requestStack
    // post to a fresh worker instead of being held back by a question asked of the old one.
    worker.reset();
    jobOutstanding = false;
}

//==============================================================================
void EditorArt::loadSharedControlArt()
{
    // Each group position indexes sharedControls directly, so the table's group order must match
    // SharedControlImage.
    forEachInGroup (ArtGroup::sharedControls, [this] (size_t i, const ResourceEntry& entry)
                    { sharedControls[i] = loadFull (source.lookup (entry.name)); });
}

void EditorArt::loadStackArt (float scale)
{
    // A throwing lookup or load ends the loop, leaving the layers before it loaded and the rest as
    // they were. The failure is then logged instead of the tier.
    try
    {
        for (size_t i = 0; i < stack.size(); ++i)
            stack[i].image = loadScaled (source.lookup (resourceNameOf (stackPlacements[i].file)), scale);
        // The tier is logged as a rounded percentage: 0.75 becomes 75.
        source.record (Texts::stackLoaded, std::round (scale * 100.0f));
    }
    catch (...)
    {
        source.record (Texts::stackLoadFailed);
    }

    // Marked loaded even after a failure, so that painting does not retry on every frame.
    stackLoaded = true;
    stackScale = scale;
}

void EditorArt::releaseStackImages()
{
    for (auto& sprite : stack)
        sprite.image = {};
    stackLoaded = false;
    stackScale = 0.0f;

    // Whatever the worker still makes from the released layers is stale.
    ++generation;
    // Clearing the flag lets the next requestStack post a new job at once rather than matching the
    // stale one.
    jobOutstanding = false;
    // Runs after the sprites have let go of their images, so the cache can free those no one else
    // holds.
    juce::ImageCache::releaseUnusedImages();
}

void EditorArt::dropBases()
{
    bases = {};
    // Bumping the generation makes collectFinishedArt discard looks still being rendered.
    ++generation;
    jobOutstanding = false;
}

void EditorArt::releaseStackArt()
{
    releaseStackImages();
    source.record (Texts::stackReleased);
}

void EditorArt::ensureDynamicArt()
{
    if (dynamicAttempted)
        return;
    // Set before trying, so a failed load is logged once and never retried; dynamicLoaded then
    // stays false.
    dynamicAttempted = true;

    try
    {
        forEachInGroup (ArtGroup::dynamic, [this] (size_t i, const ResourceEntry& entry)
                        { dynamic[i] = loadFull (source.lookup (entry.name)); });
        forEachInGroup (ArtGroup::barControls, [this] (size_t, const ResourceEntry& entry)
                        { barControlImages.set (entry.file, loadFull (source.lookup (entry.name))); });
        dynamicLoaded = true;
        source.record (Texts::dynamicLoaded);
    }
    catch (...)
    {
        source.record (Texts::dynamicLoadFailed);
    }
}

Sprite EditorArt::getDynamicSprite (DynamicImage which) const
{
    const char* fileName = nullptr;
    // Finds the file of the group entry at the enum's position, then its placement by file name;
    // an image with no placement yields an empty sprite.
    forEachInGroup (ArtGroup::dynamic, [&] (size_t i, const ResourceEntry& entry)
                    {
                        if (i == (size_t) which)
                            fileName = entry.file;
                    });

    if (fileName != nullptr)
        for (const auto& placement : dynamicPlacements)
            if (std::strcmp (placement.file, fileName) == 0)
                return Sprite::fromPlacement (placement, dynamic[(size_t) which]);
    return {};
}

Sprite EditorArt::getDynamicSprite (const char* fileName) const
{
    auto sprite = Sprite {};
    // Maps the name to its group position and reuses the enum overload. A null or unknown name
    // gives an empty sprite, and with duplicate names the last match wins.
    forEachInGroup (ArtGroup::dynamic, [&] (size_t i, const ResourceEntry& entry)
                    {
                        if (fileName != nullptr && std::strcmp (entry.file, fileName) == 0)
                            sprite = getDynamicSprite ((DynamicImage) i);
                    });
    return sprite;
}

juce::Image EditorArt::getBarControlImage (const char* fileName) const
{
    // A missing key, like a null name, yields a null image.
    return fileName != nullptr ? barControlImages[fileName] : juce::Image();
}

juce::Image EditorArt::loadReelFrame (int index, float scale)
{
    if (index < 0 || index >= numReelFrames)
        return {};
    // The index is padded to two digits: index 7 looks up "reel_07_png".
    const auto descriptor = source.lookup (juce::String ("reel_") + juce::String (index).paddedLeft ('0', 2) + "_png");
    // At or above the full-scale threshold the frame is decoded full size; below it, at `scale`.
    return scale >= Limits::fullScaleThreshold ? loadFull (descriptor) : loadScaled (descriptor, scale);
}

//==============================================================================
void EditorArt::loadPresetBrowserArt (float scale)
{
    for (size_t i = 0; i < presetBrowserSprites.size(); ++i)
        presetBrowserSprites[i].image = loadScaled (source.lookup (resourceNameOf (presetBrowserPlacements[i].file)), scale);
    for (size_t i = 0; i < presetStripImages.size(); ++i)
        presetStripImages[i] = loadScaled (source.lookup (resourceNameOf (presetStripFiles[i])), scale);
    presetSearchImage = loadScaled (source.lookup (resourceNameOf (presetSearchFile)), scale);
    presetBrowserLoaded = true;
    // Starting the idle count at zero keeps timerTick from releasing fresh art on its next tick.
    presetBrowserIdleTicks = 0;
}

void EditorArt::releasePresetBrowserArt()
{
    for (auto& sprite : presetBrowserSprites)
        sprite.image = {};
    for (auto& image : presetStripImages)
        image = {};
    presetSearchImage = {};
    presetBrowserLoaded = false;
    juce::ImageCache::releaseUnusedImages();
}

void EditorArt::loadSettingsArt (float scale)
{
    forEachInGroup (ArtGroup::settings, [this, scale] (size_t, const ResourceEntry& entry)
                    { settingsImages.set (entry.file, loadScaled (source.lookup (entry.name), scale)); });
    settingsLoaded = true;
    settingsIdleTicks = 0;
}

void EditorArt::releaseSettingsArt()
{
    settingsImages.clear();
    settingsLoaded = false;
    juce::ImageCache::releaseUnusedImages();
    source.record (Texts::settingsReleased);
}

juce::Image EditorArt::getSettingsImage (const char* fileName) const
{
    return settingsImages[fileName];
}

//==============================================================================
void EditorArt::paintStaticStack (juce::Graphics& g, float width, float height, const VisualState& state) const
{
    paintStackLayers (g, stack, width, height, state);
}

bool EditorArt::mayHoldBases (int width, int height, float displayScale) const noexcept
{
    // A size and scale whose looks once failed to render are not asked for again.
    const auto refused = refusedBases.width == width && refusedBases.height == height && refusedBases.displayScale == displayScale;
    // Looks are held only with the cache enabled and only when bytesFor's estimate for this size
    // fits the byte budget.
    return environment.paintCacheEnabled && ! refused
           && StackBases::bytesFor (width, height, displayScale) <= environment.maxPaintCacheBytes;
}

void EditorArt::requestStack (float tier, int width, int height, float displayScale)
{
    StackJob job;
    job.generation = generation;
    // The requested tier never falls below the one already loaded, so a result cannot swap in
    // coarser layers.
    job.tier = stackLoaded ? juce::jmax (tier, stackScale) : tier;
    job.layers = stack;
    // Zero marks a job that carries no decoded layers.
    job.layersTier = stackLoaded ? stackScale : 0.0f;
    // Looks are asked for only when allowed and when the current ones were made for another size
    // or scale.
    job.wantBases = mayHoldBases (width, height, displayScale) && ! bases.fits (width, height, displayScale);
    job.width = width;
    job.height = height;
    job.displayScale = displayScale;
    if (! job.needsDecoding() && ! job.wantBases)
        return;

    // The same question is not asked twice while its answer is on the way.
    const auto sameAsAsked = jobOutstanding && lastJob.generation == job.generation && lastJob.tier == job.tier
                             && lastJob.layersTier == job.layersTier && lastJob.wantBases == job.wantBases
                             && (! job.wantBases || (lastJob.width == width && lastJob.height == height && lastJob.displayScale == displayScale));
    // Size and scale are compared only when looks are wanted, since only they depend on them.
    if (sameAsAsked)
        return;

    if (job.needsDecoding())
        for (size_t i = 0; i < stack.size(); ++i)
            job.descriptors[i] = source.lookup (resourceNameOf (stackPlacements[i].file));

    lastJob = job;
    lastJob.layers = {}; // only the question is kept, not a second reference to the pixels
    jobOutstanding = true;
    // A worker is created on first need and again after stopWorker.
    if (worker == nullptr)
        worker = std::make_unique<StackWorker>();
    worker->post (std::move (job));
}

bool EditorArt::collectFinishedArt()
{
    if (worker == nullptr)
        return false;
    auto result = worker->take();
    // A result from before the last release or dropBases is discarded; jobOutstanding is left as
    // it is, since those calls already cleared it.
    if (! result.has_value() || result->generation != generation)
        return false;

    jobOutstanding = false;
    auto changed = false;
    // Decoded layers replace the held ones only when none are loaded or the new tier is higher by
    // more than 0.001, which absorbs float noise. Holding 0.5, a result at 0.75 is taken and one
    // at 0.5 is not.
    if (result->decoded && (! stackLoaded || result->tier > stackScale + 0.001f))
    {
        for (size_t i = 0; i < stack.size(); ++i)
            stack[i].image = result->layers[i].image;
        stackLoaded = true;
        stackScale = result->tier;
        source.record (Texts::stackLoaded, std::round (result->tier * 100.0f));
        changed = true;
    }
    if (result->bases.isValid())
    {
        bases = std::move (result->bases);
        changed = true;
    }
    else if (lastJob.wantBases)
    {
        // They could not be allocated: not asked for again at this size.
        refusedBases.width = lastJob.width;
        refusedBases.height = lastJob.height;
        refusedBases.displayScale = lastJob.displayScale;
    }
    if (changed)
        dropComposite(); // it may hold the stretched smaller tier
    return changed;
}

bool EditorArt::buildComposite (juce::Graphics& g, const PaintCacheKey& key, const VisualState& state, bool fromBases)
{
    ++buildAttempts;
    // The composite's pixel size, at least 1 by 1: 800 x 500 at display scale 1.5 gives 1200 x 750
    // pixels, or 3,600,000 bytes against the budget.
    const auto pw = std::max (1, (int) std::lround (key.width * key.displayScale));
    const auto ph = std::max (1, (int) std::lround (key.height * key.displayScale));
    const auto bytes = (int64_t) pw * (int64_t) ph * 4;

    if (bytes <= environment.maxPaintCacheBytes)
    {
        // The old composite is let go before the new one is allocated, so this object never holds
        // both.
        composite = {};
        juce::Image image;
        try
        {
            // A throwing allocation leaves an invalid image, which falls through to the failure
            // path.
            image = juce::Image (juce::Image::ARGB, pw, ph, true);
        }
        catch (...)
        {
            image = {};
        }

        if (image.isValid())
        {
            {
                juce::Graphics cg (image);
                cg.addTransform (juce::AffineTransform::scale (key.displayScale));
                if (fromBases)
                    paintMixedStack (cg, bases, stack, stackLoaded, (float) key.width, (float) key.height, state);
                else
                    paintStaticStack (cg, (float) key.width, (float) key.height, state);
            }
            composite = image;
            compositeKey = key;
            ++builds;
            // The new composite is drawn at once, so this paint needs no second render.
            g.drawImage (composite, juce::Rectangle<float> (0.0f, 0.0f, (float) key.width, (float) key.height),
                         juce::RectanglePlacement::stretchToFit);
            return true;
        }
    }

    // The failing key is remembered so paint does not retry it. Only the first failure is logged,
    // and paint stops building once the count passes Limits::maxCacheFailuresBeforeGivingUp.
    failedKey = key;
    haveFailedKey = true;
    if (++failureCount == 1)
        source.record (Texts::cacheAllocFailed, pw, ph, key.displayScale);
    return false;
}

void EditorArt::paint (juce::Graphics& g, int width, int height, const VisualState& state)
{
    const auto displayScale = sanitiseDisplayScale ((float) g.getInternalContext().getPhysicalPixelScaleFactor());
    const PaintCacheKey key { width, height, displayScale, state.bypassOn,
                              juce::jlimit (0.0f, 1.0f, state.magnitudeFraction), state.moduleMask };
    const auto area = juce::Rectangle<float> (0.0f, 0.0f, (float) width, (float) height);

    // On a cache hit stackIdleTicks is not reset, so the layers can be released while the
    // composite keeps the window painted.
    if (environment.paintCacheEnabled && composite.isValid() && key == compositeKey)
    {
        g.drawImage (composite, area, juce::RectanglePlacement::stretchToFit);
        lastKey = key;
        haveLastKey = true;
        return;
    }

    // Only a state that held still for two paints is worth a composite: a dragged control
    // changes the key on every paint.
    auto buildAllowed = environment.paintCacheEnabled && haveLastKey && key == lastKey
                        && failureCount <= Limits::maxCacheFailuresBeforeGivingUp
                        && ! (haveFailedKey && key == failedKey);
    lastKey = key;
    haveLastKey = true;
    // Every paint past the cache hit restarts the idle count by which timerTick releases the
    // layers.
    stackIdleTicks = 0;

    const auto tier = computeArtScale (environment.tier, (float) width, displayScale);
    if (bases.fits (width, height, displayScale))
    {
        // With fitting looks, a composite is built from them when allowed; otherwise the looks and
        // rims are painted directly.
        if (! (buildAllowed && buildComposite (g, key, state, true)))
            paintMixedStack (g, bases, stack, stackLoaded, (float) width, (float) height, state);

        // Released for idling: the layers come back in the background for the rims.
        if (! stackLoaded)
            requestStack (tier, width, height, displayScale);
        return;
    }

    // Nothing to show at all: the window's first paint, or its first after being hidden.
    if (! stackLoaded && ! bases.isValid())
        loadStackArt (tier);
    // Asks the worker for whatever is missing: a higher tier, looks at this size, or both.
    requestStack (tier, width, height, displayScale);

    // A window being resized: the old size's art, stretched coarsely until the worker has it
    // at this size. Never cached, so nothing blurred outlives the resize.
    const auto onlyTheSizeChanged = composite.isValid() && compositeKey.displayScale == key.displayScale
                                    && compositeKey.bypassOn == key.bypassOn && compositeKey.magnitudeFraction == key.magnitudeFraction
                                    && compositeKey.moduleMask == key.moduleMask;
    // Looks made for another size, or a composite of this state at another size, are stretched
    // with low resampling quality and nothing is cached.
    if (bases.isValid() || onlyTheSizeChanged)
    {
        juce::Graphics::ScopedSaveState saved (g);
        g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
        // The old size's finished composite is one image to stretch; mixing the looks is several.
        if (onlyTheSizeChanged)
            g.drawImage (composite, area, juce::RectanglePlacement::stretchToFit);
        else
            bases.paint (g, (float) width, (float) height, state);
        return;
    }

    // With neither looks nor a matching composite, the layers are painted directly or through a
    // composite built from them.
    if (! (buildAllowed && buildComposite (g, key, state, false)))
        paintStaticStack (g, (float) width, (float) height, state);
}

void EditorArt::dropComposite()
{
    composite = {};
    // The key is reset as well, so getCacheStats reports no stale key.
    compositeKey = {};
}

bool EditorArt::timerTick (const TickState& tick)
{
    // While hidden and not rendering headless, the composite and looks go, and the layers too when
    // release is enabled. Worker results are not collected, and the generation bump in dropBases
    // makes any pending one stale.
    if (! tick.editorShowing && ! tick.headlessRender)
    {
        dropComposite();
        dropBases();
        if (environment.artReleaseEnabled && stackLoaded)
            releaseStackArt();
        return false;
    }

    const auto arrived = collectFinishedArt();

    ++stackIdleTicks;
    // The layers are released after idling only with the paint cache on, so that the composite or
    // the looks can still paint the window without them.
    if (environment.paintCacheEnabled && environment.artReleaseEnabled && stackLoaded
        && stackIdleTicks >= Limits::idleTicksBeforeRelease)
    {
        releaseStackArt();
        stackIdleTicks = 0;
    }

    if (presetBrowserLoaded)
    {
        // The count restarts on every tick the browser shows, so release needs
        // Limits::idleTicksBeforeRelease hidden ticks in a row.
        presetBrowserIdleTicks = tick.presetBrowserVisible ? 0 : presetBrowserIdleTicks + 1;
        if (presetBrowserIdleTicks >= Limits::idleTicksBeforeRelease)
            releasePresetBrowserArt();
    }

    if (settingsLoaded)
    {
        // Same rule as the preset browser: the count restarts on every tick the settings show, so
        // release needs that many hidden ticks in a row.
        settingsIdleTicks = tick.settingsVisible ? 0 : settingsIdleTicks + 1;
        if (settingsIdleTicks >= Limits::idleTicksBeforeRelease)
            releaseSettingsArt();
    }
    return arrived;
}

EditorArt::CacheStats EditorArt::getCacheStats() const
{
    return { buildAttempts, builds, failureCount, composite.isValid(), compositeKey };
}
} // namespace Vexoran::Art
