// The recall of the last spins: the records' text form, the ten kept newest first, the terminal's and
// the tools' forms, and the screen that shows each spin's window and paying lines over the machine.
#include <gtest/gtest.h>

#include "support/scripted_preference_storage.hpp"
#include "game/BackingStoreBinding.hpp"
#include <algorithm>

#include "game/SecurityPlayerPrefs.hpp"
#include "game/SpinHistory.hpp"
#include "platform/culture.hpp"
#include "support/screen_helpers.hpp"
#include "support/program_run.hpp"
#include "support/spin_helpers.hpp"

namespace {

// Builds a pending spin whose fields agree with each other: five lines at one credit cost 5 and
// the sevens pay 60, so 700 - 5 + 60 gives 755. The number doubles as the seconds of the time, so
// it has to stay within 0 to 59; record 8 reads 12:00:08.
SpinRecord Record(int number) {
    SpinRecord r;
    r.number = number;
    r.timeTicks = platform::DateTime(2026, 12, 22, 12, 0, number, platform::DateTimeKind::Utc).Ticks();
    r.lines = 5;
    r.bet = 1;
    r.stops = {8, 13, 8};  // three sevens on the middle line
    r.win = 60;
    r.creditBefore = 700;
    r.creditAfter = 755;
    return r;
}

TEST(SpinRecordTest, TextFormReadsBackAndRefusesWhatIsNotARecord) {
    SpinRecord r = Record(3);
    // The field order is number, ticks, lines, bet per line, three stops, win, credit before,
    // credit after and state. A record nobody marked complete writes "pending".
    EXPECT_EQ(r.Format(), "3|" + std::to_string(r.timeTicks) + "|5|1|8|13|8|60|700|755|pending");
    r.complete = true;
    const auto back = SpinRecord::Parse(r.Format());
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->complete);
    EXPECT_EQ(back->Format(), r.Format());
    // Consistency is a separate question from parsing: a text can be well formed and still carry a
    // win its stops do not pay.
    EXPECT_TRUE(back->IsConsistent());

    // In turn: empty text, no state field, an unknown state word, a separator too many, a letter
    // for a stop, a space before a number, and a win too large for a 32-bit integer. Parsing is
    // strict, so none of them yields a partly filled record.
    for (const char* text :
         {"", "3|0|5|1|8|13|8|60|700|755", "3|0|5|1|8|13|8|60|700|755|done",
          "3|0|5|1|8|13|8|60|700|755|pending|", "3|0|5|1|8|x|8|60|700|755|pending",
          "3|0|5|1|8| 13|8|60|700|755|pending", "3|0|5|1|8|13|8|99999999999|700|755|pending"})
        EXPECT_FALSE(SpinRecord::Parse(text)) << text;
}

// Stored records outside what a spin can make read as no record: times outside the calendar and
// negative counts never reach the recall's or --history's arithmetic.
TEST(SpinRecordTest, HostileFieldsReadAsNoRecord) {
    // Tick 0 is the first moment of the calendar and a legal time; each hostile text below is this
    // one with a single field changed.
    const std::string good = "3|0|5|1|8|13|8|60|700|755|complete";
    ASSERT_TRUE(SpinRecord::Parse(good));
    // The upper bound is inclusive: the last tick parses, and one tick more is among the refused
    // texts.
    const std::string lastTick = std::to_string(platform::DateTime::MAX_TICKS);
    ASSERT_TRUE(SpinRecord::Parse("3|" + lastTick + "|5|1|8|13|8|60|700|755|complete"));
    const std::string hostile[] = {
        "3|-9223372036854775808|5|1|8|13|8|60|700|755|complete",
        "3|9223372036854775807|5|1|8|13|8|60|700|755|complete",
        "3|-1|5|1|8|13|8|60|700|755|complete",
        "3|" + std::to_string(platform::DateTime::MAX_TICKS + 1) + "|5|1|8|13|8|60|700|755|complete",
        "-3|0|5|1|8|13|8|60|700|755|complete",
        "3|0|-5|1|8|13|8|60|700|755|complete",
        "3|0|5|-1|8|13|8|60|700|755|complete",
        "3|0|5|1|-2147483648|13|8|60|700|755|complete",
        "3|0|5|1|8|13|8|-60|700|755|complete",
        "3|0|5|1|8|13|8|60|-9223372036854775808|755|complete",
        "3|0|5|1|8|13|8|60|700|-755|complete",
    };
    // Each bad text is tried alone and then as the first entry of a history, where it must drop
    // out without taking the good entry behind it along. The survivor prints as #3 at the start of
    // year 1, which is tick 0.
    for (const auto& text : hostile) {
        EXPECT_FALSE(SpinRecord::Parse(text)) << text;
        const SpinHistory history = SpinHistory::Parse(text + ";" + good);
        ASSERT_EQ(history.records().size(), 1u) << text;
        EXPECT_NE(history.Describe().find("#3  0001-01-01T00:00:00Z"), std::string::npos);
    }
}

TEST(SpinHistoryTest, KeepsTheLastTenNewestFirstAndSkipsDamagedEntries) {
    SpinHistory history;
    // Twelve spins go in, so numbers 1 and 2 fall off the end and 12 down to 3 remain.
    for (int n = 1; n <= 12; ++n) history.Add(Record(n));
    ASSERT_EQ(history.records().size(), 10u);
    EXPECT_EQ(history.records().front().number, 12);
    EXPECT_EQ(history.records().back().number, 3);

    const SpinHistory back = SpinHistory::Parse(history.Format());
    EXPECT_EQ(back.Format(), history.Format());
    // Entries are separated by semicolons. The junk between two good records is skipped and the
    // order of the others holds, so number 4 moves up to index 1.
    const SpinHistory damaged = SpinHistory::Parse(Record(5).Format() + ";junk;" + Record(4).Format());
    ASSERT_EQ(damaged.records().size(), 2u);
    EXPECT_EQ(damaged.records()[1].number, 4);

}

// The terminal's block shows the window row by row with the winning cells in brackets, and a spin under
// way shows nothing of its result.
TEST(SpinHistoryTest, DescribesEachSpinAsABlock) {
    EXPECT_EQ(SpinHistory().Describe(), "No spins recorded.\n");
    SpinHistory history;
    // This record is still pending when added; it is the settling below, with spin 8 as the
    // pending one, that marks it complete and lets its result be printed.
    history.Add(Record(7));
    SpinRecord underWay = Record(8);
    underWay.complete = false;
    history.Add(underWay);
    // Without this call both records would still carry the pending state they were added with.
    history.SettleWith(underWay);
    EXPECT_EQ(history.Describe(),
              "#8  2026-12-22T12:00:08Z  5 lines  bet 5\n"
              "  under way: the reels have not stopped yet\n"
              "\n"
              "#7  2026-12-22T12:00:07Z  5 lines  bet 5\n"
              "  top      blank         blank         blank\n"
              "  middle  [seven]       [seven]       [seven]\n"
              "  bottom   blank         blank         blank\n"
              "  line 1 (middle row): three sevens, win 60\n"
              "  win 60  credit 755\n");
    // The JSON object of a spin under way closes right after the flag, with no window, win or
    // credit. The stake appears twice: 1 per line, and 5 for the five lines together.
    const std::string json = history.DescribeJson();
    EXPECT_NE(json.find("{\"number\": 8, \"time\": \"2026-12-22T12:00:08Z\", \"lines\": 5, \"bet_per_line\": 1, "
                        "\"bet\": 5, \"under_way\": true}"),
              std::string::npos)
        << json;
    // The finished spin names its window from the top row down, and the markers hold one number
    // per reel, non-zero where that reel's cell takes part in the win.
    EXPECT_NE(json.find("\"window\": {\"top\": [\"blank\", \"blank\", \"blank\"], \"middle\": "
                        "[\"seven\", \"seven\", \"seven\"], \"bottom\": [\"blank\", \"blank\", \"blank\"]}, "
                        "\"paying_lines\": [{\"line\": 1, \"combination\": \"three sevens\", \"win\": 60, "
                        "\"markers\": [1, 1, 1]}], \"win\": 60, \"credit_before\": 700, \"credit_after\": 755}"),
              std::string::npos)
        << json;
}

// Builds before this one left every history record "pending": only the spin the pending record names,
// while that is not complete, is under way.
TEST(SpinHistoryTest, OnlyThePendingSpinIsUnderWay) {
    // All three entries are written as pending, newest first, so index 0 is spin 3.
    SpinHistory history = SpinHistory::Parse(Record(3).Format() + ";" + Record(2).Format() + ";" +
                                             Record(1).Format());
    SpinRecord pending = Record(3);
    history.SettleWith(pending);
    EXPECT_FALSE(history.records()[0].complete);
    EXPECT_TRUE(history.records()[1].complete);
    EXPECT_TRUE(history.records()[2].complete);
    // The same spin, now finished: settling again has to turn the entry complete, not merely leave
    // the others alone.
    pending.complete = true;
    history.SettleWith(pending);
    EXPECT_TRUE(history.records()[0].complete);
    // This copy is not complete, so if number alone decided the match, entry 3 would count as
    // under way again. The time must agree too.
    SpinRecord otherTime = Record(3);
    otherTime.timeTicks += 1;  // the same number on another device's history is another spin
    history.SettleWith(otherTime);
    EXPECT_TRUE(history.records()[0].complete);
    // With no pending record at all, no spin can be under way.
    history.SettleWith(std::nullopt);
    EXPECT_TRUE(history.records()[0].complete);

    // From the store: a damaged pending record is never replayed, so its spin is not under way for ever.
    ScriptedPreferenceStorage storage;
    // The static preference calls below work on this storage only once it is bound, so the binding
    // comes before the first store or write.
    BackingStoreBinding binding(storage);
    SpinRecord stored = Record(4);
    stored.complete = false;
    SpinHistory one;
    one.Add(stored);
    one.Store();
    // Loading settles the history against this key. Here both hold the same unfinished spin, so it
    // stays under way.
    SecurityPlayerPrefs::SetString(PENDING_SPIN_KEY, stored.Format());
    EXPECT_FALSE(SpinHistory::Load().records()[0].complete);
    // The text still has the form of a record, but its figures no longer agree: 700 - 5 + 61 is
    // 756, not the 755 it states.
    stored.win += 1;
    SecurityPlayerPrefs::SetString(PENDING_SPIN_KEY, stored.Format());
    EXPECT_TRUE(SpinHistory::Load().records()[0].complete);
}

engine::Element* RecallButton(GameFixture& f) {
    return f.Find("RecallButton");
}

// The recall of a store holding a record from beyond the calendar shows the records that are sound.
TEST(GameRecallTest, HostileRecordIsLeftOutOfTheRecall) {
    // The store is filled before the fixture is built on it, so the game starts with the bad entry
    // already in its history.
    ScriptedPreferenceStorage storage;
    BackingStoreBinding binding(storage);
    SecurityPlayerPrefs::SetString("SpinHistory", "4|-9223372036854775808|5|1|8|13|8|60|700|755|complete;" +
                                                      Record(3).Format());
    GameFixture f({}, &storage);
    f.StartGame();
    screens::TapOn(f, *RecallButton(f));
    // Using at(0) makes the test fail with an exception if the recall did not open, where plain
    // indexing would read past an empty list.
    auto* recall = screens::Open(f.game->gameView, "recall").at(0);
    std::vector<engine::Element*> rows;
    screens::Collect(
        *recall, [](const engine::Element& e) { return e.name() == "RecallRow"; }, rows);
    // One row, for record 3; the entry with the impossible time gets none, not even an empty one.
    EXPECT_EQ(rows.size(), 1u);
}

// Collects the elements whose name starts with the prefix, for families that carry a number at the
// end, such as RecallLine_2. Searching backwards from position 0 can match only at the start of
// the name.
std::vector<engine::Element*> Named(const engine::Element& root, const std::string& prefix) {
    std::vector<engine::Element*> out;
    screens::Collect(
        root, [&](const engine::Element& e) { return e.name().rfind(prefix, 0) == 0; }, out);
    return out;
}

// Matches the whole name. A prefix search for RecallWin would also pick up every RecallWinCell.
std::vector<engine::Element*> Exactly(const engine::Element& root, const std::string& name) {
    std::vector<engine::Element*> out;
    screens::Collect(
        root, [&](const engine::Element& e) { return e.name() == name; }, out);
    return out;
}

// Gives the first match's text, or "(none)" if there is no such element or it has no text, so
// callers can test for absence without a null check.
std::string TextOf(const engine::Element& row, const std::string& name) {
    const auto found = Exactly(row, name);
    return found.empty() || !found[0]->text() ? "(none)" : found[0]->text()->text;
}

// The recall must be open. Rows are gathered anew at each call, so a test that polls sees the
// screen as it is now.
std::vector<engine::Element*> Rows(GameFixture& f) {
    return Exactly(*screens::Open(f.game->gameView, "recall").at(0), "RecallRow");
}

// The symbol each cell of the row's little window shows, [reel][row] with row 0 at the bottom, read
// from where the cells sit.
rules::Window ShownWindow(const engine::Element& row) {
    auto symbols = Named(row, "RecallSymbol_");
    EXPECT_EQ(symbols.size(), 9u);
    // Sorts by reel from left to right, then upwards within a reel. Cells less than one unit apart
    // in x count as the same reel, so tiny position differences cannot split a column.
    std::sort(symbols.begin(), symbols.end(), [](const engine::Element* a, const engine::Element* b) {
        const auto pa = a->WorldPosition(), pb = b->WorldPosition();
        return pa.x < pb.x - 1 || (pa.x < pb.x + 1 && pa.y < pb.y);
    });
    rules::Window window{};
    // After the sort each run of three is one reel: index 5 is reel 1, row 2, its top cell. The
    // symbol number is the tail of the element's name. The bound of 9 keeps surplus symbols from
    // writing outside the window; missing ones leave zeros.
    for (std::size_t i = 0; i < symbols.size() && i < 9; ++i)
        window[i / 3][i % 3] = std::stoi(symbols[i]->name().substr(std::string("RecallSymbol_").size()));
    return window;
}

TEST(GameRecallTest, EachRowShowsTheWindowThePayingLinesAndNothingOfASpinUnderWay) {
    struct Case {
        const char* what;
        int lines;
        rules::Stops stops;
        bool underWay;
        std::vector<std::string> paidLines;  // the lines drawn over the window
        const char* paid;                    // each paying line and its win
        int win;
        std::size_t winningCells;
    };
    // The stops {0, 14, 0} appear twice: with five lines the top row pays 2, with one line the
    // same window pays nothing and draws no line. In the wild case two lines pay, 10 + 2 = 12. The
    // history keeps ten spins, so these nine cases leave room for one more.
    const std::vector<Case> cases{
        {"middle row", 5, {0, 0, 10}, false, {"RecallLine_1"}, "L1 2", 2, 1},
        {"top row", 5, {0, 14, 0}, false, {"RecallLine_2"}, "L2 2", 2, 1},
        {"bottom row", 5, {0, 16, 0}, false, {"RecallLine_3"}, "L3 2", 2, 1},
        {"diagonal from the top", 5, {1, 4, 7}, false, {"RecallLine_4"}, "L4 5", 5, 3},
        {"diagonal from the bottom", 5, {1, 4, 19}, false, {"RecallLine_5"}, "L5 5", 5, 3},
        {"a wild multiplies", 5, {0, 1, 9}, false, {"RecallLine_2", "RecallLine_5"}, "L2 10\nL5 2", 12, 2},
        {"top row not played", 1, {0, 14, 0}, false, {}, "", 0, 0},
        {"no win", 5, {0, 0, 0}, false, {}, "", 0, 0},
        {"under way", 5, {}, true, {}, nullptr, 0, 0},  // the spin the test starts
    };
    ScriptedPreferenceStorage storage;
    BackingStoreBinding binding(storage);
    SpinHistory history;
    // Stops one short of the end, because the last case is not stored but played for real further
    // down.
    for (std::size_t i = 0; i + 1 < cases.size(); ++i) {
        SpinRecord r = Record(static_cast<int>(i) + 1);
        r.lines = cases[i].lines;
        r.stops = cases[i].stops;
        r.win = cases[i].win;
        r.creditBefore = 300;
        // The bet per line is 1, so the stake equals the line count: the wild case ends at 300 - 5
        // + 12 = 307.
        r.creditAfter = 300 - r.lines + r.win;
        history.Add(r);
    }
    history.Store();
    GameFixture f({}, &storage);
    f.StartGame();
    // The spin under way is forced to win, so there is a result that the row could give away.
    spin::ForceNextSpin(f, [](const spin::Outcome& o) { return o.win > 0; });
    f.game->StartSpin();
    // Long enough for the spin to be running, short enough that the reels still turn; the
    // assertion after it guards that timing.
    f.Advance(0.3);
    ASSERT_TRUE(f.game->isSpinning);
    screens::TapOn(f, *RecallButton(f));
    const auto rows = Rows(f);
    ASSERT_EQ(rows.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        // Cases were added oldest first, so case 0 is found in the last row and the spin under
        // way, case 8, in row 0.
        const engine::Element& row = *rows[cases.size() - 1 - i];  // newest first
        const auto culture = f.services.culture;
        EXPECT_EQ(TextOf(row, "RecallUnderWay") != "(none)", c.underWay);
        std::vector<std::string> drawn;
        for (auto* line : Named(row, "RecallLine_")) drawn.push_back(line->name());
        // Compares order as well as content: the lines must be drawn in ascending number, as the
        // table lists them.
        EXPECT_EQ(drawn, c.paidLines);
        if (c.underWay) {
            // Not the window, not the win, not the credit: the reels have yet to show them.
            EXPECT_TRUE(Named(row, "RecallSymbol_").empty());
            EXPECT_TRUE(Exactly(row, "RecallWin").empty());
            EXPECT_TRUE(Exactly(row, "RecallCredit").empty());
            EXPECT_TRUE(Exactly(row, "RecallPaid").empty());
            // Has to skip the rest: this case has no stops to compare with and a null text for its
            // paying lines.
            continue;
        }
        const rules::Window shown = ShownWindow(row);
        // The expected column is worked out from the reel strip and the stop, so the screen is
        // checked against the rules and not against a copied picture.
        for (int reel = 0; reel < 3; ++reel)
            EXPECT_EQ(shown[reel], rules::ColumnAt(rules::REEL[reel], c.stops[reel])) << "reel " << reel;
        EXPECT_EQ(Exactly(row, "RecallWinCell").size(), c.winningCells);
        EXPECT_EQ(TextOf(row, "RecallPaid"), c.paid);
        // This also holds for rows without a win, which show the figure for 0 and do not leave the
        // field out.
        EXPECT_EQ(TextOf(row, "RecallWin"), culture->FormatGrouped(c.win));
        EXPECT_EQ(TextOf(row, "RecallCredit"), culture->FormatGrouped(300 - c.lines + c.win));
    }
    screens::TapOn(f, *f.Find("RecallClose"));
    EXPECT_TRUE(screens::Open(f.game->gameView, "recall").empty());
}

// Opened while the reels turn, the recall shows the spin under way; when they stop, the open recall
// shows its result, and the history in the store reads complete as the pending record does.
TEST(GameRecallTest, OpenedMidSpinItShowsTheResultOnlyOnceTheReelsHaveStopped) {
    GameFixture f;
    f.StartGame();
    Game& g = *f.game;
    screens::TapOn(f, *RecallButton(f));
    EXPECT_NE(screens::FirstWithText(g.gameView, "No spins yet"), nullptr);
    screens::TapOn(f, *f.Find("RecallClose"));

    // The outcome is known before the reels move, which lets the test look for its win too early
    // and again once it is due.
    const spin::Outcome outcome = spin::ForceNextSpin(f, [](const spin::Outcome& o) { return o.win > 0; });
    g.StartSpin();
    f.Advance(0.3);
    ASSERT_TRUE(g.isSpinning);
    screens::TapOn(f, *RecallButton(f));
    ASSERT_EQ(Rows(f).size(), 1u);
    EXPECT_NE(TextOf(*Rows(f)[0], "RecallUnderWay"), "(none)");
    // Searches the whole game view, not just the recall's row, so the win may not appear on the
    // machine behind it either.
    EXPECT_EQ(screens::FirstWithText(g.gameView, f.services.culture->FormatGrouped(outcome.win)), nullptr);

    // Waits for both the stopped reels and the win in the open recall, without closing and
    // reopening it.
    ASSERT_TRUE(spin::RunUntil(f, [&] { return spin::AllReelsStopped(g) && !Exactly(*Rows(f)[0], "RecallWin").empty(); }));
    const auto rows = Rows(f);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(TextOf(*rows[0], "RecallWin"), f.services.culture->FormatGrouped(outcome.win));
    EXPECT_EQ(ShownWindow(*rows[0]), outcome.window);
    const std::string stored = SecurityPlayerPrefs::GetString("SpinHistory", "");
    EXPECT_EQ(stored.substr(stored.rfind('|')), "|complete") << stored;
    // The two texts can be equal only because this is the sole spin played: a history of one entry
    // has no separator and is that record's text.
    EXPECT_EQ(stored, SecurityPlayerPrefs::GetString(PENDING_SPIN_KEY, ""));
}

// The first spin of seed 309 wins 1,500 on the top row: the terminal names all nine symbols and the
// paying line, and the tools' form says the same.
TEST(GameRecallTest, HistoryCommandShowsTheWholeWindowAndThePayingLine) {
    program::TempFolder work;
    // The wait lets the reels stop before the program quits, so the stored spin is complete and
    // its result may be shown.
    ASSERT_EQ(program::RunScript(work.path, "tap 240 -400\nwait 7\nquit\n", {"--seed", "309"}).status, 0);
    const auto data = (work.path / "data").string();
    const program::Output text = program::Execute(work.path, {program::PATH, "--history", "--data-dir", data});
    ASSERT_EQ(text.status, 0) << text.err;
    // Cuts off the heading, whose time differs from run to run; only its "#1" is checked, further
    // down. The credit of 1795 is 300 - 5 + 1500.
    const std::string block = text.out.substr(text.out.find('\n') + 1);
    EXPECT_EQ(block,
              "  top     [seven]       [wild]        [wild]\n"
              "  middle   blank         blank         blank\n"
              "  bottom   single-bar    blank         blank\n"
              "  line 2 (top row): three sevens, win 1500\n"
              "  win 1500  credit 1795\n");
    EXPECT_EQ(text.out.rfind("#1  ", 0), 0u) << text.out;

    const program::Output json =
        program::Execute(work.path, {program::PATH, "--history", "--json", "--data-dir", data});
    ASSERT_EQ(json.status, 0) << json.err;
    // The wilds stand in for sevens here, so all three markers are set although only one cell
    // shows a seven.
    EXPECT_NE(json.out.find("\"window\": {\"top\": [\"seven\", \"wild\", \"wild\"], \"middle\": [\"blank\", "
                            "\"blank\", \"blank\"], \"bottom\": [\"single-bar\", \"blank\", \"blank\"]}, "
                            "\"paying_lines\": [{\"line\": 2, \"combination\": \"three sevens\", \"win\": 1500, "
                            "\"markers\": [1, 1, 1]}], \"win\": 1500"),
              std::string::npos)
        << json.out;
    // Asking for JSON without the history command is refused with exit status 2.
    EXPECT_EQ(program::Execute(work.path, {program::PATH, "--json", "--data-dir", data}).status, 2);
}

}  // namespace
