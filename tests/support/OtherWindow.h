// Another application's window, on an X connection of its own: a plain window that can take the
// input focus from the application under test, as a click on it would under a window manager.
#pragma once

struct _XDisplay;

namespace zarvo::test
{
class OtherWindow
{
public:
    // Opens a connection to the display and maps a small window; isOpen() tells whether it could.
    OtherWindow();
    ~OtherWindow();
    OtherWindow (const OtherWindow&) = delete;
    OtherWindow& operator= (const OtherWindow&) = delete;

    bool isOpen() const { return display != nullptr; }

    // Whether the X server gives the input focus to this window now.
    bool hasTheInputFocus() const;
    // Asks for the input focus once the server has mapped the window, and says whether the window
    // has it now; for a wait that runs until it does.
    bool requestTheInputFocus();

private:
    _XDisplay* display;
    unsigned long window = 0;
};

// Asks the X server, on the given connection, to give the window the input focus once it has mapped
// it (it refuses the focus to a window it has not mapped yet), and says whether the window has it
// now; for a wait that runs until it does.
bool requestTheInputFocusFor (_XDisplay* display, unsigned long window);
} // namespace zarvo::test
