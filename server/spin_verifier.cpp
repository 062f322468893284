/*
 * Judges one event against the state left by those before it, and returns either a reason for
 * refusal or the state that follows. Check applies the order and time rules common to all kinds,
 * hands over to the check for the kind, then moves the sequence number and time on itself. Nothing
 * is kept between calls: the caller passes the returned state in with the next event.
 */
#include "server/spin_verifier.hpp"

namespace games {

namespace {

// Leaves ok and after as the Verdict was built; the accepting paths are the ones that set them.
Verdict Refused(const char* reason, const std::string& message) {
    Verdict verdict;
    verdict.reason = reason;
    verdict.message = message;
    return verdict;
}

std::string Number(std::int64_t n) {
    return std::to_string(n);
}

}  // namespace

Verdict SpinVerifier::Check(const VerifiedState& before, const PlayEvent& event, const SpinContext& context) {
    if (event.seq != before.nextSeq)
        return Refused("seq", "event " + Number(event.seq) + " where " + Number(before.nextSeq) + " was due");
    // Equal times pass, so two events may be booked in the same millisecond.
    if (event.timeMs < before.lastEventMs)
        return Refused("time-backwards", "booked before the event ahead of it");
    if (event.timeMs > context.nowMs + CLOCK_AHEAD_MS)
        return Refused("time-ahead", "booked too far in the future");
    if (event.timeMs < context.createdMs - CLOCK_BEHIND_MS)
        return Refused("time-before-account", "booked long before the account was made");
    Verdict verdict = event.kind == PlayEvent::Kind::Spin    ? CheckSpin(before, event, context)
                      : event.kind == PlayEvent::Kind::Start ? CheckStart(before, event)
                                                             : CheckReward(before, event, context);
    if (verdict.ok) {
        // Set here once for all kinds and only on acceptance; the checks by kind carry the old
        // values over.
        verdict.after.nextSeq = before.nextSeq + 1;
        verdict.after.lastEventMs = event.timeMs;
    }
    return verdict;
}

Verdict SpinVerifier::CheckSpin(const VerifiedState& before, const PlayEvent& event, const SpinContext&) {
    if (event.number != before.spins + 1)
        return Refused("spin-number",
                       "spin " + Number(event.number) + " where " + Number(before.spins + 1) + " was due");
    if (event.bet < 0 || event.lines < 0 || event.win < 0)
        return Refused("negative", "a negative bet, line count or win");
    if (event.bet != rules::BET_PER_LINE)
        return Refused("bet", "the bet per line must be " + Number(rules::BET_PER_LINE));
    if (event.lines < 1 || event.lines > rules::PAYLINES)
        return Refused("lines", "lines must be 1 to " + Number(rules::PAYLINES));
    const std::int64_t stake = static_cast<std::int64_t>(event.bet) * event.lines;
    // A stake equal to the whole credit is allowed.
    if (stake > before.credit) return Refused("bet-above-credit", "the bet is more than the credit");
    if (event.creditAfter < 0) return Refused("negative", "a credit below zero");
    for (int stop : event.stops)
        if (stop < 0 || stop >= rules::STRIP_LENGTH)
            return Refused("off-strip", "a stop is not on its strip");
    // The range test above has to come first, since the stops serve as strip positions from here
    // on.
    if (!rules::CanStopAt(event.stops)) return Refused("draw-rule", "the machine never stops there");
    // A lastSpinMs of 0 stands for no earlier spin, so the limit does not apply. Rewards leave the
    // field alone, so one booked between two spins does not restart the wait.
    if (before.lastSpinMs > 0 && event.timeMs - before.lastSpinMs < rules::SHORTEST_SPIN_MS)
        return Refused("too-fast", "spun faster than the reels turn");

    Verdict verdict;
    std::array<int, rules::PAYLINES> payouts{};
    std::array<rules::Markers, rules::PAYLINES> markers{};
    // The win is worked out anew from the stops, and the event's own figure is only compared with
    // it. The same call fills winTypes, from which the ledger unlocks achievements.
    const std::int64_t win = rules::EvaluateLines(rules::WindowAt(event.stops), event.lines, event.bet,
                                                  verdict.winTypes, payouts, markers);
    if (event.win != win)
        return Refused("wrong-win", "the stops pay " + Number(win) + ", not " + Number(event.win));
    // With a credit of 100, a stake of 5 and a win of 20, only 115 is accepted.
    if (event.creditAfter != before.credit - stake + win)
        return Refused("credit", "the credit after the spin must be " + Number(before.credit - stake + win));
    verdict.ok = true;
    verdict.after = before;
    verdict.after.spins = event.number;
    verdict.after.credit = event.creditAfter;
    verdict.after.winAll = before.winAll + win;
    verdict.after.lastSpinMs = event.timeMs;
    return verdict;
}

Verdict SpinVerifier::CheckReward(const VerifiedState& before, const PlayEvent& event,
                                  const SpinContext& context) {
    struct RewardRule {
        const char* source;
        int amount;
        std::int64_t interval;    // 0: no timer
        std::int64_t firstAfter;  // from the account's start
        // A pointer to member lets each rule name the state field with its reward's last time; it
        // is read for the timer and written on acceptance.
        std::int64_t VerifiedState::*last;
    };
    static constexpr RewardRule RULES[] = {
        {"hourly", rules::HOURLY_REWARD, rules::HOURLY_INTERVAL_MS, rules::FIRST_HOURLY_MS,
         &VerifiedState::lastHourlyMs},
        {"daily", rules::DAILY_REWARD, rules::DAILY_INTERVAL_MS, rules::FIRST_DAILY_MS,
         &VerifiedState::lastDailyMs},
        {"video", rules::AD_REWARD, 0, 0, &VerifiedState::lastVideoMs},
    };
    const RewardRule* rule = nullptr;
    for (const RewardRule& r : RULES)
        if (event.rewardSource == r.source) rule = &r;
    if (!rule) return Refused("reward-source", "no such reward");
    if (event.amount < 0 || event.creditAfter < 0) return Refused("negative", "a negative reward or credit");
    if (event.amount != rule->amount)
        return Refused("reward-amount", "that reward is " + Number(rule->amount));
    // A reward does not advance the spin count, so its number must be that of the last verified
    // spin. Without a number the test is left out.
    if (event.hasNumber && event.number != before.spins)
        return Refused("spin-number", "a reward after spin " + Number(event.number) + " where the last was " +
                                          Number(before.spins));
    const std::int64_t last = before.*(rule->last);
    // The timers run on the device's clock; a second's slack covers the moment between reading the
    // clock and booking.
    constexpr std::int64_t SLACK_MS = 1000;
    // With a last reward at 500000 and an interval of 60000, the next is due from 559000. Before
    // the first reward the wait is counted from the account's creation, moved earlier by the skew
    // and the slack.
    const std::int64_t due = last > 0 ? last + rule->interval - SLACK_MS
                                      : context.createdMs - START_SKEW_MS + rule->firstAfter - SLACK_MS;
    // The video reward has interval 0 and skips this test, though its last time is still recorded.
    if (rule->interval > 0 && event.timeMs < due)
        return Refused("reward-too-early", "the reward's timer has not run out");
    if (event.creditAfter != before.credit + event.amount)
        return Refused("credit",
                       "the credit after the reward must be " + Number(before.credit + event.amount));
    Verdict verdict;
    verdict.ok = true;
    verdict.after = before;
    verdict.after.credit = event.creditAfter;
    verdict.after.*(rule->last) = event.timeMs;
    return verdict;
}

// A start takes the spin count and credit from the event instead of continuing them: after a start
// with number 40, the next spin must be 41. winAll and the reward times carry over unchanged.
Verdict SpinVerifier::CheckStart(const VerifiedState& before, const PlayEvent& event) {
    if (event.creditAfter < 0) return Refused("negative", "a credit below zero");
    Verdict verdict;
    verdict.ok = true;
    verdict.after = before;
    verdict.after.spins = event.number;
    verdict.after.credit = event.creditAfter;
    return verdict;
}

}  // namespace games
