// What a screen reader gets from the built program, read through the automation's `state`: the
// buttons a finger could reach on each screen, named, in reading order, and the words said after a
// spin; and what a player who asked for less motion sees of a win.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "support/program_run.hpp"

namespace {

using program::ReadAll;
using program::RunScript;
using program::TempFolder;
using program::Value;

std::vector<std::string> ButtonNames(const std::string& state) {
    const auto start = state.find("\"buttons\":[");
    const auto end = state.find(']', start);
    std::vector<std::string> names;
    const std::string buttons = state.substr(start, end - start);
    const std::regex name("\"name\":\"([^\"]*)\",\"enabled\":(true|false)");
    for (std::sregex_iterator it(buttons.begin(), buttons.end(), name), done; it != done; ++it)
        names.push_back((*it)[1].str() + ((*it)[2] == "false" ? " (disabled)" : ""));
    return names;
}

struct ScreenCase {
    const char* what;
    const char* script;  // before the state is read
    std::vector<std::string> buttons;
};

TEST(GameScreenReaderTest, OffersTheButtonsAFingerCouldReachNamedInReadingOrder) {
    const std::vector<ScreenCase> cases = {
        {"the machine", "wait 1\n",
         {"Recall", "Settings", "Free credits", "Leaderboard", "Bet one", "Bet max", "Spin"}},
        {"free credits over the machine", "wait 1\ntap -250 -400\nwait 1\n",
         {"Close", "Hourly 30 free credits (disabled)", "Daily 300 free credits (disabled)",
          "Watch video & get 25 credits"}},
        {"the recall over the machine", "wait 1\ntap -270 518\nwait 1\n", {"Odds", "Close"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder work;
        const auto run = RunScript(work.path, std::string(c.script) + "state -\nquit\n", {"--seed", "7"});
        ASSERT_EQ(run.status, 0);
        ASSERT_EQ(run.lines.size(), 1u);
        EXPECT_EQ(ButtonNames(run.lines[0]), c.buttons);
    }
}

// The program's `state` carries the same screen to read that the page turns into text and tables.
TEST(GameScreenReaderTest, TheStateCarriesTheScreenToRead) {
    TempFolder work;
    const auto run = RunScript(work.path, "wait 1\ntap -270 518\nwait 1\nstate -\nquit\n", {"--seed", "7"});
    ASSERT_EQ(run.status, 0);
    ASSERT_EQ(run.lines.size(), 1u);
    const std::string& state = run.lines[0];
    EXPECT_EQ(Value(state, "popup"), "\"recall\"");
    EXPECT_NE(state.find("{\"table\":\"Last spins\",\"head\":true,\"rows\":[[\"Time\",\"Lines\",\"Bet\",\"Reels\","
                         "\"Paid\",\"Win\",\"Credit\"],[\"No spins yet\"]]}"),
              std::string::npos);
    EXPECT_EQ(Value(state, "status").substr(0, 41), "[\"Credit 300.\",\"Win 0.\",\"5 lines, bet 5.\"");
}

struct SpinCase {
    const char* seed;
    const char* words;  // said once the reels stand still
};

TEST(GameScreenReaderTest, SaysTheResultOfASpinWhenTheReelsStop) {
    const std::vector<SpinCase> cases = {
        {"309", "Win 1,500. Line 2: seven, wild, wild, pays 1,500. Credit 1,795."},
        {"7", "No win: triple bar, blank, blank. Credit 295."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seed);
        TempFolder work;
        // Read while the reels turn, and again once they stand.
        const auto run =
            RunScript(work.path, "wait 1\ntap 240 -400\nwait 1\nstate -\nwait 4\nstate -\nquit\n", {"--seed", c.seed});
        ASSERT_EQ(run.status, 0);
        ASSERT_EQ(run.lines.size(), 2u);
        EXPECT_EQ(Value(run.lines[0], "announcement"), "\"\"");
        EXPECT_EQ(Value(run.lines[1], "announcement"), "\"" + std::string(c.words) + "\"");
    }
}

// Seed 309's first spin wins 1,500: with less motion the win stands still from the moment the reels
// stop, its meters already at their end; without, the same moment moves.
TEST(GameScreenReaderTest, ReducedMotionShowsAWinStill) {
    for (const bool reduced : {true, false}) {
        SCOPED_TRACE(reduced ? "reduced motion" : "full motion");
        TempFolder work;
        const auto a = work.path / "a.png", b = work.path / "b.png";
        std::vector<std::string> extra = {"--seed", "309", "--size", "320x568"};
        if (reduced) extra.push_back("--reduced-motion");
        const auto run = RunScript(work.path,
                                   "wait 1\ntap 240 -400\nwait 4.5\nstate -\nscreenshot " + a.string() +
                                       "\nwait 0.4\nscreenshot " + b.string() + "\nquit\n",
                                   extra);
        ASSERT_EQ(run.status, 0);
        ASSERT_EQ(run.lines.size(), 1u);
        EXPECT_EQ(Value(run.lines[0], "_win"), "1500");
        EXPECT_EQ(ReadAll(a) == ReadAll(b), reduced);
        EXPECT_EQ(Value(run.lines[0], "isSpinning"), reduced ? "false" : "true");  // the count is over
    }
}

}  // namespace
