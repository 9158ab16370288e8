#include "OpenboxDesktop.h"

#include "AppUnderTest.h"
#include "PollUntil.h"
#include "PrivateMountNamespace.h"

#include <juce_core/juce_core.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <regex>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

// Xlib last: its macros collide with JUCE's names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace zarvo::test
{
namespace
{
constexpr int startTimeoutMs = 20000;
constexpr int endTimeoutMs = 5000;

// The test's own openbox configuration: the mouse and keys of a usual desktop, and the two
// maximise keys other desktops have (Alt+F10, Super+Up), which Debian's openbox binds to nothing.
// Each of these keys, and the press that begins an Alt+right-drag, also sends the window below the
// others (_NET_WM_STATE_BELOW) after what it does: so a window that does not change shows that
// openbox took the input.
const char* const configuration = R"(<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <focus><focusNew>yes</focusNew><followMouse>no</followMouse></focus>
  <placement><policy>Smart</policy></placement>
  <desktops><number>1</number></desktops>
  <margins><top>0</top><bottom>0</bottom><left>0</left><right>0</right></margins>
  <keyboard>
    <keybind key="A-F10"><action name="ToggleMaximize"/><action name="ToggleAlwaysOnBottom"/></keybind>
    <keybind key="W-Up"><action name="ToggleMaximize"/><action name="ToggleAlwaysOnBottom"/></keybind>
    <keybind key="A-F4"><action name="ToggleAlwaysOnBottom"/><action name="Close"/></keybind>
    <keybind key="A-space"><action name="ShowMenu"><menu>client-menu</menu></action></keybind>
  </keyboard>
  <mouse>
    <dragThreshold>1</dragThreshold>
    <context name="Frame">
      <mousebind button="A-Left" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
      <mousebind button="A-Left" action="Drag"><action name="Move"/></mousebind>
      <mousebind button="A-Right" action="Press">
        <action name="Focus"/><action name="Raise"/><action name="ToggleAlwaysOnBottom"/>
      </mousebind>
      <mousebind button="A-Right" action="Drag"><action name="Resize"/></mousebind>
    </context>
    <context name="Client">
      <mousebind button="Left" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
    </context>
  </mouse>
</openbox_config>
)";

// Starts a program with the given environment, its output into `log`, and `keep` (if not -1) as its
// descriptor 3. The program dies with the thread that started it.
pid_t spawn (std::vector<std::string> arguments, std::vector<std::string> environment, const std::string& log,
             int keep = -1)
{
    std::vector<char*> argv, envp;
    for (auto& argument : arguments)
        argv.push_back (argument.data());
    argv.push_back (nullptr);
    for (auto& variable : environment)
        envp.push_back (variable.data());
    envp.push_back (nullptr);

    const pid_t parent = ::getpid();
    const pid_t child = ::fork();
    if (child == 0)
    {
        dieWithParent (parent);
        const int null = ::open ("/dev/null", O_RDONLY);
        const int out = ::open (log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        ::dup2 (null, 0);
        ::dup2 (out, 1);
        ::dup2 (out, 2);
        if (keep >= 0)
            ::dup2 (keep, 3);
        ::syscall (SYS_close_range, keep >= 0 ? 4u : 3u, ~0u, 0u);
        ::execvpe (argv[0], argv.data(), envp.data());
        ::_exit (127);
    }
    return child;
}

// This process's environment with the variables given replaced.
std::vector<std::string> environmentWith (const std::vector<std::pair<std::string, std::string>>& changes)
{
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry)
    {
        const std::string variable (*entry);
        const auto name = variable.substr (0, variable.find ('='));
        bool replaced = false;
        for (const auto& change : changes)
            replaced = replaced || change.first == name;
        if (!replaced)
            environment.push_back (variable);
    }
    for (const auto& [name, value] : changes)
        environment.push_back (name + "=" + value);
    return environment;
}

// Ends the process: asked first, killed when it does not end in time.
void end (pid_t& process)
{
    if (process <= 0)
        return;
    ::kill (process, SIGTERM);
    const bool ended = sleepUntil ([&] { return ::waitpid (process, nullptr, WNOHANG) == process; }, endTimeoutMs);
    if (!ended)
    {
        ::kill (process, SIGKILL);
        ::waitpid (process, nullptr, 0);
    }
    process = -1;
}

bool hasEnded (pid_t process)
{
    return ::waitpid (process, nullptr, WNOHANG) == process;
}

std::string tail (const std::string& log)
{
    const auto text = juce::File (log).loadFileAsString();
    return text.substring (std::max (0, text.length() - 2000)).toStdString();
}

std::vector<long> numbersAfter (const std::string& text, const std::string& property)
{
    std::vector<long> numbers;
    std::smatch match;
    if (!std::regex_search (text, match, std::regex (property + "\\(CARDINAL\\) = ([0-9, ]+)")))
        return numbers;
    const std::string list = match[1];
    const std::regex number ("[0-9]+");
    for (std::sregex_iterator it (list.begin(), list.end(), number), last; it != last; ++it)
        numbers.push_back (std::stol (it->str()));
    return numbers;
}
} // namespace

OpenboxDesktop::OpenboxDesktop (int screenWidth, int screenHeight) : width (screenWidth), height (screenHeight) {}

OpenboxDesktop::~OpenboxDesktop()
{
    stop();
}

bool OpenboxDesktop::start (std::string& whyNot)
{
    char pattern[] = "/tmp/zarvo-desktop-XXXXXX";
    if (::mkdtemp (pattern) == nullptr)
    {
        whyNot = std::string ("no scratch directory: ") + std::strerror (errno);
        return false;
    }
    scratch = pattern;
    const auto configFile = scratch + "/rc.xml";
    if (!juce::File (configFile).replaceWithText (configuration))
    {
        whyNot = "cannot write " + configFile;
        return false;
    }

    // Display numbers are the machine's (a lock file in /tmp for each), and are taken again as soon
    // as a server ends; but the sockets of this desktop's server must be reached by nothing but this
    // test and what it starts, and this test must reach no other server under a number that was
    // its own a moment ago: a private directory of sockets, and the private network namespace for
    // the abstract ones. (A stray client of another test once made the server reset under openbox's
    // first connection, and another's keys reached this desktop.)
    if (const auto failure = mountPrivateTmpfs ("/tmp/.X11-unix"); !failure.empty())
    {
        whyNot = "no socket directory of this test's own: " + failure;
        return false;
    }

    // The server picks a free display number and writes it to descriptor 3 once it takes clients.
    int ready[2];
    if (::pipe2 (ready, O_CLOEXEC) != 0)
    {
        whyNot = std::string ("no pipe: ") + std::strerror (errno);
        return false;
    }
    const auto serverLog = scratch + "/xvfb.log";
    const auto screen = std::to_string (width) + "x" + std::to_string (height) + "x24";
    server = spawn ({ "Xvfb", "-displayfd", "3", "-screen", "0", screen, "-nolisten", "tcp", "-noreset" },
                    environmentWith ({}), serverLog, ready[1]);
    ::close (ready[1]);
    std::string number;
    pollUntil ([&] { return !number.empty() && number.back() == '\n'; }, startTimeoutMs,
               [&]
               {
                   pollfd readable{ ready[0], POLLIN, 0 };
                   if (::poll (&readable, 1, 100) > 0)
                   {
                       char chunk[16];
                       const auto n = ::read (ready[0], chunk, sizeof chunk);
                       if (n > 0)
                           number.append (chunk, (size_t)n);
                   }
               });
    ::close (ready[0]);
    if (number.empty() || number.back() != '\n')
    {
        whyNot = "Xvfb did not come up; it wrote:\n" + tail (serverLog);
        return false;
    }
    displayName = ":" + number.substr (0, number.size() - 1);

    if (const char* before = std::getenv ("DISPLAY"))
        previousDisplay = before;
    ::setenv ("DISPLAY", displayName.c_str(), 1);
    displaySet = true;

    const auto managerLog = scratch + "/openbox.log";
    windowManager = spawn ({ "openbox", "--config-file", configFile, "--sm-disable" },
                           environmentWith ({ { "HOME", scratch }, { "DISPLAY", displayName } }), managerLog);
    bool gone = false;
    const bool managing = sleepUntil (
        [&]
        {
            gone = hasEnded (windowManager);
            return gone || runCommand ("wmctrl -m").output.find ("Openbox") != std::string::npos;
        },
        startTimeoutMs, 50);
    if (gone || !managing)
    {
        if (gone)
            windowManager = -1;
        whyNot = std::string ("openbox ") + (gone ? "ended" : "did not take the screen") + " on " + displayName +
                 "; it wrote:\n" + tail (managerLog);
        return false;
    }

    // openbox announces itself before it handles requests, and drops those that come meanwhile (a
    // window mapped then stays unmapped): it is ready once it acts on one. Asked again until it does.
    const auto showingDesktop = []
    { return runCommand ("xprop -root _NET_SHOWING_DESKTOP").output.find ("= 1") != std::string::npos; };
    const bool handling = pollUntil (
        [&]
        {
            runCommand ("wmctrl -k on");
            return sleepUntil (showingDesktop, 500, 20);
        },
        startTimeoutMs, [] {});
    runCommand ("wmctrl -k off");
    if (!handling || !sleepUntil ([&] { return !showingDesktop(); }, startTimeoutMs, 20))
    {
        whyNot = "openbox does not act on requests; it wrote:\n" + tail (managerLog);
        return false;
    }
    return true;
}

bool OpenboxDesktop::addTopDock (int stripHeight, std::string& whyNot)
{
    Display* connection = XOpenDisplay (displayName.c_str());
    if (connection == nullptr)
    {
        whyNot = "cannot open " + displayName + " for the dock";
        return false;
    }
    dockConnection = connection;
    const auto root = DefaultRootWindow (connection);
    const auto dock =
        XCreateSimpleWindow (connection, root, 0, 0, (unsigned)width, (unsigned)stripHeight, 0, 0, 0x404040);
    const Atom dockType = XInternAtom (connection, "_NET_WM_WINDOW_TYPE_DOCK", False);
    XChangeProperty (connection, dock, XInternAtom (connection, "_NET_WM_WINDOW_TYPE", False), XA_ATOM, 32,
                     PropModeReplace, reinterpret_cast<const unsigned char*> (&dockType), 1);
    // Left, right, top, bottom; then the start and end of each strip along its edge.
    const long strut[12] = { 0, 0, stripHeight, 0, 0, 0, 0, 0, 0, width - 1, 0, 0 };
    XChangeProperty (connection, dock, XInternAtom (connection, "_NET_WM_STRUT_PARTIAL", False), XA_CARDINAL, 32,
                     PropModeReplace, reinterpret_cast<const unsigned char*> (strut), 12);
    XChangeProperty (connection, dock, XInternAtom (connection, "_NET_WM_STRUT", False), XA_CARDINAL, 32,
                     PropModeReplace, reinterpret_cast<const unsigned char*> (strut), 4);
    // Where it stands: without a position of its own the window manager would place it anywhere.
    XSizeHints place{};
    place.flags = USPosition | PPosition | USSize | PSize;
    place.width = width;
    place.height = stripHeight;
    XSetWMNormalHints (connection, dock, &place);
    XMapWindow (connection, dock);
    XSync (connection, False);

    const juce::Rectangle<int> expected (0, stripHeight, width, height - stripHeight);
    std::optional<juce::Rectangle<int>> published;
    int mapState = IsUnmapped;
    if (!sleepUntil (
            [&]
            {
                published = workArea();
                XWindowAttributes attributes{};
                XGetWindowAttributes (connection, dock, &attributes);
                mapState = attributes.map_state;
                return published == expected;
            },
            startTimeoutMs, 50))
    {
        whyNot = "the work area did not leave the dock's strip out: " +
                 (published ? published->toString().toStdString() : std::string ("none published")) +
                 "; dock map state " + std::to_string (mapState);
        return false;
    }
    return true;
}

std::optional<juce::Rectangle<int>> OpenboxDesktop::workArea()
{
    const auto root = runCommand ("xprop -root _NET_WORKAREA _NET_CURRENT_DESKTOP").output;
    const auto areas = numbersAfter (root, "_NET_WORKAREA");
    const auto current = numbersAfter (root, "_NET_CURRENT_DESKTOP");
    const size_t desktop = current.empty() ? 0 : (size_t)current.front();
    if (areas.size() < (desktop + 1) * 4)
        return {};
    const auto* area = areas.data() + desktop * 4;
    return juce::Rectangle<int> ((int)area[0], (int)area[1], (int)area[2], (int)area[3]);
}

std::vector<std::string> OpenboxDesktop::windowState (const std::string& window)
{
    std::vector<std::string> states;
    const auto text = runCommand ("xprop -id " + window + " _NET_WM_STATE").output;
    const std::regex state ("_NET_WM_STATE_([A-Z_]+)");
    for (std::sregex_iterator it (text.begin(), text.end(), state), last; it != last; ++it)
        states.push_back ((*it)[1]);
    return states;
}

bool OpenboxDesktop::hasState (const std::string& window, const std::string& state)
{
    const auto states = windowState (window);
    return std::find (states.begin(), states.end(), state) != states.end();
}

bool OpenboxDesktop::requestState (const std::string& window, const std::string& change)
{
    return runCommand ("wmctrl -i -r " + window + " -b " + change).exitCode == 0;
}

bool OpenboxDesktop::activate (const std::string& window)
{
    if (runCommand ("wmctrl -i -a " + window).exitCode != 0)
        return false;
    return sleepUntil (
        [&]
        {
            std::smatch match;
            const auto text = runCommand ("xprop -root _NET_ACTIVE_WINDOW").output;
            return std::regex_search (text, match, std::regex ("window id # (0x[0-9a-f]+)")) &&
                   std::stoul (match[1], nullptr, 16) == std::stoul (window);
        },
        startTimeoutMs, 50);
}

bool OpenboxDesktop::isMinimised (const std::string& window)
{
    return runCommand ("xprop -id " + window + " WM_STATE").output.find ("window state: Iconic") != std::string::npos;
}

OpenboxDesktop::SizeLimits OpenboxDesktop::sizeLimits (const std::string& window)
{
    SizeLimits limits;
    const auto text = runCommand ("xprop -id " + window + " WM_NORMAL_HINTS").output;
    const auto size = [&text] (const std::string& which) -> std::optional<juce::Point<int>>
    {
        std::smatch match;
        if (!std::regex_search (text, match, std::regex ("program specified " + which + " size: (\\d+) by (\\d+)")))
            return {};
        return juce::Point<int> (std::stoi (match[1]), std::stoi (match[2]));
    };
    limits.minimum = size ("minimum");
    limits.maximum = size ("maximum");
    return limits;
}

void OpenboxDesktop::stop()
{
    // Before the server goes: Xlib ends the process when its server vanishes under it.
    if (dockConnection != nullptr)
    {
        XCloseDisplay (static_cast<Display*> (dockConnection));
        dockConnection = nullptr;
    }
    end (windowManager);
    end (server);
    if (displaySet)
    {
        if (previousDisplay)
            ::setenv ("DISPLAY", previousDisplay->c_str(), 1);
        else
            ::unsetenv ("DISPLAY");
        displaySet = false;
    }
    if (!scratch.empty())
    {
        juce::File (scratch).deleteRecursively();
        scratch.clear();
    }
}
} // namespace zarvo::test
