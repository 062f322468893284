#include "platform/play_outbox.hpp"

#include <nlohmann/json.hpp>

#include "engine/log.hpp"
#include "platform/protected_records.hpp"

namespace platform {

using nlohmann::json;

PlayOutbox::PlayOutbox(ProtectedRecords& records) : _records(records) {
    Load();
}

void PlayOutbox::Load() {
    const std::string text = _records.Get(RECORD_KEY);
    if (text.empty()) return;
    const json record = json::parse(text, nullptr, false);
    if (!record.is_object() || !record.contains("next") || !record["next"].is_number_integer() ||
        !record.contains("events") || !record["events"].is_array()) {
        engine::LogWarning("The games service's outbox does not read; its events are not sent");
        return;
    }
    _nextSeq = record["next"].get<std::int64_t>();
    for (const json& event : record["events"]) {
        if (!event.is_object() || !event.contains("seq") || !event["seq"].is_number_integer()) continue;
        _events.push_back({event["seq"].get<std::int64_t>(), event.dump()});
    }
}

void PlayOutbox::Store() {
    json events = json::array();
    for (const Entry& entry : _events) events.push_back(json::parse(entry.json));
    _records.Set(RECORD_KEY, json{{"next", _nextSeq}, {"events", std::move(events)}}.dump());
}

std::string PlayOutbox::EventJson(const PlayEvent& event, std::int64_t seq) {
    json out{{"seq", seq}, {"credit", event.creditAfter}, {"time", event.timeMs}};
    if (event.kind == PlayEvent::Kind::Spin) {
        out["kind"] = "spin";
        out["number"] = event.number;
        out["lines"] = event.lines;
        out["bet"] = event.bet;
        out["stops"] = event.stops;
        out["win"] = event.win;
    } else {
        out["kind"] = "reward";
        out["source"] = event.rewardSource;
        out["amount"] = event.amount;
    }
    return out.dump();
}

std::int64_t PlayOutbox::Add(const PlayEvent& event) {
    const std::int64_t seq = _nextSeq++;
    _events.push_back({seq, EventJson(event, seq)});
    Store();
    return seq;
}

std::string PlayOutbox::Batch(std::size_t limit) const {
    if (_events.empty()) return {};
    std::string body = "{\"events\":[";
    for (std::size_t i = 0; i < _events.size() && i < limit; ++i) body += (i ? "," : "") + _events[i].json;
    return body + "]}";
}

std::int64_t PlayOutbox::firstSeq() const {
    return _events.empty() ? 0 : _events.front().seq;
}

void PlayOutbox::TakenBelow(std::int64_t nextSeq) {
    const auto before = _events.size();
    std::erase_if(_events, [nextSeq](const Entry& entry) { return entry.seq < nextSeq; });
    if (_events.size() != before) Store();
}

void PlayOutbox::FollowAccount(std::int64_t accountNextSeq) {
    if (accountNextSeq < 1) return;
    std::erase_if(_events, [accountNextSeq](const Entry& entry) { return entry.seq < accountNextSeq; });
    if (firstSeq() != accountNextSeq || _events.empty()) Renumber(accountNextSeq);
    Store();
}

void PlayOutbox::DropRefused(std::int64_t seq) {
    const auto refused =
        std::find_if(_events.begin(), _events.end(), [seq](const Entry& entry) { return entry.seq == seq; });
    if (refused == _events.end()) return;
    _events.erase(refused);
    Renumber(_events.empty() ? seq : std::min(seq, firstSeq()));
    Store();
}

void PlayOutbox::Renumber(std::int64_t from) {
    std::int64_t seq = from;
    for (Entry& entry : _events) {
        json event = json::parse(entry.json);
        event["seq"] = seq;
        entry = {seq, event.dump()};
        ++seq;
    }
    _nextSeq = seq;
}

}  // namespace platform
