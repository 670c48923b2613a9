#pragma once

namespace Vexoran::Testing
{
/** On a bare X server (Xvfb, no window manager) the window-manager atoms the framework looks
    up "if they exist" do not exist yet, and it then sets properties with atom 0, which the
    server rejects and the client library turns into an exit. Creating them first, before the
    framework opens its display, lets real windows open there; the protocol errors that remain
    are reported instead of ending the process. Does nothing without DISPLAY. */
void prepareWindowServer();
} // namespace Vexoran::Testing
