#include "game/rules/Machine.hpp"

namespace rules {

const char* SymbolName(int symbol) {
    static constexpr const char* NAMES[SYMBOL_COUNT] = {
        "blank", "wild", "seven", "seven-bar", "triple-bar", "double-bar", "single-bar", "small-pay"};
    return symbol >= 0 && symbol < SYMBOL_COUNT ? NAMES[symbol] : "?";
}

namespace {

constexpr unsigned Bit(int symbol) {
    return 1u << symbol;
}

constexpr unsigned WILD_BIT = Bit(WILD);
constexpr unsigned SEVENS = Bit(SEVEN) | Bit(SEVEN_BAR);
constexpr unsigned BARS = Bit(SEVEN_BAR) | Bit(TRIPLE_BAR) | Bit(DOUBLE_BAR) | Bit(SINGLE_BAR);

constexpr LineResult AllMarked(int type, int payout) {
    return {type, payout, {1, 1, 1}};
}

// Marks the cells whose symbol is in `marked` with 1 and the others with -1.
constexpr LineResult PartlyMarked(const int (&symbols)[REEL_COUNT], unsigned marked, int type, int payout) {
    LineResult result{type, payout, {}};
    for (int r = 0; r < REEL_COUNT; ++r) result.markers[r] = (Bit(symbols[r]) & marked) ? 1 : -1;
    return result;
}

constexpr int Count(const int (&symbols)[REEL_COUNT], int symbol) {
    return (symbols[0] == symbol) + (symbols[1] == symbol) + (symbols[2] == symbol);
}

// The rules in their order, for line number 1 and a bet of 1.
constexpr LineResult EvaluateSymbols(const int (&s)[REEL_COUNT]) {
    const int wilds = Count(s, WILD);
    if (wilds == REEL_COUNT) return AllMarked(1, PAY_TABLE[0]);

    int m = 1;
    for (int i = 0; i < wilds; ++i) m *= MULTIPLE;
    const unsigned shown = Bit(s[0]) | Bit(s[1]) | Bit(s[2]);
    // A wild stands in for every symbol of the set-based rules.
    const auto allIn = [shown](unsigned set) { return (shown & ~(set | WILD_BIT)) == 0; };

    if (allIn(Bit(SEVEN))) return AllMarked(2, PAY_TABLE[1] * m);
    if (allIn(Bit(SEVEN_BAR))) return AllMarked(3, PAY_TABLE[2] * m);
    if (allIn(SEVENS)) return AllMarked(4, PAY_TABLE[3] * m);
    if (allIn(Bit(TRIPLE_BAR))) return AllMarked(5, PAY_TABLE[4] * m);
    if (wilds == 2) return PartlyMarked(s, WILD_BIT, 8, PAY_TABLE[5]);
    if (allIn(Bit(DOUBLE_BAR))) return AllMarked(6, PAY_TABLE[6] * m);
    if (allIn(Bit(SINGLE_BAR))) return AllMarked(7, PAY_TABLE[7] * m);
    if (allIn(Bit(SMALL_PAY))) return AllMarked(9, PAY_TABLE[8] * m);
    if (allIn(BARS)) return AllMarked(10, PAY_TABLE[9] * m);

    const unsigned smallOrWild = Bit(SMALL_PAY) | WILD_BIT;
    const int smalls = Count(s, SMALL_PAY);
    if (smalls == 2) return PartlyMarked(s, smallOrWild, 11, PAY_TABLE[10] * m);
    if (smalls == 1) return PartlyMarked(s, smallOrWild, 12, PAY_TABLE[11] * m);
    return {};
}

constexpr int SYMBOL_BITS = 3;
static_assert(SYMBOL_COUNT == 1 << SYMBOL_BITS);

constexpr int Index(int a, int b, int c) {
    return (a << (2 * SYMBOL_BITS)) | (b << SYMBOL_BITS) | c;
}

// Every line the machine can show, evaluated once at build time: the rule chain branches
// unpredictably, a look-up does not.
constexpr auto LINE_TABLE = [] {
    std::array<LineResult, SYMBOL_COUNT * SYMBOL_COUNT * SYMBOL_COUNT> table{};
    for (int a = 0; a < SYMBOL_COUNT; ++a)
        for (int b = 0; b < SYMBOL_COUNT; ++b)
            for (int c = 0; c < SYMBOL_COUNT; ++c) {
                const int symbols[REEL_COUNT]{a, b, c};
                table[Index(a, b, c)] = EvaluateSymbols(symbols);
            }
    return table;
}();

constexpr Column WrappedColumn(const Strip& strip, int stopIndex) {
    // Wrapped so that a damaged stored position can never read outside the strip.
    const int k = (stopIndex % STRIP_LENGTH + STRIP_LENGTH) % STRIP_LENGTH;
    return {strip[(k + STRIP_LENGTH - 1) % STRIP_LENGTH], strip[k], strip[(k + 1) % STRIP_LENGTH]};
}

// Each reel's column at every stop, made at build time: a spin reads three entries instead of working
// out nine wrapped indices.
constexpr auto COLUMN_TABLE = [] {
    std::array<std::array<Column, STRIP_LENGTH>, REEL_COUNT> table{};
    for (int r = 0; r < REEL_COUNT; ++r)
        for (int k = 0; k < STRIP_LENGTH; ++k) table[r][k] = WrappedColumn(REEL[r], k);
    return table;
}();

bool InStrip(int stopIndex) {
    return static_cast<unsigned>(stopIndex) < static_cast<unsigned>(STRIP_LENGTH);
}

}  // namespace

Column ColumnAt(const Strip& strip, int stopIndex) {
    return WrappedColumn(strip, stopIndex);
}

Window WindowAt(const Stops& stops) {
    Window window;
    for (int r = 0; r < REEL_COUNT; ++r)
        window[r] = InStrip(stops[r]) ? COLUMN_TABLE[r][stops[r]] : WrappedColumn(REEL[r], stops[r]);
    return window;
}

LineResult EvaluateLine(const Window& window, int line, int bet) {
    const auto& rows = PAYLINE[line];
    LineResult result = LINE_TABLE[Index(window[0][rows[0]], window[1][rows[1]], window[2][rows[2]])];
    // Only the top prize grows with the line number.
    result.payout *= bet * (result.type == 1 ? line + 1 : 1);
    return result;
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

}  // namespace rules
