#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace Vexoran::Editor
{
/** Keeps the keyboard inside the editor across a menu, for a field the menu may open.

    A click on a menu gives the menu's own window the system's keyboard focus; when the window
    gets it back, the framework restores the component that had the keys as it lost them — and
    on X11 that news can wait in the queue until the next key arrives, long after the field has
    taken the keys, so the keys the person types go to whatever was focused before the menu
    (in the stand-alone application, its audio settings button). The anchor is that component:
    it takes the keys as the menu opens, and when they come back to it, hands them on to the
    field. A child of the editor of no size, never seen; it wants the keys only while held. */
class KeyboardAnchor : public juce::Component
{
public:
    KeyboardAnchor();

    /** Takes the keys now, before a menu opens. */
    void hold();
    /** Where the keys go once they come back: the field the menu opened. */
    void handTo (juce::Component& target);
    /** The menu closed without a field, or the field closed: the anchor wants no keys again. */
    void release();

    bool isHolding() const noexcept { return getWantsKeyboardFocus(); }

    void focusGained (FocusChangeType) override;

private:
    juce::Component::SafePointer<juce::Component> target;
};
} // namespace Vexoran::Editor
