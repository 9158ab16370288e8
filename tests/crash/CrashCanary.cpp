// Cases that crash on purpose while the process holds the virtual KT-Q7TR open through the real
// transport. They are no test of their own: crash_ends_test.sh runs each through CTest and checks
// that the process ends at once as the crash it is and leaves no mount and no process behind.
#include "CommandFrame.h"
#include "FuseHidrawServer.h"
#include "HidTransport.h"
#include "MicrophoneModel.h"
#include "PollUntil.h"
#include "TestRun.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

using namespace zarvo;
using namespace zarvo::test;

namespace
{
// Whether a process is still there and not yet a zombie.
bool running (int pid)
{
    std::ifstream stat ("/proc/" + std::to_string (pid) + "/stat");
    std::string line;
    if (!std::getline (stat, line))
        return false;
    const auto state = line.rfind (") ");
    return state != std::string::npos && state + 2 < line.size() && line[state + 2] != 'Z' && line[state + 2] != 'X';
}

class CrashWhileHolding : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string whyNot;
        ZARVO_REQUIRE (server.start (whyNot) ? std::string() : "no virtual microphone: " + whyNot);
        device = hid::hid_open_path (server.path().c_str());
        ASSERT_NE (device, nullptr);
    }

    void TearDown() override { hid::hid_close (device); }

    // The line just before the crash: a case that failed or ended before it never writes it.
    static void crashing (const char* how)
    {
        std::fprintf (stderr, "crash canary: %s with the virtual microphone open\n", how);
    }

    MicrophoneModel model;
    FuseHidrawServer server{ model };
    hid::hid_device* device = nullptr;
};

TEST_F (CrashWhileHolding, Abort)
{
    crashing ("abort");
    std::abort();
}

TEST_F (CrashWhileHolding, NullWrite)
{
    volatile int* volatile target = nullptr;
    crashing ("write through a null pointer");
    *target = 1;
}

// The server takes the report and holds its answer back, so the sending thread waits in the kernel
// for an answer that the dying process can no longer give.
TEST_F (CrashWhileHolding, AbortWithTransferInFlight)
{
    model.setAnswerDelay (std::chrono::minutes (1));
    std::thread sender (
        [this]
        {
            ReportBuffer report{};
            buildDeviceInfoQuery (report);
            hid::hid_send_feature_report (device, report.data(), reportLength);
        });
    sender.detach();
    ASSERT_TRUE (sleepUntil ([this] { return !model.receivedReports().empty(); }))
        << "the virtual microphone never received the report";
    crashing ("abort with a transfer in flight");
    std::abort();
}

// With its watchdog gone, nothing but the process itself can end its exit. Its mount, served by
// nobody, is left to the next virtual microphone's start (StartAfterACrash).
TEST_F (CrashWhileHolding, AbortWithoutWatchdog)
{
    const int watchdog = server.watchdogProcess();
    ASSERT_GT (watchdog, 0);
    ASSERT_EQ (::kill (watchdog, SIGKILL), 0);
    ASSERT_TRUE (sleepUntil ([watchdog] { return !running (watchdog); })) << "the watchdog outlived its kill";
    crashing ("abort without a watchdog");
    std::abort();
}

// No crash: the start of a virtual microphone after AbortWithoutWatchdog, which removes the mount
// that crash left.
TEST_F (CrashWhileHolding, StartAfterACrash) {}

// Only the sanitized build's guard runs it: without AddressSanitizer the write goes unnoticed.
TEST_F (CrashWhileHolding, HeapUseAfterFree)
{
    volatile int* volatile freed = new int (1);
    delete freed;
    crashing ("heap use after free");
    *freed = 2;
}
} // namespace
