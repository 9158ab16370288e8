// The four sliders against the virtual KT-Q7TR: their values in device units, the values they queue
// during real mouse gestures on the panel's window, and how the 10 ms pacer hands the queued values
// to the device: one per queue per tick, in the order gain, noise-reduction level, depth, time, held
// back while muted or while no device answers. Where a case is about one tick's logic the tick is
// called by hand on a stopped timer; where it is about pacing, only order and bounds are asserted.
#include "PanelTest.h"
#include "PollUntil.h"

#include "CommandFrame.h"
#include "Wire.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

using namespace zarvo;
using namespace zarvo::test;
using Bytes = MicrophoneModel::Bytes;
using Lines = std::vector<std::string>;

namespace
{
// ---- what the device received

struct Parameter
{
    unsigned char groupId;
    unsigned char index;
};

// The four slider parameters. isSliderParameter, sliderParametersBut and every expected frame in
// the tests match received frames against these group and index pairs.
constexpr Parameter gainParameter{ group::microphone, param::gain };
constexpr Parameter noiseLevelParameter{ group::noiseReduction, param::noiseLevel };
constexpr Parameter depthParameter{ group::reverb, param::reverbDepth };
constexpr Parameter timeParameter{ group::reverb, param::reverbTime };

// One set frame as the device received it; the value is the 16-bit word read as signed.
struct SetFrame
{
    unsigned char groupId;
    unsigned char index;
    // Signed, so that a noise level such as -1980 compares equal to the frame setOf builds from
    // the stored value.
    int value;

    // Field-by-field equality lets EXPECT_EQ compare whole vectors of frames, in the order they
    // were sent.
    bool operator== (const SetFrame& other) const
    {
        return groupId == other.groupId && index == other.index && value == other.value;
    }
};

// Lets gtest print a SetFrame in failure messages: group and index in hex, then the value in
// decimal. std::dec switches the stream back so that later output is not hex.
std::ostream& operator<< (std::ostream& out, const SetFrame& frame)
{
    return out << "set " << std::hex << int (frame.groupId) << "/" << int (frame.index) << std::dec << " = "
               << frame.value;
}

// Builds the frame the device should have received. For example, setOf (gainParameter, 2662) is
// the frame for a gain slider at 65.
SetFrame setOf (Parameter p, int value)
{
    return { p.groupId, p.index, value };
}

// True only for the four slider parameters, so other set frames the device receives, such as the
// mute frame, never enter sliderFramesSent.
bool isSliderParameter (unsigned char groupId, unsigned char index)
{
    for (const auto p : { gainParameter, noiseLevelParameter, depthParameter, timeParameter })
        if (p.groupId == groupId && p.index == index)
            return true;
    return false;
}

// The set frames of the four slider parameters, in the order they reached the device.
std::vector<SetFrame> sliderFramesSent (const MicrophoneModel& model)
{
    std::vector<SetFrame> frames;
    // Keeps only reports longer than 8 bytes, so that bytes 0 to 7 can be read. Each kept report
    // has the fixed bytes the filter checks at 1, 2 and 4, and a slider parameter at 3 and 5. The
    // value word is read low byte at 6 and high byte at 7, then cast to int16_t, so a word with
    // its top bit set, as for noise levels, comes back negative.
    for (const auto& r : model.receivedReports())
        if (r.size() > 8 && r[1] == 0xA5 && r[2] == 0x5A && r[4] == 3 && isSliderParameter (r[3], r[5]))
            frames.push_back ({ r[3], r[5], static_cast<int16_t> (r[6] | (r[7] << 8)) });
    return frames;
}

// The same frames narrowed to one parameter, values only, in arrival order. An empty vector means
// the parameter was never set.
std::vector<int> valuesSent (const MicrophoneModel& model, Parameter p)
{
    std::vector<int> values;
    for (const auto& frame : sliderFramesSent (model))
        if (frame.groupId == p.groupId && frame.index == p.index)
            values.push_back (frame.value);
    return values;
}

bool received (const MicrophoneModel& model, const Bytes& report)
{
    // Plain auto copies the record, so begin and end below belong to one vector. The search needs
    // an exact match of the whole report.
    const auto reports = model.receivedReports();
    return std::find (reports.begin(), reports.end(), report) != reports.end();
}

// The poll report for one group. The tests expect it after each set frame of that group and for
// the heartbeat and input-level polls, and compare it whole.
Bytes queryOf (unsigned char groupId)
{
    return reportOf ({ 0x00, 0xA5, 0x5A, groupId, 0x00, 0x16 });
}

// ---- the log

long countOf (const Lines& lines, const std::string& line)
{
    // Counts exact whole-line matches only. A line with extra text after it, such as a time or a
    // value, is not counted.
    return std::count (lines.begin(), lines.end(), line);
}

long countStartingWith (const Lines& lines, const std::string& start)
{
    // rfind with position 0 only looks for start at the very beginning, so this counts lines with
    // that prefix, for example every "Gain_silderDragStarted: " line whatever value follows.
    return std::count_if (lines.begin(), lines.end(),
                          [&] (const std::string& line) { return line.rfind (start, 0) == 0; });
}

// How the panel writes a 32-bit value marked unsigned: negative levels as 2^32 plus the level.
std::string unsignedText (int value)
{
    // Adds 2^32 to a negative level: -1980 gives 4294965316 and -9000 gives 4294958296. Zero and
    // positive values are written unchanged.
    return std::to_string (value < 0 ? 4294967296LL + value : static_cast<long long> (value));
}

// The six decimals "%f" gives v / 100.
std::string fractionText (int v)
{
    // Adding 100 before dropping the first digit keeps a leading zero. For v = 5 the text is
    // "105", giving "05". For v = 65 the result is 0.650000, and for v = 100 the hundredths are
    // "00", giving 1.000000.
    const std::string hundredths = std::to_string (100 + v % 100).substr (1);
    return std::to_string (v / 100) + "." + hundredths + "0000";
}

// The lines of a pacer tick while a device answers, around the lines of what it drained.
Lines tickLines (int heartbeat, const Lines& drained)
{
    // Six opening lines, with the heartbeat's value in the fourth and "else sleep!!!!!!!" as the
    // fifth. That fifth line is the one pacerTickedTwice counts to recognise a tick that drained.
    Lines lines{ "ZarvoTimer is running...", "run!!!!!!!0",
                 "before sleep!!!!!!!",      "before02 sleep!!!!!!!" + std::to_string (heartbeat),
                 "else sleep!!!!!!!",        "ZarvoThread m_isruning is running..." };
    lines.insert (lines.end(), drained.begin(), drained.end());
    lines.push_back ("end sleep!!!!!!!");
    return lines;
}

// The lines of a tick while the last heartbeat says that no device answers.
Lines idleTickLines (int heartbeat)
{
    // Like tickLines, but with "sleep!!!!!!!" where a draining tick writes "else sleep!!!!!!!",
    // and nothing between it and the end line.
    return { "ZarvoTimer is running...",
             "run!!!!!!!0",
             "before sleep!!!!!!!",
             "before02 sleep!!!!!!!" + std::to_string (heartbeat),
             "sleep!!!!!!!",
             "end sleep!!!!!!!" };
}

// Closes the lines of each periodic push and also appears inside each gain or noise sender's
// drained lines.
const std::string separator = "==============================="; // 31
// Written by the drag end that leaves no slider dragged, whichever slider it was, and also by the
// drag end of a slider that is not one of the panel's.
const std::string timerStopLine = "====ReverbsliderDragEnded: 3Queue is Empty.  myTimer stop.";

// ---- the message loop

void pump (int milliseconds)
{
    // Runs the message loop for the given time, so timers and queued notifications fire between
    // two mouse events, as they would between the steps of a real gesture.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

double now()
{
    // A high-resolution millisecond counter, used only for differences such as the length of a
    // drag.
    return juce::Time::getMillisecondCounterHiRes();
}

class SliderTest : public PanelTest
{
protected:
    // The panel in a window, settled: the synchronisation's value notifications are delivered and
    // the first paint has enabled the sliders of the effects that are on.
    BackgroundComponent& makeShownPanel()
    {
        // Shown on the desktop so that real mouse and key events reach the panel. EXPECT rather
        // than ASSERT, so the panel is still returned if it never settles and the test then fails
        // on its own checks.
        auto& p = makePanel();
        showOnDesktop();
        EXPECT_TRUE (runMessageLoopUntil ([&] { return settled (p); })) << "the panel never settled";
        return p;
    }

    static bool settled (BackgroundComponent& p)
    {
        // Each label must show its slider's value truncated to an int. The mute images must be
        // set, and each effect slider must be enabled exactly when its effect is on.
        const auto shows = [] (juce::Slider& slider, juce::Label& label)
        { return label.getText() == juce::String (static_cast<int> (slider.getValue())); };
        return shows (p.gainSlider, p.gainValueLabel) && shows (p.noiseSlider, p.noiseValueLabel) &&
               shows (p.reverbDepthSlider, p.reverbDepthValueLabel) &&
               shows (p.reverbTimeSlider, p.reverbTimeValueLabel) && p.muteImagesSet &&
               p.noiseSlider.isEnabled() == !p.noiseOff && p.reverbDepthSlider.isEnabled() == !p.reverbOff;
    }

    // Runs the message loop until the pacer has ticked twice more with a device answering: whatever
    // was queued before has had its chance to go out. The log keeps what came before.
    bool pacerTickedTwice()
    {
        // Counted before waiting, because the log keeps earlier lines. Idle ticks write
        // "sleep!!!!!!!" without the "else", and the count needs an exact match, so only ticks
        // that found a device answering are counted.
        const auto ticksBefore = countOf (log().lines(), "else sleep!!!!!!!");
        return runMessageLoopUntil ([&] { return countOf (log().lines(), "else sleep!!!!!!!") >= ticksBefore + 2; });
    }

    // Where a press lands on the slider's value (in the panel's coordinates).
    juce::Point<int> pointFor (juce::Slider& slider, int value)
    {
        // getPositionOfValue gives the value's position within the slider, so the slider's X is
        // added to reach panel coordinates. The press lands at the slider's vertical centre.
        return { slider.getX() + juce::roundToInt (slider.getPositionOfValue (value)),
                 slider.getBounds().getCentreY() };
    }

    // A gesture on a slider: pressed where its thumb is, moved with the button down, released
    // where it was last moved to.
    void startDrag (juce::Slider& slider) { press (pointFor (slider, static_cast<int> (slider.getValue()))); }
    // The button is held down, so the slider takes this as a drag move to the value. startDrag and
    // endDrag use the thumb's current value, so neither the press nor the release changes the
    // value by itself.
    void moveTo (juce::Slider& slider, int value) { mouseEvent (pointFor (slider, value), true); }
    void endDrag (juce::Slider& slider) { release (pointFor (slider, static_cast<int> (slider.getValue()))); }

    void emptyQueues (BackgroundComponent& p)
    {
        // Clears all four queues in place. These are the panel's own deques, so the panel sees
        // them empty at once.
        for (auto* queue : { p.gainDeque, p.noiseDeque, p.reverbDepthDeque, p.reverbTimeDeque })
            queue->clear();
    }

    bool queuesEmpty (BackgroundComponent& p)
    {
        // True only when all four queues are empty. Many waits poll this until the pacer has
        // drained every queued value.
        return p.gainDeque->empty() && p.noiseDeque->empty() && p.reverbDepthDeque->empty() &&
               p.reverbTimeDeque->empty();
    }
};

// ---- device units

struct SliderRow
{
    const char* name;
    // Pointers to members, so one table serves any panel: p.*(row.slider) picks that panel's
    // slider.
    juce::Slider BackgroundComponent::*slider;
    juce::Label BackgroundComponent::*label;
    int BackgroundComponent::*stored;
    // Device units of a slider value, with integer division. For example, gain 65 gives 65 * 4096
    // / 100 = 2662, noise 78 gives (78 - 100) * 90 = -1980, depth 20 gives 60, and time is
    // unchanged.
    std::function<int (int)> units;
    // The log lines sliderValueChanged writes for a value. The time slider writes none.
    std::function<Lines (int)> lines;
};

std::vector<SliderRow> sliderRows()
{
    // The order is gain, noise, depth, time. keyRows reads this vector by position, so the order
    // must not change.
    return {
        { "gain", &BackgroundComponent::gainSlider, &BackgroundComponent::gainValueLabel,
          &BackgroundComponent::gainValue, [] (int v) { return v * 4096 / 100; },
          [] (int v) -> Lines {
              // Gain writes the value, then the value over 100 with six decimals, for example 65
              // and 0.650000.
              return { "gainSliderValue: " + std::to_string (v), "gainSliderValue / 100: " + fractionText (v) };
          } },
        { "noise", &BackgroundComponent::noiseSlider, &BackgroundComponent::noiseValueLabel,
          &BackgroundComponent::noiseValue, [] (int v) { return (v - 100) * 90; },
          [] (int v) -> Lines { return { "==NoiseSliderValue : " + unsignedText ((v - 100) * 90) }; } },
        { "depth", &BackgroundComponent::reverbDepthSlider, &BackgroundComponent::reverbDepthValueLabel,
          &BackgroundComponent::reverbDepthValue, [] (int v) { return v * 3; },
          [] (int v) -> Lines { return { "====ReverbSliderValue : " + std::to_string (v * 3) }; } },
        { "time", &BackgroundComponent::reverbTimeSlider, &BackgroundComponent::reverbTimeValueLabel,
          &BackgroundComponent::reverbTimeValue, [] (int v) { return v; }, [] (int) -> Lines { return {}; } },
    };
}
} // namespace

// Calls sliderValueChanged directly for every value of every slider, with no window and no mouse.
TEST_F (SliderTest, EverySliderValueGivesItsDeviceUnitsLabelAndLinesAndQueuesNothing)
{
    auto& p = makePanel();
    for (const auto& row : sliderRows())
    {
        auto& slider = p.*(row.slider);
        for (int v = 0; v <= 100; ++v)
        {
            SCOPED_TRACE (std::string (row.name) + " at " + std::to_string (v));
            // Setting without notification and then calling the listener by hand makes it run
            // exactly once per value, with no asynchronous call arriving later.
            slider.setValue (v, juce::dontSendNotification);
            log().clear();

            p.sliderValueChanged (&slider);

            // All 101 values of each slider, 0 to 100, are checked against the row's formula, so a
            // rounding change at any single value shows up.
            EXPECT_EQ (p.*(row.stored), row.units (v));
            EXPECT_EQ ((p.*(row.label)).getText().toStdString(), std::to_string (v));
            EXPECT_EQ (log().lines(), row.lines (v));
            // Only gain also keeps a fraction, the value over 100 as a float.
            if (&slider == &p.gainSlider)
            {
                EXPECT_FLOAT_EQ (p.gainFraction, static_cast<float> (v) / 100.0f);
            }
        }
    }

    // Some of them written out.
    auto linesAt = [&] (juce::Slider& slider, int v)
    {
        slider.setValue (v, juce::dontSendNotification);
        log().clear();
        p.sliderValueChanged (&slider);
        return log().lines();
    };
    // Worked values: gain 65 gives 2662 and 100 gives 4096. Noise 0 gives -9000, written as
    // 4294958296, and noise 78 gives -1980, written as 4294965316.
    EXPECT_EQ (linesAt (p.gainSlider, 65), (Lines{ "gainSliderValue: 65", "gainSliderValue / 100: 0.650000" }));
    EXPECT_EQ (p.gainValue, 2662);
    EXPECT_EQ (linesAt (p.gainSlider, 100), (Lines{ "gainSliderValue: 100", "gainSliderValue / 100: 1.000000" }));
    EXPECT_EQ (p.gainValue, 4096);
    EXPECT_EQ (linesAt (p.noiseSlider, 0), (Lines{ "==NoiseSliderValue : 4294958296" }));
    EXPECT_EQ (p.noiseValue, -9000);
    EXPECT_EQ (linesAt (p.noiseSlider, 78), (Lines{ "==NoiseSliderValue : 4294965316" }));
    EXPECT_EQ (p.noiseValue, -1980);

    // A value change alone never queues: after all 404 calls the four queues are still empty.
    EXPECT_TRUE (queuesEmpty (p));
}

// The device values are set before the panel is built, so the panel's synchronisation reads them.
TEST_F (SliderTest, SlidersSetFromCodeUpdateLabelsAndValuesButNothingReachesTheDevice)
{
    // The raw values read back as slider positions 40, 50, 50 and 30. Both effects are switched
    // on.
    model().setParameter (group::microphone, param::gain, 1638); // reads back as 40
    model().setParameter (group::noiseReduction, param::noiseLevel, -4500);
    model().setParameter (group::reverb, param::reverbDepth, 150);
    model().setParameter (group::reverb, param::reverbTime, 30);
    model().setParameter (group::noiseReduction, param::noiseOn, 1);
    model().setParameter (group::reverb, param::reverbOn, 1);

    // The synchronisation sets the sliders with asynchronous notifications; the pacer runs.
    auto& p = makePanel();
    // Waits for the time label to show its read-back, then for two draining ticks, so any value
    // queued by the synchronisation would have had time to go out.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return p.reverbTimeValueLabel.getText() == "30"; }));
    ASSERT_TRUE (pacerTickedTwice());

    EXPECT_EQ (p.gainValueLabel.getText(), "40");
    EXPECT_EQ (p.noiseValueLabel.getText(), "50");
    EXPECT_EQ (p.reverbDepthValueLabel.getText(), "50");
    EXPECT_EQ (p.reverbTimeValueLabel.getText(), "30");
    // The stored values are the device units of what was read: 1638 with fraction 0.4 for gain 40,
    // -4500 for noise 50, and 150 for depth 50.
    EXPECT_EQ (p.gainValue, 1638);
    EXPECT_FLOAT_EQ (p.gainFraction, 0.4f);
    EXPECT_EQ (p.noiseValue, -4500);
    EXPECT_EQ (p.reverbDepthValue, 150);
    EXPECT_EQ (p.reverbTimeValue, 30);

    // And with synchronous notifications, as a listener sees any value set by code.
    p.gainSlider.setValue (10, juce::sendNotificationSync);
    p.noiseSlider.setValue (20, juce::sendNotificationSync);
    p.reverbDepthSlider.setValue (30, juce::sendNotificationSync);
    p.reverbTimeSlider.setValue (40, juce::sendNotificationSync);
    // Synchronous notifications run the listener before setValue returns. 10 gives 409, 20 gives
    // (20 - 100) * 90 = -7200, 30 gives 90, and 40 stays 40.
    EXPECT_EQ (p.gainValue, 409);
    EXPECT_EQ (p.noiseValue, -7200);
    EXPECT_EQ (p.reverbDepthValue, 90);
    EXPECT_EQ (p.reverbTimeValue, 40);
    ASSERT_TRUE (pacerTickedTwice());

    // Neither path queued or sent a value, and the push timer never started, since no drag began.
    EXPECT_TRUE (queuesEmpty (p));
    EXPECT_EQ (sliderFramesSent (model()), std::vector<SetFrame>{});
    EXPECT_FALSE (p.myTimer->isTimerRunning());
}

// ---- gestures

TEST_F (SliderTest, AClickThatDoesNotMoveASliderQueuesItsValueTwiceAndBothReachTheDevice)
{
    // 2048 reads back as slider 51, so the gain click queues 51 * 4096 / 100 = 2088 rather than
    // 2048.
    model().setParameter (group::microphone, param::gain, 2048); // reads back as 51
    model().setParameter (group::noiseReduction, param::noiseOn, 1);
    model().setParameter (group::reverb, param::reverbOn, 1);
    auto& p = makeShownPanel();

    struct ClickCase
    {
        const char* name;
        juce::Slider& slider;
        std::deque<int>* queue;
        Parameter parameter;
        int value;
        Lines lines;
    };
    // The time slider writes no drag-end line of its own and shares the depth slider's
    // timer-started line. Every click ends with the stop line, because its release leaves nothing
    // dragged.
    const std::vector<ClickCase> cases = {
        { "gain",
          p.gainSlider,
          p.gainDeque,
          gainParameter,
          2088,
          { "Gain_silderDragStarted: 2088", "Gain_silderDragStarted: myTimer is running!",
            "GainsliderDragEnded: 2088 This data has been processed", timerStopLine } },
        { "noise",
          p.noiseSlider,
          p.noiseDeque,
          noiseLevelParameter,
          -1980,
          { "==Noise_silderDragStarted: 4294965316", "==Noise_silderDragStarted: myTimer is running!",
            "==NoisesliderDragEnded: 4294965316", timerStopLine } },
        { "depth",
          p.reverbDepthSlider,
          p.reverbDepthDeque,
          depthParameter,
          60,
          { "====Reverb_silderDragStarted: 60", "====Reverb_silderDragStarted: myTimer is running!",
            "====ReverbsliderDragEnded: 60", timerStopLine } },
        { "time",
          p.reverbTimeSlider,
          p.reverbTimeDeque,
          timeParameter,
          70,
          { "====Reverb_TimeSilderDragStarted: 70", "====Reverb_silderDragStarted: myTimer is running!",
            timerStopLine } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const double before = c.slider.getValue();
        model().clearRecord();
        log().clear();

        // Clicking on the thumb's own position presses and releases without moving the value, so
        // the drag start and the drag end each queue the same value.
        click (pointFor (c.slider, static_cast<int> (before)));

        ASSERT_EQ (c.slider.getValue(), before) << "the click moved the slider";
        EXPECT_EQ (log().lines(), c.lines);
        // Two entries, one from the drag start and one from the drag end. The release has already
        // stopped the timer the press started.
        EXPECT_EQ (*c.queue, (std::deque<int>{ c.value, c.value }));
        EXPECT_FALSE (p.myTimer->isTimerRunning());

        // Each value goes out as the pacer takes it from the queue.
        ASSERT_TRUE (runMessageLoopUntil ([&] { return c.queue->empty(); }));
        // Two separate frames even though the values are equal. The record is cleared for each
        // case, so only this slider's frames are counted.
        EXPECT_EQ (sliderFramesSent (model()),
                   (std::vector<SetFrame>{ setOf (c.parameter, c.value), setOf (c.parameter, c.value) }));
        EXPECT_EQ (model().parameter (c.parameter.groupId, c.parameter.index), c.value);
    }
}

// A real mouse drag on the shown panel with both effects off, so only gain values are pushed.
TEST_F (SliderTest, AGainDragSendsItsStartValueThePeriodicValuesAndItsEndValueInOrder)
{
    // Both effects off, as the device reports by default.
    auto& p = makeShownPanel();
    // With noise reduction off, the periodic push queues no noise level. The noise checks at the
    // end rely on this.
    ASSERT_TRUE (p.noiseOff && p.reverbOff);
    ASSERT_EQ (p.gainSlider.getValue(), 65);
    model().clearRecord();
    log().clear();

    // About a second: from 65 to 90, a step every 40 ms.
    const double pressed = now();
    startDrag (p.gainSlider);
    // 25 moves, from 66 to 90, each after 40 ms of message loop, so the push timer can fire while
    // the button is held.
    for (int v = 66; v <= 90; ++v)
    {
        pump (40);
        moveTo (p.gainSlider, v);
    }
    pump (40);
    endDrag (p.gainSlider);
    const double dragMilliseconds = now() - pressed;
    ASSERT_EQ (p.gainSlider.getValue(), 90);
    EXPECT_FALSE (p.myTimer->isTimerRunning());

    ASSERT_TRUE (runMessageLoopUntil ([&] { return p.gainDeque->empty(); }));

    const auto gains = valuesSent (model(), gainParameter);
    ASSERT_GE (gains.size(), 2u);
    // The first value is the drag start at 65, which is 2662. The last is the drag end at 90, 90 *
    // 4096 / 100 = 3686.
    EXPECT_EQ (gains.front(), 2662);
    EXPECT_EQ (gains.back(), 3686);
    const auto periodic = std::vector<int> (gains.begin() + 1, gains.end() - 1);
    EXPECT_GE (periodic.size(), 1u);
    // The push timer runs every 60 ms, so a drag of d ms allows at most d / 60 + 1 pushes. A 1040
    // ms drag, for example, allows up to 18.
    EXPECT_LE (static_cast<double> (periodic.size()), dragMilliseconds / 60.0 + 1.0)
        << "drag of " << dragMilliseconds << " ms";
    // Each periodic value is the stored value at its tick: the drag only went up.
    EXPECT_TRUE (std::is_sorted (gains.begin(), gains.end()));
    // Every value the timer pushed reached the device, and nothing else did.
    EXPECT_EQ (static_cast<long> (periodic.size()), countOf (log().lines(), "BackgroundTimer is running..."));
    EXPECT_EQ (valuesSent (model(), noiseLevelParameter), std::vector<int>{});
    // The only slider frames are gain frames: the start, the pushes and the end.
    EXPECT_EQ (sliderFramesSent (model()).size(), gains.size());
    EXPECT_EQ (countOf (log().lines(), "~~noiseDequeValue Put a piece of data into a Queue"), 0);
    EXPECT_EQ (model().parameter (group::microphone, param::gain), 3686);
}

TEST_F (SliderTest, WhileMutedADragSendsNothingAndAfterUnmutingTheBacklogGoesOutOldestFirst)
{
    model().setParameter (group::noiseReduction, param::noiseOn, 1);
    auto& p = makeShownPanel();
    // Taken once, so that a second click on the same point unmutes.
    const auto muteCentre = p.muteButton.getBounds().getCentre();
    model().clearRecord();

    click (muteCentre);
    ASSERT_TRUE (p.muted);

    log().clear();
    startDrag (p.gainSlider);
    for (int v = 66; v <= 75; ++v)
    {
        // Moves from 66 to 75, 30 ms apart. Noise reduction is on, so each push also queues the
        // unchanged noise level.
        pump (30);
        moveTo (p.gainSlider, v);
    }
    // Held until the periodic push has run at least twice, however slow the machine.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return countOf (log().lines(), "BackgroundTimer is running...") >= 2; }));
    endDrag (p.gainSlider);
    log().clear();
    // Two more pacer tick ends after the release, so the muted ticks had their chance to send and
    // did not.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return countOf (log().lines(), "end sleep!!!!!!!") >= 2; }));

    // The pacer held everything back, muted; the mute frame and the polls went out.
    EXPECT_EQ (sliderFramesSent (model()), std::vector<SetFrame>{});
    // The mute frame is compared whole. The heartbeat and input-level polls still go out while
    // muted.
    EXPECT_TRUE (received (model(), reportOf ({ 0x00, 0xA5, 0x5A, 0x8C, 0x03, 0x01, 0x01, 0x00, 0x16 })));
    EXPECT_TRUE (received (model(), queryOf (group::heartbeat)));
    EXPECT_TRUE (received (model(), queryOf (group::inputLevel)));

    const std::deque<int> gainBacklog = *p.gainDeque;
    const std::deque<int> noiseBacklog = *p.noiseDeque;
    // At least the drag start at 65 (2662), two pushes, and the drag end at 75 (3072).
    ASSERT_GE (gainBacklog.size(), 4u); // start, two periodic, end
    EXPECT_EQ (gainBacklog.front(), 2662);
    EXPECT_EQ (gainBacklog.back(), 3072);
    EXPECT_GE (noiseBacklog.size(), 2u);
    // The noise levels come only from pushes. The noise slider never moved from 78, so each level
    // is -1980.
    for (const int level : noiseBacklog)
        EXPECT_EQ (level, -1980);

    // A muted tick writes its opening, the two lines of a device that answers and its end.
    p.zarvoTimer->stopTimer();
    log().clear();
    p.zarvoTimer->timerCallback();
    // tickLines with nothing drained, and both backlogs unchanged: muting holds values back
    // without dropping them.
    EXPECT_EQ (log().lines(), tickLines (p.heartbeat, {}));
    EXPECT_EQ (*p.gainDeque, gainBacklog);
    EXPECT_EQ (*p.noiseDeque, noiseBacklog);

    click (muteCentre);
    ASSERT_FALSE (p.muted);

    // One value per queue per tick, oldest first, gain before noise.
    const auto ticks = std::max (gainBacklog.size(), noiseBacklog.size());
    for (std::size_t i = 0; i < ticks; ++i)
    {
        SCOPED_TRACE ("tick " + std::to_string (i));
        model().clearRecord();
        p.zarvoTimer->timerCallback();
        std::vector<SetFrame> expected;
        // On each tick, gain's i-th value goes out, then noise's i-th, and each queue loses
        // exactly one value.
        if (i < gainBacklog.size())
            expected.push_back (setOf (gainParameter, gainBacklog[i]));
        if (i < noiseBacklog.size())
            expected.push_back (setOf (noiseLevelParameter, noiseBacklog[i]));
        EXPECT_EQ (sliderFramesSent (model()), expected);
    }
    EXPECT_TRUE (queuesEmpty (p));
    // The device ends on the drag end's 3072, and the slider stays at 75.
    EXPECT_EQ (model().parameter (group::microphone, param::gain), 3072);
    EXPECT_EQ (p.gainSlider.getValue(), 75);
}

TEST_F (SliderTest, ADepthDragEndingRightAfterItsLastMoveLeavesTheDeviceOnTheFinalValue)
{
    model().setParameter (group::reverb, param::reverbOn, 1);
    auto& p = makeShownPanel();
    ASSERT_FALSE (p.reverbOff);
    ASSERT_TRUE (p.reverbDepthSlider.isEnabled());
    // Reverberation is on with the default depth 20, so the drag starts at 60 in device units.
    ASSERT_EQ (p.reverbDepthSlider.getValue(), 20);
    model().clearRecord();
    log().clear();

    // Checked after each pause: a depth drag must never queue time values.
    bool timeQueueStayedEmpty = true;
    startDrag (p.reverbDepthSlider);
    for (int v = 21; v <= 50; ++v)
    {
        moveTo (p.reverbDepthSlider, v);
        // The move to 50 has no pause after it, so no push can take 150 before the release. Only
        // the drag end queues it.
        if (v == 50)
            break; // released before any timer can run
        pump (30);
        timeQueueStayedEmpty = timeQueueStayedEmpty && p.reverbTimeDeque->empty();
    }
    endDrag (p.reverbDepthSlider);
    ASSERT_EQ (p.reverbDepthSlider.getValue(), 50);
    // The drag end puts 50 * 3 = 150 last in the queue.
    EXPECT_EQ (p.reverbDepthDeque->back(), 150);

    // The drag's depth values went out while it lasted; the time slider's queue got none.
    EXPECT_TRUE (timeQueueStayedEmpty);
    // The pushed depth lines end in the value, so only their prefix is matched.
    const auto periodicPushes =
        countStartingWith (log().lines(), "important !!!!~~reverbDequeValue Put a piece of data into a Queue");
    EXPECT_GE (periodicPushes, 1);

    // After the release the final value still goes out, and the queue ends empty.
    EXPECT_TRUE (runMessageLoopUntil ([&] { return p.reverbDepthDeque->empty(); }))
        << p.reverbDepthDeque->size() << " depth values left in the queue";
    const auto depths = valuesSent (model(), depthParameter);
    ASSERT_FALSE (depths.empty());
    EXPECT_EQ (depths.front(), 60);
    EXPECT_EQ (depths.back(), 150);
    // Every depth frame is either the start (60), one per push, or the end (150).
    EXPECT_EQ (static_cast<long> (depths.size()), periodicPushes + 2);
    EXPECT_EQ (model().parameter (group::reverb, param::reverbDepth), 150);
    EXPECT_EQ (valuesSent (model(), timeParameter), std::vector<int>{});
    EXPECT_TRUE (p.reverbTimeDeque->empty());
}

TEST_F (SliderTest, AHeldDepthOrTimeDragSendsItsStoredValueEvery60MsBeforeTheRelease)
{
    model().setParameter (group::reverb, param::reverbOn, 1);
    auto& p = makeShownPanel();
    ASSERT_FALSE (p.reverbOff);

    struct HeldDrag
    {
        const char* name;
        juce::Slider& slider;
        Parameter parameter;
        std::function<int (int)> units;
    };
    const HeldDrag drags[] = {
        { "depth", p.reverbDepthSlider, depthParameter, [] (int v) { return v * 3; } },
        { "time", p.reverbTimeSlider, timeParameter, [] (int v) { return v; } },
    };
    for (const auto& drag : drags)
    {
        SCOPED_TRACE (drag.name);
        // Read for each drag, because the depth and time sliders start from the panel's current
        // values.
        const int start = static_cast<int> (drag.slider.getValue());
        model().clearRecord();

        startDrag (drag.slider);
        // One move, then the drag is held still. Pushes then carry the stored value for start + 5.
        moveTo (drag.slider, start + 5);
        // Held still until a value besides the drag start's has reached the device.
        ASSERT_TRUE (runMessageLoopUntil ([&] { return valuesSent (model(), drag.parameter).size() >= 2; }))
            << "nothing but the drag start's value went out while the drag was held";
        const auto beforeRelease = valuesSent (model(), drag.parameter);
        endDrag (drag.slider);

        // The first frame is the drag start's value. For depth at 20 that is 60, and each push
        // after it carries 75.
        EXPECT_EQ (beforeRelease[0], drag.units (start));
        // What the push took is the value the slider was moved to.
        for (std::size_t i = 1; i < beforeRelease.size(); ++i)
            EXPECT_EQ (beforeRelease[i], drag.units (start + 5));
        // After the release the end value, again start + 5, drains, and the device ends on it.
        ASSERT_TRUE (runMessageLoopUntil ([&] { return queuesEmpty (p); }));
        EXPECT_EQ (model().parameter (drag.parameter.groupId, drag.parameter.index), drag.units (start + 5));
    }
}

TEST_F (SliderTest, OnceADepthOrTimeDragHasEndedADragOfAnotherSliderPushesNoDepthOrTimeValues)
{
    model().setParameter (group::reverb, param::reverbOn, 1);
    auto& p = makeShownPanel();
    ASSERT_FALSE (p.reverbOff);

    for (auto* slider : { &p.reverbDepthSlider, &p.reverbTimeSlider })
    {
        SCOPED_TRACE (slider == &p.reverbDepthSlider ? "after a depth drag" : "after a time drag");
        // A drag long enough for the periodic push, then its values out.
        log().clear();
        startDrag (*slider);
        // Moved 3 up and held until at least one push has run.
        moveTo (*slider, static_cast<int> (slider->getValue()) + 3);
        ASSERT_TRUE (
            runMessageLoopUntil ([&] { return countOf (log().lines(), "BackgroundTimer is running...") >= 1; }));
        endDrag (*slider);
        ASSERT_TRUE (runMessageLoopUntil ([&] { return queuesEmpty (p); }));

        // The gain slider, held until the push has run three times.
        model().clearRecord();
        log().clear();
        startDrag (p.gainSlider);
        moveTo (p.gainSlider, static_cast<int> (p.gainSlider.getValue()) + 2);
        ASSERT_TRUE (
            runMessageLoopUntil ([&] { return countOf (log().lines(), "BackgroundTimer is running...") >= 3; }));
        endDrag (p.gainSlider);
        ASSERT_TRUE (runMessageLoopUntil ([&] { return queuesEmpty (p); }));

        // At least five gain frames: the start, three pushes and the end.
        EXPECT_GE (valuesSent (model(), gainParameter).size(), 5u); // start, three pushes, end
        // The ended depth or time drag left nothing to push: no depth or time frames and no pushed
        // depth line.
        EXPECT_EQ (valuesSent (model(), depthParameter), std::vector<int>{});
        EXPECT_EQ (valuesSent (model(), timeParameter), std::vector<int>{});
        EXPECT_EQ (countStartingWith (log().lines(), "important !!!!~~reverbDequeValue"), 0);
    }
}

TEST_F (SliderTest, ThePushTimerRunsFromTheFirstDragStartToTheDragEndThatLeavesNoSliderDragged)
{
    // Two drags overlapping, as no single pointer can make them.
    auto& p = makePanel();
    p.gainSlider.setValue (50, juce::dontSendNotification);
    p.reverbDepthSlider.setValue (10, juce::dontSendNotification);
    log().clear();

    // Called directly, not through the mouse, so two drags can overlap. The first start starts the
    // timer at 60 ms.
    p.sliderDragStarted (&p.gainSlider);
    ASSERT_TRUE (p.myTimer->isTimerRunning());
    EXPECT_EQ (p.myTimer->getTimerInterval(), 60);
    // The second start queues its value but writes no timer line, because the timer is already
    // running.
    p.sliderDragStarted (&p.reverbDepthSlider);
    EXPECT_EQ (log().lines(), (Lines{ "Gain_silderDragStarted: 2048", "Gain_silderDragStarted: myTimer is running!",
                                      "====Reverb_silderDragStarted: 30" }));

    log().clear();
    // Ending the gain drag leaves depth still dragged, so the timer keeps running and no stop line
    // is written.
    p.sliderDragEnded (&p.gainSlider);
    EXPECT_TRUE (p.myTimer->isTimerRunning());
    EXPECT_EQ (log().lines(), (Lines{ "GainsliderDragEnded: 2048 This data has been processed" }));

    log().clear();
    // The last drag end stops the timer and writes the stop line.
    p.sliderDragEnded (&p.reverbDepthSlider);
    EXPECT_FALSE (p.myTimer->isTimerRunning());
    EXPECT_EQ (log().lines(), (Lines{ "====ReverbsliderDragEnded: 30", timerStopLine }));
    // Each drag queued its start and end value: gain 50 gives 2048 twice, and depth 10 gives 30
    // twice. No push ran, because nothing pumped the message loop.
    EXPECT_EQ (*p.gainDeque, (std::deque<int>{ 2048, 2048 }));
    EXPECT_EQ (*p.reverbDepthDeque, (std::deque<int>{ 30, 30 }));

    // A slider of no row changes no value, and the end of its gesture still finds nothing dragged.
    juce::Slider stranger;
    stranger.setRange (0, 100, 1);
    stranger.setValue (90, juce::dontSendNotification);
    log().clear();
    p.sliderDragStarted (&stranger);
    p.sliderValueChanged (&stranger);
    p.sliderDragEnded (&stranger);
    EXPECT_EQ (log().lines(), (Lines{ timerStopLine }));
    EXPECT_EQ (p.gainValue, 2048);
    EXPECT_EQ (p.reverbDepthValue, 30);
    // Still only the four values queued above.
    EXPECT_EQ (p.gainDeque->size() + p.reverbDepthDeque->size(), 4u);
    EXPECT_TRUE (p.noiseDeque->empty() && p.reverbTimeDeque->empty());
}

// ---- resynchronisation

namespace
{
// A slider as the resynchronisation sees it: where the device's value reads back, and what the
// pacer writes when it sends one of its values (nothing for the time).
struct ResyncRow
{
    const char* name;
    juce::Slider BackgroundComponent::*slider;
    juce::Label BackgroundComponent::*label;
    // A pointer to the member that holds the queue's pointer, so *(p.*(row.queue)) reaches that
    // panel's deque.
    std::deque<int>* BackgroundComponent::*queue;
    Parameter parameter;
    // Where the muted drag leaves the slider. The last check expects the read-back to show a
    // different value.
    int draggedTo;
    // Turns the device's raw parameter into the value the label should show. Time is read back
    // unchanged.
    std::function<int (int raw)> readBack;
    // The prefix of the line the pacer writes when it sends this slider's value. It is null for
    // time, whose sender writes no line of its own.
    const char* sentLine;
};

std::vector<ResyncRow> resyncRows()
{
    return {
        { "gain", &BackgroundComponent::gainSlider, &BackgroundComponent::gainValueLabel,
          &BackgroundComponent::gainDeque, gainParameter, 9,
          [] (int raw) { return gainPercentFromRaw (static_cast<unsigned int> (raw)); }, "Thread deque Gain value: " },
        { "noise-reduction level", &BackgroundComponent::noiseSlider, &BackgroundComponent::noiseValueLabel,
          &BackgroundComponent::noiseDeque, noiseLevelParameter, 30,
          [] (int raw) { return noiseLevelFromRaw (static_cast<int16_t> (raw)); }, "Thread deque Noise value: " },
        { "reverberation depth", &BackgroundComponent::reverbDepthSlider, &BackgroundComponent::reverbDepthValueLabel,
          &BackgroundComponent::reverbDepthDeque, depthParameter, 50,
          [] (int raw) { return reverbDepthFromRaw (static_cast<unsigned int> (raw)); },
          "====Reverb Pre-processing data sent to HID: " },
        { "reverberation time", &BackgroundComponent::reverbTimeSlider, &BackgroundComponent::reverbTimeValueLabel,
          &BackgroundComponent::reverbTimeDeque, timeParameter, 40, [] (int raw) { return raw; }, nullptr },
    };
}

// The position just after the last of the seven factory-default frames, where the read-back begins.
std::size_t afterTheFactoryDefaults (const std::vector<Bytes>& reports)
{
    // The last factory-default frame, compared whole. Its position marks where the read-back
    // begins.
    const auto lastDefault = reportOf ({ 0x00, 0xA5, 0x5A, 0x82, 0x03, 0x04, 0x46, 0x00, 0x16 });
    const auto found = std::find (reports.begin(), reports.end(), lastDefault);
    // If the frame is not found, the result is reports.size(), which the caller's ASSERT_LT turns
    // into a failure instead of an empty scan.
    return found == reports.end() ? reports.size() : static_cast<std::size_t> (found - reports.begin()) + 1;
}
} // namespace

TEST_F (SliderTest, WhatAMutedDragQueuedBeforeAFactoryResetNeverGoesOutOverTheStateReadBack)
{
    for (const auto& row : resyncRows())
    {
        SCOPED_TRACE (row.name);
        // Both effects on, so that every slider takes the mouse; the reset switches them off.
        model().setParameter (group::noiseReduction, param::noiseOn, 1);
        model().setParameter (group::reverb, param::reverbOn, 1);
        auto& p = makeShownPanel();
        auto& slider = p.*(row.slider);
        auto& queue = *(p.*(row.queue));
        // Muted first, so the drag's values, pushes included, stay in the queue instead of going
        // out.
        click (p.muteButton.getBounds().getCentre());
        ASSERT_TRUE (p.muted);

        // Muted, the drag's values wait in the queue, the periodic ones among them.
        log().clear();
        startDrag (slider);
        moveTo (slider, row.draggedTo);
        // Held until the push has run twice, so the queue holds more than just the start and end
        // values.
        ASSERT_TRUE (
            runMessageLoopUntil ([&] { return countOf (log().lines(), "BackgroundTimer is running...") >= 2; }));
        endDrag (slider);
        ASSERT_EQ (static_cast<int> (slider.getValue()), row.draggedTo);
        ASSERT_GE (queue.size(), 3u);

        model().clearRecord();
        log().clear();
        // Runs the loop until the panel clears the request. The panel must come out of the reset
        // unmuted.
        p.infoPanel.requestReset();
        ASSERT_TRUE (runMessageLoopUntil ([&] { return p.infoPanel.getResetRequested() == 0; }));
        // Past the read-back: its values shown, and the pacer, unmuted by it, ticking again since.
        ASSERT_FALSE (p.muted);
        ASSERT_TRUE (runMessageLoopUntil ([&] { return settled (p); }));
        ASSERT_TRUE (pacerTickedTwice());

        const auto reports = model().receivedReports();
        // Only reports after the last factory default are scanned, that is, the frames of the
        // read-back and after.
        const auto readBack = afterTheFactoryDefaults (reports);
        ASSERT_LT (readBack, reports.size()) << "the factory defaults never reached the device";
        for (auto r = reports.begin() + static_cast<long> (readBack); r != reports.end(); ++r)
        {
            // Each later report must give a negative wire::setValue for this row's parameter,
            // meaning none of them sets it.
            EXPECT_LT (wire::setValue (*r, row.parameter.groupId, row.parameter.index), 0)
                << "a queued value went out after the read-back: " << wire::describe (*r);
        }
        if (row.sentLine != nullptr)
        {
            // Time has no sent line to look for, so for time only the frame check applies.
            EXPECT_EQ (countStartingWith (log().lines(), row.sentLine), 0);
        }
        EXPECT_TRUE (queuesEmpty (p));

        // The window and the microphone agree.
        const int shown = (p.*(row.label)).getText().getIntValue();
        EXPECT_EQ (shown, static_cast<int> (slider.getValue()));
        // Label, slider and device agree, and the label is not the dragged value, so the queued
        // drag did not win over the reset.
        EXPECT_EQ (row.readBack (model().parameter (row.parameter.groupId, row.parameter.index)), shown);
        EXPECT_NE (shown, row.draggedTo);
    }
}

TEST_F (SliderTest, AGainDragHeldAcrossARemovalAndAnArrivalEndsWithEverySliderValueOnItsLabel)
{
    model().setParameter (group::noiseReduction, param::noiseOn, 1);
    model().setParameter (group::reverb, param::reverbOn, 1);
    auto& p = makeShownPanel();
    ASSERT_FALSE (p.noiseOff);
    ASSERT_FALSE (p.reverbOff);
    // Depth 20 and time 70 before unplugging. Depth is not changed on the device later, so its
    // slider must stay at 20.
    ASSERT_EQ (p.reverbDepthSlider.getValue(), 20);
    ASSERT_EQ (p.reverbTimeSlider.getValue(), 70);

    // The gain drag starts at 65, moves to 30, and is held through everything below.
    startDrag (p.gainSlider);
    moveTo (p.gainSlider, 30);
    log().clear();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return countOf (log().lines(), "BackgroundTimer is running...") >= 1; }));

    // Unplugged with the drag held: the pacer takes nothing while no device answers, and the pushes
    // pile up.
    microphone().vanish();
    // A heartbeat of -1 together with the visible mask means the panel has seen the device go.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return p.heartbeat == -1 && p.noDeviceMask.isVisible(); }));
    log().clear();
    // Two more pushes while no device answers, so unsent gain and noise values pile up; noise is
    // on.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return countOf (log().lines(), "BackgroundTimer is running...") >= 2; }));
    ASSERT_FALSE (p.gainDeque->empty());
    ASSERT_FALSE (p.noiseDeque->empty());
    ASSERT_TRUE (p.gainDragging);

    // Plugged in again, set elsewhere meanwhile: the arrival reads gain 40, level 50 and time 35 back,
    // and the depth as it was (its slider does not move, so no value notification follows for it).
    model().setParameter (group::microphone, param::gain, 1638);
    model().setParameter (group::noiseReduction, param::noiseLevel, -4500);
    model().setParameter (group::reverb, param::reverbTime, 35);
    microphone().comeBack();
    // Cleared before the arrival, so every frame checked below went out after it.
    model().clearRecord();
    deliverDeviceChange (false);
    EXPECT_EQ (p.gainSlider.getValue(), 40);
    EXPECT_EQ (p.noiseSlider.getValue(), 50);
    EXPECT_EQ (p.reverbDepthSlider.getValue(), 20);
    EXPECT_EQ (p.reverbTimeSlider.getValue(), 35);
    // The stored values hold what was read back at once, before the value notifications come.
    EXPECT_EQ (p.getGainValue(), 1638);
    EXPECT_EQ (p.getNoiseValue(), -4500);
    // Depth is stored as 60, the units of its unchanged slider at 20, read back along with the
    // others.
    EXPECT_EQ (p.getReverbDepthValue(), 60);
    EXPECT_EQ (p.getReverbTimeValue(), 35);
    // A push of the held drag that comes before the value notifications.
    p.myTimer->timerCallback();
    // The release ends gainDragging and queues the drag end's value.
    endDrag (p.gainSlider);
    EXPECT_FALSE (p.gainDragging);

    // Waits for the queues to drain with a device answering, then for the labels to settle and two
    // more draining ticks.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return queuesEmpty (p) && p.heartbeat != -1; }));
    ASSERT_TRUE (runMessageLoopUntil ([&] { return settled (p); }));
    ASSERT_TRUE (pacerTickedTwice());
    EXPECT_EQ (p.gainValueLabel.getText(), "40");
    EXPECT_EQ (p.noiseValueLabel.getText(), "50");
    EXPECT_EQ (p.reverbDepthValueLabel.getText(), "20");
    EXPECT_EQ (p.reverbTimeValueLabel.getText(), "35");
    // And so they end: each the device units of its label.
    EXPECT_EQ (p.getGainValue(), 40 * 4096 / 100);
    EXPECT_EQ (p.getNoiseValue(), (50 - 100) * 90);
    EXPECT_EQ (p.getReverbDepthValue(), 20 * 3);
    EXPECT_EQ (p.getReverbTimeValue(), 35);
    // What went out since the arrival is the state read back: the later pushes and the drag's end.
    const auto gains = valuesSent (model(), gainParameter);
    const auto levels = valuesSent (model(), noiseLevelParameter);
    ASSERT_GE (gains.size(), 2u);
    ASSERT_GE (levels.size(), 1u);
    // Every gain frame is 1638: none of the backlog built while unplugged, with 30 giving 1228,
    // went out after the arrival.
    EXPECT_EQ (gains, std::vector<int> (gains.size(), 1638));
    EXPECT_EQ (levels, std::vector<int> (levels.size(), -4500));
    EXPECT_EQ (model().parameter (group::microphone, param::gain), 1638);
    EXPECT_EQ (model().parameter (group::noiseReduction, param::noiseLevel), -4500);
    // Nothing of the reverberation sliders went out: no depth or time slider was dragged.
    EXPECT_EQ (valuesSent (model(), depthParameter), std::vector<int>{});
    EXPECT_EQ (valuesSent (model(), timeParameter), std::vector<int>{});
    // The device keeps depth 60 and time 35, because no frame for them went out.
    EXPECT_EQ (model().parameter (group::reverb, param::reverbDepth), 60);
    EXPECT_EQ (model().parameter (group::reverb, param::reverbTime), 35);
}

// ---- keyboard steps

namespace
{
// Plain arrow presses without modifiers. stepOf compares against these.
const juce::KeyPress rightKey (juce::KeyPress::rightKey), leftKey (juce::KeyPress::leftKey),
    upKey (juce::KeyPress::upKey), downKey (juce::KeyPress::downKey);

int stepOf (const juce::KeyPress& key)
{
    // Right and up step by +1; any other key steps by -1. Only the four arrows are ever passed in.
    return key == rightKey || key == upKey ? 1 : -1;
}

// What a slider's gesture writes: its drag start, the timer's start, its value change and its drag end.
struct GestureLog
{
    // Builds the drag-start line from the device units of the value before the step.
    std::function<std::string (int units)> started;
    // The timer-started line. Depth and time share one text.
    std::string timerStarted;
    // The drag-end lines for the units of the value after the step. Time has none.
    std::function<Lines (int units)> ended;
};

struct KeyRow
{
    const char* name;
    juce::Slider BackgroundComponent::*slider;
    juce::Label BackgroundComponent::*label;
    Parameter parameter;
    std::function<int (int)> units;
    std::function<Lines (int)> valueLines;
    GestureLog gesture;
};

std::vector<KeyRow> keyRows()
{
    // Built on sliderRows by index 0 to 3, so the two tables stay in the same slider order.
    const auto rows = sliderRows();
    // Returns a function that appends the unsigned text of the units to a fixed prefix. A noise
    // start at 78, for example, gives 4294965316.
    const auto unsignedLine = [] (std::string text)
    { return [text] (int units) { return text + unsignedText (units); }; };
    const std::string reverbTimer = "====Reverb_silderDragStarted: myTimer is running!";
    return {
        { "gain",
          rows[0].slider,
          rows[0].label,
          gainParameter,
          rows[0].units,
          rows[0].lines,
          { unsignedLine ("Gain_silderDragStarted: "), "Gain_silderDragStarted: myTimer is running!",
            [] (int units) -> Lines
            { return { "GainsliderDragEnded: " + unsignedText (units) + " This data has been processed" }; } } },
        { "noise",
          rows[1].slider,
          rows[1].label,
          noiseLevelParameter,
          rows[1].units,
          rows[1].lines,
          { unsignedLine ("==Noise_silderDragStarted: "), "==Noise_silderDragStarted: myTimer is running!",
            [] (int units) -> Lines { return { "==NoisesliderDragEnded: " + unsignedText (units) }; } } },
        { "depth",
          rows[2].slider,
          rows[2].label,
          depthParameter,
          rows[2].units,
          rows[2].lines,
          { unsignedLine ("====Reverb_silderDragStarted: "), reverbTimer,
            [] (int units) -> Lines { return { "====ReverbsliderDragEnded: " + unsignedText (units) }; } } },
        { "time",
          rows[3].slider,
          rows[3].label,
          timeParameter,
          rows[3].units,
          rows[3].lines,
          { unsignedLine ("====Reverb_TimeSilderDragStarted: "), reverbTimer, [] (int) -> Lines { return {}; } } },
    };
}

// The lines of one step from `before` to `after`: a click's, with the value change between.
Lines stepLines (const KeyRow& row, int before, int after)
{
    // A step reads like a click: the start line for the old value, the timer line, the
    // value-change lines for the new value, the end lines for the new value, then the stop line.
    // Gain 65 to 66, for example, starts with "Gain_silderDragStarted: 2662".
    Lines lines{ row.gesture.started (row.units (before)), row.gesture.timerStarted };
    for (const auto& line : row.valueLines (after))
        lines.push_back (line);
    for (const auto& line : row.gesture.ended (row.units (after)))
        lines.push_back (line);
    lines.push_back (timerStopLine);
    return lines;
}

std::vector<Parameter> sliderParametersBut (Parameter p)
{
    std::vector<Parameter> others;
    // The three slider parameters other than p, used to check that a step sends nothing for them.
    for (const auto other : { gainParameter, noiseLevelParameter, depthParameter, timeParameter })
        if (other.groupId != p.groupId || other.index != p.index)
            others.push_back (other);
    return others;
}

class KeyStepTest : public SliderTest
{
protected:
    // The panel in its window with the X input focus, both effects on (their sliders enabled).
    BackgroundComponent& makeFocusablePanel()
    {
        // Both effects are on, so every slider is enabled and can take the keyboard focus.
        model().setParameter (group::noiseReduction, param::noiseOn, 1);
        model().setParameter (group::reverb, param::reverbOn, 1);
        auto& p = makeShownPanel();
        // EXPECT, so the panel is still returned and the later focus checks report the failure.
        EXPECT_TRUE (focusWindow()) << "the test's window never got the X input focus";
        return p;
    }

    // A click on the slider's thumb, as a user gives it the keyboard focus; true once the click's
    // two values have gone out.
    bool clickToFocus (BackgroundComponent& p, juce::Slider& slider)
    {
        // A click on the slider's own thumb moves nothing but queues its value twice.
        click (pointFor (slider, static_cast<int> (slider.getValue())));
        if (!slider.hasKeyboardFocus (false))
        {
            ADD_FAILURE() << "the click did not give the slider the keyboard focus";
            return false;
        }
        // Waits for those two values to drain, so the caller's clearRecord starts with nothing
        // queued.
        return runMessageLoopUntil ([&] { return queuesEmpty (p); });
    }
};
} // namespace

TEST_F (KeyStepTest, ArrowKeysOnAFocusedSliderGoOutAsClicksDoAndTheDeviceEndsOnTheLabelsValue)
{
    auto& p = makeFocusablePanel();
    // A net change of +3 over seven steps, covering both directions on both axes.
    const juce::KeyPress keys[] = { rightKey, upKey, upKey, leftKey, rightKey, downKey, rightKey };

    for (const auto& row : keyRows())
    {
        SCOPED_TRACE (row.name);
        auto& slider = p.*(row.slider);
        ASSERT_TRUE (clickToFocus (p, slider));
        model().clearRecord();

        // Starts from wherever the click left the slider.
        int value = static_cast<int> (slider.getValue());
        std::vector<int> expected;
        for (const auto& key : keys)
        {
            const int before = value;
            value += stepOf (key);
            log().clear();
            pressKey (key);
            // Each step writes a click's lines, around the value change.
            EXPECT_EQ (log().lines(), stepLines (row, before, value));
            // Each step queues two values, the units before and the units after. Gain 65 to 66,
            // for example, adds 2662 and 2703.
            expected.push_back (row.units (before));
            expected.push_back (row.units (value));
        }
        ASSERT_EQ ((p.*(row.label)).getText().toStdString(), std::to_string (value));
        // Each step's release stops the timer, so none is left running.
        EXPECT_FALSE (p.myTimer->isTimerRunning());

        ASSERT_TRUE (runMessageLoopUntil ([&] { return queuesEmpty (p); }));
        // All 14 values, in step order, and only on this slider's parameter.
        EXPECT_EQ (valuesSent (model(), row.parameter), expected);
        for (const auto other : sliderParametersBut (row.parameter))
            EXPECT_EQ (valuesSent (model(), other), std::vector<int>{});
        EXPECT_EQ (model().parameter (row.parameter.groupId, row.parameter.index), row.units (value));
    }
}

TEST_F (KeyStepTest, OtherKeysModifiedArrowsAndArrowsAtTheEndsQueueNothing)
{
    auto& p = makeFocusablePanel();
    ASSERT_TRUE (clickToFocus (p, p.gainSlider));

    struct QuietKey
    {
        const char* name;
        juce::KeyPress key;
        int value; // where the slider stands
    };
    // None of these keys moves the gain slider: other keys, modified arrows, page and end keys,
    // and arrows pushing past 0 or 100.
    const QuietKey cases[] = {
        { "Return", juce::KeyPress (juce::KeyPress::returnKey), 50 },
        { "a letter", juce::KeyPress ('a', {}, 'a'), 50 },
        { "Shift+Right", juce::KeyPress (juce::KeyPress::rightKey, juce::ModifierKeys::shiftModifier, 0), 50 },
        { "Ctrl+Left", juce::KeyPress (juce::KeyPress::leftKey, juce::ModifierKeys::ctrlModifier, 0), 50 },
        { "Alt+Up", juce::KeyPress (juce::KeyPress::upKey, juce::ModifierKeys::altModifier, 0), 50 },
        { "Page Up", juce::KeyPress (juce::KeyPress::pageUpKey), 50 },
        { "Home", juce::KeyPress (juce::KeyPress::homeKey), 50 },
        { "End", juce::KeyPress (juce::KeyPress::endKey), 50 },
        { "Left at 0", leftKey, 0 },
        { "Down at 0", downKey, 0 },
        { "Right at 100", rightKey, 100 },
        { "Up at 100", upKey, 100 },
    };
    model().clearRecord();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A synchronous set updates the label and stored value without queueing, as the second
        // test shows.
        p.gainSlider.setValue (c.value, juce::sendNotificationSync);
        log().clear();

        pressKey (c.key);

        // No lines and no queue: a key that moves nothing also starts no gesture.
        EXPECT_EQ (log().lines(), Lines{});
        EXPECT_TRUE (queuesEmpty (p));
        EXPECT_EQ (p.gainSlider.getValue(), c.value);
        // The focus stays on the slider after each key.
        EXPECT_TRUE (p.gainSlider.hasKeyboardFocus (false));
    }

    // A step after them all is the first thing the device gets.
    p.gainSlider.setValue (50, juce::sendNotificationSync);
    pressKey (rightKey);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return queuesEmpty (p); }));
    // Only the step from 50 to 51 went out, as 2048 and 2088. Nothing came from the quiet keys or
    // the synchronous sets.
    EXPECT_EQ (sliderFramesSent (model()),
               (std::vector<SetFrame>{ setOf (gainParameter, 2048), setOf (gainParameter, 2088) }));
}

TEST_F (KeyStepTest, TabMovesTheFocusWithoutQueueingAndTheSliderItReachesStepsFromTheKeyboard)
{
    auto& p = makeFocusablePanel();
    ASSERT_TRUE (clickToFocus (p, p.gainSlider));
    model().clearRecord();
    log().clear();

    // As far as the noise-reduction slider, past whatever else takes the focus on the way.
    const juce::KeyPress tab (juce::KeyPress::tabKey);
    // At most 200 presses, so a focus order that never reaches the noise slider fails instead of
    // looping forever.
    for (int presses = 0; presses < 200 && !p.noiseSlider.hasKeyboardFocus (false); ++presses)
        pressKey (tab);
    ASSERT_TRUE (p.noiseSlider.hasKeyboardFocus (false)) << "Tab never reached the noise-reduction slider";
    EXPECT_EQ (log().lines(), Lines{});
    EXPECT_TRUE (queuesEmpty (p));
    // Gain is still at 65, so the Tab presses changed no value along the way.
    EXPECT_EQ (p.gainSlider.getValue(), 65);

    pressKey (rightKey);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return queuesEmpty (p); }));
    // Noise 78 to 79 sends -1980, then (79 - 100) * 90 = -1890.
    EXPECT_EQ (sliderFramesSent (model()),
               (std::vector<SetFrame>{ setOf (noiseLevelParameter, -1980), setOf (noiseLevelParameter, -1890) }));
    EXPECT_EQ (p.noiseValueLabel.getText(), "79");
}

TEST_F (KeyStepTest, AKeyDuringAMouseDragMovesTheValueAndTheDragGoesOnToQueueItsEnd)
{
    auto& p = makeFocusablePanel();
    startDrag (p.gainSlider);
    moveTo (p.gainSlider, 70);
    // The press gave the gain slider the keyboard focus, so the arrow below lands on the slider
    // being dragged.
    ASSERT_TRUE (p.gainSlider.hasKeyboardFocus (false));
    ASSERT_EQ (p.gainSlider.getValue(), 70);
    log().clear();

    pressKey (rightKey);

    // The value moved, as by a movement of the mouse; nothing started or ended.
    EXPECT_EQ (log().lines(), (Lines{ "gainSliderValue: 71", "gainSliderValue / 100: 0.710000" }));
    // During a drag the key only changes the value: no start or end lines are written, and the
    // drag and its timer go on.
    EXPECT_EQ (p.gainSlider.getValue(), 71);
    EXPECT_TRUE (p.gainDragging);
    EXPECT_TRUE (p.myTimer->isTimerRunning());

    endDrag (p.gainSlider);
    // The drag end queues the key's value, 71 * 4096 / 100 = 2908, not the 70 the mouse left.
    EXPECT_EQ (p.gainDeque->back(), 2908);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return queuesEmpty (p); }));
    const auto gains = valuesSent (model(), gainParameter);
    ASSERT_FALSE (gains.empty());
    EXPECT_EQ (gains.back(), 2908);
    // The key added no start line, and there is exactly one end line, from the release.
    EXPECT_EQ (countStartingWith (log().lines(), "Gain_silderDragStarted: "), 0);
    EXPECT_EQ (countStartingWith (log().lines(), "GainsliderDragEnded: "), 1);
    EXPECT_EQ (model().parameter (group::microphone, param::gain), 2908);
}

TEST_F (KeyStepTest, AKeyOnOneSliderWhileAnotherIsHeldInAMouseDragQueuesForTheSliderItHit)
{
    auto& p = makeFocusablePanel();
    startDrag (p.gainSlider);
    moveTo (p.gainSlider, 70);
    ASSERT_TRUE (p.gainSlider.hasKeyboardFocus (false));

    const juce::KeyPress tab (juce::KeyPress::tabKey);
    for (int presses = 0; presses < 200 && !p.noiseSlider.hasKeyboardFocus (false); ++presses)
        pressKey (tab);
    ASSERT_TRUE (p.noiseSlider.hasKeyboardFocus (false)) << "Tab never reached the noise-reduction slider";
    log().clear();

    // The focus is on the noise slider while the gain button is still held.
    pressKey (rightKey);

    // The noise-reduction slider's own step; the gain drag is still on, its timer still running.
    EXPECT_EQ (log().lines(), (Lines{ "==Noise_silderDragStarted: 4294965316", "==NoiseSliderValue : 4294965406",
                                      "==NoisesliderDragEnded: 4294965406" }));
    // The noise step wrote its start, value and end lines, but no timer line and no stop line,
    // because the gain drag keeps the timer running.
    EXPECT_EQ (p.noiseValueLabel.getText(), "79");
    EXPECT_EQ (p.gainSlider.getValue(), 70);
    EXPECT_TRUE (p.gainDragging);
    EXPECT_TRUE (p.myTimer->isTimerRunning());

    // The drag goes on and ends where it is released.
    log().clear();
    // At least one push before the gain drag moves on to 72.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return countOf (log().lines(), "BackgroundTimer is running...") >= 1; }));
    moveTo (p.gainSlider, 72);
    endDrag (p.gainSlider);
    // 72 * 4096 / 100 = 2949, queued last by the release. The release leaves nothing dragged, so
    // the timer stops.
    EXPECT_EQ (p.gainDeque->back(), 2949);
    EXPECT_FALSE (p.myTimer->isTimerRunning());
    ASSERT_TRUE (runMessageLoopUntil ([&] { return queuesEmpty (p); }));

    const auto levels = valuesSent (model(), noiseLevelParameter);
    const int stepValues[] = { -1980, -1890 };
    // Pushes add copies of the stored level around the step, so the step is found as its two
    // values back to back anywhere in the sequence.
    const auto step = std::search (levels.begin(), levels.end(), std::begin (stepValues), std::end (stepValues));
    EXPECT_NE (step, levels.end()) << "the step's two values did not go out in order";
    ASSERT_FALSE (levels.empty());
    // The last level is the step's new value, which any later push also carries.
    EXPECT_EQ (levels.back(), -1890);
    EXPECT_EQ (valuesSent (model(), gainParameter).back(), 2949);
    EXPECT_EQ (model().parameter (group::microphone, param::gain), 2949);
    EXPECT_EQ (model().parameter (group::noiseReduction, param::noiseLevel), -1890);
}

TEST_F (KeyStepTest, UnderTheNoDeviceMaskKeysQueueNothingAndAfterTheArrivalTheDeviceKeepsItsState)
{
    auto& p = makeFocusablePanel();
    ASSERT_TRUE (clickToFocus (p, p.gainSlider));

    microphone().vanish();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return p.heartbeat == -1 && p.noDeviceMask.isVisible(); }));
    log().clear();
    // Three steps under the mask: no lines, no queue, and the slider still at 65.
    for (const auto& key : { rightKey, rightKey, upKey })
        pressKey (key);
    EXPECT_EQ (log().lines(), Lines{});
    EXPECT_TRUE (queuesEmpty (p));
    EXPECT_EQ (p.gainSlider.getValue(), 65);

    // Back with a gain set elsewhere; the arrival reads it into the panel.
    model().setParameter (group::microphone, param::gain, 1638); // reads back as 40
    microphone().comeBack();
    model().clearRecord();
    // The arrival reads 1638 into the panel and moves the slider to 40.
    deliverDeviceChange (false);
    // The pacer has drained again since: a tick that found a device answering.
    log().clear();
    // Two draining ticks after the arrival, so any value the keys had left would have gone out by
    // then.
    ASSERT_TRUE (
        runMessageLoopUntil ([&] { return p.heartbeat != -1 && countOf (log().lines(), "else sleep!!!!!!!") >= 2; }));

    // No slider frame: the device keeps the 1638 set elsewhere.
    EXPECT_EQ (sliderFramesSent (model()), std::vector<SetFrame>{});
    EXPECT_EQ (model().parameter (group::microphone, param::gain), 1638);
    EXPECT_EQ (p.gainSlider.getValue(), 40);
}

TEST_F (KeyStepTest, WhileMutedKeyStepsWaitAndAfterUnmutingGoOutOldestFirst)
{
    auto& p = makeFocusablePanel();
    const auto muteCentre = p.muteButton.getBounds().getCentre();
    click (muteCentre);
    ASSERT_TRUE (p.muted);
    // The mute button took the focus; the user clicks the slider again.
    model().clearRecord();
    // The click at 65 queues 2662 twice, the first two entries of the backlog.
    click (pointFor (p.gainSlider, 65));
    ASSERT_TRUE (p.gainSlider.hasKeyboardFocus (false));

    for (const auto& key : { rightKey, rightKey, leftKey })
        pressKey (key);
    // Held until the pacer has ticked, muted, at least twice.
    log().clear();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return countOf (log().lines(), "end sleep!!!!!!!") >= 2; }));
    // The click gives 2662 and 2662. Then 65 to 66 adds 2662 and 2703, 66 to 67 adds 2703 and
    // 2744, and 67 to 66 adds 2744 and 2703. No push adds to it, since each gesture ends before
    // the 60 ms push timer can fire.
    const std::deque<int> backlog{ 2662, 2662, 2662, 2703, 2703, 2744, 2744, 2703 };
    EXPECT_EQ (*p.gainDeque, backlog);
    EXPECT_EQ (sliderFramesSent (model()), std::vector<SetFrame>{});

    click (muteCentre);
    ASSERT_FALSE (p.muted);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return queuesEmpty (p); }));
    // After unmuting, the whole backlog goes out in queue order, all eight values.
    EXPECT_EQ (valuesSent (model(), gainParameter), std::vector<int> (backlog.begin(), backlog.end()));
    // The device ends on 2703, the units of the label's 66.
    EXPECT_EQ (model().parameter (group::microphone, param::gain), 2703);
    EXPECT_EQ (p.gainValueLabel.getText(), "66");
}

TEST_F (KeyStepTest, ASliderDisabledWhenItsEffectIsSwitchedOffTakesNoKeys)
{
    auto& p = makeFocusablePanel();
    ASSERT_TRUE (clickToFocus (p, p.noiseSlider));

    // The switch's left end, where no text lies: noise reduction off. The next paint disables the slider.
    click ({ 410, 265 });
    ASSERT_TRUE (p.noiseOff);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return !p.noiseSlider.isEnabled(); }));
    model().clearRecord();
    log().clear();

    for (const auto& key : { rightKey, upKey, leftKey })
        pressKey (key);

    // Keys on the disabled slider write nothing and queue nothing, and leave it and its label at
    // 78. Gain is untouched at 65.
    EXPECT_EQ (log().lines(), Lines{});
    EXPECT_TRUE (queuesEmpty (p));
    EXPECT_EQ (p.noiseSlider.getValue(), 78);
    EXPECT_EQ (p.noiseValueLabel.getText(), "78");
    EXPECT_EQ (p.gainSlider.getValue(), 65);
}

// ---- the periodic push

TEST_F (SliderTest, APeriodicPushQueuesTheStoredValuesOfTheSlidersThatMayBeSent)
{
    auto& p = makePanel();
    // Stopped, so the queues hold only what this one push puts there.
    p.zarvoTimer->stopTimer();

    struct PushCase
    {
        const char* name;
        // Set on the panel before each push. A set send flag marks a depth or time drag.
        bool muted, noiseOff, reverbOff, depthSendEnabled, timeSendEnabled;
        bool pushesNoise, pushesDepth, pushesTime;
    };
    // Gain is pushed in every case, even muted. Noise is pushed only while noise reduction is on.
    // Depth and time are pushed only with reverberation on and their send flag set, muted or not.
    const PushCase cases[] = {
        { "both effects off", false, true, true, true, true, false, false, false },
        { "muted, effects off", true, true, true, false, false, false, false, false },
        { "noise reduction on", false, false, true, false, false, true, false, false },
        { "reverberation on, depth dragged", false, true, false, true, false, false, true, false },
        { "reverberation on, time dragged", false, true, false, false, true, false, false, true },
        { "reverberation on, nothing dragged", false, true, false, false, false, false, false, false },
        { "everything on, muted", true, false, false, true, true, true, true, true },
    };
    // The depth push line ends in the stored value, 60. The time push writes no line at all.
    const std::string depthLine = "important !!!!~~reverbDequeValue Put a piece of data into a Queue60";

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        emptyQueues (p);
        p.muted = c.muted;
        p.noiseOff = c.noiseOff;
        p.reverbOff = c.reverbOff;
        p.depthSendEnabled = c.depthSendEnabled;
        p.timeSendEnabled = c.timeSendEnabled;
        // Stored values that no slider shows: the push takes these, not the sliders' positions.
        p.gainValue = 1000;
        p.noiseValue = -1980;
        p.reverbDepthValue = 60;
        p.reverbTimeValue = 70;
        log().clear();

        p.myTimer->timerCallback();

        // Every push writes its opening line and the gain line, then any noise and depth lines,
        // then "30ms" and the separator.
        Lines expected{ "BackgroundTimer is running...", "~~singleQueue Put a piece of data into a Queue" };
        if (c.pushesNoise)
            expected.push_back ("~~noiseDequeValue Put a piece of data into a Queue");
        if (c.pushesDepth)
            expected.push_back (depthLine);
        expected.push_back ("30ms");
        expected.push_back (separator);
        EXPECT_EQ (log().lines(), expected);

        EXPECT_EQ (*p.gainDeque, std::deque<int>{ 1000 });
        EXPECT_EQ (*p.noiseDeque, c.pushesNoise ? std::deque<int>{ -1980 } : std::deque<int>{});
        EXPECT_EQ (*p.reverbDepthDeque, c.pushesDepth ? std::deque<int>{ 60 } : std::deque<int>{});
        EXPECT_EQ (*p.reverbTimeDeque, c.pushesTime ? std::deque<int>{ 70 } : std::deque<int>{});
    }
    // Pushes only queue; nothing reaches the device without the pacer.
    EXPECT_EQ (sliderFramesSent (model()), std::vector<SetFrame>{});
}

// ---- the pacer

TEST_F (SliderTest, ATickDrainsWhileTheHeartbeatAnswersOrHasNotRunAndOtherwiseWritesSixLines)
{
    auto& p = makePanel();
    p.zarvoTimer->stopTimer();
    // Both send flags are on, so depth and time may drain as well.
    p.depthSendEnabled = true;
    p.timeSendEnabled = true;
    // Puts one value in each queue and clears the record and the log before every tick.
    auto queueOneValueEach = [&]
    {
        emptyQueues (p);
        p.gainDeque->push_back (2662);
        p.noiseDeque->push_back (-1980);
        p.reverbDepthDeque->push_back (60);
        p.reverbTimeDeque->push_back (70);
        model().clearRecord();
        log().clear();
    };

    // No poll has run yet: 0 counts as a device that answers.
    ASSERT_EQ (p.heartbeat, 0);
    // One tick sends all four, in the order gain, noise, depth, time.
    queueOneValueEach();
    p.zarvoTimer->timerCallback();
    EXPECT_EQ (sliderFramesSent (model()),
               (std::vector<SetFrame>{ setOf (gainParameter, 2662), setOf (noiseLevelParameter, -1980),
                                       setOf (depthParameter, 60), setOf (timeParameter, 70) }));
    EXPECT_TRUE (queuesEmpty (p));

    // -1: no device open or the transfer failed; 1: it moved no bytes.
    for (const int heartbeat : { -1, 1 })
    {
        SCOPED_TRACE ("heartbeat " + std::to_string (heartbeat));
        queueOneValueEach();
        // Both -1 and 1 hold the queues back. The tick writes the six idle lines and sends
        // nothing, not even a poll.
        p.heartbeat = heartbeat;

        p.zarvoTimer->timerCallback();

        EXPECT_EQ (log().lines(), idleTickLines (heartbeat));
        EXPECT_EQ (model().receivedReports(), std::vector<Bytes>{});
        EXPECT_EQ (*p.gainDeque, std::deque<int>{ 2662 });
        EXPECT_EQ (*p.noiseDeque, std::deque<int>{ -1980 });
        EXPECT_EQ (*p.reverbDepthDeque, std::deque<int>{ 60 });
        EXPECT_EQ (*p.reverbTimeDeque, std::deque<int>{ 70 });
    }
}

TEST_F (SliderTest, EverySenderRestartsTheHeartbeatAt60MsAlsoWhenItsTransferFailed)
{
    auto& p = makePanel();
    // All timers are stopped, so only the states set below are in play.
    stopTimers();
    p.depthSendEnabled = true;
    p.timeSendEnabled = true;

    struct Sender
    {
        const char* name;
        std::deque<int>* queue;
        Parameter parameter;
        int value;
    };
    const Sender senders[] = {
        { "gain", p.gainDeque, gainParameter, 2662 },
        { "noise-reduction level", p.noiseDeque, noiseLevelParameter, -1980 },
        { "reverberation depth", p.reverbDepthDeque, depthParameter, 60 },
        { "reverberation time", p.reverbTimeDeque, timeParameter, 70 },
    };
    // Each sender is tried with the heartbeat stopped or at 1 ms, and with the transfer working or
    // failing: four runs per sender.
    for (const auto& sender : senders)
        for (const int heartbeatBefore : { 0, 1 }) // stopped, or back to back as after construction
            for (const bool transferFails : { false, true })
            {
                SCOPED_TRACE (std::string (sender.name) + ", heartbeat " +
                              (heartbeatBefore == 0 ? "stopped" : "at 1 ms") +
                              (transferFails ? ", the frame's transfer fails" : ""));
                emptyQueues (p);
                sender.queue->push_back (sender.value);
                if (heartbeatBefore == 0)
                    p.heartbeatTimer->stopTimer();
                else
                    p.heartbeatTimer->startTimer (heartbeatBefore);
                model().clearRecord();
                // The device is told to fail a transfer with EIO, so the set frame never arrives.
                if (transferFails)
                    model().failTransfer (1, EIO);

                p.zarvoTimer->timerCallback();

                // The value leaves its queue even when its frame fails, so a failed value is not
                // sent again on a later tick.
                EXPECT_TRUE (sender.queue->empty());
                EXPECT_EQ (sliderFramesSent (model()),
                           transferFails ? std::vector<SetFrame>{}
                                         : std::vector<SetFrame>{ setOf (sender.parameter, sender.value) });
                // Whatever the heartbeat's state before, and whether the transfer worked, it ends
                // up running at 60 ms.
                EXPECT_TRUE (p.heartbeatTimer->isTimerRunning());
                EXPECT_EQ (p.heartbeatTimer->getTimerInterval(), 60);
            }
}

TEST_F (SliderTest, AGainValueAndANoiseLevelQueuedTogetherGoOutInOneTickGainFirst)
{
    auto& p = makePanel();
    p.zarvoTimer->stopTimer();
    p.noiseOff = false;
    p.heartbeat = 258; // a heartbeat that moved a whole report
    p.gainDeque->push_back (2662);
    p.noiseDeque->push_back (-1980);
    ASSERT_EQ (p.heartbeatTimer->getTimerInterval(), 1); // as the constructor left it
    model().clearRecord();
    log().clear();

    // Times are taken before and after, because the tick's two time lines may fall on either side
    // of a second boundary.
    const auto before = juce::Time::getCurrentTime().toString (true, true, true, true).toStdString();
    p.zarvoTimer->timerCallback();
    const auto after = juce::Time::getCurrentTime().toString (true, true, true, true).toStdString();

    // Each set frame is followed by a poll of its own group: the gain frame, then a microphone
    // poll; the noise level, then a noise-reduction poll.
    EXPECT_EQ (model().receivedReports(),
               (std::vector<Bytes>{ reportOf ({ 0x00, 0xA5, 0x5A, 0x8C, 0x03, 0x02, 0x66, 0x0A, 0x16 }),
                                    queryOf (group::microphone),
                                    reportOf ({ 0x00, 0xA5, 0x5A, 0x81, 0x03, 0x01, 0x44, 0xF8, 0x16 }),
                                    queryOf (group::noiseReduction) }));
    EXPECT_EQ (model().parameter (group::noiseReduction, param::noiseLevel), -1980);

    auto lines = log().lines();
    // 21 lines: six opening, fourteen drained and one end.
    ASSERT_EQ (lines.size(), 21u) << ::testing::PrintToString (lines);
    // The time texts: the local time of the tick, to the second.
    for (const std::size_t at : { std::size_t (7), std::size_t (14) })
    {
        // Entries 7 and 14 are the second drained line of each sender, after the six opening
        // lines. Each is checked, then replaced, so the whole list can be compared.
        const auto prefix = at == 7 ? std::string ("Thread deque Gain value: ")
                                    : std::string ("Thread deque Noise value getCurrentTime: ");
        EXPECT_TRUE (lines[at] == prefix + before || lines[at] == prefix + after) << lines[at];
        lines[at] = prefix + "<time>";
    }
    EXPECT_EQ (
        lines,
        tickLines (258, { "Thread deque Gain value: 2662 This data has been processed",
                          "Thread deque Gain value: <time>", separator, "Gain Pre-processing data sent to HID: 2662",
                          "Gain front: 10", "Gain back: 102", "sendMessage GainSlider success",
                          "Thread deque Noise value: 4294965316", "Thread deque Noise value getCurrentTime: <time>",
                          separator, "==Noise Pre-processing data sent to HID: 4294965316", "==Noise front: 248",
                          "==Noise back: 68", "sendMessage NoiseSlider success" }));

    // The heartbeat poll resumes 60 ms after the last send.
    EXPECT_TRUE (p.heartbeatTimer->isTimerRunning());
    // The sends leave the heartbeat running at 60 ms instead of the 1 ms it had before.
    EXPECT_EQ (p.heartbeatTimer->getTimerInterval(), 60);
    EXPECT_TRUE (queuesEmpty (p));
}

TEST_F (SliderTest, DepthAndTimeDrainOnlyWhileTheirDragMaySendOrItsEndValueIsOut)
{
    auto& p = makePanel();
    p.zarvoTimer->stopTimer();

    struct GateCase
    {
        const char* name;
        bool depthSendEnabled, timeSendEnabled, depthDrainPending, timeDrainPending;
        bool sendsDepth, sendsTime;
    };
    // Depth and time drain when their send flag or their drain-pending flag is set. Otherwise
    // their queues are left whole.
    const GateCase cases[] = {
        { "neither slider dragged", false, false, false, false, false, false },
        { "time dragged", false, true, false, false, false, true },
        { "depth dragged", true, false, false, false, true, false },
        { "depth drag ended, its values not all out", false, false, true, false, true, false },
        { "time drag ended, its values not all out", false, false, false, true, false, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        emptyQueues (p);
        // Both effects off: what was queued goes out all the same.
        p.noiseOff = true;
        p.reverbOff = true;
        p.depthSendEnabled = c.depthSendEnabled;
        p.timeSendEnabled = c.timeSendEnabled;
        p.depthDrainPending = c.depthDrainPending;
        p.timeDrainPending = c.timeDrainPending;
        *p.gainDeque = { 100, 101 };
        *p.noiseDeque = { -900, -990 };
        *p.reverbDepthDeque = { 30, 33 };
        *p.reverbTimeDeque = { 40, 44 };
        model().clearRecord();

        // One tick takes the front of each queue that may drain: 100, -900, and 30 or 40 as the
        // case allows.
        p.zarvoTimer->timerCallback();

        std::vector<SetFrame> expected{ setOf (gainParameter, 100), setOf (noiseLevelParameter, -900) };
        if (c.sendsDepth)
            expected.push_back (setOf (depthParameter, 30));
        if (c.sendsTime)
            expected.push_back (setOf (timeParameter, 40));
        EXPECT_EQ (sliderFramesSent (model()), expected);
        EXPECT_EQ (*p.gainDeque, std::deque<int>{ 101 });
        EXPECT_EQ (*p.noiseDeque, std::deque<int>{ -990 });
        EXPECT_EQ (*p.reverbDepthDeque, (c.sendsDepth ? std::deque<int>{ 33 } : std::deque<int>{ 30, 33 }));
        EXPECT_EQ (*p.reverbTimeDeque, (c.sendsTime ? std::deque<int>{ 44 } : std::deque<int>{ 40, 44 }));

        // A drag that has ended keeps its queue draining until the last value is out, then stops.
        if (c.depthDrainPending || c.timeDrainPending)
        {
            // After two more ticks the remaining 33 or 44 has gone out once, and both pending
            // flags are clear.
            model().clearRecord();
            p.zarvoTimer->timerCallback();
            p.zarvoTimer->timerCallback();
            const auto& drained = c.depthDrainPending ? depthParameter : timeParameter;
            EXPECT_EQ (valuesSent (model(), drained), std::vector<int>{ c.depthDrainPending ? 33 : 44 });
            EXPECT_FALSE (p.depthDrainPending || p.timeDrainPending);

            (c.depthDrainPending ? p.reverbDepthDeque : p.reverbTimeDeque)->push_back (7);
            // A value added after the drain stays put: with the flag clear, that queue no longer
            // drains.
            model().clearRecord();
            p.zarvoTimer->timerCallback();
            EXPECT_EQ (valuesSent (model(), drained), std::vector<int>{});
        }
    }
}

TEST_F (SliderTest, TheDepthAndTimeSendersWriteTheirFramesAndLines)
{
    auto& p = makePanel();
    p.zarvoTimer->stopTimer();
    // Reverberation is on and both send flags are set, so both queues drain in one tick.
    p.reverbOff = false;
    p.depthSendEnabled = true;
    p.timeSendEnabled = true;
    p.reverbDepthDeque->push_back (60);
    p.reverbTimeDeque->push_back (70);
    model().clearRecord();
    log().clear();

    p.zarvoTimer->timerCallback();

    // Depth 60 as a set frame and a reverb poll, then time 70 and another reverb poll. Both set
    // frames carry the reverb group.
    EXPECT_EQ (model().receivedReports(),
               (std::vector<Bytes>{
                   reportOf ({ 0x00, 0xA5, 0x5A, 0x82, 0x03, 0x02, 0x3C, 0x00, 0x16 }), queryOf (group::reverb),
                   reportOf ({ 0x00, 0xA5, 0x5A, 0x82, 0x03, 0x04, 0x46, 0x00, 0x16 }), queryOf (group::reverb) }));
    // The time sender writes no line of its own, only the device operation's.
    EXPECT_EQ (log().lines(), tickLines (0, { "====Reverb Pre-processing data sent to HID: 60", "====Reverb front: 0",
                                              "====Reverb back: 60", "sendMessage ReverbSlider success",
                                              "sendMessage ReverbSlider success" }));
    // The device stores both values.
    EXPECT_EQ (model().parameter (group::reverb, param::reverbDepth), 60);
    EXPECT_EQ (model().parameter (group::reverb, param::reverbTime), 70);
}
