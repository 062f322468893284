// The book of verified play: a batch of a device's events judged in order from the account's verified
// state, written whole or not at all, idempotent by (player, seq). Verified spins add their wins to
// the boards and unlock the achievements of their win types.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "server/account_store.hpp"
#include "server/json_fields.hpp"
#include "server/play_event.hpp"
#include "server/spin_verifier.hpp"

namespace games {

// A refused event: its seq with the refusal.
class EventRefusal : public Refusal {
  public:
    EventRefusal(int status, std::string code, const std::string& message, std::int64_t seq)
        : Refusal(status, std::move(code), message), seq(seq) {}
    std::int64_t seq;
};

struct RecordOutcome {
    std::int64_t accepted = 0;  // events newly verified (a retry of held ones adds none)
    Account account;            // as it stands after the batch
};

class ScoreLedger {
  public:
    // In the caller's write transaction. Throws EventRefusal for the first event that fails; the
    // caller rolls back and then calls MarkInconsistent in a transaction of its own.
    static RecordOutcome Record(DatabaseSession& session, const std::string& player,
                                const std::vector<PlayEvent>& events, std::int64_t nowMs);

    // The account's board entries stop counting until a later batch verifies.
    static void MarkInconsistent(DatabaseSession& session, const std::string& player, std::int64_t seq,
                                 const std::string& reason);
};

}  // namespace games
