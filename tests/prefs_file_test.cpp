#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include "engine/log.hpp"
#include "platform/atomic_file.hpp"
#include "platform/file_preference_storage.hpp"
#include "support/temp_dir.hpp"

namespace fs = std::filesystem;
using platform::FilePreferenceStorage;
using Entries = std::map<std::string, std::string>;

namespace {

using TempFolder = testing_support::TempDir;

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteFile(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

const Entries AWKWARD = {
    {"plain", "value"},
    {"empty", ""},
    {"new\nline", "two\nlines\n"},
    {std::string("nul\0key", 7), std::string("\0\0", 2)},
    {"E 1 1", "END 0 0000000000000000\n"},
    {"utf8 ★", "Grüße"},
};

class FilePreferenceStorageTest : public ::testing::Test {
  protected:
    void SetUp() override {
        previousSink =
            engine::SetLogSink([this](engine::LogLevel, const std::string& m) { logged.push_back(m); });
    }
    void TearDown() override { engine::SetLogSink(previousSink); }

    fs::path File() const { return folder.path() / "prefs.dat"; }

    TempFolder folder;
    engine::LogSink previousSink;
    std::vector<std::string> logged;
};

TEST_F(FilePreferenceStorageTest, AnyBytesSurviveASaveAndReload) {
    {
        FilePreferenceStorage storage(File());
        for (const auto& [k, v] : AWKWARD) storage.SetString(k, v);
        EXPECT_TRUE(storage.Save());
    }
    FilePreferenceStorage reloaded(File());
    EXPECT_TRUE(reloaded.loadedCleanly());
    EXPECT_EQ(reloaded.entries(), AWKWARD);
    EXPECT_FALSE(fs::exists(platform::AtomicTemporaryPath(File())));
    EXPECT_TRUE(logged.empty());
}

TEST_F(FilePreferenceStorageTest, MissingFileLoadsEmptyWithoutComplaint) {
    FilePreferenceStorage storage(folder.path() / "sub" / "prefs.dat");
    EXPECT_TRUE(storage.entries().empty());
    EXPECT_TRUE(storage.loadedCleanly());
    storage.SetString("k", "v");
    EXPECT_TRUE(storage.Save());  // creates the folder
    EXPECT_EQ(FilePreferenceStorage(folder.path() / "sub" / "prefs.dat").GetString("k"), "v");
}

TEST_F(FilePreferenceStorageTest, EveryCutOrFlippedFileLoadsEmptyAndIsLogged) {
    const std::string whole = FilePreferenceStorage::Serialize(AWKWARD);
    ASSERT_EQ(FilePreferenceStorage::Parse(whole), AWKWARD);
    std::vector<std::string> damaged;
    for (std::size_t n = 0; n < whole.size(); ++n) damaged.push_back(whole.substr(0, n));
    for (std::size_t i = 0; i < whole.size(); i += 7) {
        std::string flipped = whole;
        flipped[i] ^= 0x20;
        damaged.push_back(flipped);
    }
    damaged.push_back(whole + "x");
    damaged.push_back("QVPREFS 1\nE 999999999999 1\n");
    damaged.push_back("QVPREFS 1\nE -1 1\n\n\n");
    for (const std::string& text : damaged) EXPECT_FALSE(FilePreferenceStorage::Parse(text)) << text;

    WriteFile(File(), whole.substr(0, whole.size() / 2));
    FilePreferenceStorage storage(File());
    EXPECT_TRUE(storage.entries().empty());
    EXPECT_FALSE(storage.loadedCleanly());
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged[0].find("damaged"), std::string::npos);
}

TEST_F(FilePreferenceStorageTest, FailedSaveKeepsTheOldFileAndReportsFalse) {
    {
        FilePreferenceStorage storage(File());
        storage.SetString("k", "old");
        ASSERT_TRUE(storage.Save());
    }
    const std::string before = ReadFile(File());
    // The temporary file's name is taken by a folder, so the new file cannot be written.
    fs::create_directory(platform::AtomicTemporaryPath(File()));
    FilePreferenceStorage storage(File());
    storage.SetString("k", "new");
    EXPECT_FALSE(storage.Save());
    EXPECT_EQ(ReadFile(File()), before);
    EXPECT_FALSE(logged.empty());
    fs::remove(platform::AtomicTemporaryPath(File()));
    EXPECT_TRUE(storage.Save());  // still pending, so the next save writes it
    EXPECT_EQ(FilePreferenceStorage(File()).GetString("k"), "new");
}

TEST_F(FilePreferenceStorageTest, PauseQuitAndDestructionSavePendingChanges) {
    {
        FilePreferenceStorage storage(File());
        storage.SetString("a", "1");
        EXPECT_TRUE(storage.SaveOnPause());
        EXPECT_EQ(FilePreferenceStorage(File()).GetString("a"), "1");
        storage.DeleteKey("a");
        storage.SetString("b", "2");
        EXPECT_TRUE(storage.SaveOnQuit());
        EXPECT_EQ(FilePreferenceStorage(File()).entries(), (Entries{{"b", "2"}}));
        storage.SetString("c", "3");
    }
    EXPECT_EQ(FilePreferenceStorage(File()).entries(), (Entries{{"b", "2"}, {"c", "3"}}));
    FilePreferenceStorage storage(File());
    storage.DeleteAll();
    EXPECT_TRUE(storage.Save());
    EXPECT_TRUE(FilePreferenceStorage(File()).entries().empty());
}

Entries FullState(char tag) {
    Entries state;
    for (int i = 0; i < 40; ++i)
        state["key" + std::to_string(i)] =
            std::string(1, tag) + std::string(static_cast<std::size_t>(50 + i * 9), tag);
    return state;
}

[[noreturn]] void SaveForever(const fs::path& file, const Entries& a, const Entries& b) {
    FilePreferenceStorage storage(file);
    for (bool useA = storage.entries() != a;; useA = !useA) {
        for (const auto& [k, v] : useA ? a : b) storage.SetString(k, v);
        storage.Save();
    }
}

// Kills a process that saves two full states in turn at seeded random moments; after every kill the
// file must hold exactly one of the two states.
TEST_F(FilePreferenceStorageTest, KilledAtRandomMomentsLeavesOldOrNewState) {
    const Entries a = FullState('a');
    const Entries b = FullState('b');
    {
        FilePreferenceStorage seed(File());
        for (const auto& [k, v] : a) seed.SetString(k, v);
        ASSERT_TRUE(seed.Save());
    }
    std::mt19937 random(20261222);
    std::uniform_int_distribution<int> delayMicros(0, 6000);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    constexpr int KILLS = 800;
    int kills = 0, seenA = 0, seenB = 0, changes = 0, midWrite = 0;
    bool lastWasA = true;
    for (; kills < KILLS && std::chrono::steady_clock::now() < deadline; ++kills) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) SaveForever(File(), a, b);
        std::this_thread::sleep_for(std::chrono::microseconds(delayMicros(random)));
        ASSERT_EQ(kill(child, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status));

        if (fs::remove(platform::AtomicTemporaryPath(File())))
            ++midWrite;  // killed between creating and renaming
        FilePreferenceStorage loaded(File());
        ASSERT_TRUE(loaded.loadedCleanly()) << "after kill " << kills;
        const bool isA = loaded.entries() == a;
        ASSERT_TRUE(isA || loaded.entries() == b) << "mixed state after kill " << kills;
        (isA ? seenA : seenB)++;
        if (isA != lastWasA) ++changes;
        lastWasA = isA;
    }
    std::printf("[ crash    ] %d kills (%d mid-write): state A %d, state B %d, %d changes, none damaged\n",
                kills, midWrite, seenA, seenB, changes);
    EXPECT_GE(kills, 300);
    EXPECT_GT(changes, 0);   // the child did get saves through
    EXPECT_GT(midWrite, 0);  // and some kills landed inside a save
}

}  // namespace
