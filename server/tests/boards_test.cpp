// The boards and achievements as players see them: ranks with ties, the top and the player's
// neighbours, the week and the day apart from all time, only verified winnings, and achievements
// unlocked by verified spins alone with the share of players who hold them.
#include <gtest/gtest.h>

#include <algorithm>

#include "server/achievement_ids.hpp"
#include "server/tests/honest_player.hpp"
#include "server/tests/rule_search.hpp"
#include "server/tests/service_fixture.hpp"

namespace games::testing {
namespace {

using nlohmann::json;

// The tests play spins on named devices, send them through the fixture's service and read back
// what the boards and achievements answer. Expected scores are worked out locally, as the number
// of spins times the win the rules give at fixed stops, so the answers are checked against figures
// the service had no part in. The fixture's nowMs is the server's clock, and the week and day test
// has to move it between steps, because spans are counted from it. Each test runs once per storage
// back end.
const std::string BOARD = "/games/v1/leaderboards/QVgs00leaderboard1";

class BoardsTest : public ServiceTest {
  protected:
    // A named device that has spun `spins` times at stops paying `stopsWin` on five lines.
    Device Winner(const std::string& name, int spins, const rules::Stops& stops,
                  std::int64_t startMs = START_MS) {
        const Device device = NewDevice();
        // EXPECT is used here because ASSERT returns without a value and cannot stand in a
        // function that returns a Device.
        EXPECT_EQ(Call("PUT", "/games/v1/me/name", json{{"name", name}}, device.Token()).status, 200);
        HonestPlayer player(1, startMs);
        json batch = json::array();
        for (int i = 0; i < spins; ++i) batch.push_back(player.SpinAt(stops));
        // With no spins the device keeps its account and name, and no empty batch is sent.
        if (spins > 0) {
            EXPECT_EQ(Send(device, batch).status, 200);
        }
        return device;
    }

    static rules::Stops Paying(int atLeast) {
        // A win of at least atLeast keeps the score rising with each spin, so different spin
        // counts give different scores.
        return *FindStops(5, [&](int win, auto&) { return win >= atLeast; });
    }
    static int WinAt(const rules::Stops& stops) {
        // Only the win is read, so the seed and the start time do not matter. SpinAt takes its
        // stops from the caller and draws nothing at random.
        HonestPlayer p(1, 0);
        return p.SpinAt(stops)["win"];
    }
};

TEST_P(BoardsTest, RanksTiesTopAndNeighbours) {
    const rules::Stops stops = Paying(10);
    const int win = WinAt(stops);
    struct Entry {
        std::string name, player;
        std::int64_t score;
    };
    std::vector<Entry> entries;
    std::vector<Device> devices;
    for (int i = 0; i < 64; ++i) {
        const std::string name = "P" + std::to_string(100 + i);
        // 7 and 23 share no factor, so players i, i + 23 and i + 46 get the same count and the
        // counts cover 1 to 23. The 64 players therefore form ties of two or three: players 13, 36
        // and 59 all spin 23 times and share first place.
        const int spins = 1 + (i * 7) % 23;  // many ties
        devices.push_back(Winner(name, spins, stops));
        entries.push_back({name, devices.back().player, static_cast<std::int64_t>(spins) * win});
    }
    // This is the order expected of the server: higher scores first, and equal scores by player
    // id, so that rows within a tie have one fixed place to be checked against.
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        return a.score != b.score ? a.score > b.score : a.player < b.player;
    });
    // Equal scores share a rank and the next score skips the places they took. Three players tied
    // at the top are all 1, and the next is 4.
    const auto rankOf = [&](std::int64_t score) {
        return 1 +
               std::count_if(entries.begin(), entries.end(), [&](const Entry& e) { return e.score > score; });
    };

    const Answer anonymous = Call("GET", BOARD + "?span=all");
    ASSERT_EQ(anonymous.status, 200);
    // ASSERT stops the test here, since the loop below indexes 50 rows and must not run past a
    // shorter list.
    ASSERT_EQ(anonymous.body["top"].size(), 50u);
    EXPECT_FALSE(anonymous.body.contains("me"));
    for (std::size_t i = 0; i < 50; ++i) {
        EXPECT_EQ(anonymous.body["top"][i]["name"], entries[i].name) << i;
        EXPECT_EQ(anonymous.body["top"][i]["score"], entries[i].score) << i;
        EXPECT_EQ(anonymous.body["top"][i]["rank"], rankOf(entries[i].score)) << i;
    }

    // Players at the top, in the middle of a tie and at the bottom see their own row and neighbours.
    for (std::size_t at : {std::size_t{0}, std::size_t{2}, std::size_t{31}, entries.size() - 1}) {
        SCOPED_TRACE(at);
        // Entries were sorted while devices kept the order they were made in, so the two are
        // matched by player id rather than by index.
        const auto device = std::find_if(devices.begin(), devices.end(),
                                         [&](const Device& d) { return d.player == entries[at].player; });
        const Answer board = Call("GET", BOARD, std::string{}, device->Token());
        EXPECT_EQ(board.body["me"]["rank"], rankOf(entries[at].score));
        EXPECT_EQ(board.body["me"]["me"], true);
        // The window is five rows either way, cut off at the ends of the board. Index 0 gives 6
        // rows, index 2 gives 8, index 31 gives 11 and the last index, 63, gives 6.
        const std::size_t first = at >= 5 ? at - 5 : 0;
        const std::size_t last = std::min(entries.size() - 1, at + 5);
        ASSERT_EQ(board.body["around"].size(), last - first + 1);
        for (std::size_t i = first; i <= last; ++i) {
            const json& row = board.body["around"][i - first];
            EXPECT_EQ(row["name"], entries[i].name) << i;
            EXPECT_EQ(row["rank"], rankOf(entries[i].score)) << i;
            EXPECT_EQ(row["me"], i == at) << i;
        }
    }
}

TEST_P(BoardsTest, TheWeekAndTheDayCountOnlyTheirOwnWinnings) {
    const rules::Stops stops = Paying(10);
    const int win = WinAt(stops);
    const std::int64_t day = 24LL * 3600 * 1000;
    const Device early = Winner("Early", 3, stops, START_MS);  // Monday
    HonestPlayer later(1, START_MS + 2 * day);                 // Wednesday
    const Device late = NewDevice();
    // The clock moves to an hour past Wednesday's start before the batch is sent, so that its
    // spins lie behind the server's time but still within its day.
    nowMs = START_MS + 2 * day + 3600 * 1000;
    ASSERT_EQ(Send(late, json::array({later.SpinAt(stops), later.SpinAt(stops)})).status, 200);

    // A score is never negative, so -1 can stand for a player with no row of their own in that
    // span.
    const auto score = [&](const Device& d, const char* span) -> std::int64_t {
        const Answer board = Call("GET", BOARD + "?span=" + span, std::string{}, d.Token());
        return board.body.contains("me") ? board.body["me"]["score"].get<std::int64_t>() : -1;
    };
    EXPECT_EQ(score(early, "day"), -1);
    EXPECT_EQ(score(late, "day"), 2 * win);
    EXPECT_EQ(score(early, "week"), 3 * win);
    EXPECT_EQ(Call("GET", BOARD + "?span=day").body["top"].size(), 1u);
    // Both players' spins now belong to the week before, so the weekly board empties while the
    // all-time scores stay.
    nowMs = START_MS + 7 * day;  // the next Monday
    EXPECT_EQ(score(early, "week"), -1);
    EXPECT_EQ(Call("GET", BOARD + "?span=week").body["top"].size(), 0u);
    EXPECT_EQ(score(early, "all"), 3 * win);
    EXPECT_EQ(score(late, "all"), 2 * win);
    EXPECT_EQ(Call("GET", BOARD + "?span=month").status, 400);
    EXPECT_EQ(Call("GET", "/games/v1/leaderboards/someOtherBoard").status, 404);
}

TEST_P(BoardsTest, AClaimedScoreIsAnsweredWithTheVerifiedOne) {
    const rules::Stops stops = Paying(10);
    const Device device = Winner("Claimer", 2, stops);
    const Answer answer =
        Call("POST", "/games/v1/me/score", json{{"leaderboard", "QVgs00leaderboard1"}, {"score", 99999999}},
             device.Token());
    EXPECT_EQ(answer.status, 200);
    // The claim is echoed back beside the verified figure, but the board read below still shows
    // only the two verified spins.
    EXPECT_EQ(answer.body["claimed"], 99999999);
    EXPECT_EQ(answer.body["verified"], 2 * WinAt(stops));
    EXPECT_EQ(Call("GET", BOARD).body["top"][0]["score"], 2 * WinAt(stops));
}

TEST_P(BoardsTest, AchievementsUnlockOnlyFromVerifiedSpinsOfTheirWinType) {
    // Three wilds on one line cannot come up: the third reel never shows its wild beside the first's.
    EXPECT_FALSE(
        FindStops(5, [](int, auto& types) { return std::count(types.begin(), types.end(), 1) > 0; }));
    const Device idle = NewDevice();
    std::vector<Device> holders;
    std::array<int, 8> holding{};  // players holding each win type's achievement
    for (int type = 2; type <= 7; ++type) {
        SCOPED_TRACE(type);
        const auto stops =
            FindStops(5, [&](int, auto& types) { return std::count(types.begin(), types.end(), type) > 0; });
        ASSERT_TRUE(stops);
        const std::string id = ACHIEVEMENT_IDS[static_cast<std::size_t>(type - 1)];
        const Device device = NewDevice();
        const std::string path = "/games/v1/me/achievements/" + id;
        // The device has not spun yet, so even a claim of full progress is refused.
        EXPECT_EQ(Call("POST", path, json{{"progress", 100.0}}, device.Token()).body["error"], "not-earned");
        // Each type starts a second later than the one before, so the unlock times differ and the
        // check against the spin's own time means something.
        HonestPlayer player(1, START_MS + type * 1000);
        const json spin = player.SpinAt(*stops);
        ASSERT_EQ(Send(device, json::array({spin})).status, 200);
        // One spin can pay several types on its five lines, and each counts as held though only
        // one is claimed here. The comparison adds 0 or 1, so a type paid on two lines still
        // counts its holder once.
        for (int held = 1; held <= 7; ++held)
            holding[held] += std::count(player.lastWinTypes.begin(), player.lastWinTypes.end(), held) > 0;
        const Answer unlocked = Call("POST", path, json{{"progress", 100.0}}, device.Token());
        EXPECT_EQ(unlocked.status, 200);
        EXPECT_EQ(unlocked.body["unlocked"], true);
        EXPECT_EQ(unlocked.body["time"], spin["time"]);
        EXPECT_EQ(Call("POST", path, json{{"progress", 100.0}}, idle.Token()).status, 409);
        holders.push_back(device);
    }
    EXPECT_EQ(Call("POST", "/games/v1/me/achievements/nope", json{{"progress", 100.0}}, idle.Token()).status,
              404);

    const Answer list = Call("GET", "/games/v1/achievements", std::string{}, holders[0].Token());
    ASSERT_EQ(list.body["achievements"].size(), 7u);
    // The share is taken over all accounts, the idle one included: 6 holders and 1 idle make 7, so
    // a type held by one player has a share of 1/7.
    const double players = 1.0 + static_cast<double>(holders.size());
    for (int type = 1; type <= 7; ++type) {
        const json& entry = list.body["achievements"][static_cast<std::size_t>(type - 1)];
        EXPECT_EQ(entry["id"], ACHIEVEMENT_IDS[static_cast<std::size_t>(type - 1)]);
        EXPECT_NEAR(entry["share"].get<double>(), holding[type] / players, 1e-9) << type;
        if (type == 1) {
            EXPECT_EQ(entry["unlocked"], false);
        }
        // The list is read with the token of holders[0], the device that spun type 2. Its spin may
        // have paid other types too, so nothing is asserted about their unlocked state.
        if (type == 2) {
            EXPECT_EQ(entry["unlocked"], true);
        }
    }
}

// The empty first argument leaves the suite without a prefix, and BackEndName tells the runs on
// the two back ends apart.
INSTANTIATE_TEST_SUITE_P(, BoardsTest, ::testing::Values(BackEnd::Sqlite, BackEnd::Postgres), BackEndName);

}  // namespace
}  // namespace games::testing
