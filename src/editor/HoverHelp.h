#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>

namespace Vexoran::Editor
{
/** The help bar's state: which control the pointer is over and its line of text. */
class HoverHelp
{
public:
    /** Fills the text table; names without a table entry never change the bar. */
    HoverHelp();

    /** Gives a component without a name a key of its own. */
    void setKeyFor (const juce::Component* component, const juce::String& key) { unnamedKeys[component] = key; }
    juce::String keyOf (const juce::Component* component) const;

    /** The pointer entered / left a component; true when the bar's text changed. */
    bool enter (const juce::Component* component);
    bool exit (const juce::Component* component);

    /** The line the bar shows: the current text, or the invitation when there is none. */
    juce::String displayedText() const;
    const juce::String& getCurrentKey() const noexcept { return currentKey; }

    bool hasText (const juce::String& key) const { return texts.count (key) > 0; }

private:
    std::map<juce::String, juce::String> texts;
    std::map<const juce::Component*, juce::String> unnamedKeys;
    juce::String currentKey, currentText;
};
} // namespace Vexoran::Editor
