// The fading overlay through the virtual driver.
#include <algorithm>

#include "components_fixture.hpp"
#include "game/Effect.hpp"

namespace {

class EffectTest : public components_test::EngineTest {
  protected:
    // Host is attached before sibling, so it starts out beneath it; otherwise the later check that
    // it was raised would pass without any move. The effect is the last member because it needs
    // host.
    EffectTest()
        : panel(engine.CreateElement("panel")),
          host(engine.CreateElement("host")),
          sibling(engine.CreateElement("sibling")),
          caption(engine.CreateElement("caption")),
          effect(host.AddComponent<Effect>()) {
        host.SetParent(&panel);
        sibling.SetParent(&panel);
        caption.SetParent(&host);
    }

    float Alpha() const { return effect.cover.Get()->image()->color.a; }

    engine::Element& panel;
    engine::Element& host;
    engine::Element& sibling;
    engine::Element& caption;
    Effect& effect;
};

TEST_F(EffectTest, FadesInAndOutOverItsDurationThenRemovesTheOverlay) {
    effect.runEffect("Images/probe");
    ASSERT_TRUE(effect.cover);
    EXPECT_EQ(effect.cover.Get()->parent(), &host);
    EXPECT_EQ(effect.cover.Get()->size, (engine::Vector2{37, 23}));
    // A separate handle, so the overlay's end can be checked whatever the effect does with its
    // own.
    engine::ElementHandle cover = effect.cover;

    driver.Frame();
    EXPECT_FLOAT_EQ(Alpha(), 0.1f) << "starts at the lower bound";
    float highest = 0.0f;
    int frames = 1;
    while (effect.isRunningEffect && frames < 400) {
        driver.Frame();
        ++frames;
        // The frame that ends the effect also destroys the overlay, so its opacity may be read
        // only while the effect still runs.
        if (effect.isRunningEffect) highest = std::max(highest, Alpha());
        // Frame 60 is one second in, the middle of the two-second fade and so its peak.
        if (frames == 60) {
            EXPECT_NEAR(Alpha(), 1.0f, 0.02f);
        }
    }
    EXPECT_NEAR(highest, 1.0f, 0.02f);
    EXPECT_NEAR(frames / 60.0, 2.0, 2.5 / 60.0);
    EXPECT_FALSE(cover);
    EXPECT_EQ(effect.timer, 0.0f);
}

TEST_F(EffectTest, CyclesTimesOverAndStopDetachesTheChildrenAndRaisesTheElement) {
    // Two cycles of 0.5 s last 60 frames: frame 45 falls in the second cycle, and frame 75 is past
    // the end.
    effect.times = 2;
    effect.duration = 0.5f;
    effect.runEffect("Images/probe");
    driver.Frames(45);
    EXPECT_TRUE(effect.isRunningEffect) << "two cycles of 0.5 s";
    driver.Frames(30);
    EXPECT_FALSE(effect.isRunningEffect);

    EXPECT_EQ(panel.children().back().get(), &host) << "drawn above its siblings";
    EXPECT_EQ(caption.parent(), nullptr) << "children become roots";
    EXPECT_TRUE(host.children().empty());
}

TEST_F(EffectTest, StopEffectEndsARunningEffectAtOnce) {
    effect.runEffect("Images/probe");
    driver.Frames(10);
    engine::ElementHandle cover = effect.cover;
    effect.stopEffect();
    // No frame runs between the stop and this check, so removal can't be left to the next update.
    EXPECT_FALSE(cover) << "destroyed at once";
    EXPECT_FALSE(effect.isRunningEffect);
    driver.Frames(5);
    EXPECT_FALSE(effect.isRunningEffect);
}

}  // namespace
