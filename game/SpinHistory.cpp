/*
 * Keeps the latest spins in memory, saves them as one text in the protected preferences and
 * renders them for a terminal or as JSON. Load parses that text and then settles each record's
 * complete flag against the pending-spin record. Add and MarkComplete change only the list in
 * memory, so Store has to follow for a change to last. Both renderings work out the window and
 * paying lines from the record, and both stop early for a spin under way, so its result does not
 * show before the reels stop.
 */
#include "game/SpinHistory.hpp"

#include "game/SecurityPlayerPrefs.hpp"
#include "game/rules/WinType.hpp"
#include "platform/date_time.hpp"

namespace {

constexpr const char* KEY = "SpinHistory";

// Rows as the player sees them, top first (row 0 of a column is its bottom cell).
constexpr int ROWS_TOP_DOWN[rules::ROW_COUNT] = {2, 1, 0};
// Indexed by the same i as ROWS_TOP_DOWN, so the two must keep the same order: i = 0 is "top" and
// reads cell 2 of a column.
constexpr const char* ROW_NAMES[rules::ROW_COUNT] = {"top", "middle", "bottom"};
constexpr const char* LINE_SHAPES[rules::PAYLINES] = {"middle row", "top row", "bottom row",
                                                      "diagonal from top left", "diagonal from bottom left"};

std::string Padded(std::string text, std::size_t width) {
    // Longer text is kept whole, so an overlong name shifts the columns after it instead of being
    // cut.
    if (text.size() < width) text.append(width - text.size(), ' ');
    return text;
}

std::string Heading(const SpinRecord& r) {
    const platform::DateTime time(r.timeTicks, platform::DateTimeKind::Utc);
    return "#" + std::to_string(r.number) + "  " + time.ToIso8601() + "  " + std::to_string(r.lines) +
           (r.lines == 1 ? " line" : " lines") + "  bet " + std::to_string(r.Cost()) + "\n";
}

std::string Block(const SpinRecord& r) {
    std::string out = Heading(r);
    if (!r.complete) return out + "  under way: the reels have not stopped yet\n";
    const rules::Window window = r.Window();
    const std::vector<PayingLine> paying = r.PayingLines();
    const WinningCells winning = CellsThatWon(paying);
    for (int i = 0; i < rules::ROW_COUNT; ++i) {
        const int row = ROWS_TOP_DOWN[i];
        std::string line = "  " + Padded(ROW_NAMES[i], 8);
        for (int reel = 0; reel < rules::REEL_COUNT; ++reel) {
            const std::string name = rules::SymbolName(window[reel][row]);
            // An unmarked cell starts with a blank where a marked one has its bracket, which keeps
            // the names aligned. The padding left after the last reel is trimmed below.
            line += Padded(winning[reel][row] ? "[" + name + "]" : " " + name, 14);
        }
        while (!line.empty() && line.back() == ' ') line.pop_back();
        out += line + "\n";
    }
    for (const PayingLine& p : paying)
        out += "  line " + std::to_string(p.line) + " (" + LINE_SHAPES[p.line - 1] + "): " +
               rules::WIN_TYPES[p.type].name + ", win " + std::to_string(p.win) + "\n";
    return out + "  win " + std::to_string(r.win) + "  credit " + std::to_string(r.creditAfter) + "\n";
}

std::string Quoted(const std::string& text) {
    return "\"" + text + "\"";  // only names and times of our own, never anything to escape
}

template <class Item, class Write>
std::string JsonArray(const Item& items, Write write) {
    std::string text = "[";
    // The separator goes before each element but the first, so an empty list gives "[]".
    for (std::size_t i = 0; i < items.size(); ++i) text += (i ? ", " : "") + write(items[i]);
    return text + "]";
}

std::string JsonObject(const SpinRecord& r) {
    const platform::DateTime time(r.timeTicks, platform::DateTimeKind::Utc);
    std::string text = "{\"number\": " + std::to_string(r.number) + ", \"time\": " + Quoted(time.ToIso8601()) +
                       ", \"lines\": " + std::to_string(r.lines) + ", \"bet_per_line\": " +
                       std::to_string(r.bet) + ", \"bet\": " + std::to_string(r.Cost()) +
                       ", \"under_way\": " + (r.complete ? "false" : "true");
    // The object ends here for a spin under way: a reader must check "under_way" before it looks
    // for stops, window or win.
    if (!r.complete) return text + "}";
    const rules::Window window = r.Window();
    text += ", \"stops\": " + JsonArray(r.stops, [](int stop) { return std::to_string(stop); });
    text += ", \"window\": {";
    for (int i = 0; i < rules::ROW_COUNT; ++i) {
        std::array<int, rules::REEL_COUNT> symbols{};
        for (int reel = 0; reel < rules::REEL_COUNT; ++reel) symbols[reel] = window[reel][ROWS_TOP_DOWN[i]];
        text += std::string(i ? ", " : "") + Quoted(ROW_NAMES[i]) + ": " +
                JsonArray(symbols, [](int s) { return Quoted(rules::SymbolName(s)); });
    }
    text += "}, \"paying_lines\": " + JsonArray(r.PayingLines(), [](const PayingLine& p) {
                return "{\"line\": " + std::to_string(p.line) + ", \"combination\": " +
                       Quoted(rules::WIN_TYPES[p.type].name) + ", \"win\": " + std::to_string(p.win) +
                       ", \"markers\": " + JsonArray(p.markers, [](int m) { return std::to_string(m); }) + "}";
            });
    return text + ", \"win\": " + std::to_string(r.win) + ", \"credit_before\": " +
           std::to_string(r.creditBefore) + ", \"credit_after\": " + std::to_string(r.creditAfter) + "}";
}

}  // namespace

SpinHistory SpinHistory::Load() {
    // A missing or rejected value arrives as empty text and parses to an empty history.
    SpinHistory history = Parse(SecurityPlayerPrefs::GetString(KEY, ""));
    std::optional<SpinRecord> pending = SpinRecord::Parse(SecurityPlayerPrefs::GetString(PENDING_SPIN_KEY, ""));
    // A damaged pending record is never replayed, so it can never complete either.
    if (pending && !pending->IsConsistent()) pending.reset();
    history.SettleWith(pending);
    return history;
}

void SpinHistory::Store() const {
    SecurityPlayerPrefs::SetString(KEY, Format());
}

void SpinHistory::Add(const SpinRecord& record) {
    _records.insert(_records.begin(), record);
    // Parse stops at CAPACITY too, so an insertion makes at most 11 records, and the one cut off
    // the end is the oldest.
    if (_records.size() > CAPACITY) _records.resize(CAPACITY);
}

void SpinHistory::MarkComplete(const SpinRecord& record) {
    for (auto& r : _records)
        if (r.number == record.number && r.timeTicks == record.timeTicks) r.complete = true;
}

void SpinHistory::SettleWith(const std::optional<SpinRecord>& pending) {
    for (auto& r : _records) {
        // The flag is overwritten both ways, whatever the stored text said. Without a pending
        // record every spin becomes complete.
        const bool underWay = pending && !pending->complete && r.number == pending->number &&
                              r.timeTicks == pending->timeTicks;
        r.complete = !underWay;
    }
}

std::string SpinHistory::Format() const {
    std::string text;
    // Parse splits at each ";", so a record's own text must not contain one.
    for (const auto& record : _records) text += (text.empty() ? "" : ";") + record.Format();
    return text;
}

SpinHistory SpinHistory::Parse(std::string_view text) {
    SpinHistory history;
    // A piece that SpinRecord::Parse refuses is skipped without counting towards the capacity, so
    // later records still get in. For "A;B", end is 1: "A" is parsed, two characters are dropped
    // and "B" remains. The next search finds no ";", so the rest is taken whole and the loop ends.
    while (!text.empty() && history._records.size() < CAPACITY) {
        const auto end = text.find(';');
        if (auto record = SpinRecord::Parse(text.substr(0, end))) history._records.push_back(*record);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return history;
}

std::string SpinHistory::Describe() const {
    if (_records.empty()) return "No spins recorded.\n";
    std::string out;
    // Each block already ends in a line break, so the extra one leaves an empty line between
    // spins.
    for (const auto& r : _records) out += (out.empty() ? "" : "\n") + Block(r);
    return out;
}

std::string SpinHistory::DescribeJson() const {
    return JsonArray(_records, JsonObject) + "\n";
}
