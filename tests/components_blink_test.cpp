// The glow of the free-credits button through the virtual driver.
#include <cmath>

#include "components_fixture.hpp"
#include "game/Blink.hpp"
#include "game/Game.hpp"

namespace {

// Opacity of the glow at clock time t: 0 at every whole second, 1 at every half second.
float Expected(double t) {
    // A triangle wave with a period of one second: at t = 2.25 the fraction is 0.25, 2 * 0.25 - 1
    // is -0.5, and 1 - 0.5 gives 0.5.
    return static_cast<float>(1.0 - std::fabs(2.0 * (t - std::floor(t)) - 1.0));
}

class BlinkTest : public components_test::EngineTest {
  protected:
    Blink& Make(const char* name, engine::Vector2 position) {
        engine::Element& button = Game::CreateButton(engine, name, "", {120, 80}, nullptr, "", "");
        button.localPosition = position;
        return button.AddComponent<Blink>();
    }
    // Needs a glow to exist, since it follows the cover without checking it; call it after
    // StartBlink.
    static float Alpha(const Blink& blink) { return blink.cover.Get()->image()->color.a; }
};

TEST_F(BlinkTest, StartBlinkLaysOneTransparentGlowOverTheElement) {
    Blink& blink = Make("free", {0, 0});
    blink.StartBlink("Images/glow");
    // A second start must reuse the glow; the child count below would be 2 if it laid another one
    // on top.
    blink.StartBlink("Images/glow");
    ASSERT_TRUE(blink.cover);
    EXPECT_TRUE(blink.isBlinking);
    EXPECT_EQ(blink.element().children().size(), 1u);
    engine::Element& cover = *blink.cover.Get();
    EXPECT_EQ(cover.parent(), &blink.element());
    EXPECT_EQ(cover.localPosition, (engine::Vector2{0, 0}));
    // The sprite's own 60 x 40 is kept and not stretched to the 120 x 80 button.
    EXPECT_EQ(cover.size, (engine::Vector2{60, 40})) << "native size";
    EXPECT_EQ(cover.image()->color, (engine::Color{1, 1, 1, 0}));
}

TEST_F(BlinkTest, GlowFollowsTheClockSoAllBlinksAreInPhase) {
    Blink& early = Make("early", {-200, 0});
    early.StartBlink("Images/glow");
    // The second glow starts seven frames after the first. With a timer of its own it would stay
    // 7/60 s behind, and the exact comparison of the two opacities would fail.
    driver.Frames(7);
    Blink& late = Make("late", {200, 0});
    late.StartBlink("Images/glow");
    // Ninety frames are 1.5 s, more than a full period, so both extremes are passed. Opacity moves
    // 2/60, about 0.033, per frame, which is why the limits are 0.04 and 0.96 and not 0 and 1.
    float lowest = 1.0f, highest = 0.0f;
    for (int frame = 0; frame < 90; ++frame) {
        driver.Frame();
        const float expected = Expected(engine.time.time);
        EXPECT_NEAR(Alpha(early), expected, 1e-5f) << "at " << engine.time.time;
        EXPECT_EQ(Alpha(late), Alpha(early));
        lowest = std::min(lowest, Alpha(early));
        highest = std::max(highest, Alpha(early));
    }
    EXPECT_LT(lowest, 0.04f);
    EXPECT_GT(highest, 0.96f);
}

TEST_F(BlinkTest, PauseHidesTheGlowAndResumePicksUpWhereTheClockStands) {
    Blink& blink = Make("free", {0, 0});
    blink.PauseBlink();
    EXPECT_FALSE(blink.isPaused) << "nothing to pause before the glow exists";
    blink.StartBlink("Images/glow");
    driver.Frames(20);
    blink.PauseBlink();
    EXPECT_TRUE(blink.isPaused);
    EXPECT_EQ(Alpha(blink), 0.0f);
    // The clock runs on while the glow is hidden. A glow that resumed from its own stored phase
    // would be 13 frames late in the last check.
    driver.Frames(13);
    EXPECT_EQ(Alpha(blink), 0.0f);
    blink.ResumeBlick();
    EXPECT_FALSE(blink.isPaused);
    driver.Frame();
    EXPECT_NEAR(Alpha(blink), Expected(engine.time.time), 1e-5f);
}

TEST_F(BlinkTest, FingerDownOnTheElementHidesTheGlowAndUpLetsItBlink) {
    Blink& blink = Make("free", {100, -50});
    blink.StartBlink("Images/glow");
    driver.Frames(15);
    // The glow must be visible before the press, or finding it at 0 afterwards would prove
    // nothing.
    ASSERT_GT(Alpha(blink), 0.1f);

    engine.PointerDown({100, -50});
    // Held for several frames, so an update that brought the glow back during the press would be
    // noticed.
    driver.Frames(10);
    EXPECT_TRUE(blink.isPaused);
    EXPECT_EQ(Alpha(blink), 0.0f);

    engine.PointerUp({100, -50});
    driver.Frame();
    EXPECT_FALSE(blink.isPaused);
    EXPECT_NEAR(Alpha(blink), Expected(engine.time.time), 1e-5f);
}

TEST_F(BlinkTest, GlowDoesNotKeepTapsFromItsButton) {
    int clicks = 0;
    engine::Element& button = Game::CreateButton(
        engine, "free", "", {120, 80}, [&] { ++clicks; }, "", "");
    button.AddComponent<Blink>().StartBlink("Images/glow");
    // The glow lies over the middle of the button, right where this tap lands, so a glow that
    // accepted taps would leave the count at 0.
    driver.Tap({0, 0});
    driver.Frame();
    EXPECT_EQ(clicks, 1);
}

}  // namespace
