#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace Vexoran::Testing
{
/** Pointer and keys as a person gives them: events made by the X server itself (XTest) on a
    connection of its own, so that they reach the window that has the server's focus and the
    windows' focus moves as the server moves it — unlike events handed to a peer directly, which
    skip the focus changes a click on another window (a menu, say) sets off. */
class SystemInput
{
public:
    SystemInput();
    ~SystemInput();

    /** False without a display or without the XTest extension. */
    bool isAvailable() const noexcept { return display != nullptr; }

    void moveTo (juce::Point<int> screenPosition);
    /** Presses and lets go of `button` (1 left, 3 right) where the pointer is moved to first. */
    void click (juce::Point<int> screenPosition, int button = 1);
    /** Types printable ASCII text key by key, with Shift where the character needs it. */
    void type (const juce::String& text);
    void pressReturn();
    void pressEscape();

private:
    void key (unsigned long keySym);
    void sync();

    void* display = nullptr; // an Xlib Display, kept out of this header for its macros

    JUCE_DECLARE_NON_COPYABLE (SystemInput)
};
} // namespace Vexoran::Testing
