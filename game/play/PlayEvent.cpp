/*
 * Converts play events to and from their JSON text and works out the play point on either side of
 * each event. When one event's After equals the next one's Before, the two follow on without a
 * gap. The kind's name decides which fields are written, and reading starts from that name.
 */
#include "game/play/PlayEvent.hpp"

#include <nlohmann/json.hpp>

namespace play {

using nlohmann::json;

namespace {

// These lists name the same keys EventText writes for each kind, so the two must change together.
constexpr const char* SPIN_FIELDS[] = {"seq",   "kind", "number", "lines", "bet",
                                       "stops", "win",  "credit", "time"};
constexpr const char* REWARD_FIELDS[] = {"seq", "kind", "source", "amount", "number", "credit", "time"};
constexpr const char* START_FIELDS[] = {"seq", "kind", "number", "credit", "time"};

// A missing key, a string or a fraction such as 2.5 all read as 0, so the caller cannot tell them
// from a real 0.
std::int64_t Whole(const json& object, const char* key) {
    const auto it = object.find(key);
    return it != object.end() && it->is_number_integer() ? it->get<std::int64_t>() : 0;
}

}  // namespace

std::optional<PlayPoint> PlayEvent::Before() const {
    switch (kind) {
        case Kind::Spin:
            // Undoes the spin: the stake goes back and the win comes off. Spin 8 with 5 lines at
            // 2, a win of 4 and 294 after it gives spin 7 and 300 before it. Widening `lines`
            // first keeps the product in 64 bits.
            return PlayPoint{number - 1, creditAfter + std::int64_t{lines} * bet - win};
        case Kind::Reward:
            // A reward moves the credit but not the spin count, so its number is the same before
            // and after.
            if (hasNumber) return PlayPoint{number, creditAfter - amount};
            break;
        case Kind::Start:
            break;
    }
    return std::nullopt;
}

std::optional<PlayPoint> PlayEvent::After() const {
    // Without a number the spin count is unknown, and half a point could not be compared.
    if (kind == Kind::Reward && !hasNumber) return std::nullopt;
    return PlayPoint{number, creditAfter};
}

const char* KindName(PlayEvent::Kind kind) {
    switch (kind) {
        case PlayEvent::Kind::Reward:
            return "reward";
        case PlayEvent::Kind::Start:
            return "start";
        case PlayEvent::Kind::Spin:
            break;
    }
    return "spin";
}

std::optional<PlayEvent::Kind> KindNamed(const std::string& name) {
    // Compares against KindName so each spelling exists once. A new kind must be added to this
    // list too, or its text will not be read back.
    for (auto kind : {PlayEvent::Kind::Spin, PlayEvent::Kind::Reward, PlayEvent::Kind::Start})
        if (name == KindName(kind)) return kind;
    return std::nullopt;
}

std::span<const char* const> FieldNames(PlayEvent::Kind kind) {
    switch (kind) {
        case PlayEvent::Kind::Reward:
            return REWARD_FIELDS;
        case PlayEvent::Kind::Start:
            return START_FIELDS;
        case PlayEvent::Kind::Spin:
            break;
    }
    return SPIN_FIELDS;
}

std::string EventText(const PlayEvent& event) {
    json out = {{"seq", event.seq},
                {"kind", KindName(event.kind)},
                {"credit", event.creditAfter},
                {"time", event.timeMs}};
    // Left out rather than written as 0, so reading the text back gives hasNumber false again.
    if (event.hasNumber) out["number"] = event.number;
    if (event.kind == PlayEvent::Kind::Spin) {
        out["lines"] = event.lines;
        out["bet"] = event.bet;
        out["stops"] = event.stops;
        out["win"] = event.win;
    } else if (event.kind == PlayEvent::Kind::Reward) {
        out["source"] = event.rewardSource;
        out["amount"] = event.amount;
    }
    return out.dump();  // an object's keys come out sorted: one text for one event
}

std::optional<PlayEvent> ParseEventText(const std::string& text) {
    // With exceptions turned off, malformed text gives a discarded value, which is not an object
    // and so is refused by the next check.
    const json in = json::parse(text, nullptr, false);
    if (!in.is_object() || !in.contains("kind") || !in["kind"].is_string()) return std::nullopt;
    const auto kind = KindNamed(in["kind"].get<std::string>());
    if (!kind) return std::nullopt;
    PlayEvent event;
    event.kind = *kind;
    event.seq = Whole(in, "seq");
    // Number reads as 0 both when absent and when really 0; this flag keeps the two apart.
    event.hasNumber = in.contains("number") && in["number"].is_number_integer();
    event.number = Whole(in, "number");
    event.lines = static_cast<int>(Whole(in, "lines"));
    event.bet = static_cast<int>(Whole(in, "bet"));
    const auto stops = in.find("stops");
    // Any other length leaves all three stops at 0, while a bad entry loses only itself: [4, "x",
    // 9] reads as 4, 0, 9.
    if (stops != in.end() && stops->is_array() && stops->size() == 3)
        for (std::size_t r = 0; r < 3; ++r)
            event.stops[r] = (*stops)[r].is_number_integer() ? (*stops)[r].get<int>() : 0;
    event.win = Whole(in, "win");
    if (in.contains("source") && in["source"].is_string())
        event.rewardSource = in["source"].get<std::string>();
    event.amount = Whole(in, "amount");
    event.creditAfter = Whole(in, "credit");
    event.timeMs = Whole(in, "time");
    return event;
}

}  // namespace play
