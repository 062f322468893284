// Where the player's state goes when no --data-dir is given, and the folders that are refused.
#include "platform/data_folder.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include "support/temp_dir.hpp"

namespace fs = std::filesystem;

namespace {

TEST(DataFolderTest, XdgDataHomeCountsOnlyWhenItIsAnAbsolutePath) {
    struct Case {
        const char* xdg;
        const char* home;
        const char* expected;
    };
    const Case cases[] = {
        {"/data", "/home/p", "/data/morvane/qv"},
        {nullptr, "/home/p", "/home/p/.local/share/morvane/qv"},
        {"", "/home/p", "/home/p/.local/share/morvane/qv"},  // empty is unset: never /morvane/qv
        {"relative/dir", "/home/p", "/home/p/.local/share/morvane/qv"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xdg ? c.xdg : "(unset)");
        EXPECT_EQ(platform::DefaultDataFolder(c.xdg, c.home, "morvane", "qv"), fs::path(c.expected));
    }
    // Without a usable HOME the program's own folder stands for it, still never the root.
    for (const char* home : {static_cast<const char*>(nullptr), "", "relative"}) {
        const fs::path folder = platform::DefaultDataFolder("", home, "morvane", "qv");
        EXPECT_TRUE(folder.is_absolute()) << folder;
        EXPECT_NE(folder, fs::path("/morvane/qv"));
    }
}

TEST(DataFolderTest, FolderOfAnotherUserIsRefusedByName) {
    testing_support::TempDir dir;
    EXPECT_TRUE(platform::CheckDataFolderIsOwn(dir.path()).ok());
    EXPECT_TRUE(platform::CheckDataFolderIsOwn(dir.path() / "not yet made").ok());
    const fs::path theirs = dir.path() / "theirs";
    fs::create_directory(theirs);
    if (::chown(theirs.c_str(), ::geteuid() + 4242, static_cast<gid_t>(-1)) != 0)
        GTEST_SKIP() << "cannot give a folder to another user here (not root)";
    const qv::Status refused = platform::CheckDataFolderIsOwn(theirs);
    ASSERT_FALSE(refused.ok());
    EXPECT_NE(refused.error().find(theirs.string()), std::string::npos) << refused.error();
    EXPECT_NE(refused.error().find("another user"), std::string::npos) << refused.error();
}

// The folders the game makes on the way to its data folder count as much as the folder itself: another
// user who made the maker's folder could swap the game's folder in it for anything.
TEST(DataFolderTest, FoldersTheGameMadeOnTheWayAreCheckedToo) {
    testing_support::TempDir dir;
    const fs::path home = dir.path();
    const fs::path folder = home / "morvane" / "qv";
    fs::create_directories(folder);
    EXPECT_TRUE(platform::CheckDataFolderIsOwn(folder, home).ok());
    if (::chown((home / "morvane").c_str(), ::geteuid() + 4242, static_cast<gid_t>(-1)) != 0)
        GTEST_SKIP() << "cannot give a folder to another user here (not root)";
    const qv::Status refused = platform::CheckDataFolderIsOwn(folder, home);
    ASSERT_FALSE(refused.ok());
    EXPECT_NE(refused.error().find((home / "morvane").string()), std::string::npos) << refused.error();
    // A folder the player named is theirs to choose, whoever made the folders above it.
    EXPECT_TRUE(platform::CheckDataFolderIsOwn(folder).ok());
    // A link the other user put in place of the game's folder counts as theirs.
    ASSERT_EQ(::chown((home / "morvane").c_str(), ::geteuid(), static_cast<gid_t>(-1)), 0);
    fs::remove(folder);
    fs::create_symlink(dir.path(), folder);
    ASSERT_EQ(::lchown(folder.c_str(), ::geteuid() + 4242, static_cast<gid_t>(-1)), 0);
    EXPECT_FALSE(platform::CheckDataFolderIsOwn(folder, home).ok());
}

TEST(DataFolderTest, WithoutHomeTheUserDatabaseGivesIt) {
    const auto home = platform::HomeFolderOf(nullptr);
    if (home) {
        EXPECT_TRUE(home->is_absolute());
    }
    EXPECT_EQ(platform::HomeFolderOf("/home/p"), fs::path("/home/p"));
    EXPECT_EQ(platform::HomeFolderOf("relative"), home);
}

}  // namespace
