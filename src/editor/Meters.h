#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdint>

namespace Vexoran::Editor
{
/** The VU needle's ballistics and geometry. */
struct VuMeter
{
    static constexpr float riseCoefficient = 0.45f, fallCoefficient = 0.12f;
    static constexpr float changeGate = 0.0008f; // linear level
    static constexpr float restDb = -20.0f, peakDb = 3.0f;
    static constexpr float peakLightFrom = 0.9f, peakLightSpan = 0.2f;

    float shownLevel = 0.0f;

    /** One tick towards the published level; true when the needle moved visibly. */
    bool step (float target) noexcept;

    /** Where the needle stands on its sweep: 0 at rest (-20 dB), 1 at the peak mark (+3 dB). */
    static float sweepFraction (float level) noexcept;
    static float peakLightOpacity (float level) noexcept;

    struct Geometry
    {
        juce::Point<float> pivot, tip;
        float thickness = 2.0f;
        juce::Rectangle<int> repaintArea;
    };

    /** The needle from the pivot, rest and peak marks (pixel areas) for a window `width` wide. */
    static Geometry geometry (juce::Rectangle<float> pivot, juce::Rectangle<float> rest, juce::Rectangle<float> peak,
                              float level, float width) noexcept;
};

/** The compressor's gain-reduction gauge. */
struct GainReductionGauge
{
    static constexpr float releaseCoefficient = 0.45f, attackCoefficient = 0.08f;
    static constexpr float changeGate = 0.05f; // dB
    static constexpr float fullScaleDb = -20.0f;
    static constexpr float minimumFill = 0.001f;

    float shownReduction = 0.0f; // dB, 0 or below
    int paintedWidth = 0;        // pixels of fill at the last repaint

    /** One tick; `active` when the compressor is on, working and not bypassed. The shown value
        snaps to the target once a step would be smaller than the gate, so it comes to rest on
        the target itself. Returns true when the drawn fill (`gaugeWidth` pixels at full scale)
        changed. */
    bool step (bool active, float targetDb, float gaugeWidth) noexcept;

    static float fillFraction (float reductionDb) noexcept;
    static int fillPixels (float reductionDb, float gaugeWidth) noexcept;
};

/** The tape reels' frame counter: at most one frame per 33 ms while they turn, and they turn
    only while audio arrives (a stopped transport leaves the idle window idle). */
struct TapeReels
{
    static constexpr int numFrames = 61;
    static constexpr double frameIntervalMs = 33.0;
    static constexpr double silenceStopMs = 500.0;

    int frame = 0;
    double lastAdvanceMs = -1.0e9;
    double lastAudioMs = -1.0e9;
    uint32_t audibleBlocks = 0;
    bool countSeen = false;

    /** Notes the processor's count of audible blocks: audio arrived when it moved since the
        last call (the first call only learns where it stands). */
    void noteAudio (uint32_t audibleBlockCount, double nowMs) noexcept;

    /** True until half a second has passed without audio arriving. */
    bool hearsAudio (double nowMs) const noexcept { return nowMs - lastAudioMs < silenceStopMs; }

    /** Advances one frame when they turn and enough time has passed; true when it did. */
    bool advance (bool turning, double nowMs) noexcept;
};
} // namespace Vexoran::Editor
