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

namespace {

// A full board with the player far below its top: the top rows, a gap, the neighbourhood with the
// player's row lit, one name that looks like markup and one at the length limit.
TEST(GameScreensScreenshotTest, LeaderboardWithThePlayersNeighbourhood) {
    ShootPopup("leaderboard.png", [](GameFixture& f) {
        platform::Board board;
        const char* names[] = {"Mira", "<color=#ff0000ff>x", "Sixteen letters!", "Tomo", "J.R. O'Hara"};
        auto row = [&](int rank) {
            return platform::BoardRow{rank, rank == 120 ? "Ann Lee" : names[rank % 5] + std::string(" ") +
                                                                          std::to_string(rank),
                                      4'000'000 / rank, rank == 120};
        };
        for (int rank = 1; rank <= 50; ++rank) board.top.push_back(row(rank));
        for (int rank = 115; rank <= 125; ++rank) board.around.push_back(row(rank));
        board.playerRanked = true;
        f.games.board = board;
        f.game->ShowLeaderboard();
    });
}

TEST(GameScreensScreenshotTest, AchievementsLockedAndUnlocked) {
    ShootPopup("achievements.png", [](GameFixture& f) {
        f.games.achievements = std::vector<platform::AchievementInfo>{
            {f.game->achievementID[1], true, 1'797'000'000, 0.031},
            {f.game->achievementID[4], true, 1'797'500'000, 0.284},
            {f.game->achievementID[6], true, 1'797'900'000, 0.912},
            {f.game->achievementID[0], false, 0, 0.004},
        };
        f.game->ShowAchievements();
    });
}

TEST(GameScreensScreenshotTest, AccountWithATransferCode) {
    ShootPopup("account.png", [](GameFixture& f) {
        f.games.name = "Ann Lee";
        f.games.transferCode = std::string("QV7K-29XD-M4PA");
        f.game->ShowAccount();
        if (auto* button = f.Find("AccountTransfer")) button->button()->Click();
    });
}

}  // namespace
