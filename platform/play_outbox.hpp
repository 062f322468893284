// The booked spins and rewards not yet taken by the games server, in the order booked, each numbered
// with the next of a contiguous sequence (1, 2, ...) of the account. The outbox is one record of the
// protected store, written in the same save as the spin or reward it adds to, so that a save keeps
// both or neither: an event is sent exactly once, however the game ends. An event keeps its number and
// its content until the server has it, so a batch sent again after a lost answer is the same batch.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/games_service.hpp"

namespace platform {

class ProtectedRecords;

class PlayOutbox {
  public:
    static constexpr const char* RECORD_KEY = "GamesOutbox";

    explicit PlayOutbox(ProtectedRecords& records);

    // Numbers the event and keeps it, written with the store's next save. Returns its number.
    std::int64_t Add(const PlayEvent& event);

    // The next `limit` events as the body of a batch: {"events": [...]}; empty text when none wait.
    std::string Batch(std::size_t limit) const;
    std::size_t size() const { return _events.size(); }
    bool empty() const { return _events.empty(); }
    std::int64_t nextSeq() const { return _nextSeq; }
    // The number of the oldest waiting event; 0 when none wait.
    std::int64_t firstSeq() const;

    // The server holds every event numbered below nextSeq: those leave.
    void TakenBelow(std::int64_t nextSeq);
    // Brings the outbox in line with the account's next number at sign-in: what the server holds
    // leaves, and the rest are numbered on from it (a store taken from another device, or rolled back
    // to an older save, may have been numbered otherwise).
    void FollowAccount(std::int64_t accountNextSeq);
    // The server refused this event for good: it leaves, and those after it close the gap.
    void DropRefused(std::int64_t seq);

    // The event's wire form (without its number).
    static std::string EventJson(const PlayEvent& event, std::int64_t seq);

  private:
    struct Entry {
        std::int64_t seq;
        std::string json;  // the event as sent, its number included
    };
    void Load();
    void Store();
    void Renumber(std::int64_t from);

    ProtectedRecords& _records;
    std::vector<Entry> _events;
    std::int64_t _nextSeq = 1;
};

}  // namespace platform
