/*
 * Owns the EQ range slider, adds it to the window, and widens it by padding on both sides so its
 * track stays exactly on the layout's "eqRangeSlider" rectangle while the handle art overhangs the
 * ends. followParameters re-syncs the slider from the parameter readings when it is not under the
 * pointer. handleCentreX turns a reading into a window x, and paint uses it to clip the fill
 * between the handles and to centre each handle image. repaintArea covers the track, the fill art
 * and the handles' reach. place must run before handle positions mean anything, since the slider's
 * bounds and padding come from it.
 */
#include "editor/EqSection.h"

#include "editor/LayoutRegistry.h"
#include "editor/PresetBar.h"
#include "editor/art/ArtLayout.h"
#include "editor/art/EditorArt.h"
#include "engine/ParameterIDs.h"

namespace Vexoran::Editor
{
namespace
{
namespace A = Vexoran::Art;
// Size of the design canvas; every layout and art rectangle here is scaled from it.
constexpr float canvasW = A::editorCanvas.w, canvasH = A::editorCanvas.h;
} // namespace

EqSection::EqSection (juce::Component& window, juce::AudioProcessorValueTreeState& parameters, const ParameterReadings& r,
                      const LayoutRegistry& l)
    : raw (r), layout (l)
{
    auto* low = parameters.getParameter (ParamID::eqHpfFreq);
    auto* high = parameters.getParameter (ParamID::eqLpfFreq);
    jassert (low != nullptr && high != nullptr);
    // The slider keeps references to both parameters, so they must outlive it.
    slider = std::make_unique<EqRangeSlider> (*low, *high);
    // The window shows the slider as a child, but EqSection owns it through the unique_ptr.
    window.addAndMakeVisible (*slider);
}

void EqSection::place (int width, int height)
{
    const auto paddingFor = [width, this] (const char* name)
    { return juce::jmax (0, roundEven (layout.find (name).getWidth() * width / canvasW) / 2); };
    const auto left = paddingFor ("eqSlider_low_offset");
    const auto right = paddingFor ("eqSlider_high_offset");
    const auto track = layout.boundsFor ("eqRangeSlider", width, height);
    slider->setPadding (left, right);
    // The component starts left of the track by the left padding and is wider by both paddings, so
    // positionOf, which adds paddingLeft back, lands on the layout track.
    slider->setBounds (track.getX() - left, track.getY(), track.getWidth() + left + right, track.getHeight());
}

void EqSection::followParameters()
{
    // A held button also covers a press whose handle choice is still waiting, when dragged is
    // still none.
    if (slider->isMouseButtonDown() || slider->getDraggedHandle() != EqRangeSlider::none)
        return;
    // Differences of half a unit or less in the readings are left alone, so a near-equal reading
    // does not reset the slider on every call.
    if (std::abs (raw[Param::eqHpfFreq] - (float) slider->getMinValue()) > 0.5f
        || std::abs (raw[Param::eqLpfFreq] - (float) slider->getMaxValue()) > 0.5f)
        slider->syncFromParameters();
}

float EqSection::handleCentreX (bool highCorner) const
{
    // Uses the parameter reading rather than the slider value, so the painted handle follows the
    // parameter even before the slider syncs.
    return (float) slider->getX() + slider->positionOf (raw[highCorner ? Param::eqLpfFreq : Param::eqHpfFreq]);
}

juce::Rectangle<int> EqSection::repaintArea (int width, int height) const
{
    const auto fill = toBounds ({ A::eqFillArt.x, A::eqFillArt.y, A::eqFillArt.w, A::eqFillArt.h }, canvasW, canvasH, width, height);
    const auto handles = layout.boundsFor ("eqSlider_low_offset", width, height)
                             .getUnion (layout.boundsFor ("eqSlider_high_offset", width, height));
    const auto track = slider->getBounds();
    // The handle span is stretched one handle width past each end of the slider, grown by two
    // pixels and clipped to the window.
    return track.getUnion (fill).getUnion (handles.withX (track.getX() - handles.getWidth()).withRight (track.getRight() + handles.getWidth()))
        .expanded (2)
        .getIntersection ({ width, height });
}

void EqSection::paint (juce::Graphics& g, Art::EditorArt& art, bool bypassOn, int width, int height) const
{
    const auto W = (float) width, H = (float) height;
    const auto lowX = handleCentreX (false), highX = handleCentreX (true);

    auto fill = art.getDynamicSprite (bypassOn ? A::dynamicEqFillOff : A::dynamicEqFill);
    // Skipped when the art is not loaded or the handles coincide, which would give an empty clip.
    if (fill.isLoaded() && highX > lowX)
    {
        juce::Graphics::ScopedSaveState saved (g);
        // Clipped to the span between the handle centres, rounded outward to whole pixels.
        g.reduceClipRegion (juce::Rectangle<float> (lowX, 0.0f, highX - lowX, H).getSmallestIntegerContainer());
        // The fill art is drawn at full window size; only the clip limits it to the span.
        fill.draw (g, W, H);
    }

    const auto& handle = art.getDynamicImage (bypassOn ? A::dynamicEqHandleOff : A::dynamicEqHandle);
    const std::pair<float, const char*> handles[] = { { lowX, "eqSlider_low_offset" }, { highX, "eqSlider_high_offset" } };
    for (auto [x, name] : handles)
    {
        const auto box = layout.areaFor (name, W, H);
        // The layout box supplies size and y; its x is replaced so the box is centred on the
        // handle.
        drawStretched (g, handle, box.withX (x - box.getWidth() * 0.5f));
    }
}
} // namespace Vexoran::Editor
