// Reads a window's 32-bit X property into a vector of longs, with Xlib's types made visible
// through JUCE's X headers.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "XWindowProperty.h"

namespace zarvo
{
std::vector<long> windowPropertyItems (::Display* display, ::Window window, Atom property, Atom type, long limit)
{
    std::vector<long> items;
    if (property == None)
        return items;
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    // limit counts 32-bit units, so it is also the most items returned. A property of another type
    // or format leaves the vector empty, and Xlib's buffer is freed whether or not it was used.
    if (XGetWindowProperty (display, window, property, 0, limit, False, type, &actualType, &format, &count, &remaining,
                            &data) == Success &&
        actualType == type && format == 32 && data != nullptr)
    {
        const auto* first = reinterpret_cast<const long*> (data);
        items.assign (first, first + count);
    }
    if (data != nullptr)
        XFree (data);
    return items;
}
} // namespace zarvo
