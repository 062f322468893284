/*
 * Turns a spin record into one line of text and back, and works out from its stops which lines and
 * cells paid. Parse gives a record only when the text has the right number of fields, each number
 * fills its field and IsInRange passes. IsConsistent is a separate and stricter test that
 * evaluates the spin again under the machine's rules. PayingLines lists the winning lines, and
 * CellsThatWon folds such a list into a grid.
 */
#include "game/SpinRecord.hpp"

#include <charconv>
#include <vector>

#include "game/Saturating.hpp"
#include "platform/date_time.hpp"

namespace {

constexpr std::string_view PENDING = "pending";
constexpr std::string_view COMPLETE = "complete";
// Four leading numbers, three stops, three credit amounts and the state word: 4 + 3 + 3 + 1.
// Format and Parse must change together with it.
constexpr std::size_t FIELD_COUNT = 11;

// The parts are views into `text`, so its characters must outlive them. Empty parts are kept:
// "a||b" gives three, and an empty text gives one.
std::vector<std::string_view> Split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    for (;;) {
        const auto at = text.find(separator);
        parts.push_back(text.substr(0, at));
        if (at == std::string_view::npos) return parts;
        text.remove_prefix(at + 1);
    }
}

// The whole field must be the number: for "12x" the conversion stops at the x, so `end` falls
// short and the field is refused. A value too large for T fails through `error`.
template <class T>
bool ParseNumber(std::string_view text, T& out) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
    return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

}  // namespace

std::string SpinRecord::Format() const {
    std::string text;
    auto add = [&text](const auto& value) { text += std::to_string(value) + "|"; };
    add(number);
    add(timeTicks);
    add(lines);
    add(bet);
    for (int stop : stops) add(stop);
    add(win);
    add(creditBefore);
    add(creditAfter);
    // No separator follows the last field, since Split would then find a twelfth, empty one.
    text += complete ? COMPLETE : PENDING;
    return text;
}

std::optional<SpinRecord> SpinRecord::Parse(std::string_view text) {
    const auto fields = Split(text, '|');
    if (fields.size() != FIELD_COUNT) return std::nullopt;
    SpinRecord r;
    const bool numbers = ParseNumber(fields[0], r.number) && ParseNumber(fields[1], r.timeTicks) &&
                         ParseNumber(fields[2], r.lines) && ParseNumber(fields[3], r.bet) &&
                         ParseNumber(fields[4], r.stops[0]) && ParseNumber(fields[5], r.stops[1]) &&
                         ParseNumber(fields[6], r.stops[2]) && ParseNumber(fields[7], r.win) &&
                         ParseNumber(fields[8], r.creditBefore) && ParseNumber(fields[9], r.creditAfter);
    if (!numbers || !r.IsInRange()) return std::nullopt;
    if (fields[10] == COMPLETE)
        r.complete = true;
    else if (fields[10] != PENDING)
        return std::nullopt;
    return r;
}

// Zero counts pass here, and `lines` has no upper limit, which is why PayingLines also stops at
// rules::PAYLINES.
bool SpinRecord::IsInRange() const {
    for (int stop : stops)
        if (stop < 0 || stop >= rules::STRIP_LENGTH) return false;
    return platform::DateTime::IsInCalendar(timeTicks) && number >= 0 && lines >= 0 && bet >= 0 && win >= 0 &&
           creditBefore >= 0 && creditAfter >= 0;
}

WinningCells CellsThatWon(const std::vector<PayingLine>& paying) {
    WinningCells cells{};
    for (const PayingLine& p : paying)
        for (int reel = 0; reel < rules::REEL_COUNT; ++reel)
            if (p.markers[reel] == 1) cells[reel][rules::PAYLINE[p.line - 1][reel]] = true;
    return cells;
}

std::vector<PayingLine> SpinRecord::PayingLines() const {
    std::vector<PayingLine> paying;
    const rules::Window window = Window();
    for (int line = 0; line < lines && line < rules::PAYLINES; ++line) {
        // Evaluated per credit and scaled here: a record's bet is whatever the store held.
        const rules::LineResult result = rules::EvaluateLine(window, line, 1);
        if (result.payout > 0)
            paying.push_back({line + 1, result.type, static_cast<std::int64_t>(result.payout) * bet, result.markers});
    }
    return paying;
}

bool SpinRecord::IsConsistent() const {
    // The upper limit on `lines` also keeps EvaluateLines inside the arrays below, which have one
    // entry per payline.
    if (number < 1 || lines < 1 || lines > rules::PAYLINES || bet != 1) return false;
    for (int stop : stops)
        if (stop < 0 || stop >= rules::STRIP_LENGTH) return false;
    std::array<int, rules::PAYLINES> types{};
    std::array<int, rules::PAYLINES> payouts{};
    std::array<rules::Markers, rules::PAYLINES> markers{};
    if (rules::EvaluateLines(rules::WindowAt(stops), lines, bet, types, payouts, markers) != win)
        return false;
    // With 100 credits before, five lines at bet 1 and a win of 10, the record must say 100 - 5 +
    // 10 = 105.
    return creditAfter == SaturatingAdd(SaturatingSub(creditBefore, Cost()), static_cast<std::int64_t>(win));
}
