// Input under the no-device mask, in the application's main window against the virtual KT-Q7TR:
// whichever control held the keyboard focus before the microphone went away, and however the window
// got the input focus back (it kept it, a press on the masked panel, the window manager), no key,
// click or wheel then reaches a control of the panel: no toggle, reset, link, step, language or
// information panel, nothing but the polls tried at the device; the information panel lies under
// the mask too, also when it was first opened after the mask; and the mask takes nothing from
// another application: not the input focus; nor does it beep. When the mask goes, the keyboard works
// the panel as before. Keys, clicks and wheels go through the window's
// peer; another application's window and a window manager's part are played through X.
#include "MainWindow.h"
#include "OtherWindow.h"
#include "OutputCapture.h"
#include "PanelTest.h"
#include "PollUntil.h"
#include "RecordingXdgOpen.h"
#include "Wire.h"

#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <typeinfo>
#include <vector>

// Xlib last: its macros collide with JUCE's names.
#include "XErrors.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
// X names an event type KeyPress; JUCE a class.
#undef KeyPress

using namespace zarvo;
using namespace zarvo::test;
using Bytes = MicrophoneModel::Bytes;

namespace
{
long countOf (const std::vector<std::string>& lines, const std::string& line)
{
    return std::count (lines.begin(), lines.end(), line);
}

long countStartingWith (const std::vector<std::string>& lines, const std::string& prefix)
{
    return std::count_if (lines.begin(), lines.end(),
                          [&] (const std::string& line) { return line.rfind (prefix, 0) == 0; });
}

// Where a press on a component lands, in its own coordinates.
juce::Point<int> centreOf (const juce::Component& c)
{
    return c.getLocalBounds().getCentre();
}

// What an input could have changed in the panel.
struct PanelState
{
    bool muted, noiseOff, reverbOff, infoPanelShown;
    int resetRequested, languageId;
    double gain, noise, depth, time;

    static PanelState of (BackgroundComponent& p)
    {
        return { p.muted,
                 p.noiseOff,
                 p.reverbOff,
                 p.infoPanelShown,
                 p.infoPanel.getResetRequested(),
                 p.infoPanel.getLanguageId(),
                 p.gainSlider.getValue(),
                 p.noiseSlider.getValue(),
                 p.reverbDepthSlider.getValue(),
                 p.reverbTimeSlider.getValue() };
    }

    bool operator== (const PanelState& o) const
    {
        return muted == o.muted && noiseOff == o.noiseOff && reverbOff == o.reverbOff &&
               infoPanelShown == o.infoPanelShown && resetRequested == o.resetRequested && languageId == o.languageId &&
               gain == o.gain && noise == o.noise && depth == o.depth && time == o.time;
    }
    bool operator!= (const PanelState& o) const { return !(*this == o); }
};

std::ostream& operator<< (std::ostream& out, const PanelState& s)
{
    return out << "muted " << s.muted << ", noise off " << s.noiseOff << ", reverberation off " << s.reverbOff
               << ", information panel " << s.infoPanelShown << ", reset " << s.resetRequested << ", language "
               << s.languageId << ", sliders " << s.gain << " " << s.noise << " " << s.depth << " " << s.time;
}

// The part of a window manager that minimises and restores windows, on an X connection of its own:
// it hears a window's request to be minimised, minimises a window by unmapping it in the Iconic
// state and restores it by mapping it in the Normal state, focused. Like many window managers, it
// tells the window its geometry after each change (a ConfigureNotify), which is where the framework
// notices that the window was minimised or restored.
class MinimisingWindowManager
{
public:
    MinimisingWindowManager() : display (XOpenDisplay (nullptr))
    {
        if (display == nullptr)
            return;
        XSelectInput (display, DefaultRootWindow (display), SubstructureNotifyMask);
        changeState = XInternAtom (display, "WM_CHANGE_STATE", False);
        wmState = XInternAtom (display, "WM_STATE", False);
        XSync (display, False);
    }

    ~MinimisingWindowManager()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }

    MinimisingWindowManager (const MinimisingWindowManager&) = delete;
    MinimisingWindowManager& operator= (const MinimisingWindowManager&) = delete;

    bool isOpen() const { return display != nullptr; }

    // Waits, running the message loop, for a window's request to be minimised (the WM_CHANGE_STATE
    // message to the root window); false when none came.
    bool heardARequestToMinimise (Window window)
    {
        return runMessageLoopUntil (
            [&]
            {
                bool asked = false;
                while (XPending (display) > 0)
                {
                    XEvent event{};
                    XNextEvent (display, &event);
                    asked =
                        asked || (event.type == ClientMessage && event.xclient.window == window &&
                                  event.xclient.message_type == changeState && event.xclient.data.l[0] == IconicState);
                }
                return asked;
            },
            5000);
    }

    // Minimises the window, as on such a request or on a key or a click of the window manager's own.
    void minimise (Window window)
    {
        setState (window, IconicState);
        XUnmapWindow (display, window);
        tellGeometry (window);
        XSync (display, False);
    }

    // Restores the window as a click on its taskbar entry does: shown again, with the input focus;
    // false when the server never gave it the focus.
    bool restore (Window window)
    {
        setState (window, NormalState);
        XMapWindow (display, window);
        tellGeometry (window);
        XSync (display, False);
        return runMessageLoopUntil ([&] { return requestTheInputFocusFor (display, window); });
    }

private:
    void setState (Window window, long state)
    {
        const long data[2] = { state, 0 };
        XChangeProperty (display, window, wmState, wmState, 32, PropModeReplace,
                         reinterpret_cast<const unsigned char*> (data), 2);
    }

    void tellGeometry (Window window)
    {
        XWindowAttributes attributes{};
        XGetWindowAttributes (display, window, &attributes);
        XEvent event{};
        event.xconfigure.type = ConfigureNotify;
        event.xconfigure.event = window;
        event.xconfigure.window = window;
        event.xconfigure.x = attributes.x;
        event.xconfigure.y = attributes.y;
        event.xconfigure.width = attributes.width;
        event.xconfigure.height = attributes.height;
        XSendEvent (display, window, False, StructureNotifyMask, &event);
    }

    Display* display;
    Atom changeState = 0, wmState = 0;
};

// Records the window's visibility notices, the framework's own word that it has seen a minimisation or
// a restoration, while it lives.
class VisibilityNotices : public juce::ComponentListener
{
public:
    explicit VisibilityNotices (juce::Component& w) : window (w) { window.addComponentListener (this); }
    ~VisibilityNotices() override { window.removeComponentListener (this); }
    void componentVisibilityChanged (juce::Component&) override { showing.push_back (window.isShowing()); }

    // Whether the window showed at each notice.
    std::vector<bool> showing;

private:
    juce::Component& window;
};

class NoDeviceMaskKeyboardTest : public PanelTest
{
public:
    // The atoms of a window's state and of its request to change it exist on a desktop before any
    // application starts, and the framework looks them up once, when it first opens the display (with
    // the first window): without them, it never asks to be minimised nor sees that it was. Made here,
    // on a connection that stays open: the X server forgets its atoms when its last client goes.
    static void SetUpTestSuite()
    {
        desktopConnection = XOpenDisplay (nullptr);
        if (desktopConnection == nullptr)
            return;
        XInternAtom (desktopConnection, "WM_STATE", False);
        XInternAtom (desktopConnection, "WM_CHANGE_STATE", False);
        XSync (desktopConnection, False);
    }

    static void TearDownTestSuite()
    {
        if (desktopConnection != nullptr)
            XCloseDisplay (desktopConnection);
        desktopConnection = nullptr;
    }

    static inline Display* desktopConnection = nullptr;

    void TearDown() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        window = nullptr;
        PanelTest::TearDown();
    }

    // A new main window beside the microphone, both effects on (their sliders take the mouse), its
    // panel settled and answered by the device, the window holding the X input focus and the
    // framework having seen it get it.
    BackgroundComponent& openWindow()
    {
        window = nullptr;
        microphone().comeBack();
        model().setParameter (group::noiseReduction, param::noiseOn, 1);
        model().setParameter (group::reverb, param::reverbOn, 1);
        {
            StdoutCapture printed; // the opening's picture of the device
            window = std::make_unique<ZarvoQ7TRApplication::MainWindow> ("ZarvoQ7TR");
        }
        // The window may have taken the framework's focus as it showed, while the FocusIn the server
        // sends it comes later: the framework then focuses the window again, even if a control has
        // the focus by then. Starting from nothing focused, the focus comes back only with the FocusIn.
        juce::Component::unfocusAllComponents();
        auto& p = closeAfterTest (panelIn (*window->getContentComponent()));
        hid = p.hid; // for the device changes the test delivers
        EXPECT_TRUE (runMessageLoopUntil (
            [&]
            {
                return p.muteImagesSet && p.heartbeat > 1 && p.noiseSlider.isEnabled() &&
                       p.reverbDepthSlider.isEnabled() && p.bilibiliButton.isShowing();
            }))
            << "the panel never settled";
        EXPECT_TRUE (focusWindow()) << "the window never got the X input focus";
        // A press that focuses a control must come after the FocusIn, or that would take the focus
        // from the control.
        EXPECT_TRUE (runMessageLoopUntil ([&] { return window->hasKeyboardFocus (true); }))
            << "the framework never saw the window focused";
        return p;
    }

    bool focusWindow() { return focusWindowOf (window->getPeer()); }

    // The other window takes the input focus, the message loop running meanwhile.
    static bool takesTheInputFocus (OtherWindow& other)
    {
        return runMessageLoopUntil ([&] { return other.requestTheInputFocus(); });
    }

    Window nativeWindow() const { return (Window)(juce::pointer_sized_uint)window->getWindowHandle(); }

    void mouse (juce::Component& target, juce::Point<int> local, bool buttonDown)
    {
        const auto mods =
            buttonDown ? juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier) : juce::ModifierKeys();
        window->getPeer()->handleMouseEvent (
            juce::MouseInputSource::InputSourceType::mouse, window->getLocalPoint (&target, local).toFloat(), mods,
            juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
            juce::Time::currentTimeMillis());
    }

    void click (juce::Component& target, juce::Point<int> local)
    {
        mouse (target, local, false);
        mouse (target, local, true);
        mouse (target, local, false);
    }

    // A click on a slider's thumb: it takes the focus and keeps its value.
    void clickTheThumb (juce::Slider& slider)
    {
        click (slider, { juce::roundToInt (slider.getPositionOfValue (slider.getValue())), slider.getHeight() / 2 });
    }

    // A press that gives the control the focus, let go away from it, so that the control does not act.
    void pressAndLetGoAway (juce::Component& target, juce::Point<int> local)
    {
        mouse (target, local, false);
        mouse (target, local, true);
        const auto away = target.getLocalPoint (window.get(), juce::Point<int> (300, 420));
        mouse (target, away, true);
        mouse (target, away, false);
    }

    // A turn of the wheel over a point of a component, upwards.
    void wheel (juce::Component& target, juce::Point<int> local)
    {
        juce::MouseWheelDetails details{};
        details.deltaY = 0.5f;
        window->getPeer()->handleMouseWheel (juce::MouseInputSource::InputSourceType::mouse,
                                             window->getLocalPoint (&target, local).toFloat(),
                                             juce::Time::currentTimeMillis(), details);
    }

    // A key as the window's peer hands it on: the key going down, the press, the key coming up.
    void typeKey (const juce::KeyPress& key)
    {
        auto* peer = window->getPeer();
        peer->handleKeyUpOrDown (true);
        peer->handleKeyPress (key);
        peer->handleKeyUpOrDown (false);
    }

    static std::string focusedName()
    {
        auto* focused = juce::Component::getCurrentlyFocusedComponent();
        return focused == nullptr ? std::string ("nothing")
                                  : typeid (*focused).name() + std::string (" at ") +
                                        focused->getScreenBounds().toString().toStdString();
    }

    // Runs the message loop until the pacer has ticked twice more: what the input set going (a
    // button's click is delivered later) has happened by then. The log keeps what came before.
    bool pacerTickedTwice()
    {
        const auto ticksBefore = countOf (log().lines(), "end sleep!!!!!!!");
        return runMessageLoopUntil ([&] { return countOf (log().lines(), "end sleep!!!!!!!") >= ticksBefore + 2; });
    }

    // Runs the message loop until the panel has painted twice more.
    bool panelPaintedTwice()
    {
        const std::string line = "BackgroundComponent::paint time: ";
        const auto paintsBefore = countStartingWith (log().lines(), line);
        return runMessageLoopUntil ([&] { return countStartingWith (log().lines(), line) >= paintsBefore + 2; });
    }

    // Until the microphone is gone and the mask shows.
    bool maskShowsWithoutTheMicrophone (BackgroundComponent& p)
    {
        microphone().vanish();
        return runMessageLoopUntil ([&] { return p.heartbeat == -1 && p.noDeviceMask.isShowing(); });
    }

    // Until the microphone is back, read back and the mask gone.
    bool maskGoesWithTheMicrophoneBack (BackgroundComponent& p)
    {
        microphone().comeBack();
        deliverDeviceChange (false);
        return runMessageLoopUntil ([&] { return p.heartbeat > 1 && !p.noDeviceMask.isVisible(); });
    }

    // From here on, what reaches the device, the log, the browser and standard output is watched.
    void watchFromHere()
    {
        model().clearRecord();
        log().clear();
        launchesWatched = browser.launches();
        printed = std::make_unique<StdoutCapture>();
    }

    // Types the keys three times over, with a turn of the wheel over the focused control and over the
    // gain slider after each round.
    void typeAndTurnTheWheel (BackgroundComponent& p, const std::vector<juce::KeyPress>& keys)
    {
        auto* focused = juce::Component::getCurrentlyFocusedComponent();
        for (int round = 0; round < 3; ++round)
        {
            for (const auto& key : keys)
                typeKey (key);
            if (focused != nullptr && window->isParentOf (focused))
                wheel (*focused, centreOf (*focused));
            wheel (p.gainSlider, centreOf (p.gainSlider));
        }
    }

    // Runs the loop until the pacer has ticked twice more and the heartbeat has polled the unplugged
    // device again: what the input since watchFromHere() set going has had its chance to reach the
    // device. Then nothing may have changed since `before`, and nothing but the polls may have been
    // tried at the device.
    void expectNothingReachedThePanel (BackgroundComponent& p, const PanelState& before)
    {
        ASSERT_NE (printed, nullptr) << "watchFromHere() first";
        // The record began before the input, and the device is written only while the message loop
        // runs: a refused poll in it came after the input.
        const bool ticked = pacerTickedTwice();
        const bool polled = runMessageLoopUntil (
            [&]
            {
                const auto refused = model().refusedReports();
                return std::any_of (refused.begin(), refused.end(), wire::isPoll);
            });
        // Standard output is the test's own again before anything is reported on it.
        const auto printedText = printed->text();
        printed = nullptr;
        ASSERT_TRUE (ticked);
        ASSERT_TRUE (polled) << "the heartbeat never polled the unplugged device";

        EXPECT_EQ (PanelState::of (p), before);
        EXPECT_TRUE (p.gainDeque->empty() && p.noiseDeque->empty() && p.reverbDepthDeque->empty() &&
                     p.reverbTimeDeque->empty());
        EXPECT_EQ (browser.launches(), launchesWatched) << "a page was opened";
        EXPECT_FALSE (aMenuShows()) << "a menu opened";
        // Nothing but the polls was even tried: the unplugged device refuses every write.
        for (const auto& report : model().refusedReports())
            EXPECT_TRUE (wire::isPoll (report)) << "a write other than a poll was tried: " << wire::describe (report);
        EXPECT_EQ (model().receivedReports(), std::vector<Bytes>{});
        // Nor did the log see a toggle, a reset, a drag or a send.
        for (const auto* line :
             { "open Mic Noise Suppressor", "close Mic Noise Suppressor", "sendMessage ", "Gain_silderDragStarted",
               "==Noise_silderDragStarted", "====Reverb_", "Gain Pre-processing", "ZarvoHid=====" })
            for (const auto& logged : log().lines())
                EXPECT_NE (logged.rfind (line, 0), 0u) << logged;
        EXPECT_EQ (printedText.find ('\a'), std::string::npos) << "the window beeped";
    }

    void expectNoInputReachesThePanel (BackgroundComponent& p, const PanelState& before,
                                       const std::vector<juce::KeyPress>& keys)
    {
        watchFromHere();
        typeAndTurnTheWheel (p, keys);
        expectNothingReachedThePanel (p, before);
    }

    // Whether a window of the process other than the main window shows: a popup menu.
    bool aMenuShows() const
    {
        auto& desktop = juce::Desktop::getInstance();
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* c = desktop.getComponent (i); c != window.get() && c->isShowing())
                return true;
        return false;
    }

    // The window's own buttons in the title band, left to right: minimise, close.
    std::vector<juce::Button*> titleBandButtons()
    {
        std::vector<juce::Button*> buttons;
        for (auto* child : window->getChildren())
            if (auto* button = dynamic_cast<juce::ImageButton*> (child); button != nullptr && button->isVisible())
                buttons.push_back (button);
        std::sort (buttons.begin(), buttons.end(), [] (auto* a, auto* b) { return a->getX() < b->getX(); });
        return buttons;
    }

    static juce::Component* childOf (juce::Component& parent, const std::function<bool (juce::Component*)>& is)
    {
        for (auto* child : parent.getChildren())
            if (is (child))
                return child;
        return nullptr;
    }

    static juce::ComboBox* languageBoxOf (BackgroundComponent& p)
    {
        return dynamic_cast<juce::ComboBox*> (
            childOf (p.infoPanel, [] (juce::Component* c) { return dynamic_cast<juce::ComboBox*> (c) != nullptr; }));
    }

    static juce::Component* resetTextOf (BackgroundComponent& p)
    {
        return childOf (p.infoPanel, [] (juce::Component* c)
                        { return dynamic_cast<juce::Label*> (c) != nullptr && c->getY() == 200; });
    }

    // A click on the language box opens its menu; the user closes it again.
    void focusTheLanguageBox (juce::ComboBox& box)
    {
        click (box, { 20, 12 });
        if (!runMessageLoopUntil ([] { return juce::PopupMenu::dismissAllActiveMenus(); }, 5000))
            ADD_FAILURE() << "the language box's menu never opened";
    }

    // The keys that act on the control that holds the focus first, so that they meet it before a Tab
    // could move the focus on.
    static std::vector<juce::KeyPress> keysBeneath()
    {
        return {
            juce::KeyPress (juce::KeyPress::returnKey),
            juce::KeyPress (juce::KeyPress::spaceKey),
            juce::KeyPress (juce::KeyPress::leftKey),
            juce::KeyPress (juce::KeyPress::rightKey),
            juce::KeyPress (juce::KeyPress::upKey),
            juce::KeyPress (juce::KeyPress::downKey),
            juce::KeyPress (juce::KeyPress::tabKey),
            juce::KeyPress (juce::KeyPress::tabKey, juce::ModifierKeys::shiftModifier, 0),
        };
    }

    RecordingXdgOpen browser;
    std::unique_ptr<ZarvoQ7TRApplication::MainWindow> window;

private:
    int launchesWatched = 0;
    std::unique_ptr<StdoutCapture> printed;
};

// Each control that takes the focus, and how a user gives it to it.
struct Holder
{
    const char* name;
    bool infoPanelOpen;
    // The control lies outside the panel, in the title band.
    bool outsideThePanel;
    // Gives the control the focus; returns it, or null when the test cannot find it.
    std::function<juce::Component*(NoDeviceMaskKeyboardTest&, BackgroundComponent&)> focus;
    // Once the mask has gone, the key that acts on the control (none for the window's own button:
    // what it does lies outside the panel).
    std::optional<juce::KeyPress> acts;
};

// How the window got the input focus back under the mask.
enum class Return
{
    // It never lost it.
    keptIt,
    // Another window took it; a press on the masked panel brings the window back (focusing it), and
    // the window's FocusIn is handled after the press, before the keys.
    byAPressFirst,
    // Another window took it; the window manager focuses the window again (its FocusIn handled), then
    // comes a press on the masked panel and the keys.
    byTheWindowManagerFirst,
};
} // namespace

TEST_F (NoDeviceMaskKeyboardTest, WhateverHeldTheFocusAndHoweverTheWindowCameBackNoInputUnderTheMaskReachesThePanel)
{
    ASSERT_TRUE (browser.isReady());
    OtherWindow other;
    ASSERT_TRUE (other.isOpen());

    using Test = NoDeviceMaskKeyboardTest;
    const auto pressed = [] (auto member)
    {
        return [member] (Test& t, BackgroundComponent& p) -> juce::Component*
        {
            auto& c = p.*member;
            t.pressAndLetGoAway (c, centreOf (c));
            return &c;
        };
    };
    const auto clicked = [] (juce::Slider BackgroundComponent::*member)
    {
        return [member] (Test& t, BackgroundComponent& p) -> juce::Component*
        {
            t.clickTheThumb (p.*member);
            return &(p.*member);
        };
    };
    const juce::KeyPress returnKey (juce::KeyPress::returnKey), rightKey (juce::KeyPress::rightKey),
        downKey (juce::KeyPress::downKey), tab (juce::KeyPress::tabKey),
        shiftTab (juce::KeyPress::tabKey, juce::ModifierKeys::shiftModifier, 0);

    const std::vector<Holder> holders = {
        { "mute button", false, false,
          [] (Test& t, BackgroundComponent& p) -> juce::Component*
          {
              // Pressed twice, so that it ends as it was.
              t.click (p.muteButton, centreOf (p.muteButton));
              t.click (p.muteButton, centreOf (p.muteButton));
              return &p.muteButton;
          },
          returnKey },
        { "information button", false, false, pressed (&BackgroundComponent::infoButton), returnKey },
        { "Bilibili link", false, false, pressed (&BackgroundComponent::bilibiliButton), returnKey },
        { "Xiaohongshu link", false, false, pressed (&BackgroundComponent::xiaohongshuButton), returnKey },
        { "Douyin link", false, false, pressed (&BackgroundComponent::douyinButton), returnKey },
        { "gain slider", false, false, clicked (&BackgroundComponent::gainSlider), rightKey },
        { "noise-reduction slider", false, false, clicked (&BackgroundComponent::noiseSlider), rightKey },
        { "depth slider", false, false, clicked (&BackgroundComponent::reverbDepthSlider), rightKey },
        { "time slider", false, false, clicked (&BackgroundComponent::reverbTimeSlider), rightKey },
        { "language box", true, false,
          [] (Test& t, BackgroundComponent& p) -> juce::Component*
          {
              auto* box = languageBoxOf (p);
              if (box != nullptr)
                  t.focusTheLanguageBox (*box);
              return box;
          },
          downKey },
        // Its left end, where no text lies over it.
        { "factory-reset button", true, false,
          [] (Test& t, BackgroundComponent& p) -> juce::Component*
          {
              auto* c = childOf (p.infoPanel, [] (juce::Component* c)
                                 { return dynamic_cast<juce::ImageButton*> (c) != nullptr && c->getY() == 200; });
              if (c != nullptr)
                  t.pressAndLetGoAway (*c, { 10, 14 });
              return c;
          },
          returnKey },
        // Shift+Tab from the leftmost of the window's own buttons goes round to the last control of the
        // panel; the keys that follow are harmless to the button itself (it asks a window manager to
        // minimise the window, and there is none).
        { "the window's minimise button, then Shift+Tab", false, true,
          [] (Test& t, BackgroundComponent&) -> juce::Component*
          {
              const auto buttons = t.titleBandButtons();
              if (buttons.empty())
                  return nullptr;
              auto* minimise = buttons.front();
              t.pressAndLetGoAway (*minimise, centreOf (*minimise));
              return minimise;
          },
          std::nullopt },
    };

    const std::pair<Return, const char*> returns[] = {
        { Return::keptIt, "the window kept the input focus" },
        { Return::byAPressFirst, "back by a press on the masked panel" },
        { Return::byTheWindowManagerFirst, "back by the window manager, then a press on the masked panel" },
    };

    for (const auto& [way, wayName] : returns)
        for (const auto& holder : holders)
        {
            SCOPED_TRACE (std::string (holder.name) + ", " + wayName);
            auto& p = openWindow();
            if (holder.infoPanelOpen)
            {
                click (p.infoButton, centreOf (p.infoButton));
                ASSERT_TRUE (p.infoPanelShown);
            }
            auto* focused = holder.focus (*this, p);
            ASSERT_NE (focused, nullptr) << "the control was not found";
            ASSERT_TRUE (runMessageLoopUntil ([&] { return focused->hasKeyboardFocus (false); }, 3000))
                << "the press did not give the control the focus";
            ASSERT_TRUE (runMessageLoopUntil ([&] { return p.gainDeque->empty() && p.noiseDeque->empty(); }));
            ASSERT_TRUE (pacerTickedTwice());
            const auto before = PanelState::of (p);

            if (way != Return::keptIt)
            {
                ASSERT_TRUE (takesTheInputFocus (other)) << "the other window never got the input focus";
                ASSERT_TRUE (runMessageLoopUntil ([&] { return !window->hasKeyboardFocus (true); }))
                    << "the framework never saw the window lose the input focus";
            }
            ASSERT_TRUE (maskShowsWithoutTheMicrophone (p));
            ASSERT_TRUE (panelPaintedTwice());
            if (way != Return::keptIt)
            {
                EXPECT_TRUE (other.hasTheInputFocus()) << "the mask took the input focus from the other window";
            }

            const juce::Point<int> onTheMask (300, 600);
            if (way == Return::byAPressFirst)
            {
                // The press focuses the window at once; the FocusIn it causes is read afterwards.
                click (p.noDeviceMask, onTheMask);
                ASSERT_TRUE (runMessageLoopUntil ([&] { return focused->hasKeyboardFocus (false); }, 3000))
                    << "the window's FocusIn never gave the control the focus back; it rests on " << focusedName();
            }
            else if (way == Return::byTheWindowManagerFirst)
            {
                ASSERT_TRUE (focusWindow());
                ASSERT_TRUE (runMessageLoopUntil ([&] { return focused->hasKeyboardFocus (false); }, 3000))
                    << "the window's FocusIn never gave the control the focus back; it rests on " << focusedName();
                click (p.noDeviceMask, onTheMask);
            }
            // Else the control still has it: the keys meet it first, as they would with no mask.
            ASSERT_TRUE (focused->hasKeyboardFocus (false)) << "the keys would prove nothing: " << focusedName();

            auto typed = keysBeneath();
            if (holder.outsideThePanel)
            {
                // Tab would go on to the close button, where Return closes the window.
                typed.erase (std::remove (typed.begin(), typed.end(), tab), typed.end());
                typed.insert (typed.begin(), shiftTab);
            }
            expectNoInputReachesThePanel (p, before, typed);

            // Back: the mask goes, and the keyboard works the panel as before: the control that had the
            // keyboard focus has it still, and its key acts on it.
            model().setParameter (group::microphone, param::gain, 1638); // reads back as 40
            ASSERT_TRUE (maskGoesWithTheMicrophoneBack (p));
            ASSERT_TRUE (runMessageLoopUntil ([&] { return p.gainValueLabel.getText() == "40"; }));
            if (holder.acts)
            {
                const auto backState = PanelState::of (p);
                const auto launchesBefore = browser.launches();
                typeKey (*holder.acts);
                // A button clicks a moment after its key.
                EXPECT_TRUE (runMessageLoopUntil (
                    [&] { return PanelState::of (p) != backState || browser.launches() > launchesBefore; }, 3000))
                    << "the key did not act on the control that had the focus";
                if (p.muted != backState.muted)
                {
                    // Unmuted again: the gain's step below must go out.
                    typeKey (*holder.acts);
                    ASSERT_TRUE (runMessageLoopUntil ([&] { return p.muted == backState.muted; }, 3000));
                }
                ASSERT_TRUE (runMessageLoopUntil ([&] { return p.infoPanel.getResetRequested() == 0; }));
            }

            // A control clicked, and the keys work: the gain slider steps, and the step reaches the device.
            if (p.infoPanelShown)
            {
                // A click beside the information panel closes it first.
                click (p.clickCatcher, { 200, 600 });
                ASSERT_FALSE (p.infoPanelShown);
            }
            clickTheThumb (p.gainSlider);
            ASSERT_TRUE (p.gainSlider.hasKeyboardFocus (false));
            const int clickedGain = (int)p.gainSlider.getValue();
            typeKey (juce::KeyPress (juce::KeyPress::rightKey));
            EXPECT_EQ (p.gainValueLabel.getText(), juce::String (clickedGain + 1));
            ASSERT_TRUE (runMessageLoopUntil ([&] { return p.gainDeque->empty(); }));
            EXPECT_EQ (model().parameter (group::microphone, param::gain), (clickedGain + 1) * 4096 / 100);

            // The mask's next showing holds as the first did.
            ASSERT_TRUE (pacerTickedTwice());
            const auto beforeSecond = PanelState::of (p);
            ASSERT_TRUE (maskShowsWithoutTheMicrophone (p));
            ASSERT_TRUE (p.gainSlider.hasKeyboardFocus (false)) << "the keys would prove nothing: " << focusedName();
            {
                SCOPED_TRACE ("the mask's second showing");
                expectNoInputReachesThePanel (p, beforeSecond, keysBeneath());
            }
        }
}

TEST_F (NoDeviceMaskKeyboardTest, AnInformationPanelFirstOpenedAfterTheMaskLiesUnderItAndIsAsTheUserLeftItWhenItGoes)
{
    auto& p = openWindow();
    // The mask becomes one of the panel's children first; the microphone comes back.
    ASSERT_TRUE (maskShowsWithoutTheMicrophone (p));
    ASSERT_TRUE (maskGoesWithTheMicrophoneBack (p));

    // Then the information panel is opened for the first time, and its language box holds the focus.
    click (p.infoButton, centreOf (p.infoButton));
    ASSERT_TRUE (p.infoPanelShown);
    auto* box = languageBoxOf (p);
    auto* resetText = resetTextOf (p);
    ASSERT_NE (box, nullptr);
    ASSERT_NE (resetText, nullptr);
    focusTheLanguageBox (*box);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return box->hasKeyboardFocus (false); }, 3000));
    ASSERT_TRUE (pacerTickedTwice());
    const auto before = PanelState::of (p);

    ASSERT_TRUE (maskShowsWithoutTheMicrophone (p));
    ASSERT_TRUE (panelPaintedTwice());

    // The mask covers the information panel: its white texts show dark through it, the 80 % of dark
    // grey (30) over white giving 75.
    const auto area = p.infoPanel.getBounds();
    const auto shot = p.createComponentSnapshot (area);
    int brightest = 0;
    for (int y = 0; y < shot.getHeight(); ++y)
        for (int x = 0; x < shot.getWidth(); ++x)
        {
            const auto pixel = shot.getPixelAt (x, y);
            brightest = std::max ({ brightest, (int)pixel.getRed(), (int)pixel.getGreen(), (int)pixel.getBlue() });
        }
    EXPECT_LE (brightest, 80) << "the information panel shows above the mask";
    EXPECT_GE (brightest, 70) << "the white texts do not show through the mask";

    // Clicks on the reset text and on the language box, and the keys, change nothing.
    watchFromHere();
    click (*resetText, centreOf (*resetText));
    click (*box, { 20, 12 });
    typeAndTurnTheWheel (p, keysBeneath());
    expectNothingReachedThePanel (p, before);

    // Back: the information panel is open as it was, and it works: the language box takes its key,
    // and a press on the reset text restores the factory settings.
    ASSERT_TRUE (maskGoesWithTheMicrophoneBack (p));
    EXPECT_TRUE (p.infoPanelShown);
    EXPECT_TRUE (p.infoPanel.isShowing());
    EXPECT_TRUE (p.clickCatcher.isShowing());
    ASSERT_TRUE (box->hasKeyboardFocus (false)) << focusedName();
    typeKey (juce::KeyPress (juce::KeyPress::downKey));
    EXPECT_EQ (p.infoPanel.getLanguageId(), 2);
    model().setParameter (group::microphone, param::gain, 1638);
    model().clearRecord();
    click (*resetText, centreOf (*resetText));
    ASSERT_TRUE (runMessageLoopUntil ([&] { return model().parameter (group::microphone, param::gain) == 2662; }))
        << "the factory reset never reached the device";
    ASSERT_TRUE (runMessageLoopUntil ([&] { return p.gainValueLabel.getText() == "65"; }));
}

TEST_F (NoDeviceMaskKeyboardTest, AMenuOpenWhenTheMicrophoneGoesClosesAndTakesNothingFromAnotherWindow)
{
    OtherWindow other;
    ASSERT_TRUE (other.isOpen());

    // The user goes to another window after the mask came, or before it, in which case the mask may
    // come before the window has read that it lost the input focus.
    for (const bool elsewhereFirst : { false, true })
    {
        SCOPED_TRACE (elsewhereFirst ? "to another window, then the mask" : "the mask, then to another window");
        auto& p = openWindow();
        click (p.infoButton, centreOf (p.infoButton));
        auto* box = languageBoxOf (p);
        ASSERT_NE (box, nullptr);
        click (*box, { 20, 12 });
        ASSERT_TRUE (runMessageLoopUntil ([&] { return aMenuShows(); }, 5000))
            << "the language box's menu never opened";
        ASSERT_TRUE (pacerTickedTwice());
        const auto before = PanelState::of (p);

        auto printed = std::make_unique<StdoutCapture>();
        bool otherFocused = false, keptTheFocus = true, masked = false;
        if (elsewhereFirst)
        {
            // At once, the message loop not running: the mask comes in the next paint, before the
            // window has read its loss of the input focus.
            otherFocused = other.requestTheInputFocus();
            microphone().vanish();
            p.pollDevice();
            juce::Image canvas (juce::Image::ARGB, 1, 1, true);
            juce::Graphics g (canvas);
            p.paint (g);
            masked = p.heartbeat == -1 && p.noDeviceMask.isShowing();
        }
        else
        {
            masked = maskShowsWithoutTheMicrophone (p);
            otherFocused = takesTheInputFocus (other);
        }
        const bool menuClosed = masked && runMessageLoopUntil ([&] { return !aMenuShows(); }, 3000);

        // The user stays in the other window while the framework finishes with the menu and the
        // heartbeat polls the unplugged device on.
        const auto refusedBefore = model().refusedReports().size();
        const bool polled = runMessageLoopUntil (
            [&]
            {
                keptTheFocus = keptTheFocus && other.hasTheInputFocus();
                return model().refusedReports().size() >= refusedBefore + 10;
            });
        const auto printedText = printed->text();
        printed = nullptr;

        ASSERT_TRUE (masked);
        EXPECT_TRUE (menuClosed) << "the menu stayed open under the mask";
        ASSERT_TRUE (otherFocused);
        ASSERT_TRUE (polled) << "the heartbeat stopped";
        EXPECT_TRUE (keptTheFocus && other.hasTheInputFocus())
            << "the window took the input focus from the other window";
        EXPECT_FALSE (aMenuShows());
        EXPECT_EQ (PanelState::of (p), before);
        for (const auto& report : model().refusedReports())
            EXPECT_TRUE (wire::isPoll (report)) << "a write other than a poll was tried: " << wire::describe (report);
        EXPECT_EQ (printedText.find ('\a'), std::string::npos) << "the window beeped";

        // Back in the window, the language box has the keyboard focus again, and no key reaches it.
        // First the pointer comes over the window: the framework reads an X event only when its
        // connection brings a new one, and so reads the loss of the input focus before the window
        // is focused again.
        juce::Desktop::setMousePosition (window->getScreenBounds().getCentre());
        ASSERT_TRUE (runMessageLoopUntil ([] { return !juce::Process::isForegroundProcess(); }))
            << "the framework never read that the window lost the input focus";
        ASSERT_TRUE (focusWindow());
        ASSERT_TRUE (runMessageLoopUntil ([&] { return box->hasKeyboardFocus (false); }, 3000)) << focusedName();
        expectNoInputReachesThePanel (p, before, keysBeneath());
    }
}

TEST_F (NoDeviceMaskKeyboardTest, MinimisedAndRestoredUnderTheMaskTheWindowTakesNoInputAndItsTitleBandWorks)
{
    MinimisingWindowManager windowManager;
    ASSERT_TRUE (windowManager.isOpen());
    auto& p = openWindow();
    clickTheThumb (p.gainSlider);
    ASSERT_TRUE (p.gainSlider.hasKeyboardFocus (false));
    ASSERT_TRUE (runMessageLoopUntil ([&] { return p.gainDeque->empty(); }));
    ASSERT_TRUE (pacerTickedTwice());
    const auto before = PanelState::of (p);
    ASSERT_TRUE (maskShowsWithoutTheMicrophone (p));

    // Minimised by the window manager, the window paints on; restored, focused again, the gain slider
    // has the keyboard focus back, and no key reaches it.
    {
        VisibilityNotices notices (*window);
        windowManager.minimise (nativeWindow());
        ASSERT_TRUE (runMessageLoopUntil ([&] { return notices.showing == std::vector<bool>{ false }; }))
            << "the framework never noticed the minimisation";
        ASSERT_TRUE (panelPaintedTwice()) << "the window did not paint while minimised";
        ASSERT_TRUE (windowManager.restore (nativeWindow())) << "the restored window never got the input focus";
        ASSERT_TRUE (runMessageLoopUntil (
            [&] {
                return notices.showing == std::vector<bool>{ false, true };
            }))
            << "the framework never noticed the restoration";
    }
    ASSERT_TRUE (runMessageLoopUntil ([&] { return p.gainSlider.hasKeyboardFocus (false); }, 3000)) << focusedName();
    expectNoInputReachesThePanel (p, before, keysBeneath());

    // The title band, beside the panel, moves the window under the mask, and the window's own
    // minimise button works.
    const auto from = window->getScreenPosition();
    // The pointer where a hand holds it on the screen, however the window has moved meanwhile (a
    // window being dragged follows the pointer itself).
    const auto pointer = [&] (juce::Point<int> offset, bool down)
    {
        const auto at = from + juce::Point<int> (300, 30) + offset;
        juce::Desktop::setMousePosition (at);
        mouse (*window, window->getLocalPoint (nullptr, at), down);
    };
    pointer ({}, false);
    pointer ({}, true);
    pointer ({ 10, 5 }, true);
    pointer ({ 20, 10 }, true);
    pointer ({ 20, 10 }, false);
    EXPECT_EQ (window->getScreenPosition(), from + juce::Point<int> (20, 10))
        << "the title band did not move the window";

    const auto buttons = titleBandButtons();
    ASSERT_EQ (buttons.size(), 2u);
    auto& minimise = *buttons.front();
    click (minimise, centreOf (minimise));
    // The request waits in the window's own connection until that next talks to the server.
    window->getPeer()->isFocused();
    EXPECT_TRUE (windowManager.heardARequestToMinimise (nativeWindow()))
        << "the minimise button did not ask to minimise the window";
}

TEST_F (NoDeviceMaskKeyboardTest, BlockedInputIsDroppedSilentlyWithoutRaisingTheWindow)
{
    OtherWindow other;
    ASSERT_TRUE (other.isOpen());
    auto& p = openWindow();
    const auto buttons = titleBandButtons();
    ASSERT_EQ (buttons.size(), 2u);
    auto& minimise = *buttons.front();
    pressAndLetGoAway (minimise, centreOf (minimise));
    ASSERT_TRUE (minimise.hasKeyboardFocus (false));
    ASSERT_TRUE (pacerTickedTwice());
    const auto before = PanelState::of (p);
    ASSERT_TRUE (maskShowsWithoutTheMicrophone (p));
    ASSERT_TRUE (panelPaintedTwice());

    // The mask's open corner lets a press through to the panel itself, which the mask blocks;
    // Shift+Tab from the minimise button would go round to the last control of the panel, which the
    // mask blocks too.
    const juce::Point<int> corner (1, 1);
    ASSERT_EQ (p.getComponentAt (corner), &p) << "the corner does not reach the panel";
    watchFromHere();
    click (p, corner);
    typeKey (juce::KeyPress (juce::KeyPress::tabKey, juce::ModifierKeys::shiftModifier, 0));
    expectNothingReachedThePanel (p, before);

    // The same press while another window has the input focus leaves it there.
    ASSERT_TRUE (takesTheInputFocus (other));
    ASSERT_TRUE (runMessageLoopUntil ([&] { return !window->hasKeyboardFocus (true); }));
    watchFromHere();
    mouse (p, corner, false);
    mouse (p, corner, true);
    ASSERT_TRUE (pacerTickedTwice());
    EXPECT_TRUE (other.hasTheInputFocus()) << "the press took the input focus from the other window";
    mouse (p, corner, false);
    expectNothingReachedThePanel (p, before);
}

TEST_F (NoDeviceMaskKeyboardTest, TheWindowNeverTakesTheInputFocusFromAnotherWindowNorActsOnKeysWhenItComesBack)
{
    auto& p = openWindow();
    click (p.muteButton, centreOf (p.muteButton));
    click (p.muteButton, centreOf (p.muteButton));
    ASSERT_TRUE (p.muteButton.hasKeyboardFocus (false));

    // Another application's window, on a connection of its own, takes the input focus.
    OtherWindow other;
    ASSERT_TRUE (other.isOpen());
    ASSERT_TRUE (takesTheInputFocus (other)) << "the other window never got the input focus";
    ASSERT_TRUE (runMessageLoopUntil ([&] { return !window->getPeer()->isFocused(); }));

    // The microphone goes and comes back while the user types elsewhere.
    bool keptTheFocus = true;
    const auto watching = [&] (const std::function<bool()>& done)
    {
        return runMessageLoopUntil (
            [&]
            {
                keptTheFocus = keptTheFocus && other.hasTheInputFocus();
                return done();
            });
    };
    microphone().vanish();
    ASSERT_TRUE (watching ([&] { return p.heartbeat == -1 && p.noDeviceMask.isShowing(); }));
    ASSERT_TRUE (pacerTickedTwice());
    EXPECT_TRUE (keptTheFocus && other.hasTheInputFocus()) << "the mask took the input focus from the other window";

    // Focused again, the window hands the focus back to the control that had it, and Return does not
    // reach it.
    ASSERT_TRUE (focusWindow());
    ASSERT_TRUE (runMessageLoopUntil ([&] { return p.muteButton.hasKeyboardFocus (false); }, 3000)) << focusedName();
    const bool mutedBefore = p.muted;
    typeKey (juce::KeyPress (juce::KeyPress::returnKey));
    ASSERT_TRUE (pacerTickedTwice());
    EXPECT_EQ (p.muted, mutedBefore);

    // Elsewhere again, and the microphone back at once: the mask goes in a paint that comes before
    // the window has handled the loss of the input focus (no event has been read since), while the
    // framework still counts the mute button as focused. It goes without taking anything.
    // At once, without running the message loop: the application has not read that it lost it.
    ASSERT_TRUE (other.requestTheInputFocus());
    ASSERT_TRUE (p.muteButton.hasKeyboardFocus (false));
    microphone().comeBack();
    deliverDeviceChange (false);
    p.pollDevice();
    ASSERT_GT (p.heartbeat, 1);
    {
        juce::Image canvas (juce::Image::ARGB, 1, 1, true);
        juce::Graphics g (canvas);
        p.paint (g);
    }
    EXPECT_FALSE (p.noDeviceMask.isVisible());
    EXPECT_TRUE (other.hasTheInputFocus()) << "hiding the mask took the input focus from the other window";
    keptTheFocus = true;
    ASSERT_TRUE (watching ([&] { return p.heartbeat > 1 && !p.noDeviceMask.isVisible(); }));
    ASSERT_TRUE (pacerTickedTwice());
    EXPECT_TRUE (keptTheFocus && other.hasTheInputFocus()) << "the window took the input focus from the other window";

    // Back in the window, the mute button takes Return again.
    ASSERT_TRUE (focusWindow());
    ASSERT_TRUE (runMessageLoopUntil ([&] { return p.muteButton.hasKeyboardFocus (false); }, 3000)) << focusedName();
    typeKey (juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_TRUE (runMessageLoopUntil ([&] { return p.muted != mutedBefore; }, 3000)) << "Return did not mute";
}
