// The countdown through the virtual driver, with a manual UTC clock that moves with the frames.
#include <functional>
#include <string>
#include <vector>

#include "components_fixture.hpp"
#include "game/Timer.hpp"
#include "platform/clock.hpp"

namespace {

using platform::DateTime;
using platform::DateTimeKind;
using platform::TimeSpan;

constexpr const char* FORMAT = "hh\\:mm\\:ss";
// Whole-number division rounds down, so sixty frames never add up to more than one second.
constexpr std::int64_t FRAME_TICKS = TimeSpan::TICKS_PER_SECOND / 60;

// The clock starts 0.3 seconds into a second, which keeps the whole-second refreshes apart from
// the moment a countdown is set. A status of 0 means never set, 1 running and -1 finished.
class TimerTest : public components_test::EngineTest {
  protected:
    TimerTest()
        : clock(DateTime(2026, 12, 22, 10, 0, 0, DateTimeKind::Utc).Add(TimeSpan::FromSeconds(0.3))),
          label(engine.CreateElement("countdown")) {
        label.AddText().text = "before";
        timer = &label.AddComponent<Timer>(clock);
    }

    // One frame, with the clock moving as a real one would.
    void Frame() {
        // The clock moves first, so the timer's update in this frame already reads the new time.
        clock.Advance(TimeSpan(FRAME_TICKS));
        driver.Frame();
    }
    const std::string& Shown() const { return label.text()->text; }
    DateTime Now() const { return clock.UtcNow(); }

    platform::ManualClock clock;
    engine::Element& label;
    Timer* timer = nullptr;
    int done = 0;
    std::function<void()> count = [this] { ++done; };
};

TEST_F(TimerTest, ShowsTheRemainingTimeAsHoursMinutesSeconds) {
    struct Case {
        TimeSpan remaining;
        const char* prefix;
        const char* shown;
    };
    const TimeSpan oneDayAndMore(TimeSpan::TICKS_PER_DAY + 2 * TimeSpan::TICKS_PER_HOUR +
                                 3 * TimeSpan::TICKS_PER_MINUTE + 4 * TimeSpan::TICKS_PER_SECOND);
    // Whole days are dropped, so a day and two hours shows 02, and fractions are cut off, so 4.9
    // seconds shows 04. The text appears within SetTimer, before a frame runs.
    for (Case c : {Case{oneDayAndMore, "", "02:03:04"}, Case{TimeSpan::FromSeconds(3599), "", "00:59:59"},
                   Case{TimeSpan::FromSeconds(86399), "", "23:59:59"},
                   Case{TimeSpan::FromSeconds(4.9), "", "00:00:04"},
                   Case{TimeSpan::FromSeconds(75), "in ", "in 00:01:15"}}) {
        SCOPED_TRACE(c.shown);
        timer->SetTimer(Now().Add(c.remaining), &label, count, c.prefix, FORMAT);
        EXPECT_EQ(Shown(), c.shown);
        EXPECT_EQ(timer->status(), 1);
    }
    // Each case replaced a countdown that was still running, and a replaced countdown does not run
    // its action.
    EXPECT_EQ(done, 0);
}

TEST_F(TimerTest, RefreshesOnTheFirstFrameAfterEachWholeSecondThenFinishes) {
    timer->SetTimer(Now().AddSeconds(3), &label, count, "", FORMAT);
    EXPECT_EQ(Shown(), "00:00:03");
    std::vector<std::string> shown;
    std::string last = Shown();
    // Expiry comes about 3.7 seconds after the start, so the five-second bound only matters if the
    // timer fails to finish.
    for (int frame = 0; frame < 5 * 60 && done == 0; ++frame) {
        Frame();
        if (Shown() == last) continue;
        last = Shown();
        shown.push_back(last);
        // The ticks past the last whole second must be fewer than one frame's worth, which makes
        // this the first frame of that second.
        const std::int64_t intoSecond = Now().Ticks() % TimeSpan::TICKS_PER_SECOND;
        EXPECT_LT(intoSecond, FRAME_TICKS) << "changed later than the first frame of a second: " << last;
    }
    // Set at 10:00:00.3 for 10:00:03.3: the display turns at 10:00:01, :02 and :03, and the first
    // refresh after the target, at 10:00:04, clears it and finishes.
    EXPECT_EQ(shown, (std::vector<std::string>{"00:00:02", "00:00:01", "00:00:00", ""}));
    EXPECT_EQ(timer->status(), -1);
    EXPECT_EQ(done, 1);
    for (int frame = 0; frame < 120; ++frame) Frame();
    EXPECT_EQ(done, 1);
}

TEST_F(TimerTest, TargetAlreadyReachedFinishesAtOnceAndLeavesTheLabel) {
    // An offset of 0 counts as reached. Unlike an expiry during the countdown, this path does not
    // clear the label.
    for (double offset : {0.0, -1.0, -86400.0}) {
        SCOPED_TRACE(offset);
        done = 0;
        timer->SetTimer(Now().AddSeconds(offset), &label, count, "", FORMAT);
        EXPECT_EQ(timer->status(), -1);
        EXPECT_EQ(done, 1);
        EXPECT_EQ(Shown(), "before");
        Frame();
        EXPECT_EQ(done, 1);
    }
}

TEST_F(TimerTest, ResetRestartsAFinishedTimerAndIgnoresANeverSetOne) {
    // Before SetTimer there is no label or action to restart, so the call changes nothing.
    timer->Reset(Now().AddHours(1));
    EXPECT_EQ(timer->status(), 0);
    EXPECT_EQ(Shown(), "before");

    timer->SetTimer(Now().AddSeconds(-5), &label, count, "", FORMAT);
    ASSERT_EQ(timer->status(), -1);
    timer->Reset(Now().AddHours(1));
    EXPECT_EQ(timer->status(), 1);
    EXPECT_EQ(Shown(), "01:00:00");
    // Half an hour and one frame have passed, leaving 29 minutes 59.98 seconds, which is cut to
    // 00:29:59. The jump crosses whole seconds, so the next frame refreshes.
    clock.Advance(TimeSpan::FromMinutes(30));
    Frame();
    EXPECT_EQ(Shown(), "00:29:59");
    EXPECT_EQ(done, 1) << "the stored action is kept for the next expiry";
}

// The free-credits screen restarts a countdown from code its expiry led to; the action must survive.
// The action goes on after the Reset, reading what it holds (freed memory, under the sanitizer build,
// for a timer that ran its stored action in place).
TEST_F(TimerTest, ExpiryActionMayResetTheTimer) {
    std::vector<std::string> log;
    timer->SetTimer(
        Now().AddSeconds(1), &label,
        [&, tag = std::string(64, 'r')] {
            // Only the first expiry restarts the countdown; without the condition each expiry
            // would start another.
            if (log.empty()) timer->Reset(Now().AddSeconds(2));
            log.push_back(tag);
        },
        "", FORMAT);
    // The first expiry comes at 10:00:02 and the second by 10:00:05, while 300 frames run to about
    // 10:00:05.3.
    for (int frame = 0; frame < 5 * 60; ++frame) Frame();
    EXPECT_EQ(log.size(), 2u);
    EXPECT_EQ(log.back(), std::string(64, 'r'));
    EXPECT_EQ(timer->status(), -1);
}

TEST_F(TimerTest, CountsDownWithoutALabelAndSurvivesItsLabelGoing) {
    timer->SetTimer(Now().AddSeconds(2), nullptr, count, "", FORMAT);
    EXPECT_EQ(Shown(), "before");
    // The target is 2.3 seconds past a whole second's start, so the refresh that finishes comes
    // 2.7 seconds after setting, within these 180 frames.
    for (int frame = 0; frame < 3 * 60; ++frame) Frame();
    EXPECT_EQ(done, 1);

    engine::Element& other = engine.CreateElement("other");
    other.AddText();
    timer->SetTimer(Now().AddSeconds(2), &other, count, "", FORMAT);
    // The timer sits on the fixture's own label, so only its display target goes. The reference
    // other must not be used after this.
    engine.DestroyImmediate(other);
    for (int frame = 0; frame < 3 * 60; ++frame) Frame();
    EXPECT_EQ(done, 2);
}

}  // namespace
