/*
 * Builds and paints the bar controls listed in barControls. The constructor makes one hit button
 * per row, adds it to the parent window and registers it with the layout under the row's name;
 * action rows forward their clicks to onAction. refreshHover and showHovered record which entries
 * draw as hovered. paint draws every face first and then the hover art on top, asking the owner's
 * isAlternate and isEnabled callbacks which face and opacity to use. Two free helpers move
 * design-unit art to a control's current place and draw images stretched.
 */
#include "editor/PresetBar.h"

namespace Vexoran::Editor
{
namespace
{
constexpr float canvasW = Art::editorCanvas.w, canvasH = Art::editorCanvas.h;
constexpr float dimmedFaceOpacity = 0.4f;

juce::Rectangle<float> rect (Art::DesignRect r) { return { r.x, r.y, r.w, r.h }; }
bool isEmpty (Art::DesignRect r) { return r.w <= 0.0f || r.h <= 0.0f; }
} // namespace

juce::Rectangle<float> mappedArt (juce::Rectangle<float> art, Art::DesignRect reference, juce::Rectangle<float> current)
{
    // Scales the art's offset from the reference box, and its size, by the ratio of the current
    // size to the reference size. For example, a reference at x=100 with w=50, a current box at
    // x=200 with w=100, and art at x=110 with w=20 give x=200+10*2=220 and w=40. paint calls this
    // only with a non-empty reference.
    const auto kx = current.getWidth() / reference.w, ky = current.getHeight() / reference.h;
    return { current.getX() + (art.getX() - reference.x) * kx, current.getY() + (art.getY() - reference.y) * ky, art.getWidth() * kx,
             art.getHeight() * ky };
}

void drawStretched (juce::Graphics& g, const juce::Image& image, juce::Rectangle<float> box, float opacity)
{
    // Non-positive opacity draws nothing, and values above 1 are capped.
    if (image.isNull() || box.isEmpty() || opacity <= 0.0f)
        return;
    g.setOpacity (juce::jmin (1.0f, opacity));
    g.drawImage (image, box, juce::RectanglePlacement::stretchToFit);
    // Restores full opacity so later drawing on the same Graphics is not dimmed.
    g.setOpacity (1.0f);
}

PresetBar::PresetBar (juce::Component& parent, LayoutRegistry& layout, const std::function<const char*(const char*)>& tooltipFor)
{
    for (const auto& row : barControls)
    {
        Entry entry;
        entry.row = &row;
        // Parameter toggles get an LedHitbox; every other kind gets an InvisibleHitButton.
        if (row.kind == ControlKind::parameterToggle)
            entry.button = std::make_unique<LedHitbox> (row.name);
        else
            entry.button = std::make_unique<InvisibleHitButton> (row.name);
        entry.button->setTooltip (tooltipFor (row.name));
        if (row.kind == ControlKind::action)
            entry.button->onClick = [this, action = row.action]
            {
                if (onAction)
                    onAction (action);
            };
        parent.addAndMakeVisible (*entry.button);
        // The layout is given a raw pointer; the button itself is owned by the entry moved into
        // entries.
        layout.add (row.name, entry.button.get(), rect (row.rect));
        entries.push_back (std::move (entry));
    }
}

HitButton* PresetBar::find (ControlAction action) const
{
    for (const auto& entry : entries)
        if (entry.row->action == action)
            return entry.button.get();
    return nullptr;
}

bool PresetBar::refreshHover (bool hoverAll)
{
    auto changed = false;
    for (auto& entry : entries)
    {
        // hoverAll forces every entry to hovered, and a pressed button also counts, so hover art
        // stays while the mouse is held down.
        const auto hovered = hoverAll || entry.button->isOver() || entry.button->isDown();
        changed = changed || hovered != entry.hovered;
        entry.hovered = hovered;
    }
    return changed;
}

bool PresetBar::showHovered (const juce::Component& control)
{
    for (auto& entry : entries)
        if (entry.button.get() == &control)
            return entry.hovered = true;
    return false;
}

void PresetBar::paint (juce::Graphics& g, const Art::EditorArt& art, const LayoutRegistry& layout, int width, int height) const
{
    const auto W = (float) width, H = (float) height;
    for (const auto& entry : entries)
    {
        const auto& row = *entry.row;
        // Rows without a face skip this pass but can still draw hover art in the next loop.
        if (row.face == nullptr)
            continue;
        // A null callback falls back to the main face and to fully opaque.
        const auto alternate = row.faceAlternate != nullptr && isAlternate && isAlternate (row.action);
        const auto enabled = ! isEnabled || isEnabled (row.action);
        drawStretched (g, art.getBarControlImage (alternate ? row.faceAlternate : row.face), layout.areaFor (row.name, W, H),
                       enabled ? 1.0f : dimmedFaceOpacity);
    }

    // Hover art is drawn in a second pass so it lies over every face.
    for (const auto& entry : entries)
    {
        if (! entry.hovered)
            continue;
        const auto& row = *entry.row;
        if (row.hoverArt == nullptr)
        {
            drawStretched (g, art.getBarControlImage (barHoverArt), layout.areaFor (row.name, W, H));
            continue;
        }
        const auto sprite = art.getDynamicSprite (row.hoverArt);
        // With an empty hoverReference the sprite stays at its fixed design position; otherwise it
        // follows the control to where the layout has moved it.
        const auto placed = isEmpty (row.hoverReference) ? sprite.art : mappedArt (sprite.art, row.hoverReference, layout.find (row.name));
        drawStretched (g, sprite.image, toArea (placed, canvasW, canvasH, W, H));
    }
}

juce::Rectangle<int> PresetBar::facesArea (const LayoutRegistry& layout, int width, int height) const
{
    juce::Rectangle<int> area;
    for (const auto& entry : entries)
        if (entry.row->face != nullptr)
            area = area.getUnion (layout.boundsFor (entry.row->name, width, height).expanded (2));
    return area.getIntersection ({ width, height });
}

juce::Rectangle<int> PresetBar::topBarArea (int width, int height)
{
    return toBounds (rect (Art::stackPlacements[Art::stackTopBar].art), canvasW, canvasH, width, height);
}
} // namespace Vexoran::Editor
