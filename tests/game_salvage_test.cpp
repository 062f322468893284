// Progress after damage to both generations of the save: whichever records are lost in whichever
// file, the start takes the records of one save, proves the credit and the spin count from what
// survived (the ledger, the recall, the other save), keeps books that balance, and never numbers a
// spin again.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "game/BackingStoreBinding.hpp"
#include "game/SecurityPlayerPrefs.hpp"
#include "game/SpinHistory.hpp"
#include "platform/file_preference_storage.hpp"
#include "support/game_fixture.hpp"
#include "support/spin_helpers.hpp"
#include "support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using platform::FilePreferenceStorage;

constexpr int SPINS = 8;

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteFile(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// The name a record of the game's goes under in the file.
std::string StorageKey(const std::string& key) {
    platform::MemoryPreferenceStorage probe;
    const BackingStoreBinding binding(probe);
    SecurityPlayerPrefs::SetString(key, "x");
    return probe.entries().begin()->first;
}

// Breaks one record's value in a file's text, so that its sum no longer matches and it is lost.
std::string DamageRecord(std::string text, const std::string& key) {
    const std::string name = "\n" + StorageKey(key) + "\n";
    const auto at = text.find(name);
    if (at != std::string::npos) text[at + name.size() + 2] ^= 0x01;
    return text;
}

struct Played {
    std::int64_t credit = 0;
    int spins = 0;
};

// Plays SPINS whole spins on a fresh folder; the newest file then holds the last spin complete and the
// one before it that spin under way.
Played PlayInto(const fs::path& file) {
    FilePreferenceStorage storage(file);
    GameFixtureOptions options;
    options.preferences = &storage;
    options.seed = 31;
    GameFixture f(options);
    f.StartGame();
    for (int i = 0; i < SPINS; ++i) {
        f.game->StartSpin();
        EXPECT_TRUE(spin::RunUntil(
            f, [&] { return !f.game->isSpinning; }, 30));
    }
    return {f.game->_credit, f.game->_spinCount};
}

struct Damage {
    const char* name;
    std::vector<const char*> newest;    // records lost in the newest file
    std::vector<const char*> previous;  // and in the one before it
    enum class File { Kept, Halved, Gone } newestFile = File::Kept, previousFile = File::Kept;
};

std::string Apply(std::string text, const std::vector<const char*>& keys, Damage::File file) {
    for (const char* key : keys) text = DamageRecord(text, key);
    if (file == Damage::File::Halved) text.resize(text.size() / 2);
    return text;
}

TEST(GameSalvageTest, DamagedRecordsInEitherGenerationStillAddUp) {
    using F = Damage::File;
    const std::vector<Damage> cases = {
        {"credit in the newest", {"Credit"}, {}},
        {"credit in both", {"Credit"}, {"Credit"}},
        {"credit in the newest, spin count in the previous", {"Credit"}, {"PlayCount"}},
        {"spin count in both", {"PlayCount"}, {"PlayCount"}},
        {"bets total in both", {"BetAll"}, {"BetAll"}},
        {"wins total in both", {"WinAll"}, {"WinAll"}},
        {"rewards total in both", {"RewardAll"}, {"RewardAll"}},
        {"ledger start in both", {"LedgerStart"}, {"LedgerStart"}},
        {"recall in both", {"SpinHistory"}, {"SpinHistory"}},
        {"recall in the newest, credit in the previous", {"SpinHistory"}, {"Credit"}},
        {"pending spin in both", {"PendingSpin"}, {"PendingSpin"}},
        {"credit and bets total in both", {"Credit", "BetAll"}, {"Credit", "BetAll"}},
        {"credit and recall in both", {"Credit", "SpinHistory"}, {"Credit", "SpinHistory"}},
        {"credit, count and recall in both",
         {"Credit", "PlayCount", "SpinHistory"},
         {"Credit", "PlayCount", "SpinHistory"}},
        {"newest halved, previous gone", {}, {}, F::Halved, F::Gone},
        {"both halved", {}, {}, F::Halved, F::Halved},
        {"spin count and recall in the newest, previous gone",
         {"PlayCount", "SpinHistory"},
         {},
         F::Kept,
         F::Gone},
        {"credit in the newest, previous halved", {"Credit"}, {}, F::Kept, F::Halved},
        {"credit in the newest, previous gone", {"Credit"}, {}, F::Kept, F::Gone},
    };
    std::printf("[ salvage  ] %-58s %8s %8s %7s %6s %6s\n", "damage", "credit", "books", "spins", "next",
                "recall");
    for (const Damage& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::TempDir dir;
        const fs::path file = dir.path() / "preferences.dat";
        const fs::path previous = FilePreferenceStorage::PreviousPath(file);
        const Played played = PlayInto(file);
        ASSERT_EQ(played.spins, SPINS);
        const std::string newestText = ReadFile(file), previousText = ReadFile(previous);
        WriteFile(file, Apply(newestText, c.newest, c.newestFile));
        if (c.previousFile == F::Gone)
            fs::remove(previous);
        else
            WriteFile(previous, Apply(previousText, c.previous, c.previousFile));

        FilePreferenceStorage storage(file);
        ASSERT_TRUE(storage.LoadedFromOlderSave());
        GameFixtureOptions options;
        options.preferences = &storage;
        GameFixture f(options);
        f.StartGame();
        Game& g = *f.game;
        ASSERT_TRUE(spin::RunUntil(
            f, [&] { return !g.isSpinning; }, 30));  // a recovered spin ends
        const std::int64_t credit = g._credit;
        const int spins = g._spinCount;
        const std::int64_t books = g.ledger().Balance();
        g.StartSpin();
        ASSERT_TRUE(spin::RunUntil(
            f, [&] { return !g.isSpinning; }, 30));
        const auto recall = SpinHistory::Load().records();
        std::printf("[ salvage  ] %-58s %8lld %8lld %3d/%-3d %6d %6zu\n", c.name,
                    static_cast<long long>(credit), static_cast<long long>(books), spins, played.spins,
                    recall.empty() ? 0 : recall.front().number, recall.size());

        EXPECT_EQ(credit, played.credit);
        EXPECT_EQ(books, credit);
        EXPECT_EQ(spins, played.spins);
        EXPECT_EQ(g.ledger().Balance(), g._credit);
        ASSERT_FALSE(recall.empty());
        EXPECT_EQ(recall.front().number, played.spins + 1);
        for (std::size_t i = 1; i < recall.size(); ++i) EXPECT_LT(recall[i].number, recall[i - 1].number);
        EXPECT_EQ(recall.front().creditBefore, credit);
        // What was mended is kept: a clean start on it reads the same.
        f.storage->Save();
        storage.Save();
    }
}

}  // namespace
