#include "MaskComponent.h"

#include "BinaryData.h"

MaskComponent::MaskComponent() : juce::Viewport (juce::String())
{
    setSize (620, 675);
    // A viewport wants the keyboard focus; the mask never takes it: keys reach it as the modal
    // component, whatever holds the focus.
    setWantsKeyboardFocus (false);
    // Above the panel's other children, also those the panel adds after the mask.
    setAlwaysOnTop (true);
    maskButton.setWantsKeyboardFocus (false);
    maskButton.setMouseClickGrabsKeyboardFocus (false);
    addAndMakeVisible (maskButton);
}

MaskComponent::~MaskComponent() = default;

void MaskComponent::paint (juce::Graphics&)
{
    juce::Thread::sleep (1);

    // The cache keys the image by the address of its data, so it is decoded only once.
    const auto mask = juce::ImageCache::getFromMemory (BinaryData::mask_png, BinaryData::mask_pngSize);

    // Stretched over the whole button; the overlay colour is fully transparent, so only the 80%
    // opacity darkens what lies beneath. Pixels at or below half alpha (the image's transparent
    // corners) let clicks through. Setting the images repaints the button, so the mask keeps
    // repainting while it is shown.
    const juce::Colour noOverlay (0x00C83636);
    maskButton.setImages (false, true, false, mask, 0.8f, noOverlay, mask, 0.8f, noOverlay, mask, 0.8f, noOverlay,
                          0.5f);
}

void MaskComponent::resized()
{
    // Replaces the viewport's own layout: the button covers more than the whole panel.
    maskButton.setBounds (0, 0, 1000, 1000);
}

bool MaskComponent::keyPressed (const juce::KeyPress&)
{
    // Used up, Tab included: the focus moves nowhere beneath.
    return true;
}

bool MaskComponent::keyStateChanged (bool)
{
    // A button acts on its shortcut keys as their state changes.
    return true;
}

bool MaskComponent::canModalEventBeSentToComponent (const juce::Component* target)
{
    // Exactly what is neither the panel nor inside it: the window, whose title band moves it, and
    // its own minimise and close buttons.
    auto* panel = getParentComponent();
    return panel == nullptr || (target != panel && !panel->isParentOf (target));
}

void MaskComponent::inputAttemptWhenModal()
{
    // A blocked press or Tab is simply dropped. The framework's default would bring the window to
    // the front with the input focus, even from another application, and beep.
}

void MaskComponent::holdInput()
{
    if (isCurrentlyModal (false))
        return;
    closeMenus();
    // Taking no keyboard focus: taking it would pull the input focus away from whatever application
    // the user is typing in.
    enterModalState (false);
}

void MaskComponent::closeMenus()
{
    // Before the mask is modal, a modal component can only be an open menu (the language box's).
    if (getCurrentlyModalComponent() == nullptr)
        return;
    // A menu the window closes itself has the framework give the window the input focus back as it
    // finishes with the menu, if a component of the window still holds the keyboard focus. Where the
    // window has lost the input focus and the framework has not yet read that, it is told now, as it
    // will be once it reads it: the control that had the focus gets it back with the window's.
    if (auto* peer = getPeer(); peer != nullptr && !peer->isFocused())
        peer->handleFocusLoss();
    juce::PopupMenu::dismissAllActiveMenus();
}

void MaskComponent::releaseInput()
{
    if (isCurrentlyModal (false))
        exitModalState (0);
}
