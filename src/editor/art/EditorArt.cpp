#include "editor/art/EditorArt.h"

#include "editor/art/ArtConstants.h"

#include <cmath>
#include <cstring>

namespace Vexoran::Art
{
namespace
{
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

// The order in which the stack is painted; each module panel follows the module rule.
constexpr int modulesUnderMeter[] = { moduleResampler, moduleCompressor, moduleDrive };
constexpr int modulesOverMeter[] = { moduleTape, moduleBoom };
} // namespace

bool PaintCacheKey::operator== (const PaintCacheKey& other) const noexcept
{
    return width == other.width && height == other.height && displayScale == other.displayScale
           && bypassOn == other.bypassOn && magnitudeFraction == other.magnitudeFraction
           && moduleMask == other.moduleMask;
}

EditorArt::EditorArt (ArtSource& artSource, ArtEnvironment env)
    : source (artSource), environment (env)
{
    for (size_t i = 0; i < stack.size(); ++i)
        stack[i] = Sprite::fromPlacement (stackPlacements[i]);
    for (size_t i = 0; i < presetBrowserSprites.size(); ++i)
        presetBrowserSprites[i] = Sprite::fromPlacement (presetBrowserPlacements[i]);
}

//==============================================================================
void EditorArt::loadSharedControlArt()
{
    forEachInGroup (ArtGroup::sharedControls, [this] (size_t i, const ResourceEntry& entry)
                    { sharedControls[i] = loadFull (source.lookup (entry.name)); });
}

void EditorArt::loadStackArt (float scale)
{
    try
    {
        for (size_t i = 0; i < stack.size(); ++i)
            stack[i].image = loadScaled (source.lookup (resourceNameOf (stackPlacements[i].file)), scale);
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
    juce::ImageCache::releaseUnusedImages();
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
    dynamicAttempted = true;

    try
    {
        forEachInGroup (ArtGroup::dynamic, [this] (size_t i, const ResourceEntry& entry)
                        { dynamic[i] = loadFull (source.lookup (entry.name)); });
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

juce::Image EditorArt::loadReelFrame (int index, float scale)
{
    if (index < 0 || index >= numReelFrames)
        return {};
    const auto descriptor = source.lookup (juce::String ("reel_") + juce::String (index).paddedLeft ('0', 2) + "_png");
    return scale >= Limits::fullScaleThreshold ? loadFull (descriptor) : loadScaled (descriptor, scale);
}

//==============================================================================
void EditorArt::loadPresetBrowserArt (float scale)
{
    for (size_t i = 0; i < presetBrowserSprites.size(); ++i)
        presetBrowserSprites[i].image = loadScaled (source.lookup (resourceNameOf (presetBrowserPlacements[i].file)), scale);
    for (size_t i = 0; i < presetStripImages.size(); ++i)
        presetStripImages[i] = loadScaled (source.lookup (resourceNameOf (presetStripFiles[i])), scale);
    presetBrowserLoaded = true;
    presetBrowserIdleTicks = 0;
}

void EditorArt::releasePresetBrowserArt()
{
    for (auto& sprite : presetBrowserSprites)
        sprite.image = {};
    for (auto& image : presetStripImages)
        image = {};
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
void EditorArt::paintModule (juce::Graphics& g, float width, float height, const VisualState& state, int module) const
{
    const auto& art = moduleArt[module];
    stack[(size_t) art.offLayer].draw (g, width, height);

    if (state.bypassOn || ! state.isModuleOn (module) || state.magnitudeFraction <= 0.0f)
        return;

    g.setOpacity (juce::jmin (1.0f, state.magnitudeFraction));
    stack[(size_t) art.onLayer].draw (g, width, height);
    g.setOpacity (1.0f);
}

void EditorArt::paintStaticStack (juce::Graphics& g, float width, float height, const VisualState& state) const
{
    if (stack[stackBackground].isLoaded())
        stack[stackBackground].draw (g, width, height);
    else
    {
        g.setColour (juce::Colours::black);
        g.fillRect (juce::Rectangle<float> (0.0f, 0.0f, width, height));
    }

    const auto& io = state.bypassOn && stack[stackIOOff].isLoaded() ? stack[stackIOOff] : stack[stackIO];
    io.draw (g, width, height);

    for (auto module : modulesUnderMeter)
        paintModule (g, width, height, state, module);

    stack[stackVU].draw (g, width, height);

    for (auto module : modulesOverMeter)
        paintModule (g, width, height, state, module);

    stack[stackTopBar].draw (g, width, height);
}

void EditorArt::paint (juce::Graphics& g, int width, int height, const VisualState& state)
{
    const auto displayScale = sanitiseDisplayScale ((float) g.getInternalContext().getPhysicalPixelScaleFactor());
    const PaintCacheKey key { width, height, displayScale, state.bypassOn,
                              juce::jlimit (0.0f, 1.0f, state.magnitudeFraction), state.moduleMask };
    const auto area = juce::Rectangle<float> (0.0f, 0.0f, (float) width, (float) height);

    if (environment.paintCacheEnabled && composite.isValid() && key == compositeKey)
    {
        g.drawImage (composite, area, juce::RectanglePlacement::stretchToFit);
        lastKey = key;
        haveLastKey = true;
        return;
    }

    // Only a state that held still for two paints is worth a composite: a dragged control
    // changes the key on every paint.
    const auto buildAllowed = environment.paintCacheEnabled && haveLastKey && key == lastKey
                              && failureCount <= Limits::maxCacheFailuresBeforeGivingUp
                              && ! (haveFailedKey && key == failedKey);

    stackIdleTicks = 0;
    const auto tier = computeArtScale (environment.tier, (float) width, displayScale);
    if (! stackLoaded || tier > stackScale + 0.001f)
        loadStackArt (tier);

    auto built = false;
    if (buildAllowed)
    {
        ++buildAttempts;
        const auto pw = std::max (1, (int) std::lround (width * displayScale));
        const auto ph = std::max (1, (int) std::lround (height * displayScale));
        const auto bytes = (int64_t) pw * (int64_t) ph * 4;

        if (bytes <= environment.maxPaintCacheBytes)
        {
            composite = {};
            juce::Image image;
            try
            {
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
                    cg.addTransform (juce::AffineTransform::scale (displayScale));
                    paintStaticStack (cg, (float) width, (float) height, state);
                }
                composite = image;
                compositeKey = key;
                ++builds;
                g.drawImage (composite, area, juce::RectanglePlacement::stretchToFit);
                built = true;
            }
        }

        if (! built)
        {
            failedKey = key;
            haveFailedKey = true;
            if (++failureCount == 1)
                source.record (Texts::cacheAllocFailed, pw, ph, displayScale);
        }
    }

    if (! built)
        paintStaticStack (g, (float) width, (float) height, state);

    lastKey = key;
    haveLastKey = true;
}

void EditorArt::dropComposite()
{
    composite = {};
    compositeKey = {};
}

void EditorArt::timerTick (const TickState& tick)
{
    if (! tick.editorShowing && ! tick.headlessRender)
    {
        dropComposite();
        if (environment.artReleaseEnabled && stackLoaded)
            releaseStackArt();
        return;
    }

    ++stackIdleTicks;
    if (environment.paintCacheEnabled && environment.artReleaseEnabled && stackLoaded
        && stackIdleTicks >= Limits::idleTicksBeforeRelease)
    {
        releaseStackArt();
        stackIdleTicks = 0;
    }

    if (presetBrowserLoaded)
    {
        presetBrowserIdleTicks = tick.presetBrowserVisible ? 0 : presetBrowserIdleTicks + 1;
        if (presetBrowserIdleTicks >= Limits::idleTicksBeforeRelease)
            releasePresetBrowserArt();
    }

    if (settingsLoaded)
    {
        settingsIdleTicks = tick.settingsVisible ? 0 : settingsIdleTicks + 1;
        if (settingsIdleTicks >= Limits::idleTicksBeforeRelease)
            releaseSettingsArt();
    }
}

EditorArt::CacheStats EditorArt::getCacheStats() const
{
    return { buildAttempts, builds, failureCount, composite.isValid(), compositeKey };
}
} // namespace Vexoran::Art
