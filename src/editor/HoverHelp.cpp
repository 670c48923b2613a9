/*
 * Tracks which control the pointer is over and the help line for it. A component's key is its
 * name, or else a key registered with setKeyFor. enter switches only to a different key that has
 * text, and exit clears only when the current key is the one left, so an enter arriving before the
 * previous exit still ends up correct.
 */
#include "editor/HoverHelp.h"

#include "editor/HoverTexts.h"

namespace Vexoran::Editor
{
HoverHelp::HoverHelp()
{
    // emplace keeps the first text for a key that repeats.
    for (const auto& entry : hoverTexts)
        texts.emplace (entry.key, entry.text);
}

juce::String HoverHelp::keyOf (const juce::Component* component) const
{
    if (component == nullptr)
        return {};
    if (component->getName().isNotEmpty())
        return component->getName();
    if (auto found = unnamedKeys.find (component); found != unnamedKeys.end())
        return found->second;
    return {};
}

bool HoverHelp::enter (const juce::Component* component)
{
    const auto key = keyOf (component);
    // Entering the current component again reports no change.
    if (key.isEmpty() || key == currentKey)
        return false;
    const auto found = texts.find (key);
    if (found == texts.end())
        return false;
    currentKey = key;
    currentText = found->second;
    return true;
}

bool HoverHelp::exit (const juce::Component* component)
{
    const auto key = keyOf (component);
    // Leaving a component that is not the current one, for example after the next control has
    // already been entered, keeps the text.
    if (key.isEmpty() || key != currentKey)
        return false;
    currentKey.clear();
    currentText.clear();
    return true;
}

juce::String HoverHelp::displayedText() const
{
    return currentText.isEmpty() ? juce::String (defaultHelpText) : currentText;
}
} // namespace Vexoran::Editor
