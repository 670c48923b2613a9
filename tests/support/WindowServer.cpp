/*
 * Opens one X connection before the framework connects, creates the window-manager atoms the
 * framework looks up, and installs an error handler that prints protocol errors and ignores them.
 */
#include "support/WindowServer.h"

#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>

namespace Vexoran::Testing
{
namespace
{
// Xlib's default handler ends the process on any protocol error; a window-manager hint the
// bare server rejects is no reason to stop a test run.
int reportAndContinue (Display*, XErrorEvent* event)
{
    // Only the first three errors are printed, so a run that hits the same rejection again and
    // again stays readable.
    static int reported = 0;
    if (reported++ < 3)
        std::fprintf (stderr, "X protocol error %d (request %d) ignored\n", (int) event->error_code, (int) event->request_code);
    return 0;
}
} // namespace

void prepareWindowServer()
{
    if (std::getenv ("DISPLAY") == nullptr)
        return;

    // Installed before the display is opened and left in place after it closes, so it also covers
    // the framework's later connection.
    XSetErrorHandler (reportAndContinue);
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return;

    const char* names[] = {
        "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE", "WM_STATE",
        "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN", "_NET_WM_STATE_FULLSCREEN", "_NET_FRAME_EXTENTS",
        "_NET_WORKAREA", "_MOTIF_WM_HINTS", "_WIN_HINTS", "KWM_WIN_DECORATION", "_KDE_NET_WM_WINDOW_TYPE_OVERRIDE",
        "_NET_WM_ALLOWED_ACTIONS", "_NET_WM_ACTION_MOVE", "_NET_WM_ACTION_RESIZE", "_NET_WM_ACTION_FULLSCREEN",
        "_NET_WM_ACTION_MINIMIZE", "_NET_WM_ACTION_CLOSE", "_NET_WM_WINDOW_TYPE_COMBO", "_NET_WM_WINDOW_TYPE_NORMAL",
        "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_ABOVE", "_NET_WM_ICON", "_NET_WM_PID", "_NET_WM_NAME",
        "_NET_ACTIVE_WINDOW", "_NET_WM_WINDOW_TYPE_NOTIFICATION", "_NET_WM_WINDOW_TYPE_DIALOG",
    };
    for (auto* name : names)
        XInternAtom (display, name, False);
    // Makes the server handle every intern request before the connection closes.
    XSync (display, False);
    XCloseDisplay (display);
}
} // namespace Vexoran::Testing
