// The booked spins and rewards not yet taken by the games server, in the order booked, each numbered
// with the next of a contiguous sequence (1, 2, ...) of the account. The outbox is one record of the
// protected store, written in the same save as the spin or reward it adds to, so that a save keeps
// both or neither: an event is sent exactly once, however the game ends. An event keeps its number and
// its content until the server has it, so a batch sent again after a lost answer is the same batch.
//
// What the server judges an event from is the state the events before it left (the last spin's
// number and the credit). Where the device's play does not follow from that (play from before the
// outbox was kept, an account that holds other play, an event the server refused), a start goes
// first: the device's own state, which the server takes unranked and goes on verifying from.
//
// The outbox holds a bounded number of events, so that the store stays small to save at every spin
// and to send as the player's progress. Play beyond it (a long time offline) is kept only as where it
// leaves the device: one start at the end that each further event moves on, so those spins are never
// ranked, and what is sent is still a whole chain the server can follow.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/games_service.hpp"

namespace platform {

class ProtectedRecords;

class PlayOutbox {
  public:
    static constexpr const char* RECORD_KEY = "GamesOutbox";

    // Under 70 KB of events: a few hours of play offline.
    static constexpr std::size_t CAPACITY = 500;

    explicit PlayOutbox(ProtectedRecords& records, std::size_t capacity = CAPACITY);

    // Numbers the event and keeps it, written with the store's next save, after a start when it does
    // not follow from the event before it; when the outbox is full, only where it leaves play is kept.
    // Returns the number it is sent under.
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
    // Brings the outbox in line with the account at sign-in (its next number, and where its verified
    // play stands when known): what the server holds leaves, the rest are numbered on from it (a store
    // taken from another device, or rolled back to an older save, may have been numbered otherwise),
    // and a start goes first when they do not follow from the account's play.
    void FollowAccount(std::int64_t accountNextSeq, std::optional<PlayPoint> account = std::nullopt);
    // The server refused this event for good: a start of the state it left the device in takes its
    // place, so that what follows it is judged from there (a refused start simply leaves).
    void DropRefused(std::int64_t seq);

  private:
    void Load();
    void Store();
    void Renumber(std::int64_t from);
    // The last place is kept for the start that stands for what has no room.
    bool Full() const { return _events.size() + 1 >= _capacity; }
    void KeepOnlyWhereItLeaves(const PlayEvent& event);
    void TrimToCapacity();

    ProtectedRecords& _records;
    std::size_t _capacity;
    std::vector<PlayEvent> _events;  // numbered, as they are sent
    std::int64_t _nextSeq = 1;
    // Where the last event added leaves play, or the account's play when none waits; nothing before the
    // outbox has seen either.
    std::optional<PlayPoint> _last;
};

}  // namespace platform
