// Reading a window's 32-bit X property (a list of atoms or of numbers), for the window's X11 side.
// Include it after defining JUCE_GUI_BASICS_INCLUDE_XHEADERS, as its users do, for Xlib's types.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace zarvo
{
// The items of the property of the given type and 32-bit format on the window, at most `limit` of
// them; empty when the window has no such property. Xlib hands 32-bit items over as longs, whatever
// the width of a long. The caller holds JUCE's X lock.
std::vector<long> windowPropertyItems (::Display* display, ::Window window, Atom property, Atom type, long limit);
} // namespace zarvo
