// The reel column through the virtual driver: layout, wind-up, full speed, stops at exact indices
// without a bounce, gaps and callbacks. The stopping phase is also stepped one motion step at a time
// (the engine's fixed step, called as the engine calls it) so that a bounce between frames is seen.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "components_fixture.hpp"
#include "game/Item.hpp"
#include "game/Reel.hpp"
#include "game/rules/Machine.hpp"

namespace {

constexpr int N = rules::STRIP_LENGTH;
constexpr float DT = 0.005f;

// The % operator keeps the sign of its left operand, so a plain remainder of -1 would stay -1.
// Adding N and reducing again gives N - 1, the row before index 0.
int Mod(int value) {
    return ((value % N) + N) % N;
}

class ReelTest : public components_test::EngineTest {
  protected:
    // One entry for each call of the first callback, which comes when the stop index is fixed,
    // before the reel has come to rest.
    struct Broken {
        int gap;
        int tag;
        int centre;  // centre strip index when the stop was fixed
    };

    struct StopRun {
        int steps = 0;
        int rows = 0;  // recycles on the way
        float maxSpeed = 0.0f;
        float lastSpeed = 0.0f;     // in the step before the reel came to rest
        bool stopCellRose = false;  // moved up after the wind-up, other than by going to the top
        bool jumped = false;        // the rest step moved a cell
    };

    // Adds a new host and reel without removing earlier ones, so a test that builds in a loop lets
    // each reel come to rest first. The callbacks read the reel member, which means they describe
    // the latest reel built. The tag they receive equals the reel number.
    void Build(int number, int shift) {
        host = &engine.CreateElement("Reel_" + std::to_string(number));
        reel = &host->AddComponent<Reel>();
        reel->InitReel(number, rules::REEL[number], shift);
        reel->SetCallback(
            [this](int gap, int tag) {
                broken.push_back({gap, tag, reel->CentreIndex()});
            },
            [this](int tag) { stopped.push_back(tag); });
    }

    // The condition is tested before the first frame, so no frame runs if it already holds. For
    // FramesUntilBroken this means the list must be empty beforehand. The limit of 600 frames is
    // ten seconds. A failed ASSERT returns from this helper only, and needs it to return void.
    void FramesUntil(const std::function<bool()>& done, int limit = 600) {
        for (int i = 0; i < limit && !done(); ++i) driver.Frame();
        ASSERT_TRUE(done());
    }
    void FramesUntilSpinning() {
        FramesUntil([this] { return reel->isSpinning; });
    }
    void FramesUntilBroken() {
        FramesUntil([this] { return !broken.empty(); });
    }

    // Searches by strip index because a cell's place in the list changes with each recycle. Gives
    // null for an index that is not on the strip, and StepUntilStopped reads the result without a
    // check, so callers pass an index from 0 to N - 1.
    Item* CellShowing(int stripIndex) const {
        for (Item* item : reel->items())
            if (item->GetIndex() == stripIndex) return item;
        return nullptr;
    }
    static float Y(const Item* item) { return item->element().localPosition.y; }

    // Motion steps one by one until the reel rests, watching the cell that must end in the centre.
    StopRun StepUntilStopped(int stopIndex, int limit = 4000) {
        StopRun run;
        const Item* stopCell = CellShowing(stopIndex);
        float previousY = Y(stopCell);
        while (reel->isSpinning && run.steps < limit) {
            // Positions are kept with the cell and not with the list place, since a recycle in
            // this step reorders the list.
            std::vector<std::pair<const Item*, float>> before;
            for (const Item* item : reel->items()) before.emplace_back(item, Y(item));
            const int centre = reel->CentreIndex();
            // Taken before the step, because the step that ends the spin may change the speed.
            run.lastSpeed = reel->speed();
            reel->FixedUpdate(DT);
            ++run.steps;
            if (reel->CentreIndex() != centre) ++run.rows;
            run.maxSpeed = std::max(run.maxSpeed, reel->speed());
            // A cell that leaves the bottom goes to the end of the list, and its height jumps up.
            // That is normal travel, so it must not count as a rise. Negative speed is the
            // wind-up, where moving up is also expected.
            const bool recycled = reel->items().back() == stopCell && reel->CentreIndex() != centre;
            if (reel->speed() >= 0 && !recycled && Y(stopCell) > previousY) run.stopCellRose = true;
            previousY = Y(stopCell);
            // On the step that ended the spin, each cell is compared with its height just before.
            // Cells that already lay exactly in their slots do not move; a correction at rest
            // would show here.
            if (!reel->isSpinning)
                for (auto [item, y] : before) run.jumped = run.jumped || Y(item) != y;
        }
        return run;
    }

    // List position 0 is the row below the centre, 1 the centre and 2 the row above. With centre
    // 0, position 0 must show index N - 1 at minus one item height. Heights are compared exactly,
    // so a reel that rests a fraction off its slot fails.
    void ExpectAtRest(int centre) const {
        ASSERT_EQ(reel->items().size(), static_cast<std::size_t>(N));
        EXPECT_EQ(reel->CentreIndex(), centre);
        for (int p = 0; p < N; ++p) {
            const Item* item = reel->items()[p];
            EXPECT_EQ(item->GetIndex(), Mod(centre - 1 + p)) << "list position " << p;
            EXPECT_EQ(item->element().localPosition.x, 0.0f);
            EXPECT_EQ(Y(item), (p - 1) * Reel::ITEM_HEIGHT) << "list position " << p;
        }
    }

    engine::Element* host = nullptr;
    Reel* reel = nullptr;
    std::vector<Broken> broken;
    std::vector<int> stopped;
};

TEST_F(ReelTest, LaysTheStripOutAsAColumnWithShiftInTheCentre) {
    // Shift 0 makes the row below the centre wrap round to the last strip index.
    for (auto [number, shift] : {std::pair{0, 0}, {1, 2}, {2, 21}}) {
        SCOPED_TRACE("reel " + std::to_string(number) + " shift " + std::to_string(shift));
        Build(number, shift);
        ExpectAtRest(shift);
        EXPECT_EQ(reel->index(), number);
        for (const Item* item : reel->items()) {
            EXPECT_EQ(item->GetType(), rules::REEL[number][item->GetIndex()]);
            EXPECT_EQ(item->element().parent(), host);
            EXPECT_EQ(item->element().name(), host->name() + "_" + std::to_string(item->GetIndex()));
        }
        EXPECT_FALSE(reel->isSpinning);
        EXPECT_EQ(reel->stopAt(), -1);
    }
}

TEST_F(ReelTest, WindsUpAboutThirtyUnitsWithoutRecyclingThenReachesFullSpeed) {
    Build(0, 5);
    reel->SpinReel(0.0f);
    FramesUntilSpinning();
    EXPECT_EQ(reel->speed(), Reel::START_SPEED);
    const Item* bottom = reel->items()[0];
    const Item* centre = reel->items()[1];

    float rise = 0.0f;
    int framesRising = 0;
    // Negative speed means the column is moving up. The frame count bounds the loop in case the
    // speed never turns.
    while (reel->speed() < 0.0f && framesRising < 60) {
        driver.Frame();
        ++framesRising;
        rise = std::max(rise, Y(centre));
        // Checked only while the speed is still negative, since the frame that turns it may
        // already move the column down.
        if (reel->speed() < 0.0f) {
            EXPECT_EQ(reel->items()[0], bottom) << "recycled while moving up";
            EXPECT_GT(Y(bottom), -Reel::ITEM_HEIGHT);
        }
    }
    EXPECT_NEAR(rise, 30.0f, 1.5f);
    // 0.11 seconds is 6.6 frames, and the tolerance of a frame and a half accepts 6, 7 or 8 of
    // them.
    EXPECT_NEAR(framesRising / 60.0, 0.11, 1.5 / 60.0);

    int frames = framesRising;
    while (reel->speed() < Reel::FULL_SPEED && frames < 120) {
        driver.Frame();
        ++frames;
    }
    // Measured from the start of the spin, wind-up included: 36.6 frames, so 36 to 38 pass.
    EXPECT_NEAR(frames / 60.0, 0.61, 1.5 / 60.0);
    EXPECT_FLOAT_EQ(reel->speed(), 2833.3335f);
}

TEST_F(ReelTest, SpinWithoutStopKeepsFullSpeedOneRowPerItemTimeForever) {
    Build(2, 0);
    reel->SpinReel(0.0f);
    FramesUntilSpinning();
    driver.Frames(60);
    ASSERT_EQ(reel->speed(), Reel::FULL_SPEED);

    int rows = 0;
    const int frames = 19 * 60;
    for (int i = 0; i < frames; ++i) {
        const int centre = reel->CentreIndex();
        driver.Frame();
        // Mod makes the wrap from N - 1 to 0 count as one row. A backward move would come out as N
        // - 1 and fail the next check.
        const int advanced = Mod(reel->CentreIndex() - centre);
        ASSERT_LE(advanced, 1);
        rows += advanced;
    }
    // The run may begin and end between two rows, hence the tolerance of one row over 19 seconds.
    EXPECT_NEAR(rows, frames / 60.0 / Reel::ITEM_TIME, 1.0);
    EXPECT_TRUE(reel->isSpinning);
    EXPECT_EQ(reel->speed(), Reel::FULL_SPEED);
    EXPECT_TRUE(broken.empty());
    EXPECT_TRUE(stopped.empty());
}

// Stops requested while the column still rises, so the centre index (and with it the gap) is known.
TEST_F(ReelTest, StopsAtTheRequestedIndexForEachGapWhileWindingUp) {
    const int shift = 9;
    for (int gap : {0, 1, 2, 3, 11, 21}) {
        SCOPED_TRACE("gap " + std::to_string(gap));
        broken.clear();
        stopped.clear();
        Build(1, shift);
        reel->SpinReel(0.0f);
        FramesUntilSpinning();
        // The wind-up lasts only about seven frames, so the stop is requested without delay on the
        // first spinning frame.
        reel->StopReel(0.0f, Mod(shift + gap));
        FramesUntilBroken();
        ASSERT_LT(reel->speed(), 0.0f) << "the stop must be fixed during the wind-up";
        ASSERT_EQ(broken.size(), 1u);
        EXPECT_EQ(broken[0].centre, shift);
        EXPECT_EQ(broken[0].gap, gap);
        EXPECT_EQ(broken[0].tag, 1);
        EXPECT_EQ(reel->stopAt(), Mod(shift + gap));

        const StopRun run = StepUntilStopped(Mod(shift + gap));
        ExpectAtRest(Mod(shift + gap));
        // The centre index changes once per recycle, so the reel must pass exactly gap rows, with
        // no extra turn of the strip.
        EXPECT_EQ(run.rows, gap);
        EXPECT_EQ(stopped, std::vector<int>{1});
        EXPECT_EQ(broken.size(), 1u);
        EXPECT_EQ(reel->stopAt(), -1);
        EXPECT_FALSE(run.stopCellRose);
        if (gap == 0) {
            EXPECT_EQ(run.steps, 1) << "gap 0 rests on the very next step";
            EXPECT_TRUE(run.jumped) << "the raised cells drop into their slots";
        } else {
            EXPECT_FALSE(run.jumped) << "bounce: the rest step moved a cell";
        }
        // maxSpeed starts at 0, so the negative speeds of the wind-up do not show in it.
        if (gap <= 2) {
            EXPECT_LE(run.maxSpeed, Reel::APPROACH_SPEED) << "one or two rows away: crawl";
        } else {
            EXPECT_GT(run.maxSpeed, Reel::APPROACH_SPEED);
        }
    }
}

TEST_F(ReelTest, StopsFromFullSpeedAtTheRequestedIndexWithoutABounce) {
    struct Case {
        int framesBeforeStop;
        int stopIndex;
    };
    // The different frame counts catch the column at different offsets between rows. Each is at
    // least 60 frames, well past the 37 or so needed for full speed.
    for (Case c : {Case{60, 0}, Case{61, 7}, Case{75, 13}, Case{90, 21}, Case{137, 16}}) {
        SCOPED_TRACE("after " + std::to_string(c.framesBeforeStop) + " frames, index " +
                     std::to_string(c.stopIndex));
        broken.clear();
        stopped.clear();
        Build(0, 17);
        reel->SpinReel(0.0f);
        FramesUntilSpinning();
        driver.Frames(c.framesBeforeStop);
        ASSERT_EQ(reel->speed(), Reel::FULL_SPEED);
        reel->StopReel(0.0f, c.stopIndex);
        FramesUntilBroken();
        ASSERT_EQ(broken.size(), 1u);
        // The column keeps moving until the stop is fixed, so the gap cannot be known beforehand.
        // It is taken from the callback and checked against the centre recorded in that same call.
        const int gap = broken[0].gap;
        EXPECT_EQ(gap, Mod(c.stopIndex - broken[0].centre));
        EXPECT_EQ(broken[0].tag, 0);

        const StopRun run = StepUntilStopped(c.stopIndex);
        ExpectAtRest(c.stopIndex);
        EXPECT_EQ(run.rows, gap);
        EXPECT_FALSE(run.stopCellRose);
        EXPECT_EQ(stopped, std::vector<int>{0});
        if (gap > 0) {
            EXPECT_FALSE(run.jumped) << "bounce: the rest step moved a cell";
        }
        if (gap > 2) {
            // About 86 percent of full speed, measured in the last step before rest.
            EXPECT_NEAR(run.lastSpeed, 2440.0f, 60.0f) << "slows only a little for the last two rows";
            // The braking costs almost no time: the whole stop takes one item time per row, to
            // within four motion steps.
            EXPECT_NEAR(run.steps * DT, gap * Reel::ITEM_TIME, 0.02);
        }
    }
}

TEST_F(ReelTest, EachSpinCallsEachCallbackOnceAndSpinDropsAPendingStop) {
    Build(2, 4);
    reel->StopReel(0.0f, 10);  // on a reel at rest: the stop is only recorded
    FramesUntilBroken();
    EXPECT_EQ(reel->stopAt(), 10);
    reel->SpinReel(0.5f);
    EXPECT_EQ(reel->stopAt(), -1) << "SpinReel drops the stop when it is called";
    // The stop on the resting reel has already called the first callback once. Without this the
    // count of one below would fail.
    broken.clear();

    for (int spin = 0; spin < 2; ++spin) {
        SCOPED_TRACE("spin " + std::to_string(spin));
        // The first pass uses the spin started above with its half-second delay.
        if (spin > 0) reel->SpinReel(0.2f);
        FramesUntilSpinning();
        // Forty frames are 0.67 seconds, just past the 0.61 needed for full speed.
        driver.Frames(40);
        reel->StopReel(0.3f, 8 + spin);
        FramesUntil([this] { return !reel->isSpinning; });
        // Half a second more at rest, so that a repeated callback would be seen.
        driver.Frames(30);
        EXPECT_EQ(broken.size(), 1u);
        EXPECT_EQ(stopped, std::vector<int>{2});
        ExpectAtRest(8 + spin);
        broken.clear();
        stopped.clear();
    }
}

TEST_F(ReelTest, HighlightsOnlyAtRestAndStopsThemAlways) {
    Build(0, 3);
    // The argument is the row relative to the centre: 0 is list position 1, 1 is position 2 and -1
    // is position 0.
    reel->RunEffect(0);
    reel->RunEffect(1);
    EXPECT_TRUE(reel->items()[1]->isRunningEffect);
    EXPECT_TRUE(reel->items()[2]->isRunningEffect);
    EXPECT_FALSE(reel->items()[0]->isRunningEffect);
    Item* centre = reel->items()[1];
    Item* top = reel->items()[2];

    reel->SpinReel(0.0f);
    FramesUntilSpinning();
    EXPECT_FALSE(centre->isRunningEffect) << "the start ends the centre pulse";
    EXPECT_TRUE(top->isRunningEffect) << "the other rows end theirs by themselves";

    reel->RunEffect(-1);
    EXPECT_FALSE(reel->items()[0]->isRunningEffect) << "no highlight while spinning";
    // The reel is still in its wind-up, where nothing recycles, so row 1 is still the cell held in
    // top.
    reel->StopEffect(1);
    EXPECT_FALSE(top->isRunningEffect);
}

}  // namespace
