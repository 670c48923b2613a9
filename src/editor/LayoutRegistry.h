#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <unordered_map>
#include <vector>

namespace Vexoran::Editor
{
/** Round to nearest with ties to even, as every design-to-pixel conversion of the editor does. */
int roundEven (double value) noexcept;

/** A design rectangle scaled from a canvas onto a component of width x height pixels, each
    edge value rounded on its own. */
juce::Rectangle<int> toBounds (juce::Rectangle<float> design, float canvasWidth, float canvasHeight, int width, int height) noexcept;

/** The same scaling without rounding, for art drawn between pixels. */
juce::Rectangle<float> toArea (juce::Rectangle<float> design, float canvasWidth, float canvasHeight, float width, float height) noexcept;

/** An override rectangle is taken only when it is finite, moderate and has a size. */
bool isUsableOverride (double x, double y, double w, double h) noexcept;

/** Reads an override file of the user data folder: nothing when it is missing, a folder,
    larger than 1 MiB or not a JSON object. */
juce::var readOverrideFile (const juce::File& file);

/** The four numbers of an override member, when all are usable. */
bool readOverrideRect (const juce::var& document, const juce::String& name, juce::Rectangle<float>& rect);

struct LayoutItem
{
    juce::String name;
    juce::Component* component = nullptr; // not owned; null for areas of the artwork
    juce::Rectangle<float> rect;
};

/** Named design rectangles in registration order; an override file re-aligns them without a
    rebuild. The first registration of a name is the one found. */
class LayoutRegistry
{
public:
    LayoutRegistry (juce::String overrideFileName, float canvasWidth, float canvasHeight);

    void add (const juce::String& name, juce::Component* component, juce::Rectangle<float> rect);

    /** The rectangle registered under the name, or the empty rectangle. */
    juce::Rectangle<float> find (const juce::String& name) const;

    /** The named rectangle in pixels of a component of width x height. */
    juce::Rectangle<int> boundsFor (const juce::String& name, int width, int height) const;
    juce::Rectangle<float> areaFor (const juce::String& name, float width, float height) const;

    /** Applies the override file found in `folder`; returns how many items moved. */
    int loadOverrides (const juce::File& folder);

    /** Places every registered component by its rectangle. */
    void placeComponents (int width, int height) const;

    const std::vector<LayoutItem>& getItems() const noexcept { return items; }
    const juce::String& getFileName() const noexcept { return fileName; }
    float getCanvasWidth() const noexcept { return canvasWidth; }
    float getCanvasHeight() const noexcept { return canvasHeight; }

private:
    int indexOf (const juce::String& name) const;

    juce::String fileName;
    float canvasWidth, canvasHeight;
    std::vector<LayoutItem> items;
    std::unordered_map<juce::String, size_t> index;
};
} // namespace Vexoran::Editor
