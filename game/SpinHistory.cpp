#include "game/SpinHistory.hpp"

#include "game/SecurityPlayerPrefs.hpp"
#include "platform/date_time.hpp"

namespace {

constexpr const char* KEY = "SpinHistory";

}  // namespace

SpinHistory SpinHistory::Load() {
    return Parse(SecurityPlayerPrefs::GetString(KEY, ""));
}

void SpinHistory::Store() const {
    SecurityPlayerPrefs::SetString(KEY, Format());
}

void SpinHistory::Add(const SpinRecord& record) {
    _records.insert(_records.begin(), record);
    if (_records.size() > CAPACITY) _records.resize(CAPACITY);
}

std::string SpinHistory::Format() const {
    std::string text;
    for (const auto& record : _records) text += (text.empty() ? "" : ";") + record.Format();
    return text;
}

SpinHistory SpinHistory::Parse(std::string_view text) {
    SpinHistory history;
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
    for (const auto& r : _records) {
        const platform::DateTime time(r.timeTicks, platform::DateTimeKind::Utc);
        std::string symbols;
        std::string stops;
        for (int reel = 0; reel < rules::REEL_COUNT; ++reel) {
            const char* bar = reel ? "|" : "";
            symbols += bar + std::string(rules::SymbolName(rules::ColumnAt(rules::REEL[reel], r.stops[reel])[1]));
            stops += bar + std::to_string(r.stops[reel]);
        }
        out += "#" + std::to_string(r.number) + " " + time.ToIso8601() + " lines " + std::to_string(r.lines) +
               " bet " + std::to_string(r.Cost()) + " reels " + symbols + " (stops " + stops + ") win " +
               std::to_string(r.win) + " credit " + std::to_string(r.creditAfter) + "\n";
    }
    return out;
}
