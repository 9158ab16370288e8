/*
 * Decides at start-up whether an X display is there to show the window on, and when it is not,
 * writes one line saying why straight to descriptor 2, unbuffered.
 */
#include "MissingDisplay.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace zarvo
{
namespace
{
void writeToStandardError (const std::string& line)
{
    const auto text = line + "\n";
    // write may take only part of the text, so the loop resumes where it stopped; it retries a
    // call interrupted by a signal and gives up on any other error or a zero return.
    for (size_t written = 0; written < text.size();)
    {
        const auto n = ::write (2, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        written += (size_t)n;
    }
}
} // namespace

bool reportMissingDisplay()
{
    const std::string prefix = "ZarvoQ7TR: cannot open the X display ";
    const char* name = std::getenv ("DISPLAY");
    if (name == nullptr || *name == '\0')
    {
        writeToStandardError (prefix + "(DISPLAY is not set)");
        return true;
    }
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
    {
        writeToStandardError (prefix + name);
        return true;
    }
    return false;
}
} // namespace zarvo
