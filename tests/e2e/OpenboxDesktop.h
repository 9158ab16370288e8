// A desktop of one test's own, as a user has one: an Xvfb started for it alone at the screen size
// the test asks for, managed by openbox with a configuration file of the test's own and a scratch
// HOME, and, when asked, a dock along the top edge that takes its strip from the work area. While
// it stands, the process's DISPLAY names it, so that the app started meanwhile and the X tools the
// test runs (xdotool, xprop, wmctrl) use it. The object ends openbox and the X server, and gives
// DISPLAY back. Its server's sockets lie in a /tmp/.X11-unix of the test's own (a private mount
// namespace): from the first desktop on, the process reaches no other X server.
//
// The openbox configuration binds, besides its usual mouse actions (Alt+left-drag moves,
// Alt+right-drag resizes, Alt+Space opens the window menu), Alt+F10 and Super+Up to maximise as
// other desktops do, and Alt+F4 to close; each of these keys, and the press of an Alt+right-drag,
// also toggles the window's place below the others ("BELOW"), which shows that openbox took them.
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace zarvo::test
{
class OpenboxDesktop
{
public:
    explicit OpenboxDesktop (int screenWidth = 1280, int screenHeight = 1024);
    ~OpenboxDesktop();
    OpenboxDesktop (const OpenboxDesktop&) = delete;
    OpenboxDesktop& operator= (const OpenboxDesktop&) = delete;

    // Starts the X server and openbox, and waits until openbox manages the screen. False with the
    // reason when either is missing or does not come up.
    bool start (std::string& whyNot);
    // ":N"
    const std::string& display() const { return displayName; }

    // A client window along the top edge, the screen's width and `height` pixels high, that tells
    // the window manager it is a dock reserving that strip (_NET_WM_STRUT_PARTIAL). Waits until the
    // published work area leaves the strip out.
    bool addTopDock (int height, std::string& whyNot);

    // The work area the window manager publishes for the current desktop, if any.
    static std::optional<juce::Rectangle<int>> workArea();

    // The states of the window's _NET_WM_STATE, without their prefix: "FULLSCREEN", "ABOVE", ...
    static std::vector<std::string> windowState (const std::string& window);
    static bool hasState (const std::string& window, const std::string& state);
    // Asks the window manager to change a state, as a taskbar or a script does: "add,above",
    // "remove,above", "add,maximized_vert,maximized_horz", "add,fullscreen".
    static bool requestState (const std::string& window, const std::string& change);

    // Asks the window manager to activate the window, as a taskbar does (restoring it when it is
    // minimised), and waits until it is the active window.
    static bool activate (const std::string& window);
    // Whether the window manager has minimised the window (WM_STATE Iconic).
    static bool isMinimised (const std::string& window);

    // What the window's WM_NORMAL_HINTS declare as its minimum and maximum size.
    struct SizeLimits
    {
        std::optional<juce::Point<int>> minimum;
        std::optional<juce::Point<int>> maximum;
    };
    static SizeLimits sizeLimits (const std::string& window);

private:
    void stop();

    int width;
    int height;
    std::string displayName;
    std::optional<std::string> previousDisplay;
    bool displaySet = false;
    pid_t server = -1;
    pid_t windowManager = -1;
    std::string scratch;            // HOME of openbox, and its configuration file
    void* dockConnection = nullptr; // the dock client's Display
};
} // namespace zarvo::test
