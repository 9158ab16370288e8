/*
 * Opens an X connection of its own, maps a plain 100 by 100 window on it and asks the server for
 * the input focus for that window.
 */
#include "OtherWindow.h"

#include <X11/Xlib.h>

namespace zarvo::test
{
OtherWindow::OtherWindow() : display (XOpenDisplay (nullptr))
{
    if (display == nullptr)
        return;
    window = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 100, 100, 0, 0, 0);
    XMapWindow (display, window);
    // Waits until the server has handled the map request before the constructor returns.
    XSync (display, False);
}

OtherWindow::~OtherWindow()
{
    if (display == nullptr)
        return;
    XDestroyWindow (display, window);
    XCloseDisplay (display);
}

bool OtherWindow::hasTheInputFocus() const
{
    Window focus = 0;
    int revert = 0;
    XGetInputFocus (display, &focus, &revert);
    return focus == window;
}

bool OtherWindow::requestTheInputFocus()
{
    return requestTheInputFocusFor (display, window);
}

bool requestTheInputFocusFor (_XDisplay* display, unsigned long window)
{
    XWindowAttributes attributes{};
    XGetWindowAttributes (display, window, &attributes);
    // Unviewable windows are not asked; the focus check below then fails and the caller's wait
    // retries.
    if (attributes.map_state == IsViewable)
        XSetInputFocus (display, window, RevertToParent, CurrentTime);
    XSync (display, False);
    Window focus = 0;
    int revert = 0;
    XGetInputFocus (display, &focus, &revert);
    return focus == window;
}
} // namespace zarvo::test
