#include "server/play_event.hpp"

#include "server/json_fields.hpp"

namespace games {

namespace {

// Wide enough that the verifier, not the parser, judges any value a game could send; a stop, lines
// and bet are small numbers, so anything beyond an int is malformed.
constexpr std::int64_t SMALL = 1 << 30;

}  // namespace

PlayEvent ReadPlayEvent(const nlohmann::json& value) {
    if (!value.is_object()) throw Refusal(400, "bad-field", "each event must be an object");
    const auto kind = value.find("kind");
    if (kind == value.end() || !kind->is_string())
        throw Refusal(400, "bad-field", "'kind' must be \"spin\", \"reward\" or \"start\"");
    PlayEvent event;
    if (*kind == "spin") {
        const JsonFields fields(value,
                                {"seq", "kind", "number", "lines", "bet", "stops", "win", "credit", "time"});
        event.kind = PlayEvent::Kind::Spin;
        event.number = fields.Whole("number", 0, MAX_SAFE_WHOLE);
        event.hasNumber = true;
        event.lines = static_cast<int>(fields.Whole("lines", -SMALL, SMALL));
        event.bet = static_cast<int>(fields.Whole("bet", -SMALL, SMALL));
        const nlohmann::json& stops = fields.Array("stops", 3, 3);
        for (std::size_t r = 0; r < 3; ++r)
            event.stops[r] = static_cast<int>(WholeValue(stops[r], "stops", -SMALL, SMALL));
        event.win = fields.Whole("win", -MAX_SAFE_WHOLE, MAX_SAFE_WHOLE);
        event.seq = fields.Whole("seq", 1, MAX_SAFE_WHOLE);
        event.credit = fields.Whole("credit", -MAX_SAFE_WHOLE, MAX_SAFE_WHOLE);
        event.time = fields.Whole("time", 0, MAX_SAFE_WHOLE);
    } else if (*kind == "reward") {
        const JsonFields fields(value, {"seq", "kind", "source", "amount", "credit", "time", "number"});
        event.kind = PlayEvent::Kind::Reward;
        event.source = fields.Text("source", 16);
        event.amount = fields.Whole("amount", -MAX_SAFE_WHOLE, MAX_SAFE_WHOLE);
        if (auto number = fields.OptionalWhole("number", 0, MAX_SAFE_WHOLE)) {
            event.number = *number;
            event.hasNumber = true;
        }
        event.seq = fields.Whole("seq", 1, MAX_SAFE_WHOLE);
        event.credit = fields.Whole("credit", -MAX_SAFE_WHOLE, MAX_SAFE_WHOLE);
        event.time = fields.Whole("time", 0, MAX_SAFE_WHOLE);
    } else if (*kind == "start") {
        const JsonFields fields(value, {"seq", "kind", "number", "credit", "time"});
        event.kind = PlayEvent::Kind::Start;
        event.number = fields.Whole("number", 0, MAX_SAFE_WHOLE);
        event.hasNumber = true;
        event.seq = fields.Whole("seq", 1, MAX_SAFE_WHOLE);
        event.credit = fields.Whole("credit", -MAX_SAFE_WHOLE, MAX_SAFE_WHOLE);
        event.time = fields.Whole("time", 0, MAX_SAFE_WHOLE);
    } else {
        throw Refusal(400, "bad-field", "'kind' must be \"spin\", \"reward\" or \"start\"");
    }
    return event;
}

std::string CanonicalText(const PlayEvent& event) {
    nlohmann::json out = {{"seq", event.seq}, {"credit", event.credit}, {"time", event.time}};
    if (event.kind == PlayEvent::Kind::Spin) {
        out["kind"] = "spin";
        out["number"] = event.number;
        out["lines"] = event.lines;
        out["bet"] = event.bet;
        out["stops"] = event.stops;
        out["win"] = event.win;
    } else if (event.kind == PlayEvent::Kind::Start) {
        out["kind"] = "start";
        out["number"] = event.number;
    } else {
        out["kind"] = "reward";
        out["source"] = event.source;
        out["amount"] = event.amount;
        if (event.hasNumber) out["number"] = event.number;
    }
    return out.dump();  // keys sorted: one text for one event
}

}  // namespace games
