// What the player is told on the machine's screen about keeping progress: a failing save opens one
// notice however many saves fail after it, a save that works again says so once, and progress that
// came from an older save is told once at start.
#include <gtest/gtest.h>

#include "support/scripted_preference_storage.hpp"
#include "game/SecurityPlayerPrefs.hpp"
#include "support/game_fixture.hpp"
#include "support/screen_helpers.hpp"
#include "support/spin_helpers.hpp"

namespace {

int NoticesTitled(GameFixture& f, const std::string& title) {
    int count = 0;
    for (auto* alert : screens::Open(f.game->gameView, "alert"))
        if (screens::FirstWithText(alert, title)) ++count;
    return count;
}

void SpinAndCloseNotices(GameFixture& f) {
    Game& g = *f.game;
    g.StartSpin();
    ASSERT_TRUE(spin::RunUntil(
        f, [&] { return !g.isSpinning; }, 20));
    f.driver.Frame();
}

TEST(GameSaveNoticeTest, FailingSavesAreToldOnceAndTheirEndIsToldToo) {
    ScriptedPreferenceStorage storage;
    GameFixture f({}, &storage);
    f.StartGame();
    f.driver.Frame();
    EXPECT_EQ(NoticesTitled(f, "PROGRESS NOT KEPT"), 0);

    storage.FailSaves("cannot write prefs: No space left on device");
    SpinAndCloseNotices(f);
    SpinAndCloseNotices(f);
    SpinAndCloseNotices(f);
    EXPECT_GE(storage.saveCount(), 3) << "every save point still tries";
    EXPECT_EQ(NoticesTitled(f, "PROGRESS NOT KEPT"), 1);
    EXPECT_EQ(NoticesTitled(f, "PROGRESS KEPT"), 0);

    storage.FailSaves(std::nullopt);
    // The notice is modal; the player closes it before the next spin.
    for (auto* alert : screens::Open(f.game->gameView, "alert")) f.engine->DestroyImmediate(*alert);
    SpinAndCloseNotices(f);
    EXPECT_EQ(NoticesTitled(f, "PROGRESS KEPT"), 1);
    EXPECT_EQ(NoticesTitled(f, "PROGRESS NOT KEPT"), 0);
    SpinAndCloseNotices(f);
    EXPECT_EQ(NoticesTitled(f, "PROGRESS KEPT"), 1);
}

TEST(GameSaveNoticeTest, ProgressFromAnOlderSaveIsToldOnceAtStart) {
    for (const bool older : {false, true}) {
        SCOPED_TRACE(older);
        ScriptedPreferenceStorage storage;
        storage.SetLoadedFromOlderSave(older);
        GameFixture f({}, &storage);
        f.StartGame();
        f.driver.Frame();
        f.driver.Frame();
        EXPECT_EQ(NoticesTitled(f, "OLDER SAVE"), older ? 1 : 0);
    }
}

}  // namespace
