// The window's fixed size as an X window manager is told it: size hints with minimum = maximum, so
// that it offers neither maximise nor resize (by request, key or pointer), and the way out of the
// full-screen state that some window managers impose whatever the hints say.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace zarvo
{
// Declares the window's size, in the X window's own pixels, as its minimum and maximum size
// (WM_NORMAL_HINTS) where JUCE's last move of the window has replaced the hints with its own; and
// asks the window manager to take the window out of the full-screen state where it finds itself in
// it, or at another size than the one it declared. Call it after each move and resize: JUCE writes
// the hints anew on every move it makes. Does nothing for a window that is not on the desktop.
void keepFixedSize (juce::Component& window);
} // namespace zarvo
