// The shipped app started where there is no X display to show its window on, as from a text
// console, over SSH without X forwarding or as a service, with the virtual KT-Q7TR plugged in: it
// says why on standard error, in one line, even where standard error is the journal; it ends with
// exit code 1; and it never opens the microphone nor sends it a report.
#include "AppUnderTest.h"
#include "PluggableMicrophone.h"
#include "PollUntil.h"
#include "PrivateMountNamespace.h"
#include "StreamEnds.h"
#include "TestRun.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <memory>
#include <optional>
#include <string>
#include <sys/inotify.h>
#include <unistd.h>
#include <vector>

using namespace zarvo::test;

namespace
{
const std::string lineStart = "ZarvoQ7TR: cannot open the X display ";

// Counts the opens of a file by any process, from the watch's start on.
class OpenWatch
{
public:
    explicit OpenWatch (const std::string& path) : fd (::inotify_init1 (IN_NONBLOCK | IN_CLOEXEC))
    {
        watching = fd >= 0 && ::inotify_add_watch (fd, path.c_str(), IN_OPEN) >= 0;
    }
    ~OpenWatch()
    {
        if (fd >= 0)
            ::close (fd);
    }
    OpenWatch (const OpenWatch&) = delete;
    OpenWatch& operator= (const OpenWatch&) = delete;

    bool ok() const { return watching; }

    // Every open reported so far: the kernel queues the event before the open returns.
    int opens()
    {
        alignas (inotify_event) char buffer[4096];
        for (ssize_t n; (n = ::read (fd, buffer, sizeof buffer)) > 0;)
            for (ssize_t at = 0; at < n;)
            {
                const auto* event = reinterpret_cast<const inotify_event*> (buffer + at);
                count += (event->mask & IN_OPEN) != 0 ? 1 : 0;
                at += (ssize_t)(sizeof (inotify_event) + event->len);
            }
        return count;
    }

private:
    int fd;
    bool watching = false;
    int count = 0;
};

enum class DisplayGiven
{
    unset,
    empty,
    nobodyServes // the display this test was given, with every local server hidden from the app
};

struct Case
{
    const char* name;
    DisplayGiven display;
    bool journal; // standard error a journal stream, else a file
};

std::ostream& operator<< (std::ostream& out, const Case& c)
{
    return out << c.name;
}

class NoDisplay : public ::testing::TestWithParam<Case>
{
protected:
    void SetUp() override
    {
        std::string whyNot;
        ZARVO_REQUIRE (microphone.start (whyNot) ? std::string() : "no virtual microphone: " + whyNot);
    }

    PluggableMicrophone microphone;
};

TEST_P (NoDisplay, SaysSoAndEndsWithCodeOneWithoutTouchingTheMicrophone)
{
    const auto& c = GetParam();
    AppUnderTest::Launch launch;
    launch.appPath = ZARVO_APP_PATH;
    launch.preloadPath = ZARVO_PRELOAD_PATH;
    launch.enumerationControl = microphone.controlFile();

    std::optional<std::string> display;
    std::string expected = lineStart + "(DISPLAY is not set)";
    if (c.display == DisplayGiven::empty)
    {
        display = "";
    }
    else if (c.display == DisplayGiven::nobodyServes)
    {
        const char* given = std::getenv ("DISPLAY");
        display = given != nullptr && *given != '\0' ? given : ":0";
        expected = lineStart + *display;
        // The servers' sockets: their files hidden by an empty directory in this test's mount
        // namespace, their abstract names by its own network namespace.
        ZARVO_PRIVATE_TMPFS ("/tmp/.X11-unix");
        ASSERT_FALSE (displayAvailable()) << *display << " can still be opened";
    }
    launch.environment = { { "DISPLAY", display }, { "JOURNAL_STREAM", std::nullopt } };

    StreamEnds journal;
    if (c.journal)
    {
        ZARVO_PRIVATE_TMPFS ("/run");
        journal = socketConnectedTo ("/run/systemd/journal/stdout");
        ASSERT_TRUE (journal.ok()) << journal.whyNot;
        launch.drainLog = true;
        launch.keepLine = [] (const std::string&) { return true; };
        launch.errorDescriptor = journal.writeEnd.release();
        launch.drainFrom = journal.readEnd.release();
    }

    OpenWatch watch (microphone.devicePath());
    ASSERT_TRUE (watch.ok()) << "cannot watch " << microphone.devicePath();

    AppUnderTest app (launch);
    const auto exitCode = app.waitForExit (30000);
    ASSERT_TRUE (exitCode.has_value()) << "the app did not end by itself; it printed:\n" << app.printed();
    EXPECT_EQ (*exitCode, 1);

    std::vector<std::string> lines;
    if (c.journal)
    {
        EXPECT_TRUE (app.waitForEndOfLog (20000)) << "standard error stayed open after the app ended";
        lines = app.logLines();
    }
    else
    {
        const auto text = app.errorFile().loadFileAsString();
        EXPECT_TRUE (text.endsWith ("\n")) << text;
        lines = { text.trimEnd().toStdString() };
    }
    EXPECT_EQ (lines, std::vector<std::string>{ expected });
    // The opening of the microphone prints on standard output.
    EXPECT_EQ (app.printed(), "");

    EXPECT_EQ (watch.opens(), 0) << "the app opened the microphone";
    EXPECT_TRUE (microphone.model().transfers().empty()) << "the microphone received a report";
    // The watch sees an open: this one.
    ::close (::open (microphone.devicePath().c_str(), O_RDONLY | O_CLOEXEC));
    EXPECT_EQ (watch.opens(), 1);
}

// The case that hides the servers comes last: from then on no display can be opened in this process.
const Case cases[] = {
    { "DisplayUnset", DisplayGiven::unset, false },
    { "DisplayEmpty", DisplayGiven::empty, false },
    { "DisplayUnsetAndStandardErrorTheJournal", DisplayGiven::unset, true },
    { "DisplayThatNobodyServes", DisplayGiven::nobodyServes, false },
};

INSTANTIATE_TEST_SUITE_P (Starts, NoDisplay, ::testing::ValuesIn (cases),
                          [] (const ::testing::TestParamInfo<Case>& info) { return std::string (info.param.name); });
} // namespace
