// JUCE's own X connection and its headers.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "WorkArea.h"
#include "XWindowProperty.h"

#include <optional>
#include <vector>

namespace zarvo
{
namespace
{
// A CARDINAL property of the root window.
std::vector<long> rootCardinals (::Display* display, const char* name)
{
    // Four values a desktop; a thousand desktops is more than any window manager keeps.
    return windowPropertyItems (display, DefaultRootWindow (display), XInternAtom (display, name, True), XA_CARDINAL,
                                4096);
}

// The work area of the current desktop in the X server's pixels, if the window manager publishes one.
std::optional<juce::Rectangle<int>> publishedWorkArea()
{
    auto* system = juce::XWindowSystem::getInstanceWithoutCreating();
    if (system == nullptr || system->getDisplay() == nullptr)
        return {};
    ::Display* display = system->getDisplay();
    juce::XWindowSystemUtilities::ScopedXLock lock;

    const auto areas = rootCardinals (display, "_NET_WORKAREA");
    const auto current = rootCardinals (display, "_NET_CURRENT_DESKTOP");
    const auto desktop = current.empty() ? 0ul : (unsigned long)current.front();
    if (desktop >= areas.size() / 4)
        return {};
    const auto* area = areas.data() + desktop * 4;
    return juce::Rectangle<int> ((int)area[0], (int)area[1], (int)area[2], (int)area[3]);
}
} // namespace

juce::Rectangle<int> mainDisplayWorkArea()
{
    const auto& displays = juce::Desktop::getInstance().getDisplays();
    const auto* main = displays.getPrimaryDisplay();
    if (main == nullptr)
        return {};
    if (const auto published = publishedWorkArea())
    {
        const auto within = displays.physicalToLogical (*published, main).getIntersection (main->totalArea);
        if (!within.isEmpty())
            return within;
    }
    return main->userArea;
}

juce::Rectangle<int> centredIn (juce::Rectangle<int> area, int width, int height)
{
    const auto x = width > area.getWidth() ? area.getX() : area.getCentreX() - width / 2;
    const auto y = height > area.getHeight() ? area.getY() : area.getCentreY() - height / 2;
    return { x, y, width, height };
}
} // namespace zarvo
