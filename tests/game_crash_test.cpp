// The built program killed with SIGKILL while it plays, and started again on the same data folder: a
// spin killed while its reels turn comes back with its stops and is paid once; at random moments of a
// spin-heavy script, every restart finds the books balanced, every spin in the recall once, and the
// spin count never lower than before. QV_CRASH_KILLS sets how many kills the random test makes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <random>
#include <sstream>
#include <thread>

#include "support/live_program.hpp"
#include "support/program_run.hpp"

namespace {

namespace fs = std::filesystem;
using program::Number;
using program::Value;

// The game on a data folder and seed, reading its script from a pipe.
class Child : public program::LiveProgram {
  public:
    Child(const fs::path& data, std::uint64_t seed)
        : LiveProgram({program::PATH, "--headless", "--script", "-", "--data-dir", data.string(), "--seed",
                       std::to_string(seed), "--stand-in", "ads=no-fill", "--cross-url", program::LOOPBACK_CROSS_URL}) {}
};

constexpr const char* SPIN = "tap 240 -400\n";

// The recall as --history --json gives it: one JSON object a spin, newest first.
std::vector<std::string> History(const fs::path& data) {
    const std::string command = program::PATH + " --history --json --data-dir " + data.string();
    std::string json;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) json.append(buffer, n);
        pclose(pipe);
    }
    std::vector<std::string> spins;
    const std::string start = "{\"number\": ";
    for (auto at = json.find(start); at != std::string::npos;) {
        const auto next = json.find(start, at + 1);
        const std::string spin = json.substr(at, next == std::string::npos ? std::string::npos : next - at);
        spins.push_back(spin.substr(0, spin.rfind('}') + 1));  // without the ", " or "]" after it
        at = next;
    }
    return spins;
}

int SpinNumber(const std::string& spin) {
    return std::atoi(spin.c_str() + spin.find(": ") + 2);
}

bool UnderWay(const std::string& spin) {
    return spin.find("\"under_way\": true") != std::string::npos;
}

// The spin's own win: the last "win" of its object, after those of its paying lines.
long WinOf(const std::string& spin) {
    return std::atol(spin.c_str() + spin.rfind("\"win\": ") + 7);
}

long CreditAfter(const std::string& spin) {
    return std::atol(spin.c_str() + spin.rfind("\"credit_after\": ") + 16);
}

void ExpectBooksBalance(const std::string& state) {
    const long books =
        Number(state, "start") - Number(state, "bets") + Number(state, "wins") + Number(state, "rewards");
    EXPECT_EQ(books, Number(state, "credit")) << state;
    EXPECT_EQ(Number(state, "_credit"), Number(state, "credit")) << state;  // any win already paid
}

TEST(GameCrashTest, WinningSpinKilledWhileItsReelsTurnComesBackPaidOnce) {
    program::TempFolder work;
    const fs::path data = work.path / "data";
    std::string killed;
    // The first seed whose first spin wins: its state at the press shows the win already fixed.
    for (std::uint64_t seed = 1; seed < 60 && killed.empty(); ++seed) {
        fs::remove_all(data);
        Child child(data, seed);
        child.Send(std::string(SPIN) + "wait 0.4\nstate -\n");
        const std::string state = child.ReadLine();
        ASSERT_FALSE(state.empty());
        EXPECT_EQ(Value(state, "isSpinning"), "true");
        if (Number(state, "_win") > 0) killed = state;
        EXPECT_TRUE(child.Kill());
    }
    ASSERT_FALSE(killed.empty());
    const long win = Number(killed, "_win");

    const program::Run recovered = program::RunScript(work.path, "state -\nwait 8\nstate -\n");
    ASSERT_EQ(recovered.status, 0);
    ASSERT_EQ(recovered.lines.size(), 2u);
    const std::string& first = recovered.lines[0];
    EXPECT_EQ(Value(first, "_reelIndex"), Value(killed, "_reelIndex"));
    EXPECT_EQ(Number(first, "_win"), win);
    EXPECT_EQ(Value(first, "isRunningEffect"), "true");
    const std::string& settled = recovered.lines[1];
    EXPECT_EQ(Value(settled, "isSpinning"), "false");
    EXPECT_EQ(Number(settled, "_credit"), 295 + win);
    EXPECT_EQ(Number(settled, "wins"), win);
    EXPECT_EQ(Number(settled, "_spinCount"), 1);
    ExpectBooksBalance(settled);

    // Once more: nothing left to complete, nothing paid again; the recall (top-left button) lists it.
    const program::Run again = program::RunScript(work.path, "state -\ntap -270 518\nwait 0.3\nstate -\n");
    ASSERT_EQ(again.lines.size(), 2u);
    EXPECT_EQ(Value(again.lines[1], "popups"), "[\"recall\"]");
    EXPECT_EQ(Value(again.lines[0], "isSpinning"), "false");
    EXPECT_EQ(Number(again.lines[0], "_credit"), 295 + win);
    const auto history = History(data);
    ASSERT_EQ(history.size(), 1u);
    EXPECT_FALSE(UnderWay(history[0])) << history[0];
    EXPECT_EQ(WinOf(history[0]), win) << history[0];
    EXPECT_EQ(CreditAfter(history[0]), 295 + win) << history[0];
}

// Each run collects both rewards, then plays eight spins with waits of every length, and is killed
// at a random moment of it (the start and the recovery included). The next run's first state and the
// recall are checked: every spin is in the recall once and keeps its record, the bets and wins are
// those of the spins counted, and the books balance.
TEST(GameCrashTest, KilledAtRandomMomentsEveryRestartBalancesItsBooks) {
    const char* wanted = std::getenv("QV_CRASH_KILLS");
    const int kills = wanted ? std::max(1, std::atoi(wanted)) : 10;
    std::string script =
        "state -\nwait 0.2\nclock +90000\nwait 0.1\ntap -250 -400\nwait 0.5\ntap 0 100\n"
        "wait 0.3\ntap 0 -20\nwait 0.3\ntap 270 350\nwait 0.5\n";
    for (int i = 0; i < 8; ++i) script += std::string(SPIN) + "wait " + std::to_string(1.3 + 0.4 * i) + "\n";

    program::TempFolder work;
    const fs::path data = work.path / "data";
    std::mt19937 random(20261223);
    // How long a start and the script take on this machine now (the saves wait for the disk), from
    // one run to its end on a folder of its own.
    using Clock = std::chrono::steady_clock;
    using Us = std::chrono::microseconds;
    Us startTime{}, playTime{};
    {
        Child calibration(work.path / "calibration", 1);
        const auto spawned = Clock::now();
        calibration.Send(script + "state -\n");
        ASSERT_FALSE(calibration.ReadLine().empty());
        const auto started = Clock::now();
        ASSERT_FALSE(calibration.ReadLine().empty());
        startTime = std::chrono::duration_cast<Us>(started - spawned);
        playTime = std::chrono::duration_cast<Us>(Clock::now() - started);
    }
    std::uniform_int_distribution<int> phase(0, 4);
    std::uniform_int_distribution<long> startDelay(0, startTime.count() * 11 / 10);
    std::uniform_int_distribution<long> playDelay(0, playTime.count() * 11 / 10);
    std::map<int, std::string> spins;  // every spin seen in the recall, by number
    long lastCount = 0;
    int made = 0;
    int recovered = 0;  // starts that came back to a spin killed while its reels turned
    for (int run = 0; made < kills && run < kills * 3; ++run) {
        // What the store holds now is what the next start finds, before it plays on.
        const auto recall = History(data);
        std::string state;
        {
            Child child(data, static_cast<std::uint64_t>(run) + 1);
            child.Send(script);
            // One kill in five lands in the start (and the recovery it may make), the others while
            // the script plays.
            if (phase(random) == 0) {
                std::this_thread::sleep_for(Us(startDelay(random)));
                made += child.Kill();
                state = child.ReadLine();
            } else {
                state = child.ReadLine();
                std::this_thread::sleep_for(Us(playDelay(random)));
                made += child.Kill();
            }
        }
        if (state.empty()) continue;  // killed before its first state: checked by the next run
        SCOPED_TRACE("run " + std::to_string(run));
        const long count = Number(state, "_spinCount");
        recovered += Value(state, "isSpinning") == "true";
        EXPECT_GE(count, lastCount);
        lastCount = count;
        ExpectBooksBalance(state);
        EXPECT_EQ(Number(state, "bets"), 5 * count);

        // A spin killed while its reels turned shows under way, without its result, until a start
        // completes it; once complete, its record never changes.
        for (const auto& spin : recall) {
            const auto [at, added] = spins.emplace(SpinNumber(spin), spin);
            if (!added && UnderWay(at->second)) {
                at->second = spin;
            } else if (!added) {
                EXPECT_EQ(at->second, spin);
            }
        }
        if (count == 0) continue;
        ASSERT_EQ(static_cast<long>(spins.size()), count) << "a spin missing from the recall";
        EXPECT_EQ(spins.rbegin()->first, count);
        // A win booked but not shown yet: the next run checks the sum.
        if (std::any_of(spins.begin(), spins.end(), [](const auto& s) { return UnderWay(s.second); })) continue;
        long wins = 0;
        for (const auto& [number, spin] : spins) wins += WinOf(spin);
        EXPECT_EQ(Number(state, "wins"), wins);
    }
    EXPECT_EQ(made, kills);
    EXPECT_GT(lastCount, 0);
    std::printf("%d kills, %d winning spins completed after a kill, %ld spins in all\n", made, recovered,
                lastCount);
}

}  // namespace
