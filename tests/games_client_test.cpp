// Headless games on our games server, over https on loopback with the test certificate: the board two
// players share, a store edited by a cheater, an account moved by its transfer code, play kept while
// the network is down and an answer lost on the way back. Each game is the built program under a
// script it reads line by line; the test reads what the server keeps by signing in as the device.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/core/ProtectedStoreRecords.hpp"
#include "game/BackingStoreBinding.hpp"
#include "game/SecurityPlayerPrefs.hpp"
#include "platform/file_preference_storage.hpp"
#include "support/games_server.hpp"
#include "support/live_program.hpp"
#include "support/program_run.hpp"
#include "support/promo_server.hpp"

namespace {

namespace fs = std::filesystem;
using platform::BoardRow;
using program::Number;
using program::Value;
using testing_support::GamesClient;
using testing_support::GamesServer;

constexpr const char* SPIN = "tap 240 -400\nwait 6\n";
// The first frame signs in; `settle` lets its calls end.
constexpr const char* START = "wait 0.1\nsettle\n";

std::string Spins(int count) {
    std::string script;
    for (int i = 0; i < count; ++i) script += SPIN;
    return script;
}

// One device: its data folder and the game run on it, a line of script at a time.
class Device {
  public:
    Device(const GamesServer& server, int seed) : _address(server.Address()), _seed(seed) {}

    fs::path data() const { return _work.path / "data"; }
    // What the runs wrote to standard error, verbose.
    std::string Log() const { return program::ReadAll(_work.path / "stderr.txt"); }

    // Starts the game (again) on the device's folder; without the service, as a build that had none.
    void Start(bool withService = true) {
        std::vector<std::string> arguments{program::PATH, "--headless", "--script", "-", "--data-dir",
                                           data().string(), "--seed", std::to_string(_seed), "--cross-url",
                                           program::LOOPBACK_CROSS_URL, "-v"};
        if (withService)
            arguments.insert(arguments.end(), {"--games-url", _address, "--ca-file",
                                               testing_support::TestCertificates::Get().caCert});
        _game = std::make_unique<program::LiveProgram>(arguments, std::vector<std::string>{},
                                                       _work.path / "stderr.txt");
    }
    // Runs the lines, then returns the state they leave.
    std::string Play(const std::string& script) {
        _game->Send(script + "state -\n");
        return _game->ReadLine(60000);
    }
    void Quit() { EXPECT_EQ(_game->Quit(), 0); }
    void Kill() { _game->Kill(); }

  private:
    program::TempFolder _work;
    std::string _address;
    int _seed;
    std::unique_ptr<program::LiveProgram> _game;
};

// A tap on the middle of the button a screen reader names so (the state gives buttons in pixels from
// the top-left of the default 640 x 1136 screen; taps are in design units from its centre, y up).
std::string TapButton(const std::string& state, const std::string& name) {
    const nlohmann::json parsed = nlohmann::json::parse(state);
    for (const auto& button : parsed["buttons"])
        if (button["name"] == name) {
            const double x = button["x"].get<double>() + button["width"].get<double>() / 2 - 320;
            const double y = 568 - (button["y"].get<double>() + button["height"].get<double>() / 2);
            return "tap " + std::to_string(x) + " " + std::to_string(y) + "\n";
        }
    ADD_FAILURE() << "no button " << name << " in " << state;
    return {};
}

// What the state says of the games service: {"connection", "name", "waiting", "verified"}.
nlohmann::json Service(const std::string& state) {
    const nlohmann::json parsed = nlohmann::json::parse(state, nullptr, false);
    if (!parsed.is_object() || !parsed.contains("games")) return nlohmann::json::object();
    return parsed["games"].value("service", nlohmann::json::object());
}

std::string Connection(const std::string& state) {
    return Service(state).value("connection", "<none>");
}

long Waiting(const std::string& state) {
    return Service(state).value("waiting", -1L);
}

bool Verified(const std::string& state) {
    return Service(state).value("verified", false);
}

const BoardRow* PlayersRow(const platform::Board& board) {
    for (const BoardRow& row : board.top)
        if (row.isPlayer) return &row;
    return nullptr;
}

class GamesClientTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!testing_support::TestCertificates::Get().ok) GTEST_SKIP() << "openssl cannot make test certificates";
        ASSERT_TRUE(server.running()) << "the games server or its https front did not start";
    }
    GamesServer server;
};

TEST_F(GamesClientTest, TwoGamesSeeEachOtherOnTheBoardWithTheirRanks) {
    Device first(server, 14), second(server, 17);
    std::vector<long> wins;
    for (Device* device : {&first, &second}) {
        device->Start();
        const std::string state = device->Play(std::string(START) + Spins(10) + "settle\n");
        EXPECT_EQ(Connection(state), "online") << state;
        EXPECT_EQ(Waiting(state), 0) << state;
        EXPECT_EQ(Verified(state), true) << state;
        EXPECT_EQ(Service(state).value("name", "").rfind("Player ", 0), 0u) << state;
        wins.push_back(Number(state, "wins"));
        device->Quit();
        // The device's secret is kept for its owner alone and never written to the log.
        const fs::path account = device->data() / "games-account.txt";
        ASSERT_TRUE(fs::exists(account));
        EXPECT_EQ(fs::status(account).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
        const std::string kept = program::ReadAll(account);
        const std::string secret = kept.substr(kept.find("secret ") + 7, 64);
        ASSERT_EQ(secret.size(), 64u);
        EXPECT_FALSE(device->Log().empty());
        EXPECT_EQ(device->Log().find(secret), std::string::npos);
    }
    ASSERT_NE(wins[0], wins[1]) << "the seeds should give the two players different totals";

    for (int i = 0; i < 2; ++i) {
        GamesClient client(server.Address(), (i == 0 ? first : second).data());
        ASSERT_TRUE(client.SignIn());
        auto board = client.Board();
        ASSERT_TRUE(board.ok()) << board.error();
        ASSERT_EQ(board->top.size(), 2u);
        EXPECT_TRUE(board->playerRanked);
        EXPECT_TRUE(board->playerVerified);
        const BoardRow* mine = PlayersRow(*board);
        ASSERT_NE(mine, nullptr);
        EXPECT_EQ(mine->score, wins[i]);
        const bool ahead = wins[i] > wins[1 - i];
        EXPECT_EQ(mine->rank, ahead ? 1 : 2);
        const BoardRow& other = board->top[ahead ? 1 : 0];
        EXPECT_FALSE(other.isPlayer);
        EXPECT_EQ(other.score, wins[1 - i]);
        EXPECT_EQ(other.rank, ahead ? 2 : 1);
        EXPECT_EQ(board->top[0].score, std::max(wins[0], wins[1]));
        // The player's own neighbourhood holds the player's row.
        ASSERT_FALSE(board->around.empty());
        EXPECT_TRUE(std::any_of(board->around.begin(), board->around.end(),
                                [](const BoardRow& row) { return row.isPlayer; }));
        for (auto span : {platform::BoardSpan::Week, platform::BoardSpan::Today}) {
            auto recent = client.Board(span);
            ASSERT_TRUE(recent.ok()) << recent.error();
            EXPECT_EQ(recent->top.size(), 2u) << "play of today counts this week and today too";
        }
    }
}

// A cheater knows the store's key and salt (they are public build settings): the credit and the total
// winnings are set to 99,999,999 in the file, and the game plays on with them. The game says so with a
// start, which the server takes unranked: the board shows only the winnings of spins it verified.
TEST_F(GamesClientTest, AStoreEditedTo99999999CreditsNeverReachesTheBoard) {
    Device cheater(server, 21), honest(server, 15);
    honest.Start();
    const long honestWins = Number(honest.Play(std::string(START) + Spins(10) + "settle\n"), "wins");
    ASSERT_GT(honestWins, 0);
    honest.Quit();

    cheater.Start();
    const std::string before = cheater.Play(std::string(START) + Spins(3) + "settle\n");
    ASSERT_EQ(Verified(before), true) << before;
    cheater.Quit();
    {
        platform::FilePreferenceStorage store(cheater.data() / "preferences.dat");
        const BackingStoreBinding binding(store);
        SecurityPlayerPrefs::SetLong("Credit", 99999999);
        SecurityPlayerPrefs::SetLong("WinAll", 99999999);
        ASSERT_TRUE(store.Save());
    }
    // (A headless clock is the start's plus the frames': the restart's is put past the first run's, as
    // a real clock would be.)
    cheater.Start();
    const std::string after =
        cheater.Play(std::string(START) + "clock +600\n" + Spins(3) + "wait 30\nsettle\n");
    EXPECT_GE(Number(after, "_credit"), 99999990) << "the game itself plays with the edited store";
    EXPECT_EQ(Waiting(after), 0) << after;
    cheater.Quit();
    const long verifiedWins = Number(before, "wins") + Number(after, "wins") - 99999999;

    GamesClient client(server.Address(), cheater.data());
    ASSERT_TRUE(client.SignIn());
    auto board = client.Board();
    ASSERT_TRUE(board.ok()) << board.error();
    ASSERT_EQ(board->top.size(), 2u);
    for (const BoardRow& row : board->top) {
        EXPECT_LT(row.score, 99999999) << row.name;
        EXPECT_EQ(row.score, row.isPlayer ? verifiedWins : honestWins) << row.name;
    }
}

// A player who played before the game had the service (an older build, or runs without a games
// address) signs in with a credit and a spin count a new account does not have: that play is taken
// unranked, and every spin after it is verified and counts.
TEST_F(GamesClientTest, PlayFromBeforeTheFirstSignInIsTakenUnrankedAndTheSpinsAfterItCount) {
    Device device(server, 61);
    device.Start(false);
    const std::string unseen = device.Play(std::string(START) + Spins(6));
    EXPECT_EQ(Connection(unseen), "local") << unseen;
    device.Quit();

    device.Start();
    const std::string after = device.Play(std::string(START) + Spins(6) + "settle\n");
    EXPECT_EQ(Connection(after), "online") << after;
    EXPECT_EQ(Waiting(after), 0) << after;
    EXPECT_EQ(Verified(after), true) << after;
    EXPECT_EQ(Number(after, "_spinCount"), 12) << after;
    device.Quit();
    const long verifiedWins = Number(after, "wins") - Number(unseen, "wins");
    ASSERT_GT(verifiedWins, 0) << "this run's seed should win in its six signed-in spins";

    GamesClient client(server.Address(), device.data());
    ASSERT_TRUE(client.SignIn());
    auto board = client.Board();
    ASSERT_TRUE(board.ok()) << board.error();
    const BoardRow* mine = PlayersRow(*board);
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(mine->score, verifiedWins);
    EXPECT_TRUE(board->playerVerified);
}

// The player moves to a new device with a transfer code: the new device goes on from the account's
// progress (credits, spins, achievements); the old one keeps its own, stops reporting and says it moved.
TEST_F(GamesClientTest, APlayerWhoMovesByTransferCodeGoesOnFromTheirProgress) {
    Device old(server, 22), fresh(server, 32);
    old.Start();
    const std::string played = old.Play(std::string(START) + Spins(10) + "settle\n");
    ASSERT_EQ(Waiting(played), 0) << played;
    old.Quit();
    const long credit = Number(played, "_credit");
    const long spins = Number(played, "_spinCount");
    std::vector<std::string> earned;
    {
        platform::FilePreferenceStorage store(old.data() / "preferences.dat");
        GamesClient client(server.Address(), old.data(), &store);
        ASSERT_TRUE(client.SignIn());
        auto achievements = client.Achievements();
        ASSERT_TRUE(achievements.ok()) << achievements.error();
        for (const auto& a : *achievements)
            if (a.unlocked) earned.push_back(a.id);
        ASSERT_FALSE(earned.empty()) << "this run's seed should win at least one achievement in ten spins";

        auto code = client.TransferCode();
        ASSERT_TRUE(code.ok()) << code.error();
        // The new device's store is taken whole from the account, its outbox with it.
        platform::FilePreferenceStorage newStore(fresh.data() / "preferences.dat");
        const BackingStoreBinding binding(newStore);
        ProtectedStoreRecords records;
        GamesClient taker(server.Address(), fresh.data(), &newStore, &records);
        const qv::Status taken = taker.TakeAccount(*code);
        ASSERT_TRUE(taken.ok()) << taken.error();
    }

    fresh.Start();
    const std::string moved = fresh.Play(START);
    EXPECT_EQ(Number(moved, "_credit"), credit) << moved;
    EXPECT_EQ(Number(moved, "_spinCount"), spins) << moved;
    EXPECT_EQ(Connection(moved), "online") << moved;
    // Play goes on under the same account, verified from where the old device left it. (The old
    // device's headless clock ran ahead of the real one by its virtual minutes; the new one's is put
    // past it, as a real clock would be.)
    const std::string goesOn = fresh.Play(std::string("clock +600\n") + SPIN + "settle\n");
    EXPECT_EQ(Number(goesOn, "_spinCount"), spins + 1);
    EXPECT_EQ(Waiting(goesOn), 0) << goesOn;
    EXPECT_EQ(Verified(goesOn), true) << goesOn;
    fresh.Quit();
    {
        GamesClient client(server.Address(), fresh.data());
        ASSERT_TRUE(client.SignIn());
        auto achievements = client.Achievements();
        ASSERT_TRUE(achievements.ok()) << achievements.error();
        for (const std::string& id : earned)
            EXPECT_TRUE(std::any_of(achievements->begin(), achievements->end(),
                                    [&](const auto& a) { return a.id == id && a.unlocked; }))
                << id;
    }

    old.Start();
    const std::string told = old.Play(std::string(START) + "wait 0.1\n");
    EXPECT_EQ(Connection(told), "moved-away") << told;
    EXPECT_NE(Value(told, "popups").find("alert"), std::string::npos) << told;
    EXPECT_NE(Value(told, "announcement").find("another device"), std::string::npos) << told;
    const std::string left = old.Play(TapButton(told, "Ok") + SPIN + "settle\n");
    EXPECT_EQ(Number(left, "_credit") - credit, Number(left, "wins") - Number(played, "wins") - 5)
        << "the old device keeps its own progress and plays on: " << left;
    EXPECT_EQ(Number(left, "_spinCount"), spins + 1) << left;
    EXPECT_EQ(Waiting(left), 1) << "and reports nothing more: " << left;
    old.Quit();
}

// Offline, play is kept in the store with the booking itself: a game killed while offline still has
// it, and sends it once when the server answers again. This player's very first start is offline,
// before there is an account at all.
TEST_F(GamesClientTest, PlayWhileOfflineIsSentExactlyOnceWhenTheServerIsBack) {
    Device device(server, 41);
    server.Down();
    device.Start();
    const std::string first = device.Play(std::string(START) + Spins(2) + "settle\n");
    EXPECT_EQ(Connection(first), "offline") << first;
    EXPECT_EQ(Waiting(first), 2) << first;
    device.Kill();
    // A headless clock is the start's plus the frames': the restart's is put past the first run's, as a
    // real clock would be.
    device.Start();
    const std::string offline = device.Play(std::string(START) + "clock +60\n" + Spins(2) + "wait 20\nsettle\n");
    EXPECT_EQ(Connection(offline), "offline") << offline;
    EXPECT_EQ(Waiting(offline), 4) << "the killed run's spins are kept: " << offline;
    device.Kill();

    server.Up();
    device.Start();
    const std::string back = device.Play(std::string(START) + "wait 130\nsettle\n");
    EXPECT_EQ(Connection(back), "online") << back;
    EXPECT_EQ(Waiting(back), 0) << back;
    EXPECT_EQ(Verified(back), true) << back;
    device.Quit();

    GamesClient client(server.Address(), device.data());
    ASSERT_TRUE(client.SignIn());
    auto board = client.Board();
    ASSERT_TRUE(board.ok()) << board.error();
    const BoardRow* mine = PlayersRow(*board);
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(mine->score, Number(back, "wins"));
}

// The server took a batch but its answer never came: the game sends the same batch again, and the
// server counts it once.
TEST_F(GamesClientTest, ABatchWhoseAnswerWasLostCountsOnceWhenSentAgain) {
    Device device(server, 51);
    device.Start();
    ASSERT_EQ(Connection(device.Play(START)), "online");
    server.LoseAnswers(1);
    const std::string lost = device.Play(std::string(SPIN) + "settle\n");
    EXPECT_EQ(Waiting(lost), 1) << "the answer was lost, so the event is kept: " << lost;
    const std::string again = device.Play(Spins(2) + "wait 10\nsettle\n");
    EXPECT_EQ(Waiting(again), 0) << again;
    EXPECT_EQ(Verified(again), true) << "a spin counted twice would break the spin numbers: " << again;
    device.Quit();

    GamesClient client(server.Address(), device.data());
    ASSERT_TRUE(client.SignIn());
    auto board = client.Board();
    ASSERT_TRUE(board.ok()) << board.error();
    const BoardRow* mine = PlayersRow(*board);
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(mine->score, Number(again, "wins"));
}

}  // namespace
