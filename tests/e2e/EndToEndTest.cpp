// The shipped executable against the virtual KT-Q7TR, driven as a person would: one session of the
// real ZarvoQ7TR, started from the build on an X server of its own, in a private network namespace,
// finding the microphone through its own start-up. Every step clicks or drags with the real pointer
// where a person would, at a hand's pace, then looks at what reached the device, at the log lines
// and at the pixels of a screenshot. Waiting is always for something to appear, within generous
// bounds; no assertion rests on how long anything took.
#include "AppUnderTest.h"
#include "OtherWindow.h"
#include "PanelGeometry.h"
#include "PluggableMicrophone.h"
#include "PollUntil.h"
#include "RecordingXdgOpen.h"
#include "UdevEventInjector.h"
#include "Wire.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <dirent.h>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace zarvo::test;

namespace
{
using namespace wire;

// The state read back, then each switch sent once more as the device holds it.
Reports synchronisation (int muted, int noiseOn, int reverbOn)
{
    return Reports{ infoQuery, query (microphoneGroup), query (noiseGroup), query (reverbGroup) } +
           sent (setFrame (microphoneGroup, 1, muted)) + sent (setFrame (noiseGroup, 0, noiseOn)) +
           sent (setFrame (reverbGroup, 0, reverbOn));
}

const Reports startupCommand = sent (setFrame (microphoneGroup, 0, 1));

// ---- pictures. Panel coordinates; every colour is the one the artwork or the code gives it.

const juce::Colour orange (255, 171, 33); // knobs and the track of an enabled slider
const juce::Colour disabledTrack (127, 127, 127);
const juce::Colour switchBar (50, 50, 50); // the switch's background, where the knob is not
const juce::Colour cover (255, 255, 255);  // a dark meter segment
const juce::Colour greenSegment (30, 255, 0);
const juce::Colour orangeSegment (255, 143, 31);
const juce::Colour redSegment (255, 0, 0);
const juce::Colour unmutedDisc (255, 255, 255);
const juce::Colour unmutedDiscUnderPointer (216, 216, 216);
const juce::Colour mutedDisc (255, 0, 0);
const juce::Colour menuHighlight (0, 120, 215);

// What shows through the mask and the click catcher: their dark grey (30) at 80 %.
juce::Colour underDarkLayer (juce::Colour colour)
{
    const auto mix = [] (juce::uint8 channel) { return (juce::uint8)juce::roundToInt (0.2 * channel + 0.8 * 30); };
    return juce::Colour (mix (colour.getRed()), mix (colour.getGreen()), mix (colour.getBlue()));
}

bool near (juce::Colour actual, juce::Colour wanted, int tolerance = 4)
{
    return std::abs (actual.getRed() - wanted.getRed()) <= tolerance &&
           std::abs (actual.getGreen() - wanted.getGreen()) <= tolerance &&
           std::abs (actual.getBlue() - wanted.getBlue()) <= tolerance;
}

bool pixelIs (const juce::Image& shot, juce::Point<int> at, juce::Colour wanted, int tolerance = 4)
{
    return near (shot.getPixelAt (at.x, at.y), wanted, tolerance);
}

// The gain slider's value in device units, and the value whose units those are (-1 for none).
int gainUnits (int value)
{
    return value * 4096 / 100;
}

int gainValueOf (int units)
{
    for (int value = 0; value <= 100; ++value)
        if (gainUnits (value) == units)
            return value;
    return -1;
}

constexpr int noiseSliderY = 308, depthSliderY = 433, timeSliderY = 502;

// The orange track reaches the thumb: orange a little before the value, not a little after it.
bool sliderShows (const juce::Image& shot, int y, int value)
{
    return (value < 3 || pixelIs (shot, { sliderX (value) - 9, y }, orange)) &&
           (value > 97 || !pixelIs (shot, { sliderX (value) + 9, y }, orange, 40));
}

// The knob is 50 pixels wide, at x 405 (off) or 455 (on); probed beside the ON and OFF texts.
bool knobAt (const juce::Image& shot, int y, int knobX)
{
    const int other = knobX == 455 ? 405 : 455;
    return pixelIs (shot, { knobX + 8, y }, orange, 6) && pixelIs (shot, { other + 8, y }, switchBar, 6);
}

constexpr int noiseSwitchY = 265, reverbSwitchY = 382;

juce::Point<int> segmentPoint (int i)
{
    return { 110 + 19 * i, 104 };
}

juce::Colour segmentColour (int i)
{
    return i < 18 ? greenSegment : (i < 22 ? orangeSegment : redSegment);
}

// Segments 0 to lit-1 in their colours, the rest dark.
bool meterShows (const juce::Image& shot, int lit)
{
    for (int i = 0; i < 24; ++i)
        if (!pixelIs (shot, segmentPoint (i), i < lit ? segmentColour (i) : cover))
            return false;
    return true;
}

const juce::Point<int> mutePoint (50, 98);          // on the button's disc, beside its microphone glyph
const juce::Point<int> openPanelProbe (150, gainY); // the gain track, orange unless a layer covers it

bool maskCovers (const juce::Image& shot)
{
    return pixelIs (shot, openPanelProbe, underDarkLayer (orange)) &&
           pixelIs (shot, segmentPoint (0), underDarkLayer (cover));
}

// Pixels brighter than the dark backdrop in an area: the drawn glyphs of a text or an icon.
std::vector<bool> inkOf (const juce::Image& shot, juce::Rectangle<int> area)
{
    std::vector<bool> ink;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto pixel = shot.getPixelAt (x, y);
            ink.push_back (std::max ({ pixel.getRed(), pixel.getGreen(), pixel.getBlue() }) > 50);
        }
    return ink;
}

int inkCount (const juce::Image& shot, juce::Rectangle<int> area)
{
    const auto ink = inkOf (shot, area);
    return (int)std::count (ink.begin(), ink.end(), true);
}

int differingPixels (const std::vector<bool>& a, const std::vector<bool>& b)
{
    int count = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        count += a[i] != b[i] ? 1 : 0;
    return count;
}

int differingPixels (const juce::Image& a, const juce::Image& b)
{
    int count = 0;
    for (int y = 0; y < a.getHeight() && y < b.getHeight(); ++y)
        for (int x = 0; x < a.getWidth() && x < b.getWidth(); ++x)
            count += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
    return count;
}

const juce::Rectangle<int> statusArea (400, 638, 220, 50);
// Link buttons: the English row shows Facebook second, the Chinese row Douyin third.
const juce::Rectangle<int> facebookArea (66, 658, 14, 20);
const juce::Rectangle<int> douyinArea (128, 658, 14, 20);

bool linkButtonsAreEnglish (const juce::Image& shot)
{
    return inkCount (shot, facebookArea) > 15 && inkCount (shot, douyinArea) == 0;
}

// ---- what the application prints on standard output while it opens the microphone

std::string openingPrinted (const std::string& path)
{
    const std::string dump = "a5 5a 00 00 00 16 00 00 00 00 00 00 00 00 00 00 \n\n";
    return "Device Found\n  type: ff01 0009\n  path: " + path +
           "\n  serial_number: Q7TR00000001\n  Manufacturer: Zarvo\n  Product:      KT-Q7TR\n"
           "  Release:      100\n  Interface:    0\n  Usage Page:   ff00\n  Usage:       0001\n\n"
           "Path: " +
           path +
           "\nManufacturer String: Zarvo\nProduct String: KT-Q7TR\nSerial Number String: (81) Q7TR00000001\n"
           "Unable to read indexed string 1\nIndexed String 1: \nSet Report 258.\nGet Report 1:258\n" +
           dump + "Get Report 2:258\n" + dump;
}

// The lines the walk of the enumeration writes, the virtual microphone being its only entry.
const std::vector<std::string> walkLines = {
    "hid_register_device_notification run",      "hid_register_device_notification end",
    "hid_register_device_notification run65280", "hid_register_device_notification run1",
    "hid_register_device_notification run65281", "hid_register_device_notification run9",
};

// The synchronisation's line: element 0 carries no device value, so only the rest is compared.
std::string statusElements (const std::string& line)
{
    const auto blank = line.find (' ');
    return blank == std::string::npos ? std::string() : line.substr (blank + 1);
}

// Processes whose environment names this control file: the app and anything it left behind.
std::vector<std::string> processesUsing (const std::string& controlFile)
{
    std::vector<std::string> found;
    const std::string marker = "ZARVO_E2E_ENUMERATION=" + controlFile;
    if (DIR* proc = ::opendir ("/proc"))
    {
        while (const dirent* entry = ::readdir (proc))
        {
            const std::string name = entry->d_name;
            if (name.find_first_not_of ("0123456789") != std::string::npos)
                continue;
            std::ifstream environment ("/proc/" + name + "/environ", std::ios::binary);
            for (std::string variable; std::getline (environment, variable, '\0');)
                if (variable == marker)
                    found.push_back (name);
        }
        ::closedir (proc);
    }
    return found;
}

class EndToEnd : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ZARVO_REQUIRE (readyForTheApp (microphone));
        ASSERT_TRUE (browser.isReady()) << "the recording xdg-open could not be put first on PATH";
        mountDirectory = juce::File (microphone.devicePath()).getParentDirectory().getFullPathName().toStdString();

        AppUnderTest::Launch launch;
        launch.appPath = ZARVO_APP_PATH;
        launch.preloadPath = ZARVO_PRELOAD_PATH;
        launch.enumerationControl = microphone.controlFile();
        app = std::make_unique<AppUnderTest> (launch);
        if (!app->findWindow (20000))
            FAIL() << app->whyNoWindow() << "\nand logged:\n"
                   << app->errorFile().loadFileAsString().substring (0, 4000);
    }

    void TearDown() override
    {
        if (!HasFailure() || app == nullptr)
            return;
        keepScreenshot (app->lastShot(), "end-to-end-failure");
        keepScreenshot (app->lastShot (AppUnderTest::Shot::screen), "end-to-end-failure-screen");
        const auto& lines = app->logLines();
        std::string last;
        for (size_t i = lines.size() > 40 ? lines.size() - 40 : 0; i < lines.size(); ++i)
            last += "\n  " + lines[i];
        const auto exitCode = app->waitForExit (0);
        std::cout << "The application " << (exitCode ? "ended with " + std::to_string (*exitCode) : "still runs")
                  << "; its last log lines:" << last << std::endl;
    }

    // ---- waiting

    Reports reports() { return microphone.model().receivedReports(); }
    size_t reportMark() { return reports().size(); }

    Reports reportsSince (size_t mark)
    {
        const auto all = reports();
        return mark < all.size() ? Reports (all.begin() + (long)mark, all.end()) : Reports();
    }

    Reports commandsSince (size_t mark)
    {
        Reports commands;
        for (auto& bytes : reportsSince (mark))
            if (!isPoll (bytes))
                commands.push_back (std::move (bytes));
        return commands;
    }

    // Waits until the reports after the mark, polls left out, begin with `expected`.
    bool waitForCommands (size_t mark, const Reports& expected, int timeoutMs = 10000)
    {
        Reports commands;
        return sleepUntil (
                   [&]
                   {
                       commands = commandsSince (mark);
                       return commands.size() >= expected.size();
                   },
                   timeoutMs, 50) &&
               Reports (commands.begin(), commands.begin() + (long)expected.size()) == expected;
    }

    // Waits until `count` commands that match have come after the mark; returns every command
    // after the mark (polls left out) up to and including the last of them.
    Reports waitForCountOf (size_t mark, size_t count, const std::function<bool (const Bytes&)>& matches,
                            int timeoutMs = 10000)
    {
        Reports commands;
        sleepUntil (
            [&]
            {
                commands = commandsSince (mark);
                size_t seen = 0;
                for (size_t i = 0; i < commands.size(); ++i)
                    if (matches (commands[i]) && ++seen == count)
                    {
                        // The query that follows the last frame.
                        commands.resize (std::min (commands.size(), i + 2));
                        return commands.size() == i + 2;
                    }
                return false;
            },
            timeoutMs, 50);
        return commands;
    }

    // Waits until `first` appears after the mark and returns the reports from it on, at least
    // `count` of them.
    Reports waitForSequence (size_t mark, const Bytes& first, size_t count, int timeoutMs = 10000)
    {
        Reports sequence;
        sleepUntil (
            [&]
            {
                const auto since = reportsSince (mark);
                const auto start = std::find (since.begin(), since.end(), first);
                if (start == since.end() || (size_t)(since.end() - start) < count)
                    return false;
                sequence.assign (start, start + (long)count);
                return true;
            },
            timeoutMs, 50);
        return sequence;
    }

    std::string expectLine (const std::string& line, size_t from, bool prefix = false)
    {
        const auto at = app->waitForLine (line, from, 10000, prefix);
        EXPECT_TRUE (at.has_value()) << "no log line " << (prefix ? "starting with " : "") << "\"" << line << "\"";
        return at ? app->logLines()[*at] : std::string();
    }

    // Each line in this order after `from` (others may come between); returns the index after the last.
    size_t expectLinesInOrder (const std::vector<std::string>& wanted, size_t from)
    {
        for (const auto& line : wanted)
        {
            const auto at = app->waitForLine (line, from);
            EXPECT_TRUE (at.has_value()) << "no log line \"" << line << "\" after line " << from;
            if (!at)
                return from;
            from = *at + 1;
        }
        return from;
    }

    // The synchronisation's line with these elements 1 to 7; returns its index.
    size_t expectStatusLine (const std::string& elements, size_t from)
    {
        const auto at =
            app->waitForLineWhere ([&] (const std::string& line) { return statusElements (line) == elements; }, from);
        EXPECT_TRUE (at.has_value()) << "no status line with " << elements;
        return at.value_or (from);
    }

    bool logHasSince (const std::string& line, size_t from)
    {
        const auto& lines = app->logLines();
        return std::find (lines.begin() + (long)std::min (from, lines.size()), lines.end(), line) != lines.end();
    }

    // The value of the app's last "gainSliderValue: N" line at or after `from`: what the gain label
    // shows. -1 when there is none.
    int lastGainLabel (size_t from)
    {
        const auto& lines = app->logLines();
        for (size_t i = lines.size(); i > from; --i)
            if (isGainLabelLine (lines[i - 1]))
                return std::stoi (lines[i - 1].substr (gainLabelPrefix.size()));
        return -1;
    }

    static bool isGainLabelLine (const std::string& line) { return line.rfind (gainLabelPrefix, 0) == 0; }
    static inline const std::string gainLabelPrefix = "gainSliderValue: ";

    // Waits until `count` heartbeat polls have come after the mark, among the reports the device
    // received or, while it is unplugged, among those it refused.
    bool waitForHeartbeats (size_t mark, long count, bool refused = false)
    {
        return sleepUntil (
            [&] { return heartbeatsAfter (refused ? microphone.model().refusedReports() : reports(), mark) >= count; });
    }

    int deviceGain() { return microphone.model().parameter (microphoneGroup, 2); }

    // Every setting the microphone keeps, in the order mute, gain, noise reduction and its level,
    // reverberation and its depth and time.
    std::vector<int> deviceState()
    {
        auto& model = microphone.model();
        return { model.parameter (microphoneGroup, 1), model.parameter (microphoneGroup, 2),
                 model.parameter (noiseGroup, 0),      model.parameter (noiseGroup, 1),
                 model.parameter (reverbGroup, 0),     model.parameter (reverbGroup, 2),
                 model.parameter (reverbGroup, 4) };
    }

    // Takes the gain thumb where it shows `from` and pulls it to `to` in small moves, as a hand does.
    void dragTheGainSlider (int from, int to)
    {
        const int step = to > from ? 8 : -8;
        app->press ({ sliderX (from), gainY });
        for (int x = sliderX (from) + step; step > 0 ? x < sliderX (to) : x > sliderX (to); x += step)
        {
            app->dragTo ({ x, gainY });
            juce::Thread::sleep (40);
        }
        app->dragTo ({ sliderX (to), gainY });
        app->release();
    }

    void expectTheShownGainToHold (size_t statusLine, size_t reportsBefore, const Reports& readBack);
    // Under the mask, since the marks: the app tried nothing at the absent microphone but its polls,
    // the device received nothing, and no toggle, slider, factory reset or sent value was logged.
    void expectNothingButPollsSince (size_t refusedMark, size_t reportMark, size_t logMark);

    // Moves the pointer until the screen shows what it should: a hand that sees nothing light up
    // moves a little and looks again. (While the level meter moves, JUCE now and then misses the
    // one motion event of a pointer put down at once.)
    bool moveUntil (const std::function<void()>& move, const std::function<bool (const juce::Image&)>& holds)
    {
        for (int attempt = 0; attempt < 5; ++attempt)
        {
            move();
            if (app->waitForPicture (holds, 2000, AppUnderTest::Shot::screen))
                return true;
        }
        return false;
    }

    void expectPicture (const char* what, const std::function<bool (const juce::Image&)>& holds)
    {
        EXPECT_TRUE (app->waitForPicture (holds)) << "the screen never showed " << what;
    }

public:
    // One click that sends one set frame: what reaches the device, the log lines in their order
    // and what the screen shows afterwards.
    struct Gesture
    {
        const char* name;
        juce::Point<int> at;
        Bytes frame;
        std::vector<std::string> lines;
        std::function<bool (const juce::Image&)> shows;
    };
    void clicksAndSees (const Gesture& gesture);

    // ---- the steps, in the order a person goes through them

    void startsConnected();
    void dragsTheGainSlider();
    void stepsTheGainSliderFromTheKeyboard();
    void mutesAndUnmutes();
    void switchesNoiseReductionByItsSwitch();
    void switchesReverberationByItsTexts();
    void dragsTheGainSliderWhileMuted();
    void usesTheInformationPanel();
    void showsTheUnpluggedMicrophone();
    void keysChangeNothingUnderTheMask();
    void theMaskTakesTheClick();
    void takesTheRepluggedMicrophoneBack();
    void aLinkButtonOpensItsPage();
    void showsTheInputLevel();
    void closesWithTheCloseButton();

protected:
    PluggableMicrophone microphone;
    // First on PATH before the app starts, so that a link button's launch opens no real browser.
    RecordingXdgOpen browser;
    // Another application's window, where the user goes while the microphone is unplugged.
    OtherWindow other;
    std::unique_ptr<AppUnderTest> app;
    std::string mountDirectory;
    int gainPercent = 65;
    std::vector<bool> connectedStatusInk;
    std::vector<int> heldAtUnplug;
};

void EndToEnd::startsConnected()
{
    // From the opening to the first heartbeat tick, nothing else reaches the device: the opening's
    // heartbeat, the information, the synchronisation, the start-up command, the first tick.
    const auto expected = Reports{ heartbeatQuery, infoQuery } + synchronisation (0, 0, 0) + startupCommand +
                          Reports{ heartbeatQuery, levelQuery };
    const auto opened = waitForSequence (0, heartbeatQuery, expected.size());
    EXPECT_TRUE (opened == expected) << "received:" << describe (opened) << "\nwanted:" << describe (expected);
    const auto all = reports();
    ASSERT_GE (all.size(), expected.size());
    EXPECT_EQ (all.front(), heartbeatQuery) << "a report reached the device before the opening";

    const auto wantedPrinted = openingPrinted (microphone.devicePath());
    EXPECT_TRUE (app->waitForPrinted (wantedPrinted)) << app->printed();
    EXPECT_EQ (app->printed(), wantedPrinted);

    std::vector<std::string> startLines = { "BackgroundComponent is running..." };
    startLines.insert (startLines.end(), walkLines.begin(), walkLines.end());
    for (const auto* line : { "deviceNameStr: Q7TR", "deviceVersionStr: V1.2.0",
                              "BackgroundComponent::BackgroundComponent(). The constructor run" })
        startLines.push_back (line);
    const auto afterStart = expectLinesInOrder (startLines, 0);
    const auto synced = expectStatusLine ("0 65 78 20 0 0 70 ", afterStart);
    expectLinesInOrder ({ "close Mic Noise Suppressor success", "sendMessage NoiseSlider success",
                          "sendMessage ReverbSlider success",
                          "BackgroundComponent::BackgroundComponent(). The constructor end" },
                        synced);

    expectPicture ("the panel as the device holds it",
                   [] (const juce::Image& shot)
                   {
                       return sliderShows (shot, gainY, 65) && knobAt (shot, noiseSwitchY, 405) &&
                              knobAt (shot, reverbSwitchY, 405) && pixelIs (shot, mutePoint, unmutedDisc) &&
                              pixelIs (shot, { 150, noiseSliderY }, disabledTrack) &&
                              pixelIs (shot, { 150, depthSliderY }, disabledTrack) && meterShows (shot, 0) &&
                              inkCount (shot, statusArea) > 100 && !linkButtonsAreEnglish (shot) &&
                              inkCount (shot, douyinArea) > 15;
                   });
}

void EndToEnd::dragsTheGainSlider()
{
    const auto reportsBefore = reportMark();
    const auto logBefore = app->logMark();

    // Take the thumb at 65 and pull it to about 90.
    dragTheGainSlider (65, 90);

    const auto ended = expectLine ("GainsliderDragEnded: ", logBefore, true);
    ASSERT_FALSE (ended.empty());
    const int finalUnits = std::stoi (ended.substr (std::string ("GainsliderDragEnded: ").size()));
    // The slider value whose device units those are: near 90, where the hand let go.
    const int finalValue = gainValueOf (finalUnits);
    EXPECT_GE (finalValue, 85) << finalUnits;
    EXPECT_LE (finalValue, 95) << finalUnits;
    gainPercent = finalValue;

    // One value went onto the queue at the press, one at each tick of the 60 ms timer and one at
    // the release; the pacer sends each of them once, in order, and logs it.
    size_t pushes = 2;
    for (size_t i = logBefore; i < app->logLines().size(); ++i)
        pushes += app->logLines()[i] == "~~singleQueue Put a piece of data into a Queue" ? 1 : 0;
    const auto sentLine = [] (const std::string& line)
    { return line.rfind ("Gain Pre-processing data sent to HID: ", 0) == 0; };
    size_t from = logBefore;
    for (size_t n = 0; n < pushes; ++n)
    {
        const auto at = app->waitForLineWhere (sentLine, from);
        ASSERT_TRUE (at.has_value()) << "only " << n << " of " << pushes << " values were sent";
        from = *at + 1;
    }
    std::vector<int> logged;
    for (size_t i = logBefore; i < app->logLines().size(); ++i)
        if (sentLine (app->logLines()[i]))
            logged.push_back (std::stoi (app->logLines()[i].substr (38)));
    EXPECT_EQ (logged.size(), pushes);

    // Every value sent reaches the device in the same order, each frame followed by the group's
    // query; the last one is the value the drag ended on.
    std::vector<int> sent;
    const auto commands = waitForCountOf (
        reportsBefore, logged.size(), [] (const Bytes& bytes) { return setValue (bytes, microphoneGroup, 2) >= 0; });
    for (size_t i = 0; i < commands.size(); ++i)
    {
        const auto value = setValue (commands[i], microphoneGroup, 2);
        if (value < 0)
            continue;
        sent.push_back (value);
        EXPECT_TRUE (i + 1 < commands.size() && commands[i + 1] == query (microphoneGroup))
            << "no query after the frame " << describe (commands[i]);
    }
    EXPECT_EQ (sent, logged);
    ASSERT_GE (sent.size(), 3u);
    EXPECT_EQ (sent.front(), 2662) << "the press pushes the value from before it";
    EXPECT_EQ (sent.back(), finalUnits);
    // The hand moved one way only: from the press on, the values only grow.
    EXPECT_TRUE (std::is_sorted (sent.begin() + 1, sent.end())) << ::testing::PrintToString (sent);
    EXPECT_EQ (microphone.model().parameter (microphoneGroup, 2), finalUnits);

    expectPicture ("the gain slider where the drag left it",
                   [this] (const juce::Image& shot) { return sliderShows (shot, gainY, gainPercent); });
}

void EndToEnd::stepsTheGainSliderFromTheKeyboard()
{
    // A desktop focuses the window the user clicks; under Xvfb nothing does.
    app->focusWindow();
    const auto isGain = [] (const Bytes& bytes) { return setValue (bytes, microphoneGroup, 2) >= 0; };

    // A click on the thumb gives the slider the keyboard focus and goes out as every click does: the
    // value before it, one each time the 60 ms push came while the button was held, and the value it
    // leaves the thumb on (within a pixel of where it was).
    const auto reportsBefore = reportMark();
    const auto logBefore = app->logMark();
    app->click ({ sliderX (gainPercent), gainY });
    const auto endedAt = app->waitForLine ("GainsliderDragEnded: ", logBefore, 10000, true);
    ASSERT_TRUE (endedAt.has_value()) << "the click on the gain slider ended no drag";
    const auto& ended = app->logLines()[*endedAt];
    const int clickUnits = std::stoi (ended.substr (std::string ("GainsliderDragEnded: ").size()));
    size_t clickPushes = 2;
    for (size_t i = logBefore; i < *endedAt; ++i)
        clickPushes += app->logLines()[i] == "~~singleQueue Put a piece of data into a Queue" ? 1 : 0;
    waitForCountOf (reportsBefore, clickPushes, isGain);
    EXPECT_EQ (microphone.model().parameter (microphoneGroup, 2), clickUnits);
    int value = gainValueOf (clickUnits);
    ASSERT_GE (value, 1);
    ASSERT_LE (value, 96);

    // Four steps up and one down, as real key events: each goes out as a click does, the value
    // before the step and the value after it.
    const auto reportsBeforeKeys = reportMark();
    const auto logBeforeKeys = app->logMark();
    app->typeKeys ("Right Right Up Right Left");
    std::vector<int> expected;
    for (const int step : { 1, 1, 1, 1, -1 })
    {
        expected.push_back (gainUnits (value));
        value += step;
        expected.push_back (gainUnits (value));
    }
    const auto commands = waitForCountOf (reportsBeforeKeys, expected.size(), isGain);
    std::vector<int> sent;
    for (const auto& bytes : commands)
        if (isGain (bytes))
            sent.push_back (setValue (bytes, microphoneGroup, 2));
    EXPECT_EQ (sent, expected);
    EXPECT_EQ (microphone.model().parameter (microphoneGroup, 2), gainUnits (value));

    // The label says what the microphone now holds.
    EXPECT_EQ (lastGainLabel (logBeforeKeys), value);
    gainPercent = value;
    expectPicture ("the gain slider where the keys left it",
                   [this] (const juce::Image& shot) { return sliderShows (shot, gainY, gainPercent); });
}

void EndToEnd::clicksAndSees (const Gesture& gesture)
{
    SCOPED_TRACE (gesture.name);
    const auto reportsBefore = reportMark();
    const auto logBefore = app->logMark();
    app->click (gesture.at);
    EXPECT_TRUE (waitForCommands (reportsBefore, sent (gesture.frame))) << describe (commandsSince (reportsBefore));
    expectLinesInOrder (gesture.lines, logBefore);
    expectPicture (gesture.name, gesture.shows);
}

const EndToEnd::Gesture muting{ "the red mute button",
                                muteButton,
                                setFrame (microphoneGroup, 1, 1),
                                { "258", "open Mic Noise Suppressor success" },
                                [] (const juce::Image& shot) { return pixelIs (shot, mutePoint, mutedDisc); } };

// Unmuted: under the pointer the light grey disc, away from it the white one.
const EndToEnd::Gesture unmuting{ "the unmuted button under the pointer",
                                  muteButton,
                                  setFrame (microphoneGroup, 1, 0),
                                  { "close Mic Noise Suppressor success" },
                                  [] (const juce::Image& shot)
                                  { return pixelIs (shot, mutePoint, unmutedDiscUnderPointer); } };

void EndToEnd::mutesAndUnmutes()
{
    clicksAndSees (muting);
    EXPECT_EQ (microphone.model().parameter (microphoneGroup, 1), 1);

    clicksAndSees (unmuting);
    app->moveTo ({ 300, 600 });
    expectPicture ("the unmuted button",
                   [] (const juce::Image& shot) { return pixelIs (shot, mutePoint, unmutedDisc); });
    EXPECT_EQ (microphone.model().parameter (microphoneGroup, 1), 0);
}

void EndToEnd::switchesNoiseReductionByItsSwitch()
{
    // Clicks on the switch beside the knob, where no text lies: on at its right end, off at its left.
    // Switching on names the gain slider in its line, as the device operation does for an effect
    // that was off.
    clicksAndSees ({ "noise reduction on",
                     { 464, noiseSwitchY },
                     setFrame (noiseGroup, 0, 1),
                     { "sendMessage GainSlider success" },
                     [] (const juce::Image& shot) {
                         return knobAt (shot, noiseSwitchY, 455) && pixelIs (shot, { 150, noiseSliderY }, orange);
                     } });
    clicksAndSees (
        { "noise reduction off",
          { 410, noiseSwitchY },
          setFrame (noiseGroup, 0, 0),
          { "sendMessage NoiseSlider success" },
          [] (const juce::Image& shot) {
              return knobAt (shot, noiseSwitchY, 405) && pixelIs (shot, { 150, noiseSliderY }, disabledTrack);
          } });
}

void EndToEnd::switchesReverberationByItsTexts()
{
    // The ON and OFF texts lie above the knob and take the press themselves.
    const auto slidersShow = [] (const juce::Image& shot, juce::Colour track) {
        return pixelIs (shot, { 150, depthSliderY }, track) && pixelIs (shot, { 150, timeSliderY }, track);
    };
    clicksAndSees ({ "reverberation on",
                     { 485, reverbSwitchY + 1 },
                     setFrame (reverbGroup, 0, 1),
                     { "sendMessage GainSlider success" },
                     [=] (const juce::Image& shot)
                     { return knobAt (shot, reverbSwitchY, 455) && slidersShow (shot, orange); } });
    clicksAndSees ({ "reverberation off",
                     { 440, reverbSwitchY + 1 },
                     setFrame (reverbGroup, 0, 0),
                     { "sendMessage ReverbSlider success" },
                     [=] (const juce::Image& shot)
                     { return knobAt (shot, reverbSwitchY, 405) && slidersShow (shot, disabledTrack); } });
}

void EndToEnd::dragsTheGainSliderWhileMuted()
{
    // Muted, the pacer sends nothing: the drag's values wait in the queue, where the factory reset
    // that comes next finds them.
    clicksAndSees (muting);
    const auto reportsBefore = reportMark();
    const auto logBefore = app->logMark();
    dragTheGainSlider (gainPercent, 20);
    const auto ended = expectLine ("GainsliderDragEnded: ", logBefore, true);
    ASSERT_FALSE (ended.empty());
    const int value = gainValueOf (std::stoi (ended.substr (std::string ("GainsliderDragEnded: ").size())));
    EXPECT_GE (value, 15) << ended;
    EXPECT_LE (value, 25) << ended;
    EXPECT_EQ (lastGainLabel (logBefore), value);

    // Two heartbeat polls after the drag's end the pacer has had many turns: it sent nothing.
    ASSERT_TRUE (waitForHeartbeats (reportMark(), 2)) << "the heartbeat stopped";
    EXPECT_TRUE (commandsSince (reportsBefore).empty()) << describe (commandsSince (reportsBefore));
    EXPECT_EQ (deviceGain(), gainUnits (gainPercent));
    gainPercent = value;
    expectPicture ("the red mute button and the gain slider where the muted drag left it",
                   [this] (const juce::Image& shot)
                   { return pixelIs (shot, mutePoint, mutedDisc) && sliderShows (shot, gainY, gainPercent); });
}

void EndToEnd::expectNothingButPollsSince (size_t refusedMark, size_t reportMark, size_t logMark)
{
    const auto refused = microphone.model().refusedReports();
    Reports tried;
    std::copy_if (refused.begin() + (long)std::min (refusedMark, refused.size()), refused.end(),
                  std::back_inserter (tried), [] (const Bytes& bytes) { return !isPoll (bytes); });
    EXPECT_TRUE (tried.empty()) << "tried under the mask:" << describe (tried);
    EXPECT_TRUE (reportsSince (reportMark).empty()) << describe (reportsSince (reportMark));

    const auto& lines = app->logLines();
    for (size_t i = logMark; i < lines.size(); ++i)
        for (const char* text : { "Mic Noise Suppressor", "sendMessage ", "send reverb_depth_buf", "silderDragStarted",
                                  "DragEnded", "SliderValue" })
            EXPECT_EQ (lines[i].find (text), std::string::npos) << "under the mask: " << lines[i];
}

void EndToEnd::expectTheShownGainToHold (size_t statusLine, size_t reportsBefore, const Reports& readBack)
{
    // The read-back moves the gain slider, and its notification writes the label's new value.
    const auto labelled = app->waitForLineWhere (isGainLabelLine, statusLine);
    ASSERT_TRUE (labelled.has_value()) << "the read-back set no gain label";
    const int shown = lastGainLabel (*labelled);
    EXPECT_TRUE (sleepUntil ([&] { return deviceGain() == gainUnits (shown); }))
        << "the label shows " << shown << ", the microphone holds " << deviceGain();

    // And the microphone stays there: two heartbeat polls later the pacer has had many turns, and
    // no slider frame has gone out after the read-back's own commands.
    ASSERT_TRUE (waitForHeartbeats (reportMark(), 2)) << "the heartbeat stopped";
    EXPECT_EQ (deviceGain(), gainUnits (shown)) << "the label shows " << shown;
    const auto commands = commandsSince (reportsBefore);
    const auto own =
        (long)std::count_if (readBack.begin(), readBack.end(), [] (const Bytes& b) { return !isPoll (b); });
    const Reports later (commands.begin() + std::min (own, (long)commands.size()), commands.end());
    EXPECT_TRUE (std::none_of (later.begin(), later.end(), isSliderFrame))
        << "slider values went out after the read-back:" << describe (later);
}

void EndToEnd::usesTheInformationPanel()
{
    const juce::Point<int> resetButton (400, 227);

    // The gear opens the panel over the click catcher, which dims the controls.
    app->click ({ 581, 18 });
    expectPicture (
        "the information panel", [&] (const juce::Image& shot)
        { return pixelIs (shot, resetButton, orange) && pixelIs (shot, openPanelProbe, underDarkLayer (orange)); });

    // The language box opens its menu; "English" is its second item.
    app->click ({ 525, 185 });
    const auto menu = app->otherWindow (5000);
    ASSERT_FALSE (menu.empty()) << "the language box opened no menu";
    // JUCE's menus take no click in their first 250 ms, which no hand is quick enough to meet.
    const auto menuSeen = std::chrono::steady_clock::now();
    const auto menuArea = AppUnderTest::areaOf (menu);
    const juce::Point<int> english (menuArea.getWidth() / 2, menuArea.getHeight() * 3 / 4);
    ASSERT_TRUE (moveUntil (
        [&] { app->moveInWindow (menu, english); }, [&] (const juce::Image& screen)
        { return pixelIs (screen, menuArea.getPosition() + juce::Point<int> (8, english.y), menuHighlight); }))
        << "the menu never highlighted \"English\" under the pointer";
    std::this_thread::sleep_until (menuSeen + std::chrono::milliseconds (400));
    // The menu acts on the release, and the window reads the pointer's buttons afresh as it handles
    // the press: on the loaded sanitized build a press held only as long as an ordinary click was
    // sometimes over before the menu got to it, and lost. A hand that picks a menu item often rests
    // on it a moment; the press is held half a second.
    app->pressHere();
    std::this_thread::sleep_for (std::chrono::milliseconds (500));
    app->release();
    expectPicture ("the English link buttons", linkButtonsAreEnglish);

    // Factory reset: seven frames, each with its group's query, then the state read back.
    const auto reportsBefore = reportMark();
    const auto logBefore = app->logMark();
    app->click (resetButton);
    const auto expected = sent (setFrame (microphoneGroup, 1, 0)) + sent (setFrame (microphoneGroup, 2, 2662)) +
                          sent (setFrame (noiseGroup, 0, 0)) + sent (setFrame (noiseGroup, 1, -2000)) +
                          sent (setFrame (reverbGroup, 0, 0)) + sent (setFrame (reverbGroup, 2, 60)) +
                          sent (setFrame (reverbGroup, 4, 70)) + synchronisation (0, 0, 0);
    EXPECT_TRUE (waitForCommands (reportsBefore, expected))
        << "received:" << describe (commandsSince (reportsBefore)) << "\nwanted:" << describe (expected);
    const auto afterReset =
        expectLinesInOrder ({ "ZarvoHid=============================send reverb_depth_buf" }, logBefore);
    // What the muted drag left in the queue never goes out over the factory settings.
    expectTheShownGainToHold (expectStatusLine ("0 65 78 20 0 0 70 ", afterReset), reportsBefore, expected);
    gainPercent = 65;

    // A click beside the panel closes it and changes nothing else.
    const auto beforeClosing = reportMark();
    app->click ({ 200, 580 });
    expectPicture ("the panel closed, the controls at the factory settings",
                   [] (const juce::Image& shot)
                   {
                       return !pixelIs (shot, { 400, 227 }, orange, 40) && sliderShows (shot, gainY, 65) &&
                              knobAt (shot, noiseSwitchY, 405) && knobAt (shot, reverbSwitchY, 405) &&
                              pixelIs (shot, mutePoint, unmutedDisc) && linkButtonsAreEnglish (shot);
                   });
    EXPECT_TRUE (commandsSince (beforeClosing).empty()) << describe (commandsSince (beforeClosing));
    connectedStatusInk = inkOf (app->lastShot(), statusArea);
}

void EndToEnd::showsTheUnpluggedMicrophone()
{
    // A control beneath holds the keyboard focus when the microphone goes: the mute button, clicked
    // and then pressed again by Return, which shows that the keys reach the control with the focus;
    // it ends as it was.
    ASSERT_TRUE (app->focusWindow()) << "the window never got the X input focus";
    clicksAndSees (muting);
    {
        SCOPED_TRACE ("Return on the focused mute button");
        const auto reportsBefore = reportMark();
        const auto logBefore = app->logMark();
        app->typeKeys ("Return");
        EXPECT_TRUE (waitForCommands (reportsBefore, sent (unmuting.frame)))
            << describe (commandsSince (reportsBefore));
        expectLinesInOrder (unmuting.lines, logBefore);
    }
    heldAtUnplug = deviceState();

    // The user goes to another application's window, and the microphone goes meanwhile.
    ASSERT_TRUE (other.isOpen());
    ASSERT_TRUE (sleepUntil ([this] { return other.requestTheInputFocus(); }))
        << "the other window never got the input focus";

    const auto logBefore = app->logMark();
    std::string whyNot;
    ASSERT_TRUE (microphone.unplug (whyNot)) << whyNot;

    const auto removal = expectLinesInOrder ({ "1===========" }, logBefore);
    const auto failed = app->waitForLine ("HeartbeatData: -1", removal);
    ASSERT_TRUE (failed.has_value()) << "no failing heartbeat after the removal";

    // The dark layer covers the panel and the status line says something else now.
    expectPicture ("the mask and another status text",
                   [this] (const juce::Image& shot)
                   {
                       return maskCovers (shot) && inkCount (shot, statusArea) > 50 &&
                              differingPixels (inkOf (shot, statusArea), connectedStatusInk) > 100;
                   });
    EXPECT_TRUE (other.hasTheInputFocus()) << "the mask took the input focus from the other window";
}

void EndToEnd::keysChangeNothingUnderTheMask()
{
    const auto refusedBefore = microphone.model().refusedReports().size();
    const auto reportsBefore = reportMark();
    const auto logBefore = app->logMark();

    // The user comes back with a click on the masked panel: the window takes the input focus at
    // the press, and the framework gives the keyboard focus back to the mute button, which had it.
    app->click ({ 300, 600 });
    ASSERT_TRUE (sleepUntil ([this] { return app->hasTheInputFocus(); }))
        << "the click on the masked panel did not bring the window back";
    const auto before = app->panelShot();
    ASSERT_TRUE (before.isValid());

    // Return would press the control that holds the focus (the mute button first), Tab would move
    // the focus on through the controls beneath (the gear, the factory reset, a link), an arrow
    // would step a slider.
    app->typeKeys ("Return space Right Up Left Down Tab Return space Right Tab Tab Return space Left Tab Return");

    // The window handles its events in order: once the close button lights up under the pointer
    // that moved there next, it has handled every key. Two polls of the heartbeat later the pacer
    // and the paint that runs a requested factory reset have had their turns.
    ASSERT_TRUE (app->hoverTheCloseButton()) << "the close button did not light up under the pointer";
    EXPECT_TRUE (app->hasTheInputFocus()) << "the keys went to another window";
    const auto refusedAfterKeys = microphone.model().refusedReports().size();
    ASSERT_TRUE (waitForHeartbeats (refusedAfterKeys, 2, true)) << "the heartbeat stopped";

    // The heartbeat's and the level's polls were all that the app tried to send: no toggle, slider
    // step, factory reset or link.
    expectNothingButPollsSince (refusedBefore, reportsBefore, logBefore);
    EXPECT_FALSE (browser.openedAnything()) << browser.opened().joinIntoString (" ");

    // Nothing moved on the screen either: the information panel did not open, no knob moved.
    const auto after = app->panelShot();
    ASSERT_TRUE (after.isValid());
    const auto differing = differingPixels (before, after);
    EXPECT_EQ (differing, 0) << "pixels changed under the mask";
    if (differing != 0)
        keepScreenshot (after, "end-to-end-keys-under-the-mask");
}

void EndToEnd::theMaskTakesTheClick()
{
    // The mask takes the click: the mute button stays as it was. Once the close button lights up
    // under the pointer that moved there next, the window has handled the click.
    const auto clickMark = app->logMark();
    app->click (muteButton);
    ASSERT_TRUE (app->hoverTheCloseButton()) << "the close button did not light up under the pointer";
    EXPECT_FALSE (logHasSince ("open Mic Noise Suppressor success", clickMark)) << "a click went through the mask";
    EXPECT_TRUE (pixelIs (app->panelShot(), mutePoint, underDarkLayer (unmutedDisc)));
}

void EndToEnd::takesTheRepluggedMicrophoneBack()
{
    // Meanwhile, elsewhere, the microphone's gain went to the top and its noise reduction on.
    microphone.model().setParameter (microphoneGroup, 2, 4096);
    microphone.model().setParameter (noiseGroup, 0, 1);

    const auto reportsBefore = reportMark();
    const auto logBefore = app->logMark();
    const auto printedBefore = app->printed().size();
    std::string whyNot;
    ASSERT_TRUE (microphone.plug (whyNot)) << whyNot;

    // Reopened, resynchronised, greeted and asked for its information, in this order; the stale
    // handle's polls never reached it.
    const auto expected = Reports{ heartbeatQuery } + synchronisation (0, 1, 0) + startupCommand + Reports{ infoQuery };
    const auto arrived = waitForSequence (reportsBefore, heartbeatQuery, expected.size());
    EXPECT_TRUE (arrived == expected) << "received:" << describe (arrived) << "\nwanted:" << describe (expected);
    EXPECT_EQ (reportsSince (reportsBefore).front(), heartbeatQuery);

    std::vector<std::string> arrival = { "0===========" };
    arrival.insert (arrival.end(), walkLines.begin(), walkLines.end());
    const auto afterWalk = expectLinesInOrder (arrival, logBefore);
    const auto syncLine = expectStatusLine ("0 100 78 20 1 0 70 ", afterWalk);
    expectLinesInOrder ({ "close Mic Noise Suppressor success", "sendMessage GainSlider success",
                          "sendMessage ReverbSlider success", "deviceNameStr: Q7TR" },
                        syncLine);

    EXPECT_TRUE (
        app->waitForPrinted (openingPrinted (microphone.devicePath()) + openingPrinted (microphone.devicePath())));
    EXPECT_EQ (app->printed().substr (printedBefore), openingPrinted (microphone.devicePath()));

    // The label and the microphone agree, and the microphone holds what it held at the unplug but
    // for what was changed elsewhere meanwhile.
    expectTheShownGainToHold (syncLine, reportsBefore, expected);
    auto held = heldAtUnplug;
    held[1] = 4096;
    held[2] = 1;
    EXPECT_EQ (deviceState(), held);

    gainPercent = 100;
    expectPicture ("the mask gone and the controls as the device holds them",
                   [this] (const juce::Image& shot)
                   {
                       return pixelIs (shot, segmentPoint (0), cover) && sliderShows (shot, gainY, 100) &&
                              knobAt (shot, noiseSwitchY, 455) && pixelIs (shot, { 150, noiseSliderY }, orange) &&
                              differingPixels (inkOf (shot, statusArea), connectedStatusInk) <= 10;
                   });
}

void EndToEnd::aLinkButtonOpensItsPage()
{
    // The English row's Facebook button. The browser is handed its page, the first and only one
    // opened in the session: no key under the mask opened a link before.
    app->click (facebookArea.getCentre());
    ASSERT_TRUE (sleepUntil ([this] { return browser.openedAnything(); })) << "the link button opened no page";
    EXPECT_EQ (browser.opened().joinIntoString (" ").toStdString(), std::string ("https://www.facebook.com/zarvo"));
    app->moveTo ({ 300, 600 });
}

void EndToEnd::showsTheInputLevel()
{
    // At gain 100 a level from 29205 up lights all 24 segments; 5000 lights 0 to 5.
    microphone.model().setInputLevel (30000);
    expectPicture ("all 24 segments lit", [] (const juce::Image& shot) { return meterShows (shot, 24); });
    microphone.model().setInputLevel (5000);
    expectPicture ("segments 0 to 5 lit", [] (const juce::Image& shot) { return meterShows (shot, 6); });
}

void EndToEnd::closesWithTheCloseButton()
{
    const auto closing = app->closeWithTheCloseButton();
    ASSERT_TRUE (closing.failure.empty()) << closing.failure;
    EXPECT_EQ (*closing.exitCode, 0);

    // The X server and the process table learn of the end a moment after the exit code is known.
    const auto nothingRuns = [this] { return processesUsing (microphone.controlFile()).empty(); };
    EXPECT_TRUE (sleepUntil (nothingRuns)) << "something the application started still runs";
    // Every shell the app launched has ended, and so has written its address: the one page is all.
    EXPECT_EQ (browser.opened().size(), 1) << browser.opened().joinIntoString (" ");
    const auto noWindow = [] { return runCommand ("xdotool search --onlyvisible --class ZarvoQ7TR").output.empty(); };
    EXPECT_TRUE (sleepUntil (noWindow)) << "a window of the application still shows";

    microphone.stop();
    EXPECT_FALSE (isMountPoint (mountDirectory)) << mountDirectory << " is still mounted";
    EXPECT_FALSE (juce::File (mountDirectory).exists()) << mountDirectory << " was left behind";
}
} // namespace

// One run of the application from start to close. The steps build on each other, so the first
// fatal failure ends the run (the screenshot it looked at last is kept in ZARVO_SCREENSHOT_DIR).
TEST_F (EndToEnd, ASessionDrivenAsAPersonWould)
{
    const std::pair<const char*, void (EndToEnd::*)()> steps[] = {
        { "start connected", &EndToEnd::startsConnected },
        { "drag the gain slider", &EndToEnd::dragsTheGainSlider },
        { "step the gain slider from the keyboard", &EndToEnd::stepsTheGainSliderFromTheKeyboard },
        { "mute and unmute", &EndToEnd::mutesAndUnmutes },
        { "noise reduction by its switch", &EndToEnd::switchesNoiseReductionByItsSwitch },
        { "reverberation by its ON and OFF texts", &EndToEnd::switchesReverberationByItsTexts },
        { "a muted drag of the gain slider", &EndToEnd::dragsTheGainSliderWhileMuted },
        { "information panel: English, factory reset, closed", &EndToEnd::usesTheInformationPanel },
        { "to another window, unplug", &EndToEnd::showsTheUnpluggedMicrophone },
        { "back by a click on the mask, then keys", &EndToEnd::keysChangeNothingUnderTheMask },
        { "a click on the mask", &EndToEnd::theMaskTakesTheClick },
        { "plug back", &EndToEnd::takesTheRepluggedMicrophoneBack },
        { "a link button", &EndToEnd::aLinkButtonOpensItsPage },
        { "input level", &EndToEnd::showsTheInputLevel },
        { "close button", &EndToEnd::closesWithTheCloseButton },
    };
    int number = 0;
    for (const auto& [name, step] : steps)
    {
        SCOPED_TRACE (name);
        (this->*step)();
        // What the step saw last, for a human eye (when ZARVO_SCREENSHOT_DIR is set).
        keepScreenshot (app->lastShot(), "end-to-end-" + std::to_string (++number) + "-" +
                                             juce::String (name)
                                                 .toLowerCase()
                                                 .retainCharacters ("abcdefghijklmnopqrstuvwxyz ")
                                                 .replace (" ", "-")
                                                 .toStdString());
        if (HasFatalFailure())
            return;
    }
}

// The information panel first opened after the mask first showed, then the microphone unplugged
// while it is open: the mask lies above it as above everything of the panel, and takes the real
// clicks on its controls and the keys; plugged back, the panel is open as it was, and works.
TEST_F (EndToEnd, AnInformationPanelOpenedAfterTheMaskFirstShowedLiesUnderIt)
{
    const juce::Point<int> gear (581, 18), languageBox (525, 185), resetText (481, 227), resetButton (400, 227);
    const auto panelOpen = [&] (const juce::Image& shot)
    { return pixelIs (shot, resetButton, orange) && pixelIs (shot, openPanelProbe, underDarkLayer (orange)); };
    const auto mask = [] (const juce::Image& shot) { return maskCovers (shot); };
    std::string whyNot;

    // The mask becomes one of the panel's children: the microphone goes and comes back.
    ASSERT_TRUE (microphone.unplug (whyNot)) << whyNot;
    expectPicture ("the mask", mask);
    ASSERT_TRUE (microphone.plug (whyNot)) << whyNot;
    expectPicture ("the mask gone", [] (const juce::Image& shot) { return pixelIs (shot, openPanelProbe, orange); });

    // Only now is the information panel opened, for the first time. The language box, clicked, opens
    // its menu, which the user closes again: the box keeps the keyboard focus. Then the microphone
    // goes.
    app->click (gear);
    expectPicture ("the information panel", panelOpen);
    app->click (languageBox);
    ASSERT_FALSE (app->otherWindow (5000).empty()) << "the language box opened no menu";
    app->typeKeys ("Escape");
    ASSERT_TRUE (sleepUntil ([this] { return app->otherWindow (0).empty(); })) << "the menu did not close";
    ASSERT_TRUE (microphone.unplug (whyNot)) << whyNot;
    // The information panel's reset button shows through one dark layer, the controls beside it
    // through two (the click catcher's and the mask's).
    expectPicture ("the mask over the information panel",
                   [&] (const juce::Image& shot)
                   {
                       return pixelIs (shot, resetButton, underDarkLayer (orange)) &&
                              pixelIs (shot, openPanelProbe, underDarkLayer (underDarkLayer (orange)));
                   });
    keepScreenshot (app->lastShot(), "end-to-end-information-panel-under-the-mask");

    // Real clicks on the reset text and on the language box, and keys: none reaches the panel.
    const auto refusedBefore = microphone.model().refusedReports().size();
    const auto reportsBefore = reportMark();
    const auto logBefore = app->logMark();
    const auto before = app->panelShot();
    ASSERT_TRUE (before.isValid());
    app->click (resetText);
    app->click (languageBox);
    ASSERT_TRUE (app->hasTheInputFocus()) << "the clicks did not give the window the input focus";
    app->typeKeys ("Down Down Return space Up Tab Return");
    // The window handles its events in order: once the close button lights up under the pointer
    // that moved there next, it has handled every click and key. Two polls of the heartbeat later
    // the paint that runs a requested factory reset has had its turn.
    ASSERT_TRUE (app->hoverTheCloseButton()) << "the close button did not light up under the pointer";
    const auto refusedAfter = microphone.model().refusedReports().size();
    ASSERT_TRUE (waitForHeartbeats (refusedAfter, 2, true)) << "the heartbeat stopped";
    EXPECT_TRUE (app->otherWindow (0).empty()) << "the language box opened its menu under the mask";
    expectNothingButPollsSince (refusedBefore, reportsBefore, logBefore);
    const auto after = app->panelShot();
    ASSERT_TRUE (after.isValid());
    const auto differing = differingPixels (before, after);
    EXPECT_EQ (differing, 0) << "pixels changed under the mask";

    // Plugged back: the information panel is open as it was left, the language box takes its key
    // again, and the reset text works.
    ASSERT_TRUE (microphone.plug (whyNot)) << whyNot;
    expectPicture ("the information panel open again", panelOpen);
    EXPECT_FALSE (linkButtonsAreEnglish (app->lastShot()));
    app->typeKeys ("Down");
    expectPicture ("the English link buttons", linkButtonsAreEnglish);
    const auto beforeReset = reportMark();
    app->click (resetText);
    const auto factory = sent (setFrame (microphoneGroup, 1, 0)) + sent (setFrame (microphoneGroup, 2, 2662));
    EXPECT_TRUE (waitForCommands (beforeReset, factory))
        << "received:" << describe (commandsSince (beforeReset)) << "\nwanted the factory settings first";
}
