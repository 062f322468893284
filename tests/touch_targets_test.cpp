// Every button a finger can reach is at least 44 CSS pixels each way, on a phone held either way up:
// the machine's buttons, the corner buttons and the popups' close and answer buttons.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/core/AccessibleButtons.hpp"
#include "game/UiHelpers.hpp"
#include "support/app_fixture.hpp"

namespace {

constexpr float DPR = 2.625f;  // a 412 x 915 CSS pixel phone
constexpr float FINGER = 44 * DPR;

struct Shape {
    const char* what;
    engine::Screen screen;
};

const Shape SHAPES[] = {
    {"portrait", {1082, 2402, {0, 0, 1082, 2402}, 160 * DPR}},
    {"landscape", {2402, 1082, {0, 0, 2402, 1082}, 160 * DPR}},
    {"landscape with a notch and a home strip", {2402, 1082, {120, 89, 2162, 993}, 160 * DPR}},
};

class TouchTargetsTest : public qvtest::AppFixture, public ::testing::WithParamInterface<Shape> {
  protected:
    TouchTargetsTest() : AppFixture(GetParam().screen) {}

    // Every reachable button of the screen now is finger-sized and wholly on the screen.
    void ExpectComfortable(const char* screenName) {
        SCOPED_TRACE(screenName);
        const auto buttons = AccessibleButtons(app->engine());
        ASSERT_FALSE(buttons.empty());
        const auto& screen = app->engine().screen;
        for (const AccessibleButton& b : buttons) {
            SCOPED_TRACE(b.name);
            EXPECT_GE(b.pixels.width, FINGER - 0.5f);
            EXPECT_GE(b.pixels.height, FINGER - 0.5f);
            EXPECT_GE(b.pixels.x, -0.5f);
            EXPECT_GE(b.pixels.y, -0.5f);
            EXPECT_LE(b.pixels.x + b.pixels.width, screen.width + 0.5f);
            EXPECT_LE(b.pixels.y + b.pixels.height, screen.height + 0.5f);
        }
    }
};

TEST_P(TouchTargetsTest, EveryButtonIsFingerSized) {
    ExpectComfortable("the machine");
    Press(KeyAction::FreeCredits, 30);
    ExpectComfortable("free credits");
    Press(KeyAction::Back, 30);
    game().ShowRecall();
    Frames(2);
    ExpectComfortable("recall");
    game().ShowOdds();
    Frames(2);
    ExpectComfortable("odds");
    Press(KeyAction::Back, 2);
    Press(KeyAction::Back, 2);
    game().ShowConfirm(game().gameView, "REVIEW", ui::REVIEW_TEXT, "LATER", "REVIEW NOW", nullptr);
    Frames(2);
    ExpectComfortable("a question");
}

INSTANTIATE_TEST_SUITE_P(Shapes, TouchTargetsTest, ::testing::ValuesIn(SHAPES),
                         [](const auto& info) { return std::string(info.param.what).substr(0, 9) == "landscape"
                                                           ? (std::string(info.param.what).size() > 9 ? "LandscapeInset" : "Landscape")
                                                           : "Portrait"; });

}  // namespace
