#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace Vexoran
{
/** A name as the preset search compares it: lower case, with the accents of Latin letters
    taken off ("É" and "e" match, "Æ" reads "ae", "ß" reads "ss") and combining marks dropped. */
juce::String foldForSearch (const juce::String& text);

/** Whether a preset's name holds the query anywhere, folded as above. An empty query matches all. */
bool matchesSearch (const juce::String& name, const juce::String& query);

/** The preset browser's search field: a single line over the field's art, in the browser's
    ink. It takes the keyboard focus only when clicked (or when the browser hands it a typed
    letter); the keys that move the browser's cursor and Escape go on to the browser. */
class PresetSearchField : public juce::TextEditor
{
public:
    PresetSearchField();

    /** Up, Down, Return and Escape: the browser's keys, even while the field has the focus. */
    std::function<bool (const juce::KeyPress&)> onBrowserKey;

    bool keyPressed (const juce::KeyPress&) override;
};
} // namespace Vexoran
