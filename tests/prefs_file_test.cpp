#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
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

// Binary mode keeps the bytes unchanged for exact comparison. A file that cannot be opened gives
// an empty string, not an error.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteFile(const fs::path& path, const std::string& text) {
    // The temporary stream closes at the end of the statement, so the bytes are written out before
    // the caller goes on to open the file.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// Keys and values hold newlines, zero bytes and text that looks like the format's own record and
// end lines, so a parser that searched for delimiters instead of counting bytes would go astray.
// The explicit lengths keep the zero bytes: 7 is "nul", one zero and "key".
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
    // The sink captures this fixture, so it must be gone before the fixture is destroyed.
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
    // A finished save must not leave its temporary file behind.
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

TEST_F(FilePreferenceStorageTest, EveryCutOrFlippedFileFailsTheWholeFileCheck) {
    const std::string whole = FilePreferenceStorage::Serialize(AWKWARD);
    ASSERT_EQ(FilePreferenceStorage::Parse(whole), AWKWARD);
    ASSERT_EQ(FilePreferenceStorage::Salvage(whole), AWKWARD);
    std::vector<std::string> damaged;
    // Takes each proper prefix, from the empty text to the one lacking just the last byte.
    for (std::size_t n = 0; n < whole.size(); ++n) damaged.push_back(whole.substr(0, n));
    // Flips one bit in every seventh byte, which samples the whole text without a run for each
    // position.
    for (std::size_t i = 0; i < whole.size(); i += 7) {
        std::string flipped = whole;
        flipped[i] ^= 0x20;
        damaged.push_back(flipped);
    }
    damaged.push_back(whole + "x");
    // These two announce a key far longer than the text and a negative length; both must be
    // refused, not used as a size to read.
    damaged.push_back("QVPREFS 1\nE 999999999999 1\n");
    damaged.push_back("QVPREFS 1\nE -1 1\n\n\n");
    for (const std::string& text : damaged) {
        EXPECT_FALSE(FilePreferenceStorage::Parse(text)) << text;
        // What salvage gives back is always a record that was saved, never a mix of two.
        for (const auto& [key, value] : FilePreferenceStorage::Salvage(text)) {
            const auto saved = AWKWARD.find(key);
            ASSERT_NE(saved, AWKWARD.end()) << text;
            EXPECT_EQ(saved->second, value) << text;
        }
    }
}

// Files written before records carried sums of their own still load whole.
TEST_F(FilePreferenceStorageTest, FileWithoutRecordSumsStillLoads) {
    // A record is "E", the key's length and the value's length, then the key and the value on
    // lines of their own. "E 1 3" thus announces "k" and "old", and "E 2 0" a two-byte key with an
    // empty value.
    const std::string body = "QVPREFS 1\nE 1 3\nk\nold\nE 2 0\nk2\n\n";
    char sum[17];
    // Computes the 64-bit FNV-1a hash of the body here, independently of the storage code, so the
    // test does not depend on the current writer. Unsigned overflow wraps, as the hash needs.
    std::uint64_t h = 14695981039346656037ULL;
    for (unsigned char c : body) h = (h ^ c) * 1099511628211ULL;
    // Padded to 16 hex digits; the seventeenth char of the buffer holds the terminator.
    std::snprintf(sum, sizeof sum, "%016llx", static_cast<unsigned long long>(h));
    WriteFile(File(), body + "END 2 " + sum + "\n");
    FilePreferenceStorage storage(File());
    EXPECT_TRUE(storage.loadedCleanly());
    EXPECT_EQ(storage.entries(), (Entries{{"k", "old"}, {"k2", ""}}));
}

// The tag appears in each value, so a loaded record shows which save it came from.
Entries SmallState(const std::string& tag) {
    return {{"credit", tag + "-credit"}, {"ledger", tag + "-ledger"}, {"reel", tag + "-reel"},
            {"history", tag + "-history-" + std::string(200, 'h')}};
}

std::string Flip(std::string text, std::size_t at) {
    // Flipping the lowest bit turns 'c' into 'b'. at() throws when the position is past the end,
    // so a search that found nothing cannot pass as damage.
    text.at(at) ^= 0x01;
    return text;
}

std::vector<std::string> Listing(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    // Directory iteration has no fixed order, so the names are sorted.
    std::sort(names.begin(), names.end());
    return names;
}

// Two saves leave two generations: "older" before and "newer" newest. Each case damages one or both;
// whenever one verifies its progress is what loads, the damaged file is kept aside untouched, and the
// next save leaves a clean pair again.
TEST_F(FilePreferenceStorageTest, DamagedStoresKeepTheLastGoodSave) {
    const Entries older = SmallState("older");
    const Entries newer = SmallState("newer");
    const std::string newerText = FilePreferenceStorage::Serialize(newer);
    const std::string olderText = FilePreferenceStorage::Serialize(older);
    const std::size_t creditRecord = newerText.find("\ncredit\n") + 1;  // inside the first record's key
    Entries newerWithoutCredit = newer;
    newerWithoutCredit.erase("credit");
    Entries olderWithoutLedger = older;
    olderWithoutLedger.erase("ledger");
    using Origin = FilePreferenceStorage::Origin;
    struct Case {
        const char* name;
        std::optional<std::string> newest;    // the newest file's bytes after the damage, nullopt: gone
        std::optional<std::string> previous;  // likewise for the one before
        Entries loads;
        Origin origin;
    };
    const std::vector<Case> cases = {
        {"header byte flipped", Flip(newerText, 2), olderText, older, Origin::Previous},
        {"record length flipped", Flip(newerText, newerText.find("E ") + 2), olderText, older,
         Origin::Previous},
        {"value byte flipped", Flip(newerText, newerText.find("newer-ledger")), olderText, older,
         Origin::Previous},
        {"end line flipped", Flip(newerText, newerText.size() - 3), olderText, older, Origin::Previous},
        {"truncated", newerText.substr(0, newerText.size() / 2), olderText, older, Origin::Previous},
        {"emptied", "", olderText, older, Origin::Previous},
        {"zeros", std::string(newerText.size(), '\0'), olderText, older, Origin::Previous},
        {"newest gone", std::nullopt, olderText, older, Origin::Previous},
        {"previous damaged", newerText, Flip(olderText, 5), newer, Origin::Newest},
        // The records of one save only, never one save's credit beside the other's ledger.
        {"both damaged: one record of each lost", Flip(newerText, creditRecord),
         Flip(olderText, olderText.find("older-ledger")), newerWithoutCredit, Origin::Salvaged},
        {"both damaged: nothing of the newest reads", std::string(newerText.size(), '\0'),
         Flip(olderText, olderText.find("older-ledger")), olderWithoutLedger, Origin::Salvaged},
        {"both damaged: the previous zeros", Flip(newerText, creditRecord),
         std::string(olderText.size(), '\0'), newerWithoutCredit, Origin::Salvaged},
        {"both emptied", "", "", Entries{}, Origin::Unreadable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder dir;
        const fs::path file = dir.path() / "prefs.dat";
        const fs::path previous = FilePreferenceStorage::PreviousPath(file);
        {
            FilePreferenceStorage storage(file);
            for (const auto& [k, v] : older) storage.SetString(k, v);
            ASSERT_TRUE(storage.Save());
            for (const auto& [k, v] : newer) storage.SetString(k, v);
            ASSERT_TRUE(storage.Save());
        }
        ASSERT_EQ(ReadFile(file), newerText);
        ASSERT_EQ(ReadFile(previous), olderText);
        c.newest ? WriteFile(file, *c.newest) : (void)fs::remove(file);
        c.previous ? WriteFile(previous, *c.previous) : (void)fs::remove(previous);

        FilePreferenceStorage storage(file);
        EXPECT_EQ(storage.entries(), c.loads);
        EXPECT_EQ(storage.origin(), c.origin);
        const bool older = c.origin == Origin::Previous || c.origin == Origin::Salvaged;
        EXPECT_EQ(storage.LoadedFromOlderSave(), older);
        EXPECT_EQ(storage.NothingCouldBeRead(), c.origin == Origin::Unreadable);
        storage.SetString("after", "damage");
        ASSERT_TRUE(storage.Save());
        // What the start found stays said after a save (a recovered spin saves before the notice looks).
        EXPECT_EQ(storage.LoadedFromOlderSave(), older);

        // Every damaged file is kept aside byte for byte; nothing is lost on the way.
        std::vector<std::string> damagedKept;
        if (c.newest && *c.newest != newerText) {
            EXPECT_EQ(ReadFile(FilePreferenceStorage::AsidePath(file, 1)), *c.newest);
            damagedKept.push_back(FilePreferenceStorage::AsidePath(file, 1).filename().string());
        }
        if (c.previous && *c.previous != olderText) {
            EXPECT_EQ(ReadFile(FilePreferenceStorage::AsidePath(previous, 1)), *c.previous);
            damagedKept.push_back(FilePreferenceStorage::AsidePath(previous, 1).filename().string());
        }
        Entries afterwards = c.loads;
        afterwards["after"] = "damage";
        FilePreferenceStorage reloaded(file);
        EXPECT_EQ(reloaded.origin(), Origin::Newest);
        EXPECT_EQ(reloaded.entries(), afterwards);
        for (const auto& name : damagedKept)
            EXPECT_NE(std::find(Listing(dir.path()).begin(), Listing(dir.path()).end(), name),
                      Listing(dir.path()).end())
                << name;
    }
}

// The second generation is the save before: after any save the previous file holds what the newest
// held before it, and a second damage is kept beside the first instead of replacing it.
TEST_F(FilePreferenceStorageTest, PreviousGenerationFollowsEverySaveAndDamageIsNeverReplaced) {
    FilePreferenceStorage storage(File());
    for (int i = 1; i <= 3; ++i) {
        storage.SetString("n", std::to_string(i));
        ASSERT_TRUE(storage.Save());
        EXPECT_EQ(FilePreferenceStorage::Parse(ReadFile(File()))->at("n"), std::to_string(i));
        if (i > 1) {
            EXPECT_EQ(FilePreferenceStorage::Parse(ReadFile(FilePreferenceStorage::PreviousPath(File())))->at("n"),
                      std::to_string(i - 1));
        }
    }
    for (const char* damage : {"first damage", "second damage"}) {
        WriteFile(File(), damage);
        FilePreferenceStorage again(File());
        again.SetString("n", "4");
        ASSERT_TRUE(again.Save());
    }
    EXPECT_EQ(ReadFile(FilePreferenceStorage::AsidePath(File(), 1)), "first damage");
    EXPECT_EQ(ReadFile(FilePreferenceStorage::AsidePath(File(), 2)), "second damage");
}

// Whatever stands in place of a save that is not a regular file of a sane size is damage: never read
// (a pipe would hang the start, a device or a link to one would fill memory), moved aside, and the save
// before it loads.
TEST_F(FilePreferenceStorageTest, OnlyARegularFileOfASaneSizeIsRead) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
    };
    const Case cases[] = {
        {"pipe", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
        {"folder", [](const fs::path& p) { fs::create_directory(p); }},
        {"link to an endless device", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }},
        {"link to a good save",
         [](const fs::path& p) { fs::create_symlink(fs::path(p).concat(".elsewhere"), p); }},
        {"endless device",
         [](const fs::path& p) { ASSERT_EQ(::mknod(p.c_str(), S_IFCHR | 0600, makedev(1, 5)), 0); }},
        {"larger than any save",
         [](const fs::path& p) {
             std::ofstream(p, std::ios::binary) << FilePreferenceStorage::Serialize({{"k", "huge"}});
             fs::resize_file(p, FilePreferenceStorage::MAX_FILE_BYTES + 1);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder dir;
        const fs::path file = dir.path() / "prefs.dat";
        WriteFile(FilePreferenceStorage::PreviousPath(file),
                  FilePreferenceStorage::Serialize({{"k", "before"}}));
        WriteFile(fs::path(file).concat(".elsewhere"),
                  FilePreferenceStorage::Serialize({{"k", "elsewhere"}}));
        c.make(file);
        FilePreferenceStorage storage(file);
        EXPECT_EQ(storage.entries(), (Entries{{"k", "before"}}));
        EXPECT_EQ(storage.origin(), FilePreferenceStorage::Origin::Previous);
        EXPECT_EQ(storage.DamagedCopies(),
                  std::vector<std::string>{FilePreferenceStorage::AsidePath(file, 1).string()});
        EXPECT_FALSE(fs::exists(fs::symlink_status(file)));
        storage.SetString("k", "after");
        ASSERT_TRUE(storage.Save());
        EXPECT_EQ(FilePreferenceStorage(file).entries(), (Entries{{"k", "after"}}));
    }
}

// A crash or a hostile hand can leave anything under the names a save goes through; the start clears
// each, so no save fails on it for good.
TEST_F(FilePreferenceStorageTest, LeftoverTemporariesOfAnyKindAreClearedAtStart) {
    const fs::path folderPart = platform::AtomicTemporaryPath(File());
    const fs::path previousPart = platform::AtomicTemporaryPath(FilePreferenceStorage::PreviousPath(File()));
    fs::create_directories(folderPart / "inside");
    WriteFile(folderPart / "inside" / "file", "x");
    ASSERT_EQ(::mkfifo(previousPart.c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", folder.path() / ".write-check");
    FilePreferenceStorage storage(File());
    EXPECT_TRUE(storage.CheckWritable().ok());
    storage.SetString("k", "v");
    ASSERT_TRUE(storage.Save());
    storage.SetString("k", "w");
    ASSERT_TRUE(storage.Save());
    EXPECT_EQ(Listing(folder.path()), (std::vector<std::string>{"prefs.dat", "prefs.dat.prev"}));
}

// Damaged copies are numbered on: however many there are, a new one never takes an old one's name.
TEST_F(FilePreferenceStorageTest, DamagedCopiesAreNeverOverwritten) {
    for (int n = 1; n <= 25; ++n)
        WriteFile(FilePreferenceStorage::AsidePath(File(), n), "copy " + std::to_string(n));
    WriteFile(File(), "damage 26");
    FilePreferenceStorage storage(File());
    EXPECT_EQ(storage.origin(), FilePreferenceStorage::Origin::Unreadable);
    for (int n = 1; n <= 25; ++n)
        EXPECT_EQ(ReadFile(FilePreferenceStorage::AsidePath(File(), n)), "copy " + std::to_string(n));
    EXPECT_EQ(ReadFile(FilePreferenceStorage::AsidePath(File(), 26)), "damage 26");
    EXPECT_EQ(storage.DamagedCopies(),
              std::vector<std::string>{FilePreferenceStorage::AsidePath(File(), 26).string()});
}

TEST_F(FilePreferenceStorageTest, FailedSaveKeepsTheOldFileAndReportsFalse) {
    {
        FilePreferenceStorage storage(File());
        storage.SetString("k", "old");
        ASSERT_TRUE(storage.Save());
    }
    const std::string before = ReadFile(File());
    // The temporary file's name is taken by a folder made while the game runs, so the new file
    // cannot be written.
    FilePreferenceStorage storage(File());
    fs::create_directory(platform::AtomicTemporaryPath(File()));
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
        // Read through a second object while the first is still alive, which shows that the pause
        // hook itself wrote the file and not the destructor.
        EXPECT_EQ(FilePreferenceStorage(File()).GetString("a"), "1");
        // A deletion has to count as a pending change too; the check after quitting expects "a" to
        // be gone from the file.
        storage.DeleteKey("a");
        storage.SetString("b", "2");
        EXPECT_TRUE(storage.SaveOnQuit());
        EXPECT_EQ(FilePreferenceStorage(File()).entries(), (Entries{{"b", "2"}}));
        // Deliberately left unsaved, so that only the destructor at the end of this block can
        // write it.
        storage.SetString("c", "3");
    }
    EXPECT_EQ(FilePreferenceStorage(File()).entries(), (Entries{{"b", "2"}, {"c", "3"}}));
    FilePreferenceStorage storage(File());
    storage.DeleteAll();
    EXPECT_TRUE(storage.Save());
    EXPECT_TRUE(FilePreferenceStorage(File()).entries().empty());
}

// Builds 40 values of different lengths, from 51 characters for key0 to 402 for key39, each made
// of the tag alone. A cut or mixed file therefore cannot equal either full state.
Entries FullState(char tag) {
    Entries state;
    for (int i = 0; i < 40; ++i)
        state["key" + std::to_string(i)] =
            std::string(1, tag) + std::string(static_cast<std::size_t>(50 + i * 9), tag);
    return state;
}

// Runs in the forked child until it is killed. It starts with the state that is not on disk, so
// the first save already changes something, and then alternates. Both states share their keys, so
// setting one replaces the other completely.
[[noreturn]] void SaveForever(const fs::path& file, const Entries& a, const Entries& b) {
    FilePreferenceStorage storage(file);
    for (bool useA = storage.entries() != a;; useA = !useA) {
        for (const auto& [k, v] : useA ? a : b) storage.SetString(k, v);
        storage.Save();
    }
}

// Kills a process that saves two full states in turn at seeded random moments, also inside the
// two-generation save; after every kill the store must load exactly one of the two states.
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
    int kills = 0, seenA = 0, seenB = 0, changes = 0, midWrite = 0, fromPrevious = 0;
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
        // Never both generations lost: the newest verifies, or else the one before it does.
        FilePreferenceStorage loaded(File());
        ASSERT_TRUE(loaded.origin() == FilePreferenceStorage::Origin::Newest ||
                    loaded.origin() == FilePreferenceStorage::Origin::Previous)
            << "after kill " << kills;
        if (loaded.origin() == FilePreferenceStorage::Origin::Previous) ++fromPrevious;
        const auto previous = FilePreferenceStorage::Parse(ReadFile(FilePreferenceStorage::PreviousPath(File())));
        if (kills > 0 && fs::exists(FilePreferenceStorage::PreviousPath(File()))) {
            ASSERT_TRUE(previous && (*previous == a || *previous == b)) << "previous damaged after kill " << kills;
        }
        const bool isA = loaded.entries() == a;
        ASSERT_TRUE(isA || loaded.entries() == b) << "mixed state after kill " << kills;
        (isA ? seenA : seenB)++;
        if (isA != lastWasA) ++changes;
        lastWasA = isA;
    }
    std::printf("[ crash    ] %d kills (%d mid-write, %d read from the previous file): state A %d, state B %d, "
                "%d changes, none damaged\n",
                kills, midWrite, fromPrevious, seenA, seenB, changes);
    EXPECT_GE(kills, 300);
    EXPECT_GT(changes, 0);   // the child did get saves through
    EXPECT_GT(midWrite, 0);  // and some kills landed inside a save
}

}  // namespace
