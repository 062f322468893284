// One booked credit change as the games service sees it, and its wire form: the very text the game's
// outbox sends and the games server reads, verifies and keeps. A spin (its number, lines, bet per line,
// stops and win), a reward (its source and amount, and the number of the spin before it) or a start:
// the device's own word for where its play stands (the last spin's number and the credit), sent where
// its next event does not follow from what the server holds. Each carries the credit once it is booked
// and when, and the outbox's number (seq) once it is numbered.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace play {

// Where play stands between two events: the last spin's number and the credit.
struct PlayPoint {
    std::int64_t spins = 0;
    std::int64_t credit = 0;
    bool operator==(const PlayPoint&) const = default;
};

struct PlayEvent {
    enum class Kind { Spin, Reward, Start };
    Kind kind = Kind::Spin;
    std::int64_t seq = 0;     // the outbox's number (1, 2, ... per account); 0 before it is numbered
    std::int64_t number = 0;  // a spin's number (1, 2, ...); for a reward or a start, the last spin's
    bool hasNumber = true;    // false only for a reward read without one (older outboxes sent none)
    int lines = 0;
    int bet = 0;  // per line
    std::array<int, 3> stops{};
    std::int64_t win = 0;
    std::string rewardSource;  // "hourly", "daily", "video"
    std::int64_t amount = 0;
    std::int64_t creditAfter = 0;
    std::int64_t timeMs = 0;  // Unix milliseconds, UTC, when it was booked (the device's clock)

    // Where play stood before the event and where it leaves it; nothing for what cannot be told (a
    // start follows from anything; a reward without its spin's number).
    std::optional<PlayPoint> Before() const;
    std::optional<PlayPoint> After() const;
};

const char* KindName(PlayEvent::Kind kind);
std::optional<PlayEvent::Kind> KindNamed(const std::string& name);
// The fields of each kind's wire form; a reward's "number" may be left out.
std::span<const char* const> FieldNames(PlayEvent::Kind kind);

// The wire form, one JSON object with its keys in order: the same event always gives the same text.
std::string EventText(const PlayEvent& event);
// Reads a wire form back, leniently (for what the device itself wrote); nothing when it is no event.
// The server reads strictly, field by field, with its own refusals.
std::optional<PlayEvent> ParseEventText(const std::string& text);

}  // namespace play
