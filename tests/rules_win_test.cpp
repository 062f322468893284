// Win evaluation and the window read off the strips. The oracle below is written from the rule table
// of the win evaluation (conditions, amounts and markers as plain data), independently of the code.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <initializer_list>
#include <string>
#include <vector>

#include "game/rules/Machine.hpp"

namespace {

using rules::LineResult;
using rules::Markers;
using rules::Window;

// The exhaustive test below loops over the codes 0 to 7 as plain numbers, so a symbol added here
// needs a wider loop there too.
enum Sym { BL = 0, WI = 1, SE = 2, SB = 3, TB = 4, DB = 5, SI = 6, SP = 7 };

// These conditions are not exclusive: three wilds also satisfy each ALL_IN rule, since WI is in
// every member list. The order of RULES settles which one counts.
enum class When { THREE_WILDS, ALL_IN, TWO_WILDS, TWO_SMALL_PAY, ONE_SMALL_PAY, OTHERWISE };
enum class Mark { ALL, WILDS_ONLY, SMALL_PAY_OR_WILD, NONE };

// One row of the rule table. The payout is amount times the bet, times the line number or the wild
// factor where the flags ask for it; no row sets both flags.
struct Rule {
    When when;
    std::vector<int> members;  // for ALL_IN
    int type;
    int amount;  // credits per credit bet
    bool timesLineNumber;
    bool timesWildFactor;
    Mark mark;
};

// The order is part of the table, because Oracle takes the first rule that holds. TWO_WILDS stands
// after the SE, SB and TB rules but before DB, SI and SP: two wilds with TB pay 30 x 25 = 750 as
// type 5, while two wilds with DB pay a flat 25 as type 8. OTHERWISE holds for any symbols and
// must stay last.
const std::vector<Rule> RULES{
    {When::THREE_WILDS, {}, 1, 2000, true, false, Mark::ALL},
    {When::ALL_IN, {WI, SE}, 2, 60, false, true, Mark::ALL},
    {When::ALL_IN, {WI, SB}, 3, 50, false, true, Mark::ALL},
    {When::ALL_IN, {WI, SE, SB}, 4, 40, false, true, Mark::ALL},
    {When::ALL_IN, {WI, TB}, 5, 30, false, true, Mark::ALL},
    {When::TWO_WILDS, {}, 8, 25, false, false, Mark::WILDS_ONLY},
    {When::ALL_IN, {WI, DB}, 6, 20, false, true, Mark::ALL},
    {When::ALL_IN, {WI, SI}, 7, 10, false, true, Mark::ALL},
    {When::ALL_IN, {WI, SP}, 9, 10, false, true, Mark::ALL},
    {When::ALL_IN, {WI, SB, TB, DB, SI}, 10, 5, false, true, Mark::ALL},
    {When::TWO_SMALL_PAY, {}, 11, 5, false, true, Mark::SMALL_PAY_OR_WILD},
    {When::ONE_SMALL_PAY, {}, 12, 2, false, true, Mark::SMALL_PAY_OR_WILD},
    {When::OTHERWISE, {}, 0, 0, false, false, Mark::NONE},
};

// Rows read on reels 1, 2, 3 by lines 1..5.
constexpr int LINE_ROWS[5][3]{{1, 1, 1}, {2, 2, 2}, {0, 0, 0}, {2, 1, 0}, {0, 1, 2}};

// Judges one rule on its own, without regard to the rules above it, so a true result means a win
// of that type only when no earlier rule holds.
bool Holds(const Rule& rule, const std::array<int, 3>& s) {
    const auto count = [&](int x) { return static_cast<int>(std::count(s.begin(), s.end(), x)); };
    // Only ALL_IN rules have members; for the other conditions the list is empty and this is not
    // called.
    const auto member = [&](int x) {
        return std::find(rule.members.begin(), rule.members.end(), x) != rule.members.end();
    };
    switch (rule.when) {
        case When::THREE_WILDS:
            return count(WI) == 3;
        case When::ALL_IN:
            return std::all_of(s.begin(), s.end(), member);
        case When::TWO_WILDS:
            return count(WI) == 2;
        case When::TWO_SMALL_PAY:
            return count(SP) == 2;
        case When::ONE_SMALL_PAY:
            return count(SP) == 1;
        case When::OTHERWISE:
            return true;
    }
    return false;
}

// Works out the expected result from the table alone. The line number here is 1-based because it
// multiplies the top prize, while rules::EvaluateLine takes a 0-based index.
LineResult Oracle(const std::array<int, 3>& s, int lineNumber, int bet) {
    // The result is dereferenced without a check for the end, which relies on OTHERWISE closing
    // the table.
    const Rule& rule = *std::find_if(RULES.begin(), RULES.end(), [&](const Rule& r) { return Holds(r, s); });
    int factor = 1;
    // Each wild multiplies by 5, so one gives 5 and two give 25. The 125 of three wilds is never
    // paid, as that case falls to the first rule, which ignores this factor.
    for (int x : s) factor *= (x == WI) ? 5 : 1;
    LineResult expected;
    expected.type = rule.type;
    expected.payout =
        rule.amount * bet * (rule.timesLineNumber ? lineNumber : 1) * (rule.timesWildFactor ? factor : 1);
    for (int r = 0; r < 3; ++r) {
        switch (rule.mark) {
            case Mark::ALL:
                expected.markers[r] = 1;
                break;
            case Mark::WILDS_ONLY:
                // A marker of -1 means the line won but this reel took no part; 0 is kept for a
                // line that won nothing.
                expected.markers[r] = s[r] == WI ? 1 : -1;
                break;
            case Mark::SMALL_PAY_OR_WILD:
                // A wild is marked beside the small-pay symbol because it raised the payout: SP,
                // WI, BL pays 2 x 5 = 10 with markers 1, 1, -1.
                expected.markers[r] = (s[r] == SP || s[r] == WI) ? 1 : -1;
                break;
            case Mark::NONE:
                expected.markers[r] = 0;
                break;
        }
    }
    return expected;
}

Window Filled(int symbol) {
    Window w;
    for (auto& column : w) column.fill(symbol);
    return w;
}

// A window showing `s` on line index `line` and `filler` in every other cell.
Window WithLine(const std::array<int, 3>& s, int line, int filler) {
    Window w = Filled(filler);
    // The reel is the first index and the row the second. Line index 3 reads rows 2, 1, 0, so its
    // symbols land on w[0][2], w[1][1] and w[2][0].
    for (int r = 0; r < 3; ++r) w[r][LINE_ROWS[line][r]] = s[r];
    return w;
}

std::string Describe(const std::array<int, 3>& s, int line, int bet, int filler) {
    return "symbols " + std::to_string(s[0]) + "," + std::to_string(s[1]) + "," + std::to_string(s[2]) +
           " line " + std::to_string(line + 1) + " bet " + std::to_string(bet) + " filler " +
           std::to_string(filler);
}

// Covers 512 symbol triples on 5 lines with 2 bets and 2 fillers, 10240 windows in all. Bet 3
// shows that payouts scale, and the two fillers change the cells off the line, which must not
// affect the result.
TEST(RulesWinTest, EveryCombinationOnEveryLineMatchesTheRuleTable) {
    for (int a = 0; a < 8; ++a)
        for (int b = 0; b < 8; ++b)
            for (int c = 0; c < 8; ++c)
                for (int line = 0; line < 5; ++line)
                    for (int bet : {1, 3})
                        for (int filler : {BL, WI}) {
                            const std::array<int, 3> s{a, b, c};
                            const LineResult want = Oracle(s, line + 1, bet);
                            const LineResult got = rules::EvaluateLine(WithLine(s, line, filler), line, bet);
                            SCOPED_TRACE(Describe(s, line, bet, filler));
                            // ASSERT ends the test at the first mismatch, so one wrong rule does
                            // not print thousands of failures.
                            ASSERT_EQ(got.type, want.type);
                            ASSERT_EQ(got.payout, want.payout);
                            ASSERT_EQ(got.markers, want.markers);
                        }
}

// One literal result at a bet of 1, which does not pass through Oracle.
struct Worked {
    std::array<int, 3> symbols;
    int line;  // 1-based
    int type;
    int payout;
    Markers markers;
};

TEST(RulesWinTest, WorkedLines) {
    const Worked cases[]{
        {{WI, WI, WI}, 1, 1, 2000, {1, 1, 1}},
        {{WI, WI, WI}, 3, 1, 6000, {1, 1, 1}},
        {{WI, SE, SE}, 1, 2, 300, {1, 1, 1}},
        {{WI, WI, SE}, 1, 2, 1500, {1, 1, 1}},
        {{SE, SB, WI}, 1, 4, 200, {1, 1, 1}},
        {{SB, SB, SB}, 1, 3, 50, {1, 1, 1}},
        {{SB, TB, SI}, 1, 10, 5, {1, 1, 1}},
        {{WI, TB, SI}, 1, 10, 25, {1, 1, 1}},
        {{TB, TB, TB}, 1, 5, 30, {1, 1, 1}},
        {{WI, WI, DB}, 1, 8, 25, {1, 1, -1}},
        {{BL, WI, WI}, 1, 8, 25, {-1, 1, 1}},
        {{SP, BL, BL}, 1, 12, 2, {1, -1, -1}},
        {{SP, WI, BL}, 1, 12, 10, {1, 1, -1}},
        {{BL, SP, SP}, 1, 11, 5, {-1, 1, 1}},
        {{SP, SP, WI}, 1, 9, 50, {1, 1, 1}},
        {{SP, SP, SP}, 1, 9, 10, {1, 1, 1}},
        {{WI, SE, TB}, 1, 0, 0, {0, 0, 0}},
        {{SE, TB, TB}, 1, 0, 0, {0, 0, 0}},
        // Further consequences of the order of the rules.
        {{WI, WI, BL}, 1, 8, 25, {1, 1, -1}},
        {{WI, BL, BL}, 1, 0, 0, {0, 0, 0}},
        {{WI, SE, SB}, 1, 4, 200, {1, 1, 1}},
        {{SP, WI, SP}, 1, 9, 50, {1, 1, 1}},
        {{WI, WI, SB}, 1, 3, 1250, {1, 1, 1}},
        {{TB, WI, WI}, 1, 5, 750, {1, 1, 1}},
        {{SE, SI, DB}, 1, 0, 0, {0, 0, 0}},
        {{WI, SP, SE}, 1, 12, 10, {1, 1, -1}},
    };
    for (const Worked& w : cases) {
        SCOPED_TRACE(Describe(w.symbols, w.line - 1, 1, BL));
        const LineResult got = rules::EvaluateLine(WithLine(w.symbols, w.line - 1, BL), w.line - 1, 1);
        EXPECT_EQ(got.type, w.type);
        EXPECT_EQ(got.payout, w.payout);
        EXPECT_EQ(got.markers, w.markers);
    }
}

TEST(RulesWinTest, TopPrizeGrowsWithTheLineNumberItLandsOn) {
    std::array<int, 5> type{}, payout{};
    std::array<Markers, 5> markers{};
    // The return value is the sum over the lines: 2000 x (1 + 2 + 3 + 4 + 5) = 30000.
    EXPECT_EQ(rules::EvaluateLines(Filled(WI), 5, 1, type, payout, markers), 30000);
    EXPECT_EQ(payout, (std::array<int, 5>{2000, 4000, 6000, 8000, 10000}));
    EXPECT_EQ(type, (std::array<int, 5>{1, 1, 1, 1, 1}));

    // Wilds across the middle and bottom rows: lines 1 and 3 take the top prize, the diagonals two wilds.
    Window w = Filled(BL);
    for (auto& column : w) column[0] = column[1] = WI;
    EXPECT_EQ(rules::EvaluateLines(w, 5, 1, type, payout, markers), 2000 + 6000 + 25 + 25);
    EXPECT_EQ(type, (std::array<int, 5>{1, 0, 1, 8, 8}));
    EXPECT_EQ(markers[1], (Markers{0, 0, 0}));
    EXPECT_EQ(markers[3], (Markers{-1, 1, 1}));
    EXPECT_EQ(markers[4], (Markers{1, 1, -1}));
}

TEST(RulesWinTest, LinesFromPaylinesOnAreLeftAsTheyWere) {
    const Window w = rules::WindowAt({8, 13, 8});  // three sevens on line 1, blanks elsewhere
    for (int paylines = 1; paylines <= 5; ++paylines) {
        std::array<int, 5> type, payout;
        std::array<Markers, 5> markers;
        // The fill values are ones the rule table cannot produce, so a write to a line that is not
        // played shows up.
        type.fill(-7);
        payout.fill(-7);
        markers.fill({9, 9, 9});
        const int total = rules::EvaluateLines(w, paylines, 1, type, payout, markers);
        SCOPED_TRACE(paylines);
        EXPECT_EQ(total, 60);
        EXPECT_EQ(type[0], 2);
        // Lines that are played but lose must be overwritten with zeros, unlike the unplayed ones
        // checked next.
        for (int i = 1; i < paylines; ++i) {
            EXPECT_EQ(type[i], 0);
            EXPECT_EQ(payout[i], 0);
            EXPECT_EQ(markers[i], (Markers{0, 0, 0}));
        }
        for (int i = paylines; i < 5; ++i) {
            EXPECT_EQ(type[i], -7);
            EXPECT_EQ(payout[i], -7);
            EXPECT_EQ(markers[i], (Markers{9, 9, 9}));
        }
    }
}

TEST(RulesWindowTest, RowsWrapAroundTheStrip) {
    rules::Strip identity;
    // Each position holds its own index, so the column read back names the strip positions it came
    // from.
    for (int i = 0; i < 22; ++i) identity[i] = i;
    struct Case {
        int stop;
        rules::Column rows;
    };
    // The stop is the middle row, with its neighbours on either side, modulo 22: stop 0 shows 21,
    // 0, 1, while 22 reads as 0 and -1 as 21.
    const Case cases[]{
        {0, {21, 0, 1}}, {1, {0, 1, 2}}, {21, {20, 21, 0}}, {22, {21, 0, 1}}, {-1, {20, 21, 0}}};
    for (const Case& c : cases) EXPECT_EQ(rules::ColumnAt(identity, c.stop), c.rows) << "stop " << c.stop;
}

TEST(RulesWindowTest, EachReelReadsItsOwnStripAndTheDefaultPositionShowsThreeWilds) {
    // Strip A has its single wild at 17, strip B at 2.
    for (int i = 0; i < 22; ++i) {
        // Comparing the two conditions checks both that the wild is at this position and that no
        // other position holds one.
        EXPECT_EQ(rules::STRIP_A[i] == WI, i == 17) << i;
        EXPECT_EQ(rules::STRIP_B[i] == WI, i == 2) << i;
    }
    const Window w = rules::WindowAt({17, 2, 17});
    EXPECT_EQ(w[0], (rules::Column{BL, WI, BL}));
    EXPECT_EQ(w[1], (rules::Column{BL, WI, BL}));
    EXPECT_EQ(w[2], (rules::Column{BL, WI, BL}));
    const LineResult line1 = rules::EvaluateLine(w, 0, 1);
    EXPECT_EQ(line1.type, 1);
    EXPECT_EQ(line1.payout, 2000);

    // Stop 2 shows triple bar on reels 1 and 3 but the wild on reel 2: the strips are per reel.
    EXPECT_EQ(rules::WindowAt({2, 2, 2})[0][1], TB);
    EXPECT_EQ(rules::WindowAt({2, 2, 2})[1][1], WI);
    EXPECT_EQ(rules::WindowAt({2, 2, 2})[2][1], TB);
}

TEST(RulesWindowTest, WindowReadsEachReelsColumnAtAnyStopEvenOutOfRange) {
    // In-range stops come from a table, damaged ones are wrapped: both must read the strip the same way.
    for (int stop : {-23, -1, 0, 1, 20, 21, 22, 43, 1000}) {
        // ColumnAt serves as the reference, its wrapping being tested above. By that rule -23 and
        // 43 both read as stop 21, and 1000 as stop 10.
        const Window w = rules::WindowAt({stop, stop, stop});
        for (int r = 0; r < 3; ++r)
            EXPECT_EQ(w[r], rules::ColumnAt(rules::REEL[r], stop)) << stop << " reel " << r;
    }
}

}  // namespace
