/*
 * Keeps play events in a numbered queue and copies the whole queue, as one JSON record, into the
 * protected store when it changes. Construction loads and trims that record, Add appends, Batch
 * renders the front, and the server's answers come back through TakenBelow, FollowAccount and
 * DropRefused. The events, _nextSeq and _last belong together: Add numbers from _nextSeq and
 * compares with _last to see whether a start must go first. Renumber and KeepOnlyWhereItLeaves
 * change memory only, so their callers must call Store afterwards.
 */
#include "platform/play_outbox.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "engine/log.hpp"
#include "platform/protected_records.hpp"

namespace platform {

using nlohmann::json;

namespace {

// The point's spin count travels in number and its credit in creditAfter.
PlayEvent Start(PlayPoint point, std::int64_t timeMs, std::int64_t seq) {
    PlayEvent start;
    start.kind = PlayEvent::Kind::Start;
    start.seq = seq;
    start.number = point.spins;
    start.creditAfter = point.credit;
    start.timeMs = timeMs;
    return start;
}

}  // namespace

// At least 2, because TrimToCapacity keeps capacity - 1 events and then reads the last of them.
PlayOutbox::PlayOutbox(ProtectedRecords& records, std::size_t capacity)
    : _records(records), _capacity(std::max<std::size_t>(capacity, 2)) {
    Load();
    TrimToCapacity();
}

void PlayOutbox::Load() {
    const std::string text = _records.Get(RECORD_KEY);
    if (text.empty()) return;
    // With exceptions off, damaged text gives a discarded value, which fails the is_object test
    // below.
    const json record = json::parse(text, nullptr, false);
    if (!record.is_object() || !record.contains("next") || !record["next"].is_number_integer() ||
        !record.contains("events") || !record["events"].is_array()) {
        engine::LogWarning("The games service's outbox does not read; its events are not sent");
        return;
    }
    _nextSeq = record["next"].get<std::int64_t>();
    for (const json& kept : record["events"])
        if (auto event = play::ParseEventText(kept.dump()); event && event->seq > 0)
            _events.push_back(*event);
    // A missing field reads as null here and fails the integer test; the last event's end state
    // then serves instead.
    const auto last = record.find("last");
    if (last != record.end() && last->is_object() && last->value("spins", json()).is_number_integer() &&
        last->value("credit", json()).is_number_integer())
        _last = PlayPoint{(*last)["spins"].get<std::int64_t>(), (*last)["credit"].get<std::int64_t>()};
    else if (!_events.empty())
        _last = _events.back().After();
}

void PlayOutbox::Store() {
    json events = json::array();
    // Parsing EventText's output keeps the stored form the same as the sent one.
    for (const PlayEvent& event : _events) events.push_back(json::parse(play::EventText(event)));
    json record{{"next", _nextSeq}, {"events", std::move(events)}};
    if (_last) record["last"] = {{"spins", _last->spins}, {"credit", _last->credit}};
    _records.Set(RECORD_KEY, record.dump());
}

std::int64_t PlayOutbox::Add(const PlayEvent& event) {
    // An event without an end state cannot be folded into a start, so it is appended even when
    // full.
    if (Full() && event.After()) {
        KeepOnlyWhereItLeaves(event);
        Store();
        return _events.back().seq;
    }
    // Before any play or sign-in the outbox cannot tell; the sign-in compares its first event with the
    // account's play.
    const std::optional<PlayPoint> before = event.Before();
    // If _last is spin 10 with credit 500 but the event begins at spin 10 with credit 450, a start
    // takes number 7, say, and the event 8.
    if (_last && before && *_last != *before) {
        _events.push_back(Start(*before, event.timeMs, _nextSeq));
        ++_nextSeq;
    }
    PlayEvent numbered = event;
    numbered.seq = _nextSeq++;
    _events.push_back(numbered);
    _last = numbered.After();
    Store();
    return numbered.seq;
}

std::string PlayOutbox::Batch(std::size_t limit) const {
    if (_events.empty()) return {};
    std::string body = "{\"events\":[";
    for (std::size_t i = 0; i < _events.size() && i < limit; ++i)
        body += (i ? "," : "") + play::EventText(_events[i]);
    return body + "]}";
}

std::int64_t PlayOutbox::firstSeq() const {
    return _events.empty() ? 0 : _events.front().seq;
}

// _nextSeq and _last stay as they are, so numbering continues even after the queue empties.
void PlayOutbox::TakenBelow(std::int64_t nextSeq) {
    const auto before = _events.size();
    std::erase_if(_events, [nextSeq](const PlayEvent& event) { return event.seq < nextSeq; });
    if (_events.size() != before) Store();
}

void PlayOutbox::FollowAccount(std::int64_t accountNextSeq, std::optional<PlayPoint> account) {
    if (accountNextSeq < 1) return;
    std::erase_if(_events, [accountNextSeq](const PlayEvent& event) { return event.seq < accountNextSeq; });
    // With the account at 5, waiting events 5 and 6 keep their numbers, while 9 and 10 become 5
    // and 6. An empty queue only gets _nextSeq = 5.
    if (firstSeq() != accountNextSeq || _events.empty()) Renumber(accountNextSeq);
    if (account && _events.empty()) {
        // The next event is judged from the account's play, whatever this device's store says.
        _last = *account;
    } else if (account) {
        const PlayEvent& first = _events.front();
        const std::optional<PlayPoint> before = first.Before();
        if (before && *before != *account) {
            _events.insert(_events.begin(), Start(*before, first.timeMs, accountNextSeq));
            // The inserted start shares its number with the old first event: 5, 5, 6 becomes 5, 6,
            // 7, and _nextSeq 8.
            Renumber(accountNextSeq);
        }
    }
    Store();
}

void PlayOutbox::DropRefused(std::int64_t seq) {
    const auto refused = std::find_if(_events.begin(), _events.end(),
                                      [seq](const PlayEvent& event) { return event.seq == seq; });
    if (refused == _events.end()) return;
    const std::optional<PlayPoint> after = refused->After();
    // The start reuses the refused number, so the events behind it need no renumbering.
    if (refused->kind != PlayEvent::Kind::Start && after) {
        *refused = Start(*after, refused->timeMs, seq);
    } else {
        _events.erase(refused);
        // Closes the gap: when start 5 leaves 5, 6, 7, the rest become 5 and 6.
        Renumber(_events.empty() ? seq : std::min(seq, firstSeq()));
    }
    Store();
}

// Callers must have checked that After() holds a value.
void PlayOutbox::KeepOnlyWhereItLeaves(const PlayEvent& event) {
    const PlayPoint after = *event.After();
    if (!_events.empty() && _events.back().kind == PlayEvent::Kind::Start) {
        // A later point supersedes the one the start stood for: the server holds neither yet.
        PlayEvent& start = _events.back();
        start.number = after.spins;
        start.creditAfter = after.credit;
        start.timeMs = event.timeMs;
    } else {
        _events.push_back(Start(after, event.timeMs, _nextSeq++));
    }
    _last = after;
}

void PlayOutbox::TrimToCapacity() {
    // An outbox kept by a build without the bound may hold more.
    if (_events.size() <= _capacity) return;
    // Copied first, since resize destroys it. Of 600 events with capacity 500, the first 499 stay
    // and the last place goes to a start.
    const PlayEvent newest = _events.back();
    _events.resize(_capacity - 1);
    _nextSeq = _events.back().seq + 1;
    if (newest.After()) KeepOnlyWhereItLeaves(newest);
    Store();
}

void PlayOutbox::Renumber(std::int64_t from) {
    std::int64_t seq = from;
    for (PlayEvent& event : _events) event.seq = seq++;
    _nextSeq = seq;
}

}  // namespace platform
