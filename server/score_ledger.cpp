/*
 * Judges a batch against a running copy of the account's state and writes only when all its events
 * have passed. The account row is written first, so a batch judged from outdated state fails
 * before the events, board entries and achievements are touched. All of it runs in the caller's
 * transaction, and a throw leaves the rollback to the caller. MarkInconsistent is the separate
 * path taken after a refusal.
 */
#include "server/score_ledger.hpp"

#include <map>
#include <set>

#include "server/achievement_ids.hpp"
#include "server/board_entries.hpp"
#include "server/board_period.hpp"

namespace games {

namespace {

// A held event of the batch: the same text again is a retry, other text a replay.
void CheckHeld(DatabaseSession& session, const std::string& player, const PlayEvent& event) {
    const SqlRows held =
        session.Query("SELECT body FROM events WHERE player = $1 AND seq = $2", {player, event.seq});
    if (held.Empty() || held.Text(0, 0) != CanonicalText(event))
        throw EventRefusal(409, "replayed",
                           "event " + std::to_string(event.seq) + " is held already with other content",
                           event.seq);
}

struct BatchEffects {
    std::map<std::string, std::int64_t> winnings;  // by period
    std::map<std::string, std::int64_t> unlocked;  // achievement id -> time of its first spin in the batch
};

void AddSpinEffects(const PlayEvent& event, const Verdict& verdict, BatchEffects& effects) {
    // A win is added once for each span, under the period of the event's own time, not of its
    // arrival.
    if (event.win > 0)
        for (BoardSpan span : BOARD_SPANS) effects.winnings[PeriodKey(span, event.timeMs)] += event.win;
    // Win types count from 1 and the array from 0, so type 1 takes index 0; a type outside the
    // array unlocks nothing. emplace leaves an existing entry alone, so the first spin's time
    // stands when a type comes again.
    for (int type : verdict.winTypes)
        if (type >= 1 && type <= static_cast<int>(ACHIEVEMENT_IDS.size()))
            effects.unlocked.emplace(ACHIEVEMENT_IDS[static_cast<std::size_t>(type - 1)], event.timeMs);
}

void WriteAccount(DatabaseSession& session, const std::string& player, const VerifiedState& before,
                  const VerifiedState& after) {
    // Conditional on the state it was judged from: a batch judged at the same time from the same state
    // finds the row changed and is judged again.
    const std::int64_t changed = session.Execute(
        "UPDATE accounts SET next_seq = $1, spins = $2, credit = $3, win_all = $4, last_event_ms = $5,"
        " last_spin_ms = $6, last_hourly_ms = $7, last_daily_ms = $8, last_video_ms = $9, consistent = 1,"
        " refused_seq = 0, refused_reason = '' WHERE id = $10 AND next_seq = $11",
        {after.nextSeq, after.spins, after.credit, after.winAll, after.lastEventMs, after.lastSpinMs,
         after.lastHourlyMs, after.lastDailyMs, after.lastVideoMs, player, before.nextSeq});
    // If two batches are both judged from next_seq 5 and the first moves it to 7, the second
    // matches no row here and has to be judged again from the new state.
    if (changed != 1)
        throw StoreError(StoreError::Kind::Retry, "the account changed while its batch was judged");
}

void Unlock(DatabaseSession& session, const std::string& player,
            const std::map<std::string, std::int64_t>& unlocked) {
    std::set<std::string> newlyHeld;
    for (const auto& [id, time] : unlocked) {
        // A result of 1 means the player has just gained the achievement; 0 means it was held
        // already, and its first time is kept. Only new ones reach the counters, so a retry or a
        // repeated win does not raise a total.
        if (session.Execute("INSERT INTO achievements (player, achievement, unlocked_ms) VALUES ($1, $2, $3)"
                            " ON CONFLICT (player, achievement) DO NOTHING",
                            {player, id, time}) == 1)
            newlyHeld.insert(id);
    }
    for (const std::string& id : newlyHeld)
        session.Execute(
            "INSERT INTO counters (name, total) VALUES ($1, 1) ON CONFLICT (name) DO UPDATE SET total = "
            "counters.total + 1",
            {"achievement:" + id});
}

}  // namespace

RecordOutcome ScoreLedger::Record(DatabaseSession& session, const std::string& player,
                                  const std::vector<PlayEvent>& events, std::int64_t nowMs) {
    auto loaded = AccountStore::Load(session, player);
    if (!loaded) throw Refusal(401, "signed-out", "no such account");
    RecordOutcome outcome{0, *loaded};
    // This copy stays as loaded, because the final update is conditional on it. The other one
    // moves forward with each accepted event, and the next event is judged against it.
    const VerifiedState before = loaded->state;
    VerifiedState state = before;
    const SpinContext context{nowMs, loaded->createdMs};
    BatchEffects effects;
    std::vector<const PlayEvent*> fresh;
    std::int64_t expectedSeq = events.empty() ? 0 : events.front().seq;
    for (const PlayEvent& event : events) {
        if (event.seq != expectedSeq++)
            throw EventRefusal(400, "seq-order", "a batch's events must be numbered one after another",
                               event.seq);
        // With nextSeq at 5, a batch of 3 to 6 has 3 and 4 compared with their stored text and 5
        // and 6 judged, so accepted comes to 2.
        if (event.seq < state.nextSeq) {
            CheckHeld(session, player, event);
            continue;
        }
        // As the batch is numbered without holes, this can happen only at its first event.
        if (event.seq > state.nextSeq)
            throw EventRefusal(409, "gap", "event " + std::to_string(state.nextSeq) + " is due first",
                               event.seq);
        const Verdict verdict = SpinVerifier::Check(state, event, context);
        if (!verdict.ok) throw EventRefusal(422, verdict.reason, verdict.message, event.seq);
        if (event.kind == PlayEvent::Kind::Spin) AddSpinEffects(event, verdict, effects);
        state = verdict.after;
        fresh.push_back(&event);
    }
    // An empty batch, or one made up of retries, writes nothing and leaves the consistent flag as
    // it was.
    if (fresh.empty()) return outcome;

    WriteAccount(session, player, before, state);
    for (const PlayEvent* event : fresh)
        session.Execute("INSERT INTO events (player, seq, body, received_ms) VALUES ($1, $2, $3, $4)",
                        {player, event->seq, CanonicalText(*event), nowMs});
    BoardEntries board(session);
    // The entries of an account marked inconsistent are counted again before the new winnings,
    // which are added as counted too.
    if (!loaded->consistent) board.SetCounted(player, true);
    for (const auto& [period, amount] : effects.winnings) board.AddWinnings(player, period, amount, true);
    board.Flush();
    Unlock(session, player, effects.unlocked);

    outcome.accepted = static_cast<std::int64_t>(fresh.size());
    outcome.account.state = state;
    outcome.account.consistent = true;
    outcome.account.refusedSeq = 0;
    outcome.account.refusedReason.clear();
    return outcome;
}

void ScoreLedger::MarkInconsistent(DatabaseSession& session, const std::string& player, std::int64_t seq,
                                   const std::string& reason) {
    const SqlRows rows = session.Query("SELECT consistent FROM accounts WHERE id = $1", {player});
    if (rows.Empty()) return;
    session.Execute("UPDATE accounts SET consistent = 0, refused_seq = $1, refused_reason = $2 WHERE id = $3",
                    {seq, reason, player});
    // The flag is read before the update, so 0 here means the entries had stopped counting
    // already. Only the stored seq and reason are then replaced.
    if (rows.Int(0, 0) == 0) return;
    BoardEntries board(session);
    board.SetCounted(player, false);
    board.Flush();
}

}  // namespace games
