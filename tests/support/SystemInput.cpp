/*
 * Sends pointer moves, clicks and key presses through the X server's XTest extension, on a
 * connection this object opens and owns. The constructor leaves the display null when DISPLAY is
 * unset, the connection fails or XTest is missing, and every public call then does nothing. Each
 * action ends with sync(), so the server has handled the events before the caller goes on.
 */
#include "support/SystemInput.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace Vexoran::Testing
{
namespace
{
Display* asDisplay (void* d) { return static_cast<Display*> (d); }
} // namespace

SystemInput::SystemInput()
{
    if (std::getenv ("DISPLAY") == nullptr)
        return;
    auto* d = XOpenDisplay (nullptr);
    if (d == nullptr)
        return;
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    // Without XTest the connection is closed here, so nothing stays open.
    if (! XTestQueryExtension (d, &eventBase, &errorBase, &major, &minor))
    {
        XCloseDisplay (d);
        return;
    }
    display = d;
}

SystemInput::~SystemInput()
{
    if (display != nullptr)
        XCloseDisplay (asDisplay (display));
}

// XSync flushes the queued requests and waits until the server has handled them.
void SystemInput::sync() { XSync (asDisplay (display), False); }

void SystemInput::moveTo (juce::Point<int> screenPosition)
{
    if (display == nullptr)
        return;
    XTestFakeMotionEvent (asDisplay (display), -1, screenPosition.x, screenPosition.y, CurrentTime);
    sync();
}

void SystemInput::click (juce::Point<int> screenPosition, int button)
{
    if (display == nullptr)
        return;
    moveTo (screenPosition);
    XTestFakeButtonEvent (asDisplay (display), (unsigned int) button, True, CurrentTime);
    sync();
    XTestFakeButtonEvent (asDisplay (display), (unsigned int) button, False, CurrentTime);
    sync();
}

void SystemInput::key (unsigned long keySym)
{
    if (display == nullptr)
        return;
    auto* d = asDisplay (display);
    const auto code = XKeysymToKeycode (d, (KeySym) keySym);
    // Zero means no key on the current keyboard map gives this symbol, and the character is
    // skipped.
    if (code == 0)
        return;
    // The first symbol on a key is the one without Shift.
    const bool shifted = XkbKeycodeToKeysym (d, code, 0, 0) != (KeySym) keySym;
    const auto shift = XKeysymToKeycode (d, XK_Shift_L);
    if (shifted)
        XTestFakeKeyEvent (d, shift, True, CurrentTime);
    XTestFakeKeyEvent (d, code, True, CurrentTime);
    XTestFakeKeyEvent (d, code, False, CurrentTime);
    if (shifted)
        XTestFakeKeyEvent (d, shift, False, CurrentTime);
    sync();
}

void SystemInput::type (const juce::String& text)
{
    // Printable ASCII characters are their own key symbols.
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
        if (const auto c = p.getAndAdvance(); c >= 0x20 && c < 0x7f)
            key ((unsigned long) c);
}

void SystemInput::pressReturn() { key (XK_Return); }
void SystemInput::pressEscape() { key (XK_Escape); }
} // namespace Vexoran::Testing
