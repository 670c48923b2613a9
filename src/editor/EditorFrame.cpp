#include "editor/EditorFrame.h"

#include "editor/EditorFit.h"
#include "editor/WindowSize.h"

namespace Vexoran::Editor
{
EditorFrame::EditorFrame (juce::AudioProcessor& processorToUse, std::unique_ptr<juce::AudioProcessorEditor> editorToHold)
    : juce::AudioProcessorEditor (processorToUse), editor (std::move (editorToHold))
{
    setOpaque (true);

    // The frame is what hosts resize, so the resize corner and the limits are its own. The
    // editor joins last: setting the limits resizes this still empty frame, which must not
    // shrink the editor from its first size.
    editor->setResizable (false, false);
    const auto firstSize = editor->getBounds().withZeroOrigin();
    setResizable (true, true);
    setResizeLimits (minWidth, minHeight, maxWidth, maxHeight);
    if (auto* constrainer = getConstrainer())
        constrainer->setFixedAspectRatio (aspectRatio);

    addAndMakeVisible (*editor);
    setBounds (firstSize);
    resized();
}

EditorFrame::~EditorFrame()
{
    editor.reset(); // while the frame is whole: the editor's teardown may still look at its parent
}

void EditorFrame::paint (juce::Graphics& g)
{
    // Only the margins: the editor paints everything it covers.
    juce::RectangleList<int> margins (getLocalBounds());
    margins.subtract (editor->getBounds());
    if (margins.isEmpty())
        return;

    g.setGradientFill (woodAround (editor->getBounds()));
    for (const auto& margin : margins)
        g.fillRect (margin);
}

void EditorFrame::resized()
{
    if (editor == nullptr || editor->getParentComponent() != this)
        return;

    const juce::ScopedValueSetter<bool> placing (placingEditor, true);
    editor->setBounds (fittedContent (getLocalBounds()));
    repaint(); // the margins change with the shape
}

void EditorFrame::childBoundsChanged (juce::Component* child)
{
    // The editor chose a size of its own (its scale menu): the window follows, and so does the
    // host where it will. Where it will not, the next resized() fits the editor in again.
    if (child == editor.get() && ! placingEditor)
        setSize (editor->getWidth(), editor->getHeight());
}
} // namespace Vexoran::Editor
