// Where the window stands at start: centred in the main display's work area, the part of the
// display that the window manager leaves free of panels and docks.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace zarvo
{
// The main display's work area in JUCE's coordinates: the window manager's work area for the
// current desktop (_NET_WORKAREA, _NET_CURRENT_DESKTOP) within the main display; the display's own
// area where no window manager publishes one, or where the two do not meet.
juce::Rectangle<int> mainDisplayWorkArea();

// A window of this size centred in the area, as juce::Component::centreWithSize centres one; where
// it is taller (or wider) than the area, its top (or left) edge on the area's, so that its title
// band lies within the area and within reach of the pointer.
juce::Rectangle<int> centredIn (juce::Rectangle<int> area, int width, int height);
} // namespace zarvo
