#include "platform/play_outbox.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "engine/log.hpp"
#include "platform/protected_records.hpp"

namespace platform {

using nlohmann::json;

namespace {

std::int64_t Whole(const json& event, const char* key) {
    const auto it = event.find(key);
    return it != event.end() && it->is_number_integer() ? it->get<std::int64_t>() : 0;
}

bool Has(const json& event, const char* key) {
    return event.contains(key) && event[key].is_number_integer();
}

// Where play stood before a kept event; nothing for a start, which follows from anything (and for a
// reward of an older outbox, kept without its spin's number).
std::optional<PlayPoint> Before(const json& event) {
    const std::string kind = event.value("kind", "");
    if (kind == "spin")
        return PlayPoint{
            Whole(event, "number") - 1,
            Whole(event, "credit") + Whole(event, "lines") * Whole(event, "bet") - Whole(event, "win")};
    if (kind == "reward" && Has(event, "number"))
        return PlayPoint{Whole(event, "number"), Whole(event, "credit") - Whole(event, "amount")};
    return std::nullopt;
}

std::optional<PlayPoint> After(const json& event) {
    if (event.value("kind", "") == "reward" && !Has(event, "number")) return std::nullopt;
    return PlayPoint{Whole(event, "number"), Whole(event, "credit")};
}

PlayPoint Before(const PlayEvent& event) {
    if (event.kind == PlayEvent::Kind::Reward) return {event.number, event.creditAfter - event.amount};
    return {event.number - 1, event.creditAfter + std::int64_t{event.lines} * event.bet - event.win};
}

std::string StartJson(PlayPoint point, std::int64_t timeMs, std::int64_t seq) {
    return json{
        {"seq", seq}, {"kind", "start"}, {"number", point.spins}, {"credit", point.credit}, {"time", timeMs}}
        .dump();
}

}  // namespace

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
    const auto last = record.find("last");
    if (last != record.end() && last->is_object() && Has(*last, "spins") && Has(*last, "credit"))
        _last = PlayPoint{Whole(*last, "spins"), Whole(*last, "credit")};
    else if (!_events.empty())
        _last = After(json::parse(_events.back().json));
}

void PlayOutbox::Store() {
    json events = json::array();
    for (const Entry& entry : _events) events.push_back(json::parse(entry.json));
    json record{{"next", _nextSeq}, {"events", std::move(events)}};
    if (_last) record["last"] = {{"spins", _last->spins}, {"credit", _last->credit}};
    _records.Set(RECORD_KEY, record.dump());
}

std::string PlayOutbox::EventJson(const PlayEvent& event, std::int64_t seq) {
    json out{{"seq", seq}, {"credit", event.creditAfter}, {"time", event.timeMs}, {"number", event.number}};
    if (event.kind == PlayEvent::Kind::Spin) {
        out["kind"] = "spin";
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
    const PlayPoint before = Before(event);
    // Before any play or sign-in the outbox cannot tell; the sign-in compares its first event with the
    // account's play.
    if (_last && *_last != before) {
        _events.push_back({_nextSeq, StartJson(before, event.timeMs, _nextSeq)});
        ++_nextSeq;
    }
    const std::int64_t seq = _nextSeq++;
    _events.push_back({seq, EventJson(event, seq)});
    _last = PlayPoint{event.number, event.creditAfter};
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

void PlayOutbox::FollowAccount(std::int64_t accountNextSeq, std::optional<PlayPoint> account) {
    if (accountNextSeq < 1) return;
    std::erase_if(_events, [accountNextSeq](const Entry& entry) { return entry.seq < accountNextSeq; });
    if (firstSeq() != accountNextSeq || _events.empty()) Renumber(accountNextSeq);
    if (account && _events.empty()) {
        // The next event is judged from the account's play, whatever this device's store says.
        _last = *account;
    } else if (account) {
        const json first = json::parse(_events.front().json);
        const std::optional<PlayPoint> before = Before(first);
        if (before && *before != *account) {
            _events.insert(_events.begin(),
                           {accountNextSeq, StartJson(*before, Whole(first, "time"), accountNextSeq)});
            Renumber(accountNextSeq);
        }
    }
    Store();
}

void PlayOutbox::DropRefused(std::int64_t seq) {
    const auto refused =
        std::find_if(_events.begin(), _events.end(), [seq](const Entry& entry) { return entry.seq == seq; });
    if (refused == _events.end()) return;
    const json event = json::parse(refused->json);
    const std::optional<PlayPoint> after = After(event);
    if (event.value("kind", "") != "start" && after) {
        refused->json = StartJson(*after, Whole(event, "time"), seq);
    } else {
        _events.erase(refused);
        Renumber(_events.empty() ? seq : std::min(seq, firstSeq()));
    }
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
