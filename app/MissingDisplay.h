// Start-up without an X display (a text console, SSH without X forwarding, a service): the app says
// so and starts nothing, rather than fail inside the window's construction.
#pragma once

namespace zarvo
{
// True when there is no X display to show the window on; then the line that says why has been
// written straight to file descriptor 2 ("ZarvoQ7TR: cannot open the X display (DISPLAY is not set)",
// or "ZarvoQ7TR: cannot open the X display " and the value of DISPLAY). Written past std::cerr,
// which drops everything where standard error is the journal: a service without a display writes
// just there. Opens JUCE's X connection (juce::Desktop) only where DISPLAY names a display: JUCE
// would fall back to ":0.0" without it.
bool reportMissingDisplay();
} // namespace zarvo
