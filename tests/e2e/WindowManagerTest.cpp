// The shipped app under a real window manager, openbox, on a desktop of each test's own, against the
// virtual KT-Q7TR: the window keeps its fixed size and place whatever the window manager is asked
// (maximise, full screen, resize, by request, key or pointer), it can still be moved, minimised,
// restored and closed through it, and it starts centred in the work area that a dock leaves.
#include "AppUnderTest.h"
#include "OpenboxDesktop.h"
#include "PluggableMicrophone.h"
#include "PollUntil.h"
#include "TestRun.h"
#include "Wire.h"

#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

using namespace zarvo::test;

namespace
{
constexpr int windowWidth = 622;
constexpr int windowHeight = 765;
// Generous: a loaded machine stretches each step, but none by this much.
constexpr int settleTimeoutMs = 10000;
// Long enough for a key to reach the window manager and for its action, on a loaded machine.
constexpr int inputTimeoutMs = 3000;

const char* const destructorRun = "BackgroundComponent::~BackgroundComponent(). The destructor run";
const char* const destructorEnd = "BackgroundComponent::~BackgroundComponent(). The destructor end";

std::string describe (const std::string& window)
{
    std::string states;
    for (const auto& state : OpenboxDesktop::windowState (window))
        states += " " + state;
    return AppUnderTest::areaOf (window).toString().toStdString() + ", states:" + (states.empty() ? " none" : states);
}

bool samePicture (const juce::Image& a, const juce::Image& b)
{
    if (!a.isValid() || !b.isValid() || a.getBounds() != b.getBounds())
        return false;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}

bool isMaximisedOrFullScreen (const std::string& window)
{
    for (const auto& state : OpenboxDesktop::windowState (window))
        if (state == "MAXIMIZED_VERT" || state == "MAXIMIZED_HORZ" || state == "FULLSCREEN")
            return true;
    return false;
}

// A pointer drag with a modifier held, from one point of the window to another point of the screen,
// in steps as a hand moves.
void dragWithModifier (const std::string& window, const char* key, int button, juce::Point<int> from,
                       juce::Point<int> by)
{
    const auto start = AppUnderTest::areaOf (window).getPosition() + from;
    const auto at = [] (juce::Point<int> p) { return std::to_string (p.x) + " " + std::to_string (p.y); };
    runCommand ("xdotool mousemove " + at (start));
    runCommand (std::string ("xdotool keydown ") + key);
    runCommand ("xdotool mousedown " + std::to_string (button));
    for (int step = 1; step <= 4; ++step)
        runCommand ("xdotool mousemove " + at (start + by * step / 4));
    runCommand ("xdotool mouseup " + std::to_string (button));
    runCommand (std::string ("xdotool keyup ") + key);
}

class WindowManagerTest : public ::testing::Test
{
protected:
    // A desktop of the given size (with a dock of that height along its top, if any), the virtual
    // microphone, and the app on them with its window found. Empty when all is there, else why not.
    std::string startApp (int screenWidth = 1280, int screenHeight = 1024, int dockHeight = 0)
    {
        desktop = std::make_unique<OpenboxDesktop> (screenWidth, screenHeight);
        std::string whyNot;
        if (!desktop->start (whyNot))
            return "no openbox desktop: " + whyNot;
        if (dockHeight > 0 && !desktop->addTopDock (dockHeight, whyNot))
            return "no dock: " + whyNot;
        if (microphone.controlFile().empty())
            if (auto failure = readyForTheApp (microphone); !failure.empty())
                return failure;

        AppUnderTest::Launch launch;
        launch.appPath = ZARVO_APP_PATH;
        launch.preloadPath = ZARVO_PRELOAD_PATH;
        launch.enumerationControl = microphone.controlFile();
        app = std::make_unique<AppUnderTest> (launch);
        if (!app->findWindow (20000))
            return app->whyNoWindow();
        window = app->window();
        return {};
    }

    // The app, then its desktop.
    void endApp()
    {
        app = nullptr;
        desktop = nullptr;
    }

    void TearDown() override { endApp(); }

    // Heartbeat queries the device has received so far.
    long heartbeats() { return wire::heartbeatsAfter (microphone.model().receivedReports(), 0); }

    // The window manager handles requests in order: once it shows a state asked for after another
    // request, it has dealt with that one. Added and then taken off again.
    ::testing::AssertionResult windowManagerHasCaughtUp()
    {
        OpenboxDesktop::requestState (window, "add,above");
        if (!sleepUntil ([&] { return OpenboxDesktop::hasState (window, "ABOVE"); }, settleTimeoutMs))
            return ::testing::AssertionFailure() << "the window manager never put the window above the others";
        return ::testing::AssertionSuccess();
    }

    // The window back among the others, neither above nor below them.
    ::testing::AssertionResult markersRemoved()
    {
        OpenboxDesktop::requestState (window, "remove,above");
        OpenboxDesktop::requestState (window, "remove,below");
        if (!sleepUntil (
                [&]
                { return !OpenboxDesktop::hasState (window, "ABOVE") && !OpenboxDesktop::hasState (window, "BELOW"); },
                settleTimeoutMs))
            return ::testing::AssertionFailure() << "the window manager kept the window above or below the others";
        return ::testing::AssertionSuccess();
    }

    // A key or pointer input, as a hand gives it, until openbox shows that it took it (its bindings
    // send the window below the others after their own action) or `done` holds. A hand that sees
    // nothing happen tries again: now and then a key of the tests' fake keyboard did not reach
    // openbox on a loaded machine. False when none of three tries was taken.
    bool giveUntilTaken (const char* what, const std::function<void()>& input, const std::function<bool()>& done = {})
    {
        for (int attempt = 1; attempt <= 3; ++attempt)
        {
            input();
            if (sleepUntil ([&] { return (done && done()) || OpenboxDesktop::hasState (window, "BELOW"); },
                            inputTimeoutMs))
            {
                if (attempt > 1)
                    std::cout << "[ input    ] " << what << " was taken at try " << attempt << std::endl;
                return true;
            }
        }
        return false;
    }

    bool hasFixedSizeHints()
    {
        const auto limits = OpenboxDesktop::sizeLimits (window);
        const juce::Point<int> size (windowWidth, windowHeight);
        return limits.minimum == size && limits.maximum == size;
    }

    PluggableMicrophone microphone;
    std::unique_ptr<OpenboxDesktop> desktop;
    std::unique_ptr<AppUnderTest> app;
    std::string window;
};

TEST_F (WindowManagerTest, NeitherMaximisesNorGoesFullScreenNorResizes)
{
    ZARVO_REQUIRE (startApp());

    struct Request
    {
        const char* name;
        std::function<void (const std::string& window)> make;
        bool keepsItsPlace; // a refused request for a larger size may move the window to fit it on screen
        bool input = false; // a key or pointer input, rather than a message to the window manager
    };
    const Request requests[] = {
        { "maximise request",
          [] (const std::string& w) { OpenboxDesktop::requestState (w, "add,maximized_vert,maximized_horz"); }, true },
        { "full-screen request", [] (const std::string& w) { OpenboxDesktop::requestState (w, "add,fullscreen"); },
          false },
        { "resize request", [] (const std::string& w) { runCommand ("wmctrl -i -r " + w + " -e 0,-1,-1,900,900"); },
          false },
        // Near the lower right corner: openbox resizes from the corner nearest the pointer (from the
        // middle it moves).
        { "Alt+right-drag",
          [] (const std::string& w) {
              dragWithModifier (w, "alt", 3, { 560, 700 }, { 120, 90 });
          },
          false, true },
        { "Alt+F10", [] (const std::string&) { runCommand ("xdotool key alt+F10"); }, true, true },
        { "Super+Up", [] (const std::string&) { runCommand ("xdotool key super+Up"); }, true, true },
    };

    for (const auto& request : requests)
    {
        SCOPED_TRACE (request.name);
        // The keys act on the active window.
        ASSERT_TRUE (OpenboxDesktop::activate (window)) << describe (window);
        const auto before = AppUnderTest::areaOf (window);

        if (request.input)
            ASSERT_TRUE (giveUntilTaken (request.name, [&] { request.make (window); }))
                << "openbox never took the input: " << describe (window);
        else
            request.make (window);
        ASSERT_TRUE (windowManagerHasCaughtUp());
        // The window may have to ask to leave a state the window manager put it in first.
        const auto asItWas = [&]
        {
            const auto area = AppUnderTest::areaOf (window);
            return area.getWidth() == windowWidth && area.getHeight() == windowHeight &&
                   !isMaximisedOrFullScreen (window) &&
                   (!request.keepsItsPlace || area.getPosition() == before.getPosition());
        };
        const bool kept = sleepUntil (asItWas, settleTimeoutMs);
        EXPECT_TRUE (kept) << "before: " << before.toString() << "; after: " << describe (window);
        ASSERT_TRUE (markersRemoved());
        if (!kept)
        {
            // Back as it was, so that the next request is tried on the window as it should be.
            OpenboxDesktop::requestState (window, "remove,maximized_vert,maximized_horz");
            OpenboxDesktop::requestState (window, "remove,fullscreen");
            runCommand ("wmctrl -i -r " + window + " -e 0," + std::to_string (before.getX()) + "," +
                        std::to_string (before.getY()) + "," + std::to_string (windowWidth) + "," +
                        std::to_string (windowHeight));
            ASSERT_TRUE (sleepUntil ([&] { return AppUnderTest::areaOf (window) == before; }, settleTimeoutMs))
                << describe (window);
        }
    }
    EXPECT_TRUE (app->isRunning());
}

TEST_F (WindowManagerTest, TitleBandDragKeepsTheFixedSizeHintsAndMovesTheWindowByItsDistance)
{
    ZARVO_REQUIRE (startApp());
    EXPECT_TRUE (sleepUntil ([&] { return hasFixedSizeHints(); }, settleTimeoutMs))
        << "before the drag: " << runCommand ("xprop -id " + window + " WM_NORMAL_HINTS").output;

    const auto before = AppUnderTest::areaOf (window);
    const juce::Point<int> distance (-150, 90);
    // In the band, away from the two buttons.
    app->moveInWindow ({ 300, 30 });
    app->pressHere();
    const auto start = before.getPosition() + juce::Point<int> (300, 30);
    const auto moveTo = [] (juce::Point<int> at)
    { runCommand ("xdotool mousemove " + std::to_string (at.x) + " " + std::to_string (at.y)); };
    for (int step = 1; step <= 6; ++step)
        moveTo (start + distance * step / 6);
    // The hand rests at the end until the window has followed, then lets go. The window may keep the
    // last move it has read waiting until another event comes: a hand is never quite still.
    int wiggles = 0;
    const bool followed =
        pollUntil ([&] { return AppUnderTest::areaOf (window) == before + distance; }, settleTimeoutMs,
                   [&]
                   {
                       juce::Thread::sleep (500);
                       moveTo (start + distance + juce::Point<int> (1, 0));
                       moveTo (start + distance);
                       ++wiggles;
                   });
    app->release();
    EXPECT_TRUE (followed) << "before: " << before.toString() << "; while held at the end: " << describe (window)
                           << " (" << wiggles << " wiggles)";
    EXPECT_TRUE (sleepUntil ([&] { return AppUnderTest::areaOf (window) == before + distance; }, settleTimeoutMs))
        << "before: " << before.toString() << "; after: " << describe (window);
    EXPECT_TRUE (sleepUntil ([&] { return hasFixedSizeHints(); }, settleTimeoutMs))
        << "after the drag: " << runCommand ("xprop -id " + window + " WM_NORMAL_HINTS").output;
}

TEST_F (WindowManagerTest, MinimisedByItsButtonAndRestoredThroughTheWindowManagerItShowsTheSamePicture)
{
    ZARVO_REQUIRE (startApp());
    ASSERT_TRUE (OpenboxDesktop::activate (window));
    // The pointer away from the window, where it lights nothing up.
    const auto away = "xdotool mousemove 5 5";
    runCommand (away);
    // The connected panel stands still: the same picture twice in a row.
    juce::Image before;
    ASSERT_TRUE (app->waitForPicture (
        [&] (const juce::Image& shot)
        {
            const bool same = samePicture (shot, before);
            before = shot.createCopy();
            return same;
        },
        settleTimeoutMs, AppUnderTest::Shot::window));
    keepScreenshot (before, "openbox-before-minimise");

    const auto place = AppUnderTest::areaOf (window);
    app->moveInWindow ({ 525, 33 });
    app->pressHere();
    app->release();
    ASSERT_TRUE (sleepUntil ([&] { return OpenboxDesktop::isMinimised (window); }, settleTimeoutMs))
        << describe (window);
    const auto whileMinimised = heartbeats();
    EXPECT_TRUE (sleepUntil ([&] { return heartbeats() >= whileMinimised + 20; }, settleTimeoutMs))
        << "the heartbeat stopped while the window was minimised";
    EXPECT_TRUE (OpenboxDesktop::isMinimised (window));

    ASSERT_TRUE (OpenboxDesktop::activate (window)) << describe (window);
    EXPECT_FALSE (OpenboxDesktop::isMinimised (window));
    runCommand (away);
    EXPECT_TRUE (app->waitForPicture ([&] (const juce::Image& shot) { return samePicture (shot, before); },
                                      settleTimeoutMs, AppUnderTest::Shot::window))
        << "the restored window does not show the picture it showed before";
    keepScreenshot (app->lastShot (AppUnderTest::Shot::window), "openbox-restored");
    EXPECT_EQ (AppUnderTest::areaOf (window), place);
    const auto restored = heartbeats();
    EXPECT_TRUE (sleepUntil ([&] { return heartbeats() >= restored + 20; }, settleTimeoutMs))
        << "the heartbeat stopped after the window was restored";
}

// The window manager's close (its close request, and its key) ends the app as the close button does.
TEST_F (WindowManagerTest, WindowManagersCloseEndsTheAppWithCodeZero)
{
    struct Close
    {
        const char* name;
        std::function<void (const std::string& window)> make;
    };
    const Close closes[] = {
        { "close request", [] (const std::string& w) { runCommand ("wmctrl -i -c " + w); } },
        { "Alt+F4", [] (const std::string&) { runCommand ("xdotool key alt+F4"); } },
    };
    for (const auto& close : closes)
    {
        SCOPED_TRACE (close.name);
        ZARVO_REQUIRE (startApp());
        // The key acts on the active window.
        ASSERT_TRUE (OpenboxDesktop::activate (window)) << describe (window);
        const auto mark = app->logMark();
        const auto closing = [&] { return app->waitForLine (destructorRun, mark, 0).has_value() || !app->isRunning(); };
        if (close.name == std::string ("Alt+F4"))
            ASSERT_TRUE (giveUntilTaken (
                close.name, [&] { close.make (window); }, closing))
                << "openbox never took the key: " << describe (window);
        else
            close.make (window);
        const auto run = app->waitForLine (destructorRun, mark, 20000);
        ASSERT_TRUE (run.has_value()) << "the panel's destructor did not run; the app "
                                      << (app->isRunning()
                                              ? "still runs, its window " + describe (window)
                                              : "ended with code " + std::to_string (*app->waitForExit (0)))
                                      << "; the active window: "
                                      << runCommand ("xprop -root _NET_ACTIVE_WINDOW").output;
        EXPECT_TRUE (app->waitForLine (destructorEnd, *run + 1, 20000));
        EXPECT_EQ (app->waitForExit (20000), std::optional<int> (0));
        endApp();
    }
}

struct Screen
{
    const char* name;
    int width;
    int height;
    int dockHeight;
};

std::ostream& operator<< (std::ostream& out, const Screen& screen)
{
    return out << screen.name;
}

class WorkAreaPlacement : public WindowManagerTest, public ::testing::WithParamInterface<Screen>
{
};

// Centred in the work area the dock leaves; where the window is taller than that, its top on the
// work area's top, so that the title band lies in reach, not under the dock.
TEST_P (WorkAreaPlacement, WindowStartsCentredInTheWorkAreaWithItsTitleBandInIt)
{
    const auto& screen = GetParam();
    ZARVO_REQUIRE (startApp (screen.width, screen.height, screen.dockHeight));
    const auto workArea = OpenboxDesktop::workArea();
    ASSERT_TRUE (workArea.has_value());
    const auto area = AppUnderTest::areaOf (window);
    keepScreenshot (AppUnderTest::screenShot(), std::string ("openbox-work-area-") + screen.name);

    EXPECT_EQ (area.getWidth(), windowWidth);
    EXPECT_EQ (area.getHeight(), windowHeight);
    EXPECT_NEAR (area.getCentreX(), workArea->getCentreX(), 1) << area.toString() << " in " << workArea->toString();
    if (windowHeight <= workArea->getHeight())
        EXPECT_NEAR (area.getCentreY(), workArea->getCentreY(), 1) << area.toString() << " in " << workArea->toString();
    else
        EXPECT_EQ (area.getY(), workArea->getY()) << area.toString() << " in " << workArea->toString();
}

const Screen screens[] = {
    { "DesktopWithATopPanel", 1280, 1024, 60 },
    { "LaptopScreenLowerThanTheWindow", 1366, 768, 32 },
};

INSTANTIATE_TEST_SUITE_P (Screens, WorkAreaPlacement, ::testing::ValuesIn (screens),
                          [] (const ::testing::TestParamInfo<Screen>& info) { return std::string (info.param.name); });
} // namespace
