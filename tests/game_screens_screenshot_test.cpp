// Headless pictures of the popups as a player sees them, written under the build folder
// (screenshots/), with a few pixels checked: the dimmed machine around each popup.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/renderer.hpp"
#include "support/game_fixture.hpp"

namespace {

std::string Shot(const std::string& name) {
    const std::filesystem::path folder = std::filesystem::path(QV_BINARY_DIR) / "screenshots";
    std::filesystem::create_directories(folder);
    return (folder / name).string();
}

int Red(std::uint32_t argb) {
    return (argb >> 16) & 0xff;
}
int Green(std::uint32_t argb) {
    return (argb >> 8) & 0xff;
}
int Blue(std::uint32_t argb) {
    return argb & 0xff;
}
int Brightness(std::uint32_t argb) {
    return Red(argb) + Green(argb) + Blue(argb);
}

// Renders the machine alone and then with the popup opened by `open`, saves the second picture, and
// checks that the machine shows through the backdrop at half its brightness.
void ShootPopup(const std::string& file, const std::function<void(GameFixture&)>& open) {
    GameFixture f;
    f.StartGame();
    f.Advance(1);
    auto renderer = engine::Renderer::Headless(640, 1136);
    ASSERT_TRUE(renderer);
    renderer->Render(*f.engine);
    // A corner of the background and a point of the cabinet's bottom, both outside every popup.
    const std::pair<int, int> points[] = {{20, 20}, {320, 1060}};
    std::vector<std::uint32_t> before;
    for (auto [x, y] : points) before.push_back(renderer->ReadPixel(x, y));
    open(f);
    f.Advance(1.5);
    renderer->Invalidate();
    ASSERT_TRUE(renderer->Render(*f.engine));
    ASSERT_TRUE(renderer->SavePNG(Shot(file)));
    EXPECT_GT(std::filesystem::file_size(Shot(file)), 1000u);
    for (size_t i = 0; i < before.size(); ++i) {
        const std::uint32_t dimmed = renderer->ReadPixel(points[i].first, points[i].second);
        EXPECT_NEAR(Brightness(dimmed), Brightness(before[i]) / 2, 6)
            << std::hex << before[i] << " " << dimmed;
    }
}

TEST(GameScreensScreenshotTest, SettingsScreen) {
    ShootPopup("settings.png", [](GameFixture& f) {
        f.notifications.hasPermission = false;
        f.consent.privacyStatus = platform::PrivacyOptionsRequirementStatus::Required;
        f.game->ShowSettings();
    });
}

TEST(GameScreensScreenshotTest, FreeCreditsWithOneRewardReadyAndOneCounting) {
    ShootPopup("free_credits.png", [](GameFixture& f) {
        f.clock.Advance(platform::TimeSpan::FromSeconds(6 * 60 + 0.5));
        f.game->ShowFreeCredits();
    });
}

TEST(GameScreensScreenshotTest, AlertDialog) {
    ShootPopup("alert.png", [](GameFixture& f) {
        f.game->ShowAlert(f.game->gameView, "Not Ready", "Ad is not ready yet. Please try a little later.",
                          "OK", nullptr);
    });
}

TEST(GameScreensScreenshotTest, ConfirmDialog) {
    ShootPopup("confirm.png", [](GameFixture& f) { f.game->ShowReviewAlert(true); });
}

}  // namespace
