// The symbol cell's win pulse through the virtual driver.
#include <algorithm>
#include <string>

#include "components_fixture.hpp"
#include "game/Item.hpp"

namespace {

class ItemTest : public components_test::EngineTest {
  protected:
    // The cell comes before the item because the item is a component on it. The 3 given to SetItem
    // is what makes the pulse use item_3_on.
    ItemTest() : cell(engine.CreateElement("cell")), item(cell.AddComponent<Item>()) { item.SetItem(14, 3); }

    // Frames until the pulse has ended; returns how many ran.
    int FramesUntilIdle(int limit = 200) {
        // An idle item gives 0, and a pulse that never ends gives the limit instead of hanging the
        // test.
        int frames = 0;
        while (item.isRunningEffect && frames < limit) {
            driver.Frame();
            ++frames;
        }
        return frames;
    }

    engine::Element& cell;
    Item& item;
};

TEST_F(ItemTest, PulseSwellsAndLightsTheSymbolThenEndsTheFrameAfterItsTime) {
    item.RunEffect(1);
    engine::Element* cover = item.cover();
    ASSERT_NE(cover, nullptr);
    EXPECT_EQ(cover->name(), "Effect");
    EXPECT_EQ(cover->parent(), &cell);
    ASSERT_NE(cover->image(), nullptr);
    ASSERT_NE(cover->image()->sprite, nullptr) << "lit sprite Images/item_3_on";
    EXPECT_EQ(cover->size, (engine::Vector2{82, 72}));
    EXPECT_EQ(cover->image()->color, (engine::Color{1, 1, 1, 1})) << "opaque until the first frame step";

    float peakScale = 1.0f;
    float peakAlpha = 0.0f;
    // Counts frames that end with the pulse still running after its 0.5 s. The loop gives up at
    // ten, so a pulse that never stops fails the check instead of looping on.
    int framesPastTime = 0;
    while (item.isRunningEffect && framesPastTime < 10) {
        driver.Frame();
        // The ending frame takes the overlay away, so the loop must leave before reading its
        // colour.
        if (!item.isRunningEffect) break;
        peakScale = std::max(peakScale, cell.localScale.x);
        peakAlpha = std::max(peakAlpha, item.cover()->image()->color.a);
        EXPECT_EQ(cell.localScale.x, cell.localScale.y);
        if (item.timerEffect() > 0.5f) {
            ++framesPastTime;
            EXPECT_NE(item.cover(), nullptr) << "still drawn in the frame its time first passes";
        }
    }
    EXPECT_EQ(framesPastTime, 1) << "removed in the frame after its time passed";
    EXPECT_FALSE(item.isRunningEffect);
    // The peaks are sampled once per frame and can miss the true top slightly, hence the
    // tolerances.
    EXPECT_NEAR(peakScale, 1.05f, 0.002f);
    EXPECT_NEAR(peakAlpha, 0.7f, 0.03f);
    EXPECT_EQ(cell.localScale, (engine::Vector2{1, 1}));
    EXPECT_EQ(item.cover(), nullptr);
    EXPECT_TRUE(cell.children().empty());
}

TEST_F(ItemTest, PulseLastsItsNumberOfPeriods) {
    for (int times : {1, 2}) {
        SCOPED_TRACE("times " + std::to_string(times));
        item.RunEffect(times);
        int swells = 0;
        // Two thresholds keep one swell from being counted in each of its frames: it counts on
        // rising above 1.045 and is armed again below 1.005. The count must come before the flag
        // is set, or no swell would ever be counted.
        bool swollen = false;
        int frames = 0;
        while (item.isRunningEffect && frames < 200) {
            driver.Frame();
            ++frames;
            if (!swollen && cell.localScale.x > 1.045f) ++swells;
            if (cell.localScale.x > 1.045f) swollen = true;
            if (cell.localScale.x < 1.005f) swollen = false;
        }
        // One period is 30 frames and two are 60, give or take 2.5.
        EXPECT_NEAR(frames / 60.0, 0.5 * times, 2.5 / 60.0);
        EXPECT_EQ(swells, times) << "swells once per period";
    }
}

TEST_F(ItemTest, RunEffectRestartsARunningPulseFromScaleOne) {
    item.RunEffect(1);
    // Twelve of the pulse's 30 frames leave the cell visibly swollen, so a restart that kept the
    // scale would show.
    driver.Frames(12);
    ASSERT_GT(cell.localScale.x, 1.02f);
    engine::ElementHandle first = item.cover()->handle();

    item.RunEffect(1);
    EXPECT_TRUE(item.isRunningEffect);
    EXPECT_EQ(item.timerEffect(), 0.0f);
    EXPECT_NE(item.cover()->handle(), first);
    driver.Frame();
    EXPECT_FALSE(first) << "the old overlay is destroyed";
    EXPECT_EQ(cell.children().size(), 1u);
    EXPECT_LT(cell.localScale.x, 1.01f) << "the new pulse starts from scale 1, not from the swollen scale";
    // With the frame already run this makes at least 30, a full 0.5 s. Had the old timer carried
    // on, about 17 frames would be left.
    EXPECT_GE(FramesUntilIdle(), 29);
}

TEST_F(ItemTest, StopEffectEndsAPulseAndLeavesAnIdleCellAlone) {
    // A scale that no pulse produces, so a reset by the idle call could not go unnoticed.
    cell.localScale = {2, 2};
    item.StopEffect();
    EXPECT_EQ(cell.localScale, (engine::Vector2{2, 2})) << "idle: scale untouched";

    item.RunEffect(1);
    driver.Frames(5);
    item.StopEffect();
    EXPECT_FALSE(item.isRunningEffect);
    EXPECT_EQ(cell.localScale, (engine::Vector2{1, 1})) << "reset to 1, not to the scale it began with";
    // The overlay is checked after one more frame, while the running flag and the scale must be
    // right as soon as StopEffect returns.
    driver.Frame();
    EXPECT_TRUE(cell.children().empty());
}

}  // namespace
