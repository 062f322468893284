#include "game/rules/Machine.hpp"

namespace rules {

namespace {

constexpr unsigned Bit(int symbol) { return 1u << symbol; }

constexpr unsigned WILD_BIT = Bit(WILD);
constexpr unsigned SEVENS = Bit(SEVEN) | Bit(SEVEN_BAR);
constexpr unsigned BARS = Bit(SEVEN_BAR) | Bit(TRIPLE_BAR) | Bit(DOUBLE_BAR) | Bit(SINGLE_BAR);

LineResult AllMarked(int type, int payout) { return {type, payout, {1, 1, 1}}; }

// Marks the cells whose symbol is in `marked` with 1 and the others with -1.
LineResult PartlyMarked(const int (&symbols)[REEL_COUNT], unsigned marked, int type, int payout) {
    LineResult result{type, payout, {}};
    for (int r = 0; r < REEL_COUNT; ++r) result.markers[r] = (Bit(symbols[r]) & marked) ? 1 : -1;
    return result;
}

int Count(const int (&symbols)[REEL_COUNT], int symbol) {
    return (symbols[0] == symbol) + (symbols[1] == symbol) + (symbols[2] == symbol);
}

LineResult EvaluateSymbols(const int (&s)[REEL_COUNT], int lineNumber, int bet) {
    const int wilds = Count(s, WILD);
    if (wilds == REEL_COUNT) return AllMarked(1, PAY_TABLE[0] * lineNumber * bet);

    int m = 1;
    for (int i = 0; i < wilds; ++i) m *= MULTIPLE;
    const unsigned shown = Bit(s[0]) | Bit(s[1]) | Bit(s[2]);
    // A wild stands in for every symbol of the set-based rules.
    const auto allIn = [shown](unsigned set) { return (shown & ~(set | WILD_BIT)) == 0; };

    if (allIn(Bit(SEVEN))) return AllMarked(2, PAY_TABLE[1] * bet * m);
    if (allIn(Bit(SEVEN_BAR))) return AllMarked(3, PAY_TABLE[2] * bet * m);
    if (allIn(SEVENS)) return AllMarked(4, PAY_TABLE[3] * bet * m);
    if (allIn(Bit(TRIPLE_BAR))) return AllMarked(5, PAY_TABLE[4] * bet * m);
    if (wilds == 2) return PartlyMarked(s, WILD_BIT, 8, PAY_TABLE[5] * bet);
    if (allIn(Bit(DOUBLE_BAR))) return AllMarked(6, PAY_TABLE[6] * bet * m);
    if (allIn(Bit(SINGLE_BAR))) return AllMarked(7, PAY_TABLE[7] * bet * m);
    if (allIn(Bit(SMALL_PAY))) return AllMarked(9, PAY_TABLE[8] * bet * m);
    if (allIn(BARS)) return AllMarked(10, PAY_TABLE[9] * bet * m);

    const unsigned smallOrWild = Bit(SMALL_PAY) | WILD_BIT;
    const int smalls = Count(s, SMALL_PAY);
    if (smalls == 2) return PartlyMarked(s, smallOrWild, 11, PAY_TABLE[10] * bet * m);
    if (smalls == 1) return PartlyMarked(s, smallOrWild, 12, PAY_TABLE[11] * bet * m);
    return {};
}

}  // namespace

Column ColumnAt(const Strip& strip, int stopIndex) {
    // Wrapped so that a damaged stored position can never read outside the strip.
    const int k = (stopIndex % STRIP_LENGTH + STRIP_LENGTH) % STRIP_LENGTH;
    return {strip[(k + STRIP_LENGTH - 1) % STRIP_LENGTH], strip[k], strip[(k + 1) % STRIP_LENGTH]};
}

Window WindowAt(const Stops& stops) {
    Window window;
    for (int r = 0; r < REEL_COUNT; ++r) window[r] = ColumnAt(REEL[r], stops[r]);
    return window;
}

LineResult EvaluateLine(const Window& window, int line, int bet) {
    const auto& rows = PAYLINE[line];
    const int symbols[REEL_COUNT]{window[0][rows[0]], window[1][rows[1]], window[2][rows[2]]};
    return EvaluateSymbols(symbols, line + 1, bet);
}

int EvaluateLines(const Window& window, int paylines, int bet, std::array<int, PAYLINES>& winType,
                  std::array<int, PAYLINES>& winPayline, std::array<Markers, PAYLINES>& winPosition) {
    int total = 0;
    for (int i = 0; i < paylines; ++i) {
        const LineResult result = EvaluateLine(window, i, bet);
        winType[i] = result.type;
        winPayline[i] = result.payout;
        winPosition[i] = result.markers;
        total += result.payout;
    }
    return total;
}

Stops SelectStops(engine::Random& random) { return SelectStopsWith(random); }

}  // namespace rules
