// What the player is told on the machine's screen about keeping progress: a failing save opens one
// notice however many saves fail after it, a save that works again says so once, and progress that
// came from an older save is told once at start.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "support/scripted_preference_storage.hpp"
#include "game/SecurityPlayerPrefs.hpp"
#include "platform/file_preference_storage.hpp"
#include "support/game_fixture.hpp"
#include "support/screen_helpers.hpp"
#include "support/spin_helpers.hpp"
#include "support/temp_dir.hpp"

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

namespace {

std::string ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

// What a start on damaged files tells, on real files: the commonest damage (the newest file right
// after a spin, so that the save before holds that spin under way and the start completes it) still
// says "OLDER SAVE" after the completed spin was saved; nothing readable says so, and where the
// damaged file went.
TEST(GameSaveNoticeTest, TheStartTellsWhatItFoundInTheFiles) {
    namespace fs = std::filesystem;
    using platform::FilePreferenceStorage;
    struct Case {
        const char* name;
        std::function<void(const fs::path& file)> damage;
        const char* notice;  // nullptr: none
    };
    const Case cases[] = {
        {"both whole", [](const fs::path&) {}, nullptr},
        {"newest flipped",
         [](const fs::path& file) {
             std::string text = ReadBytes(file);
             text[text.size() / 2] ^= 0x01;
             std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
         },
         "OLDER SAVE"},
        {"both emptied",
         [](const fs::path& file) {
             std::ofstream(file, std::ios::trunc);
             std::ofstream(FilePreferenceStorage::PreviousPath(file), std::ios::trunc);
         },
         "PROGRESS NOT READ"},
        {"newest a folder, previous gone",
         [](const fs::path& file) {
             fs::remove(file);
             fs::remove(FilePreferenceStorage::PreviousPath(file));
             fs::create_directory(file);
         },
         "PROGRESS NOT READ"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::TempDir dir;
        const fs::path file = dir.path() / "preferences.dat";
        {
            FilePreferenceStorage storage(file);
            GameFixtureOptions options;
            options.preferences = &storage;
            GameFixture f(options);
            f.StartGame();
            SpinAndCloseNotices(f);
        }
        c.damage(file);
        FilePreferenceStorage storage(file);
        GameFixtureOptions options;
        options.preferences = &storage;
        GameFixture f(options);
        f.StartGame();
        f.driver.Frame();
        f.driver.Frame();
        for (const char* title : {"OLDER SAVE", "PROGRESS NOT READ"})
            EXPECT_EQ(NoticesTitled(f, title), c.notice && std::string(c.notice) == title ? 1 : 0) << title;
        if (c.notice) {
            const std::string copy = FilePreferenceStorage::AsidePath(file, 1).string();
            int naming = 0;
            for (auto* alert : screens::Open(f.game->gameView, "alert")) {
                std::vector<engine::Element*> labels;
                screens::Collect(
                    *alert,
                    [&](const engine::Element& e) {
                        return e.text() && e.text()->text.find(copy) != std::string::npos;
                    },
                    labels);
                naming += static_cast<int>(labels.size());
            }
            EXPECT_EQ(naming, 1) << copy;
        }
    }
}
