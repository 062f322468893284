// The games-service screens through the desktop program's script and its stand-in service: signed
// out, the leaderboard asks to sign in first with a name; signed in, the board of one shows the
// player's row lit under the name kept, the tabs switch, Escape closes; the account checks a name
// typed before it keeps it and says why a transfer cannot be made here.
#include <gtest/gtest.h>

#include "support/program_run.hpp"

namespace {

// Without a banner (no fill) every popup is centred 50 units above the screen's centre. The main
// leaderboard button sits at (-135, -400), the spin button at (240, -400). On the leaderboard: the tabs
// at (-186, 368), (0, 368), (186, 368) and ACCOUNT at (-222, 500). On the account: the name field at
// (0, 270), SIGN IN or SAVE NAME at (0, 162), SHOW TRANSFER CODE at (0, 38).
const std::vector<std::string> SIGNED_OUT = {"--stand-in",       "ads=no-fill", "--stand-in",
                                             "games=signed-out", "--seed",      "3"};
const std::vector<std::string> NO_ADS = {"--stand-in", "ads=no-fill", "--seed", "3"};

bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST(GameGamesScreensAutomationTest, SignInFirstThenTheBoardOfOneUnderTheNameKept) {
    program::TempFolder work;
    const auto first = program::RunScript(work.path,
                                          "wait 1\ntap -135 -400\nwait 0.5\nstate -\n"
                                          "tap 0 270\ntype Ann Lee\ntap 0 162\nwait 0.5\nstate -\n"
                                          "tap 0 368\nstate -\nquit\n",
                                          SIGNED_OUT);
    ASSERT_EQ(first.status, 0);
    ASSERT_EQ(first.lines.size(), 3u);
    const std::string& signIn = first.lines[0];
    EXPECT_EQ(program::Value(signIn, "popups"), "[\"account\"]");
    EXPECT_EQ(program::Value(signIn, "signingIn"), "true");
    EXPECT_EQ(program::Value(signIn, "connection"), "\"Not signed in.\"");
    EXPECT_TRUE(
        Has(signIn, "{\"name\":\"Tap to type a name\",\"enabled\":true"));  // the field, for a screen reader

    const std::string& board = first.lines[1];
    EXPECT_EQ(program::Value(board, "popups"), "[\"leaderboard\"]");
    EXPECT_EQ(program::Value(board, "tab"), "\"ALL TIME\"");
    EXPECT_EQ(program::Value(board, "state"), "\"empty\"");  // a win while signed out is never reported
    EXPECT_EQ(program::Value(board, "rows"), "[]");
    for (const char* tab : {"All time", "This week", "Today", "Close", "Account"})
        EXPECT_TRUE(Has(program::Value(board, "buttons"), std::string("\"name\":\"") + tab + "\"")) << tab;
    EXPECT_EQ(program::Value(first.lines[2], "tab"), "\"THIS WEEK\"");

    // The next start is signed in: four spins win 20, and the board of one shows them under the name.
    const auto second = program::RunScript(work.path,
                                           "wait 1\ntap 240 -400\nwait 6\ntap 240 -400\nwait 6\n"
                                           "tap 240 -400\nwait 6\ntap 240 -400\nwait 6\n"
                                           "tap -135 -400\nwait 0.5\nstate -\nkey Escape\nstate -\nquit\n",
                                           NO_ADS);
    ASSERT_EQ(second.status, 0);
    ASSERT_EQ(second.lines.size(), 2u);
    EXPECT_EQ(program::Value(second.lines[0], "rows"),
              "[{\"rank\":1,\"name\":\"Ann Lee\",\"score\":20,\"player\":true}]");
    EXPECT_EQ(program::Value(second.lines[0], "state"), "\"ready\"");
    EXPECT_EQ(program::Value(second.lines[0], "words"), "\"This board is kept on this device only.\"");
    EXPECT_EQ(program::Value(second.lines[1], "popups"), "[]");
}

TEST(GameGamesScreensAutomationTest, AccountChecksTheNameTypedAndSaysWhyNoTransfer) {
    program::TempFolder work;
    const auto run = program::RunScript(work.path,
                                        "wait 1\ntap -135 -400\nwait 0.5\ntap -222 500\nwait 0.5\n"
                                        "tap 0 270\ntype Ann <b>\ntap 0 162\nstate -\n"
                                        "tap 0 270\nkey Backspace\nkey Backspace\nkey Backspace\n"
                                        "type Lee\nkey Return\nstate -\ntap 0 38\nstate -\nquit\n",
                                        NO_ADS);
    ASSERT_EQ(run.status, 0);
    ASSERT_EQ(run.lines.size(), 3u);
    EXPECT_EQ(program::Value(run.lines[0], "popups"), "[\"leaderboard\",\"account\"]");
    EXPECT_EQ(program::Value(run.lines[0], "name"), "\"Ann <b>\"");
    EXPECT_EQ(program::Value(run.lines[0], "nameWords"), "\"Use letters, digits, spaces and - _ . ' only.\"");
    EXPECT_EQ(program::Value(run.lines[1], "name"), "\"Ann Lee\"");
    EXPECT_EQ(program::Value(run.lines[1], "nameWords"), "\"Name kept.\"");
    EXPECT_TRUE(Has(program::Value(run.lines[2], "transferWords"), "there is no games server to move it"));
    EXPECT_EQ(program::Value(run.lines[2], "transferCode"), "\"\"");
}

TEST(GameGamesScreensAutomationTest, TypingWithNoFieldFocusedStopsTheScript) {
    program::TempFolder work;
    const auto run = program::RunScript(work.path, "wait 1\ntype hello\nstate -\n", NO_ADS);
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.lines.empty());
}

}  // namespace
