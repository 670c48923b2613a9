/*
 * An invisible component that takes keyboard focus while held and, when focus comes back to it,
 * passes the keys on to the target set with handTo; release returns it to wanting no keys.
 */
#include "editor/KeyboardAnchor.h"

namespace Vexoran::Editor
{
KeyboardAnchor::KeyboardAnchor() : juce::Component ("keyboardAnchor")
{
    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);
    setInterceptsMouseClicks (false, false);
    setAccessible (false);
}

void KeyboardAnchor::hold()
{
    target = nullptr;
    setWantsKeyboardFocus (true);
    grabKeyboardFocus();
}

void KeyboardAnchor::handTo (juce::Component& newTarget)
{
    target = &newTarget;
    setWantsKeyboardFocus (true);
}

void KeyboardAnchor::release()
{
    target = nullptr;
    setWantsKeyboardFocus (false);
}

void KeyboardAnchor::focusGained (FocusChangeType)
{
    // The SafePointer reads null once the target is deleted, and a hidden target is skipped; in
    // both cases the keys stay with the anchor.
    if (target != nullptr && target->isShowing())
        target->grabKeyboardFocus();
}
} // namespace Vexoran::Editor
