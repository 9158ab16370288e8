// JUCE's own X connection and its headers: our requests then follow JUCE's in order, so that the
// hints written here come after those JUCE wrote for the same move.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "FixedWindowSize.h"
#include "XWindowProperty.h"

#include <algorithm>
#include <optional>

namespace zarvo
{
namespace
{
struct Size
{
    int width;
    int height;

    bool operator== (const Size& other) const { return width == other.width && height == other.height; }
    bool operator!= (const Size& other) const { return !(*this == other); }
};

// The size the hints declare fixed, if they do.
std::optional<Size> declaredFixedSize (const XSizeHints& hints)
{
    constexpr long minAndMax = PMinSize | PMaxSize;
    if ((hints.flags & minAndMax) != minAndMax || hints.min_width != hints.max_width ||
        hints.min_height != hints.max_height)
        return {};
    return Size{ hints.min_width, hints.min_height };
}

Size currentSize (::Display* display, ::Window window)
{
    XWindowAttributes attributes{};
    if (XGetWindowAttributes (display, window, &attributes) == 0)
        return { 0, 0 };
    return { attributes.width, attributes.height };
}

bool isInFullScreenState (::Display* display, ::Window window, Atom fullScreen)
{
    const auto states =
        windowPropertyItems (display, window, XInternAtom (display, "_NET_WM_STATE", True), XA_ATOM, 64);
    return std::find (states.begin(), states.end(), (long)fullScreen) != states.end();
}

// The request a client sends to leave a state of _NET_WM_STATE: to the root window, where the window
// manager listens for it.
void askToLeaveFullScreen (::Display* display, ::Window window, Atom fullScreen)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom (display, "_NET_WM_STATE", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = 0; // remove
    event.xclient.data.l[1] = (long)fullScreen;
    event.xclient.data.l[2] = 0;
    event.xclient.data.l[3] = 1; // from an application
    XSendEvent (display, DefaultRootWindow (display), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
}
} // namespace

void keepFixedSize (juce::Component& window)
{
    auto* peer = window.getPeer();
    auto* system = juce::XWindowSystem::getInstanceWithoutCreating();
    if (peer == nullptr || system == nullptr || system->getDisplay() == nullptr)
        return;
    ::Display* display = system->getDisplay();
    const auto windowId = (::Window) (juce::pointer_sized_uint)peer->getNativeHandle();
    juce::XWindowSystemUtilities::ScopedXLock lock;

    XSizeHints hints{};
    long supplied = 0;
    if (XGetWMNormalHints (display, windowId, &hints, &supplied) == 0)
        hints.flags = 0;

    auto fixed = declaredFixedSize (hints);
    if (!fixed)
    {
        // JUCE's move has just written the position and size it asked for, in X pixels: that size is
        // the one to keep. The window's size on the server may still be the old one, while the
        // window manager has not yet acted on the request.
        const Size asked =
            (hints.flags & (USSize | PSize)) != 0 ? Size{ hints.width, hints.height } : currentSize (display, windowId);
        if (asked.width <= 0 || asked.height <= 0)
            return;
        hints.flags |= PMinSize | PMaxSize;
        hints.min_width = hints.max_width = asked.width;
        hints.min_height = hints.max_height = asked.height;
        XSetWMNormalHints (display, windowId, &hints);
        XFlush (display);
        return;
    }

    // The hints stood: the window manager has moved or resized the window. Some put it full screen
    // whatever the hints say (xfwm4 resizes it to the monitor; openbox moves it to the monitor's
    // corner); the window declines that state.
    const Atom fullScreen = XInternAtom (display, "_NET_WM_STATE_FULLSCREEN", True);
    if (fullScreen == None)
        return;
    if (isInFullScreenState (display, windowId, fullScreen) || currentSize (display, windowId) != *fixed)
    {
        askToLeaveFullScreen (display, windowId, fullScreen);
        XFlush (display);
    }
}
} // namespace zarvo
