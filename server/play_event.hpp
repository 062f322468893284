// One booked credit change as a device reports it: a spin or a reward, numbered by the device's outbox;
// or a start, the device's own state (its last spin's number and its credit) that play goes on from
// where what the server holds cannot lead to it (play from before the device signed in, or play its
// outbox had no room for). A start is taken unchecked and moves nothing on the boards.
#pragma once

#include <array>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace games {

struct PlayEvent {
    enum class Kind { Spin, Reward, Start };
    std::int64_t seq = 0;
    Kind kind = Kind::Spin;
    std::int64_t number = 0;  // a spin's number; for a reward or a start, the last spin before it
    bool hasNumber = false;
    int lines = 0;
    int bet = 0;
    std::array<int, 3> stops{};
    std::int64_t win = 0;
    std::string source;  // of a reward: "hourly", "daily", "video"
    std::int64_t amount = 0;
    std::int64_t credit = 0;  // the credit once the event is booked
    std::int64_t time = 0;    // Unix milliseconds, device's clock
};

// Reads one event; Refusal 400 for a malformed one (wrong types, unknown fields, values out of any
// sane range). What the values mean is the verifier's business.
PlayEvent ReadPlayEvent(const nlohmann::json& value);

// The event as one canonical text: two reports of the same event give the same text.
std::string CanonicalText(const PlayEvent& event);

}  // namespace games
