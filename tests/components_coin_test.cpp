// A falling coin through the virtual driver with a seeded generator.
#include "components_fixture.hpp"
#include "game/Coin.hpp"

namespace {

class CoinTest : public components_test::EngineTest {
  protected:
    // The engine belongs to the base class and is therefore built before this member uses it.
    engine::Element& view = engine.CreateElement("GameView");
};

TEST_F(CoinTest, DropsFromAboveTheViewWithRandomSpeedSpinAndScale) {
    // The values are random, so the ranges are checked over many drops; the fixture's fixed seed
    // makes each run repeat the same ones.
    for (int i = 0; i < 50; ++i) {
        engine::Element& object = engine.CreateElement("coin");
        Coin& coin = object.AddComponent<Coin>();
        // 568 is the view's half height and 640 its full width: the coin starts 50 above the top
        // edge, at 618, with x within 320 of the middle.
        coin.Drop(&view, 568.0f, 640.0f);
        EXPECT_EQ(object.parent(), &view);
        EXPECT_EQ(object.localPosition.y, 618.0f);
        EXPECT_GE(object.localPosition.x, -320.0f);
        EXPECT_LE(object.localPosition.x, 320.0f);
        EXPECT_EQ(object.localScale.x, object.localScale.y);
        EXPECT_GE(object.localScale.x, 1.0f);
        EXPECT_LE(object.localScale.x, 1.5f);
        EXPECT_GE(coin.speed(), 700.0f);
        EXPECT_LE(coin.speed(), 1400.0f);
        EXPECT_GE(coin.rotation(), 360.0f);
        EXPECT_LE(coin.rotation(), 1080.0f);
    }
}

TEST_F(CoinTest, FallsSpinningAndDestroysItselfOnceBelowTheView) {
    engine::Element& object = engine.CreateElement("coin");
    Coin& coin = object.AddComponent<Coin>();
    coin.Drop(&view, 568.0f, 640.0f);
    // Copied now because the coin is gone by the end of the test, when its reference can no longer
    // be used. The handle can still be asked whether the object lives.
    const float speed = coin.speed();
    const float rotation = coin.rotation();
    engine::ElementHandle handle = object.handle();

    driver.Frame();
    ASSERT_EQ(object.children().size(), 1u) << "its picture is added when it starts";
    const engine::Element& picture = *object.children().front();
    ASSERT_NE(picture.image(), nullptr);
    ASSERT_NE(picture.image()->sprite, nullptr);
    EXPECT_TRUE(picture.image()->sprite->name().find("coin_") != std::string::npos);
    EXPECT_EQ(picture.size.x, static_cast<float>(picture.image()->sprite->width())) << "native size";
    EXPECT_FALSE(picture.image()->raycastTarget);

    float y = 618.0f;
    // The first frame has already moved the coin, so the count starts at 1 and one step is taken
    // off y.
    int frames = 1;
    y -= speed / 60.0f;
    EXPECT_NEAR(object.localPosition.y, y, 0.01f);
    EXPECT_NEAR(object.localRotation, rotation / 60.0f, 0.01f);
    // Follows the expected height beside the real coin: it must be alive before each step, and the
    // step that takes y below -568 must destroy it.
    while (y >= -568.0f) {
        ASSERT_TRUE(handle) << "destroyed before it left the view, frame " << frames;
        driver.Frame();
        ++frames;
        y -= speed / 60.0f;
    }
    EXPECT_FALSE(handle) << "still there after falling below the view";
    // The path is 1186 long. At a speed of 700 that takes 101.7 frames, so the coin goes in frame
    // 102, within the tolerance of one.
    EXPECT_NEAR(frames, (618.0 + 568.0) / speed * 60.0, 1.0);
    EXPECT_TRUE(view.children().empty());
}

}  // namespace
