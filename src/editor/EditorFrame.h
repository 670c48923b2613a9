#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace Vexoran::Editor
{
/** The window a host sees: it holds the editor and keeps it at 3:4 whatever shape the host
    gives the window. It tells the host the 3:4 constraint and the size limits (through its
    constrainer, which JUCE's wrappers hand on where the format takes them, as VST3's
    checkSizeConstraint does); where a host sets another shape all the same, the editor is
    placed centred, as large as fits, with the background's wood around it. A size the editor
    asks for itself (the "GUI Scale" menu) becomes the window's size and so the host's request.
*/
class EditorFrame : public juce::AudioProcessorEditor
{
public:
    EditorFrame (juce::AudioProcessor& processor, std::unique_ptr<juce::AudioProcessorEditor> editor);
    ~EditorFrame() override;

    juce::AudioProcessorEditor& getEditor() noexcept { return *editor; }

    void paint (juce::Graphics& g) override;
    void resized() override;
    void childBoundsChanged (juce::Component* child) override;

private:
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    bool placingEditor = false;
};
} // namespace Vexoran::Editor
