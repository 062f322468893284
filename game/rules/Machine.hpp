// The machine's definition and pure rules: symbols, strips, windows, paylines, the pay table, win
// evaluation and stop selection. No engine here: the game, the PAR sheet tool and the fastest tests
// all use these same functions.
#pragma once

#include <array>
#include <cstdint>

namespace rules {

enum Symbol : int {
    BLANK = 0,
    WILD = 1,
    SEVEN = 2,
    SEVEN_BAR = 3,
    TRIPLE_BAR = 4,
    DOUBLE_BAR = 5,
    SINGLE_BAR = 6,
    SMALL_PAY = 7,
};
inline constexpr int SYMBOL_COUNT = 8;

// The symbol's name in words ("seven-bar"); "?" for a number that is no symbol.
const char* SymbolName(int symbol);

inline constexpr int REEL_COUNT = 3;
inline constexpr int ROW_COUNT = 3;
inline constexpr int PAYLINES = 5;
inline constexpr int MULTIPLE = 5;
inline constexpr int STRIP_LENGTH = 22;

using Strip = std::array<int, STRIP_LENGTH>;

inline constexpr Strip STRIP_A{5, 0, 4, 0, 5, 0, 6, 0, 2, 0, 7, 0, 6, 0, 3, 0, 0, 1, 0, 0, 4, 0};
inline constexpr Strip STRIP_B{0, 0, 1, 0, 6, 0, 0, 0, 5, 0, 0, 6, 0, 2, 0, 7, 0, 0, 3, 0, 4, 0};

// Strip of each reel, left to right.
inline constexpr std::array<Strip, REEL_COUNT> REEL{STRIP_A, STRIP_B, STRIP_A};

// Row read on reels 1, 2 and 3 for each line (row 0 is the bottom cell).
inline constexpr std::array<std::array<int, REEL_COUNT>, PAYLINES> PAYLINE{{
    {1, 1, 1},
    {2, 2, 2},
    {0, 0, 0},
    {2, 1, 0},
    {0, 1, 2},
}};

// Credits per credit bet; note entry 5 pays win type 8 and entry 6 pays win type 6.
inline constexpr std::array<int, 12> PAY_TABLE{2000, 60, 50, 40, 30, 25, 20, 10, 10, 5, 5, 2};

inline constexpr int WIN_TYPE_COUNT = 13;  // 0 (no win) .. 12

// Symbols a reel shows at stop index k: rows 0, 1, 2 = strip[k - 1], strip[k], strip[k + 1].
using Column = std::array<int, ROW_COUNT>;
using Window = std::array<Column, REEL_COUNT>;  // [reel][row]
using Stops = std::array<int, REEL_COUNT>;
using Markers = std::array<int, REEL_COUNT>;

Column ColumnAt(const Strip& strip, int stopIndex);
Window WindowAt(const Stops& stops);

// The evaluation of one payline.
struct LineResult {
    int type = 0;       // win type 0..12
    int payout = 0;     // credits
    Markers markers{};  // per reel: 1 part of the win, -1 on a winning line but not part, 0 no win
};

// Evaluates line index `line` (0-based; the top prize depends on the line number) for `bet` per line.
LineResult EvaluateLine(const Window& window, int line, int bet);

// Evaluates lines 0..paylines-1 into the outputs and returns the sum of their payouts; entries at
// `paylines` and above are left as they were.
int EvaluateLines(const Window& window, int paylines, int bet, std::array<int, PAYLINES>& winType,
                  std::array<int, PAYLINES>& winPayline, std::array<Markers, PAYLINES>& winPosition);

// Stop indices at which strip A's wild (index 17) shows in one of the three rows, and the one at which
// strip B's wild (index 2) is in the middle row.
inline constexpr int WILD_STOP_A_FIRST = 16;
inline constexpr int WILD_STOP_A_LAST = 18;
inline constexpr int WILD_STOPS_A = WILD_STOP_A_LAST - WILD_STOP_A_FIRST + 1;
inline constexpr int WILD_STOP_B = 2;

// Draws the three stop indices under the wild-suppression rules, over any source of inclusive integer
// draws `Range(a, b)`: the game runs it on the engine's generator, the PAR sheet on a source that walks
// every sequence of draws.
template <class Draws>
Stops SelectStops(Draws& random) {
    const auto showsWildA = [](int stop) { return stop >= WILD_STOP_A_FIRST && stop <= WILD_STOP_A_LAST; };

    int k1 = random.Range(0, STRIP_LENGTH - 1);
    if (showsWildA(k1)) k1 = random.Range(0, STRIP_LENGTH - 1);

    int k2 = random.Range(0, STRIP_LENGTH - 1);
    if (k2 == WILD_STOP_B) k2 = random.Range(0, STRIP_LENGTH - 1);

    // The first draw for reel 3 is made even when it is replaced: the sequence of draws is part of what
    // a seed reproduces.
    int k3 = random.Range(0, STRIP_LENGTH - 1);
    if (showsWildA(k1) || k2 == WILD_STOP_B) {
        k3 = random.Range(0, STRIP_LENGTH - 1 - WILD_STOPS_A);
        if (k3 >= WILD_STOP_A_FIRST) k3 += WILD_STOPS_A;
    }
    return {k1, k2, k3};
}

// Whether SelectStops can ever come to these stops: each on its strip, and the right reel showing
// its wild only when neither the left reel shows its wild nor the middle reel's wild is in the middle
// row.
constexpr bool CanStopAt(const Stops& stops) {
    for (int stop : stops)
        if (stop < 0 || stop >= STRIP_LENGTH) return false;
    const auto showsWildA = [](int stop) { return stop >= WILD_STOP_A_FIRST && stop <= WILD_STOP_A_LAST; };
    return !((showsWildA(stops[0]) || stops[1] == WILD_STOP_B) && showsWildA(stops[2]));
}

}  // namespace rules
