// A device's booked event as the server reads it: strictly, field by field, before the verifier judges
// what the values mean. The event and its wire form are the game's own (game/play).
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "game/play/PlayEvent.hpp"

namespace games {

using play::PlayEvent;

// Reads one event; Refusal 400 for a malformed one (wrong types, unknown fields, values out of any
// sane range). What the values mean is the verifier's business.
PlayEvent ReadPlayEvent(const nlohmann::json& value);

// The event as one canonical text: two reports of the same event give the same text.
inline std::string CanonicalText(const PlayEvent& event) {
    return play::EventText(event);
}

}  // namespace games
