#pragma once

#include "editor/LayoutRegistry.h"
#include "editor/Meters.h"
#include "editor/art/EditorArt.h"

#include <functional>

namespace Vexoran::Editor
{
/** The moving parts of the window: the VU needle and its peak light, the compressor's gain
    reduction gauge and the tape reels. Each timer tick steps them from what the processor
    published and asks for the repaint of what moved; the window's paint draws them. */
class MeterDisplay
{
public:
    /** What the processor published since the last tick, and the switches that silence a meter. */
    struct Readings
    {
        float outputLevel = 0.0f, reductionDb = 0.0f;
        uint32_t audibleBlocks = 0;
        bool compressorActive = false, reelsMayTurn = false;
    };

    using Repaint = std::function<void (juce::Rectangle<int>)>;

    void step (const Readings& readings, double nowMs, const LayoutRegistry& layout, Art::EditorArt& art, int width, int height,
               const Repaint& repaint);

    void paintReels (juce::Graphics& g, const Art::VisualState& visual, const LayoutRegistry& layout, Art::EditorArt& art, int width,
                     int height);
    void paintMeters (juce::Graphics& g, const Art::VisualState& visual, const LayoutRegistry& layout, const Art::EditorArt& art,
                      int width, int height) const;

    VuMeter vu;
    GainReductionGauge gauge;
    TapeReels reels;

private:
    static float reelScale (const Art::EditorArt& art, int width);

    juce::Image currentReelFrame, nextReelFrame;
    int nextReelIndex = -1;
};
} // namespace Vexoran::Editor
