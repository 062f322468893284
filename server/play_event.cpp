/*
 * Turns one JSON event into a PlayEvent or refuses it with 400. The kind is read first because it
 * decides which fields are allowed and which are read; a spin's own fields go through ReadSpin,
 * and the sequence number, credit and time that all kinds share come last. Only form and range are
 * judged here.
 */
#include "server/play_event.hpp"

#include "server/json_fields.hpp"

namespace games {

namespace {

// Wide enough that the verifier, not the parser, judges any value a game could send; a stop, lines
// and bet are small numbers, so anything beyond an int is malformed.
constexpr std::int64_t SMALL = 1 << 30;

const char* const BAD_KIND = "'kind' must be \"spin\", \"reward\" or \"start\"";

void ReadSpin(const JsonFields& fields, PlayEvent& event) {
    // SMALL is 1073741824, below the largest 32-bit int, so the casts lose nothing. Negative
    // values pass and are left to the verifier.
    event.lines = static_cast<int>(fields.Whole("lines", -SMALL, SMALL));
    event.bet = static_cast<int>(fields.Whole("bet", -SMALL, SMALL));
    const nlohmann::json& stops = fields.Array("stops", 3, 3);
    for (std::size_t r = 0; r < 3; ++r)
        event.stops[r] = static_cast<int>(WholeValue(stops[r], "stops", -SMALL, SMALL));
    event.win = fields.Whole("win", -MAX_SAFE_WHOLE, MAX_SAFE_WHOLE);
}

}  // namespace

PlayEvent ReadPlayEvent(const nlohmann::json& value) {
    if (!value.is_object()) throw Refusal(400, "bad-field", "each event must be an object");
    const auto kindField = value.find("kind");
    if (kindField == value.end() || !kindField->is_string()) throw Refusal(400, "bad-field", BAD_KIND);
    const auto kind = play::KindNamed(kindField->get<std::string>());
    if (!kind) throw Refusal(400, "bad-field", BAD_KIND);

    const JsonFields fields(value, play::FieldNames(*kind));
    PlayEvent event;
    event.kind = *kind;
    if (*kind == PlayEvent::Kind::Reward) {
        event.rewardSource = fields.Text("source", 16);
        event.amount = fields.Whole("amount", -MAX_SAFE_WHOLE, MAX_SAFE_WHOLE);
        const auto number = fields.OptionalWhole("number", 0, MAX_SAFE_WHOLE);
        // The flag keeps an absent number apart from a sent 0, since both leave 0 in number. The
        // verifier compares a reward's number only when it is set.
        event.hasNumber = number.has_value();
        event.number = number.value_or(0);
    } else {
        event.number = fields.Whole("number", 0, MAX_SAFE_WHOLE);
    }
    if (*kind == PlayEvent::Kind::Spin) ReadSpin(fields, event);
    event.seq = fields.Whole("seq", 1, MAX_SAFE_WHOLE);
    event.creditAfter = fields.Whole("credit", -MAX_SAFE_WHOLE, MAX_SAFE_WHOLE);
    event.timeMs = fields.Whole("time", 0, MAX_SAFE_WHOLE);
    return event;
}

}  // namespace games
