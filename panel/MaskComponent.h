// The dark, translucent layer the control panel lays over itself while the microphone does not
// answer: its one button takes every click on the panel but in a small corner at the top left, and
// no control of the panel takes any input beneath it.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A viewport used as a plain container: it views nothing and lays out its own child, so its
// content holder and scroll bars never show. Like every viewport it takes no click on its own
// area; a click is the mask's only where its button takes it.
//
// How it keeps all input from the panel: while it shows it is the framework's modal component
// (holdInput), and then the framework itself keeps every input from whatever it blocks, wherever
// that lies among the panel's children and whichever of them holds the keyboard focus: a key meant
// for a blocked control goes to the mask, which uses it up (Tab included, so the focus moves
// nowhere), and a press, drag or wheel on a blocked control is dropped, with the release of such a
// press (a press held from before the mask came is let go as usual: a slider's drag ends). It
// blocks the panel and everything inside it, the information panel included; the rest of the window
// (its title band, which moves it, and its own minimise and close buttons) stays usable. So it does
// not matter how the keyboard focus came back to a control beneath (the framework gives it back to
// the control that had it whenever the window is focused again): no key reaches it.
//
// The panel's paint calls holdInput every time it shows the mask, so a modal state that the
// framework ended (it ends one whose component it finds not showing, in a minimised window say) is
// taken up again; it closes an open menu first. releaseInput ends it before the mask is hidden. The
// mask never takes the keyboard focus, never raises the window and never beeps. It lies above every
// other child of the panel, those added after it included, so what it covers is what cannot be used.
class MaskComponent : public juce::Viewport
{
public:
    MaskComponent();
    ~MaskComponent() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    bool keyPressed (const juce::KeyPress& key) override;
    bool keyStateChanged (bool isKeyDown) override;
    bool canModalEventBeSentToComponent (const juce::Component* target) override;
    void inputAttemptWhenModal() override;

    // Makes the mask modal unless it is already. Called while it shows.
    void holdInput();
    // Ends its modal state, if it has one. Called before it is hidden.
    void releaseInput();

private:
    // Closes an open menu. A menu is modal too and lies outside the panel: ending while the mask is
    // modal, it would have the framework bring the mask's window to the front with the input focus,
    // even from another application.
    void closeMenus();

    // Shows the mask image and swallows the clicks; it has no listener, so a click does nothing, not
    // even move the keyboard focus.
    juce::ImageButton maskButton{ juce::String() };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MaskComponent)
};
