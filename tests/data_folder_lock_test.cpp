// One game a data folder: the lock is held for as long as its holder lives, a second taker is told who
// holds it, and nothing that stands in place of the lock file makes a start hang or follow a link.
#include "platform/data_folder_lock.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/temp_dir.hpp"

namespace fs = std::filesystem;
using platform::DataFolderLock;

namespace {

TEST(DataFolderLockTest, ASecondGameIsToldWhichHoldsTheFolder) {
    testing_support::TempDir dir;
    const fs::path folder = dir.path() / "data";
    EXPECT_FALSE(DataFolderLock::HolderOf(folder));
    {
        auto first = DataFolderLock::Take(folder, DataFolderLock::Kind::Window);
        ASSERT_TRUE(first) << first.error();
        const auto holder = DataFolderLock::HolderOf(folder);
        ASSERT_TRUE(holder);
        EXPECT_EQ(holder->pid, ::getpid());
        EXPECT_EQ(holder->kind, DataFolderLock::Kind::Window);
        const auto second = DataFolderLock::Take(folder, DataFolderLock::Kind::Headless);
        ASSERT_FALSE(second);
        EXPECT_NE(
            second.error().find("in use by a game in a window (process " + std::to_string(::getpid()) + ")"),
            std::string::npos)
            << second.error();
        // Another process is refused alike, and the lock goes with the process that held it.
        const pid_t child = fork();
        if (child == 0) _exit(DataFolderLock::Take(folder, DataFolderLock::Kind::Headless) ? 0 : 3);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_EQ(WEXITSTATUS(status), 3);
    }
    EXPECT_FALSE(DataFolderLock::HolderOf(folder)) << "a game that has gone holds nothing";
    const pid_t child = fork();
    if (child == 0) {
        auto held = DataFolderLock::Take(folder, DataFolderLock::Kind::Headless);
        _exit(held ? 0 : 1);  // killed or ended, the lock goes with it
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(DataFolderLock::Take(folder, DataFolderLock::Kind::Headless));
}

TEST(DataFolderLockTest, WhatStandsInPlaceOfTheLockFileIsRefusedWithoutWaiting) {
    struct Case {
        const char* name;
        void (*make)(const fs::path&);
    };
    const Case cases[] = {
        {"pipe", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
        {"folder", [](const fs::path& p) { fs::create_directory(p); }},
        {"link", [](const fs::path& p) { fs::create_symlink("/dev/null", p); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::TempDir dir;
        c.make(DataFolderLock::FileIn(dir.path()));
        const auto lock = DataFolderLock::Take(dir.path(), DataFolderLock::Kind::Headless);
        ASSERT_FALSE(lock);
        EXPECT_NE(lock.error().find("cannot lock the data folder"), std::string::npos) << lock.error();
    }
}

}  // namespace
