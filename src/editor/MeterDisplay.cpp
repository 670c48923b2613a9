/*
 * Moves the window's animated parts forward one timer tick at a time and paints them. step
 * advances the VU needle, the gain-reduction gauge and the reel frame counter from the processor's
 * readings, and asks the owner to repaint only the rectangles whose drawing changed. paintReels
 * and paintMeters then draw from the state that step left behind. Reel images are loaded one frame
 * ahead, so the frame needed at the next advance is usually already loaded. Each area is looked up
 * by name in the layout and scaled to the current window size.
 */
#include "editor/MeterDisplay.h"

#include "editor/PresetBar.h"

namespace Vexoran::Editor
{
namespace
{
juce::Rectangle<float> area (const LayoutRegistry& layout, const char* name, int width, int height)
{
    return layout.areaFor (name, (float) width, (float) height);
}
} // namespace

// A positive stack scale from the art wins; otherwise the scale comes from the window width.
float MeterDisplay::reelScale (const Art::EditorArt& art, int width)
{
    // The tier the window's art was last loaded at, which knows the display's pixel scale.
    return art.getStackScale() > 0.0f ? art.getStackScale() : Art::artScale ((float) width, 1.0f);
}

void MeterDisplay::step (const Readings& readings, double nowMs, const LayoutRegistry& layout, Art::EditorArt& art, int width, int height,
                         const Repaint& repaint)
{
    const auto at = [&] (const char* name) { return area (layout, name, width, height); };
    // The repaint area is a square centred on the pivot, with a half-side longer than the needle,
    // so both the old and the new needle positions fall inside it.
    if (vu.step (readings.outputLevel))
        repaint (VuMeter::geometry (at ("vu_pivot"), at ("vu_rest"), at ("vu_peak"), vu.shownLevel, (float) width).repaintArea);

    const auto gaugeArea = at ("compGauge");
    // The gauge reports a change only when its filled width in whole pixels changes, so small dB
    // drifts cost no repaint.
    if (gauge.step (readings.compressorActive, readings.reductionDb, gaugeArea.getWidth()))
        repaint (gaugeArea.getSmallestIntegerContainer().expanded (1));

    reels.noteAudio (readings.audibleBlocks, nowMs);
    // The reels turn only when the readings allow it, the animated art is loaded, and audio
    // arrived within the last 500 ms.
    const auto turning = readings.reelsMayTurn && art.isDynamicArtLoaded() && reels.hearsAudio (nowMs);
    if (! turning)
    {
        // Stopped: the frame on show is all the reels need until audio comes back.
        nextReelFrame = {};
        nextReelIndex = -1;
    }
    // advance refuses while the reels are stopped or until 33 ms have passed, so at most one frame
    // is loaded per interval.
    if (! reels.advance (turning, nowMs))
        return;

    const auto scale = reelScale (art, width);
    // The prefetched image is reused only when it was loaded for this exact index. For example,
    // after frame 60 the prefetch index is (60+1)%61 = 0, and advance also wraps to 0, so they
    // match.
    currentReelFrame = nextReelIndex == reels.frame && nextReelFrame.isValid() ? nextReelFrame : art.loadReelFrame (reels.frame, scale);
    nextReelIndex = (reels.frame + 1) % TapeReels::numFrames;
    nextReelFrame = art.loadReelFrame (nextReelIndex, scale);
    repaint (at ("tape_reels").getSmallestIntegerContainer().expanded (1));
}

void MeterDisplay::paintReels (juce::Graphics& g, const Art::VisualState& visual, const LayoutRegistry& layout, Art::EditorArt& art,
                               int width, int height)
{
    const auto box = area (layout, "tape_reels", width, height);
    if (! g.clipRegionIntersects (box.getSmallestIntegerContainer()))
        return;

    // With the tape module off or bypass on, the static reel-off image replaces the animation
    // whatever the frame counter says.
    if (visual.bypassOn || ! visual.isModuleOn (Art::moduleTape))
    {
        drawStretched (g, art.getDynamicImage (Art::dynamicReelOff), box);
        return;
    }
    // Before the first advance there is no current frame yet, so it is loaded here on demand.
    if (currentReelFrame.isNull())
        currentReelFrame = art.loadReelFrame (reels.frame, reelScale (art, width));
    drawStretched (g, currentReelFrame, box);
}

void MeterDisplay::paintMeters (juce::Graphics& g, const Art::VisualState& visual, const LayoutRegistry& layout, const Art::EditorArt& art,
                                int width, int height) const
{
    const auto at = [&] (const char* name) { return area (layout, name, width, height); };
    const auto needle = VuMeter::geometry (at ("vu_pivot"), at ("vu_rest"), at ("vu_peak"), vu.shownLevel, (float) width);
    // The needle and the peak light are skipped together when the clip misses the needle's repaint
    // square.
    if (g.clipRegionIntersects (needle.repaintArea))
    {
        juce::Path path;
        path.addLineSegment ({ needle.pivot, needle.tip }, needle.thickness);
        g.setColour (juce::Colour (0xFF1D1D1D));
        g.fillPath (path);
        drawStretched (g, art.getDynamicImage (Art::dynamicModeLight), at ("vu_peak_light"), VuMeter::peakLightOpacity (vu.shownLevel));
    }

    if (visual.isModuleOn (Art::moduleCompressor) && ! visual.bypassOn)
    {
        const auto gaugeArea = at ("compGauge");
        const auto f = GainReductionGauge::fillFraction (gauge.shownReduction);
        // Fills at or below minimumFill draw nothing, the same threshold at which fillPixels
        // returns 0, so step and paint agree.
        if (f > GainReductionGauge::minimumFill)
        {
            g.setColour (juce::Colour (0xB4DC3228));
            g.fillRect (gaugeArea.withWidth (f * gaugeArea.getWidth()));
        }
    }
}
} // namespace Vexoran::Editor
