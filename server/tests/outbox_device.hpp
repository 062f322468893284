// A device with an outbox, as the game keeps one: events wait until an answer says the server holds
// them, and a lost answer means sending the same events again.
#pragma once

#include <deque>
#include <nlohmann/json.hpp>

#include "server/tests/honest_player.hpp"
#include "server/tests/tiny_http_client.hpp"

namespace games::testing {

class OutboxDevice {
  public:
    OutboxDevice(std::uint64_t seed, std::int64_t startMs) : player(seed, startMs) {}

    // Signs up; false when the answer was lost.
    bool SignUp(TinyHttpClient& client) {
        const auto answer = client.Send("POST", "/games/v1/accounts", "{}");
        if (!answer || answer->status != 200) return false;
        const auto body = nlohmann::json::parse(answer->body);
        token = "Bearer " + body["player"].get<std::string>() + "." + body["secret"].get<std::string>();
        player_id = body["player"];
        return true;
    }

    void Play(int spins) {
        for (int i = 0; i < spins; ++i) pending.push_back(player.Spin());
    }

    // Sends up to `batch` waiting events. True when the server answered 200; a 4xx other than a rate
    // limit is remembered in `refusals` (an honest device should never see one).
    bool Flush(TinyHttpClient& client, std::size_t batch = 20) {
        if (pending.empty()) return true;
        nlohmann::json events = nlohmann::json::array();
        for (std::size_t i = 0; i < pending.size() && i < batch; ++i) events.push_back(pending[i]);
        const auto answer =
            client.Send("POST", "/games/v1/me/events", nlohmann::json{{"events", events}}.dump(), token);
        if (!answer) {
            ++lostAnswers;
            return false;
        }
        if (answer->status != 200) {
            if (answer->status != 503 && answer->status != 429) ++refusals, lastRefusal = answer->body;
            return false;
        }
        const std::int64_t next = nlohmann::json::parse(answer->body)["nextSeq"];
        while (!pending.empty() && pending.front()["seq"].get<std::int64_t>() < next) pending.pop_front();
        return true;
    }

    HonestPlayer player;
    std::deque<nlohmann::json> pending;
    std::string token;
    std::string player_id;
    int lostAnswers = 0;
    int refusals = 0;
    std::string lastRefusal;
};

}  // namespace games::testing
