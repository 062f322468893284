// Booked play as the server judges it: honest play is taken whole, every kind of forged event is
// refused with its reason and its seq and nothing of its batch is written, the board stops counting
// the account until play verifies again from the server's state, and a retry counts once.
#include <gtest/gtest.h>

#include <functional>

#include "server/spin_verifier.hpp"
#include "server/tests/honest_player.hpp"
#include "server/tests/rule_search.hpp"
#include "server/tests/service_fixture.hpp"

namespace games::testing {
namespace {

using nlohmann::json;

// An HonestPlayer produces events with its own running credit, numbers and clock, the tests alter
// some of them, and the service's answers are compared with the player's state and with what the
// account and board showed before. A batch is judged as a whole, so most checks come in pairs: the
// answer to the batch, then the account, the held events and the board read afresh. Because the
// player moves on with every event it makes, even one that is refused or never sent, a test has to
// copy or resync it before playing on from the server's state.
const std::string BOARD = "/games/v1/leaderboards/QVgs00leaderboard1";

// The fixture's helpers return values, so they check with EXPECT, as ASSERT cannot be used in a
// function that returns one.
class EventsTest : public ServiceTest {
  protected:
    // A device that has played `spins` honest spins, all verified.
    Device Played(HonestPlayer& player, int spins) {
        // The player is taken by reference and is left just after its last verified spin, so the
        // caller's next event carries the seq the server expects.
        const Device device = NewDevice();
        json batch = json::array();
        for (int i = 0; i < spins; ++i) batch.push_back(player.Spin());
        if (spins > 0) {
            EXPECT_EQ(Send(device, batch).status, 200);
        }
        return device;
    }

    std::optional<std::int64_t> BoardScore(const Device& device, const std::string& span = "all") {
        const Answer board = Call("GET", BOARD + "?span=" + span, std::string{}, device.Token());
        EXPECT_EQ(board.status, 200);
        // No row of one's own gives nullopt. That covers a refused account as well as one whose
        // verified winnings are still zero.
        if (!board.body.contains("me")) return std::nullopt;
        return board.body["me"]["score"].get<std::int64_t>();
    }
};

TEST_P(EventsTest, HonestPlayIsVerifiedWhole) {
    // HonestPlayer does not check that its credit covers a bet, while the server does. The seed is
    // therefore part of the test: another one could run out of credit and be refused.
    HonestPlayer player(7, START_MS);
    const Device device = NewDevice();
    json batch = json::array();
    for (int i = 1; i <= 400; ++i) {
        // The lines played run through 2, 3, 4, 5, 1 and round again, so every line count is
        // verified.
        batch.push_back(player.Spin(1 + i % 5));
        if (i == 20) batch.push_back(player.Reward("hourly", 30, rules::FIRST_HOURLY_MS));
        if (i == 150) batch.push_back(player.Reward("daily", 300, rules::FIRST_DAILY_MS));
        if (i == 160) batch.push_back(player.Reward("hourly", 30, rules::HOURLY_INTERVAL_MS));
        if (i == 170) batch.push_back(player.Reward("video", 25, 1000));
        // The limit changes with i so that batches differ in size and rewards fall at different
        // places in them. At i = 20 there are 20 spins and a reward, 21 events against a limit of
        // 21, so the reward ends its batch. The video reward at i = 170 makes 22 against a limit
        // of 23 and waits inside a longer one.
        if (batch.size() >= static_cast<std::size_t>(1 + i % 37)) {
            const Answer sent = Send(device, batch);
            ASSERT_EQ(sent.status, 200) << sent.body;
            batch = json::array();
        }
    }
    // The last batch to leave the loop goes at i = 370, a multiple of 37 where the limit drops to
    // 1, so 30 spins are still to be sent.
    if (!batch.empty()) {
        ASSERT_EQ(Send(device, batch).status, 200);
    }
    const Answer me = Me(device);
    EXPECT_EQ(me.body["verifiedCredit"], player.credit());
    EXPECT_EQ(me.body["verifiedSpins"], 400);
    EXPECT_EQ(me.body["verifiedWinnings"], player.winAll());
    EXPECT_EQ(me.body["nextSeq"], player.nextSeq());
    EXPECT_EQ(me.body["consistent"], true);
    // Seq starts at 1 and rises by one for each event, so nextSeq less one is the number of events
    // made: 400 spins and 4 rewards.
    EXPECT_EQ(HeldEvents(device.player), player.nextSeq() - 1);
    EXPECT_EQ(BoardScore(device), player.winAll());
}

// A forged event, made from the honest player's next one.
struct Forgery {
    const char* name;
    // The function gets the player itself, not a copy, so the event it makes follows on from the
    // honest one before it in the batch.
    std::function<json(HonestPlayer&)> forge;
    int status;
    const char* reason;
    bool alone = false;  // sent as a batch of its own rather than after an honest event
};

// The event is taken by value, so the edit is made on a copy. A field the event lacks is added,
// which is how the cases with an unknown field are made.
json Changed(json event, const char* field, json value) {
    event[field] = std::move(value);
    return event;
}

// A spin at stops the selection never reaches, with the win and credit those stops would give.
json AtStops(HonestPlayer& p, rules::Stops stops) {
    // SpinAt skips the selection but still works out win and credit by the rules, so the stops are
    // the only thing wrong with the event.
    return p.SpinAt(stops);
}

// Status 400 is for events that cannot be read as valid fields, 409 for a seq that does not follow
// on, and 422 for well-formed events that break a rule of play. The line is finer than the sign of
// a number: a negative win or credit is judged and gets 422, while a negative seq is out of range
// and gets 400. INT64_MAX as a credit is also out of range, although it fits in 64 bits.
const Forgery FORGERIES[] = {
    {"WrongWin",
     [](HonestPlayer& p) {
         // Win and credit rise by the same 2, so the credit still adds up with the win. Only
         // working out the win again from the stops shows the lie.
         json e = p.Spin();
         e["win"] = e["win"].get<int>() + 2;
         e["credit"] = e["credit"].get<int>() + 2;
         return e;
     },
     422, "wrong-win"},
    {"StopOffTheStrip",
     [](HonestPlayer& p) {
         return Changed(p.Spin(), "stops", {4, 22, 20});
     },
     422, "off-strip"},
    {"NegativeStop",
     [](HonestPlayer& p) {
         // A stop of -1 must be reported as off the strip, not as negative, the reason used for
         // win and credit.
         return Changed(p.Spin(), "stops", {-1, 11, 20});
     },
     422, "off-strip"},
    {"DrawRuleBroken",
     [](HonestPlayer& p) {
         return AtStops(p, {17, 5, 17});
     },
     422, "draw-rule"},
    {"SeqGap",
     [](HonestPlayer& p) {
         // After 30 verified spins the server expects seq 31, and this event arrives alone as 32.
         json e = p.Spin();
         e["seq"] = e["seq"].get<int>() + 1;
         return e;
     },
     409, "gap", true},
    {"SpinNumberRepeated",
     [](HonestPlayer& p) {
         // The honest spin before it in the batch is number 31, and this one would be 32, so
         // taking one off repeats 31.
         json e = p.Spin();
         e["number"] = e["number"].get<int>() - 1;
         return e;
     },
     422, "spin-number"},
    {"SpinNumberGap",
     [](HonestPlayer& p) {
         json e = p.Spin();
         // Here the batch goes from spin 31 straight to 33, while its seq values stay unbroken.
         e["number"] = e["number"].get<int>() + 1;
         return e;
     },
     422, "spin-number"},
    {"BetOfTwo", [](HonestPlayer& p) { return Changed(p.Spin(1), "bet", 2); }, 422, "bet"},
    {"SixLines", [](HonestPlayer& p) { return Changed(p.Spin(), "lines", 6); }, 422, "lines"},
    {"CreditEdited", [](HonestPlayer& p) { return Changed(p.Spin(), "credit", 99999999); }, 422, "credit"},
    {"TooFast", [](HonestPlayer& p) { return p.Spin(5, rules::SHORTEST_SPIN_MS - 1); }, 422, "too-fast"},
    {"TimeBackwards", [](HonestPlayer& p) { return p.Spin(5, -10000); }, 422, "time-backwards"},
    {"TimeFarAhead", [](HonestPlayer& p) { return p.Spin(5, CLOCK_AHEAD_MS + 3600000); }, 422, "time-ahead"},
    {"HourlyTooEarly", [](HonestPlayer& p) { return p.Reward("hourly", 30, 1000); }, 422, "reward-too-early"},
    {"DailyTooEarly", [](HonestPlayer& p) { return p.Reward("daily", 300, 30 * 60 * 1000); }, 422,
     "reward-too-early"},
    {"RewardTooBig", [](HonestPlayer& p) { return p.Reward("video", 2500, 1000); }, 422, "reward-amount"},
    {"UnknownReward", [](HonestPlayer& p) { return p.Reward("jackpot", 25, 1000); }, 422, "reward-source"},
    {"NegativeWin", [](HonestPlayer& p) { return Changed(p.Spin(), "win", -5); }, 422, "negative"},
    {"NegativeCredit", [](HonestPlayer& p) { return Changed(p.Spin(), "credit", -1); }, 422, "negative"},
    {"NegativeSeq", [](HonestPlayer& p) { return Changed(p.Spin(), "seq", -1); }, 400, "out-of-range"},
    {"CreditAt64BitEdge", [](HonestPlayer& p) { return Changed(p.Spin(), "credit", INT64_MAX); }, 400,
     "out-of-range"},
    {"NumberPast64Bits", [](HonestPlayer& p) { return Changed(p.Spin(), "number", UINT64_MAX); }, 400,
     "out-of-range"},
    {"SeqAsFraction", [](HonestPlayer& p) { return Changed(p.Spin(), "seq", 2.5); }, 400, "bad-field"},
    {"StopsAsText", [](HonestPlayer& p) { return Changed(p.Spin(), "stops", "4,11,20"); }, 400, "bad-field"},
    {"ExtraField", [](HonestPlayer& p) { return Changed(p.Spin(), "jackpot", true); }, 400, "unknown-field"},
};

TEST_P(EventsTest, EveryForgeryIsRefusedAndNothingOfItsBatchIsWritten) {
    for (const Forgery& forgery : FORGERIES) {
        SCOPED_TRACE(forgery.name);
        // Every forgery gets a new player and device, because a refusal changes the account's
        // standing and would colour the next case.
        HonestPlayer player(11, START_MS);
        const Device device = Played(player, 30);
        const Answer before = Me(device);
        const std::int64_t held = HeldEvents(device.player);
        const std::optional<std::int64_t> score = BoardScore(device);
        // The copy must be taken before the honest and forged events are made, since both move the
        // player's seq, credit and clock on.
        HonestPlayer rewind = player;  // the device as it stood before the forged batch

        json batch = json::array();
        // A good event goes first so that the checks below prove the whole batch is dropped: if it
        // were kept, the held count would rise by one and nextSeq would move.
        if (!forgery.alone) batch.push_back(player.Spin());
        const json forged = forgery.forge(player);
        batch.push_back(forged);
        const Answer refused = Send(device, batch);
        EXPECT_EQ(refused.status, forgery.status) << refused.body;
        EXPECT_EQ(refused.body.value("error", ""), forgery.reason) << refused.body;
        // Only a judged batch is answered with the offending seq and the verified state to resync
        // from.
        if (forgery.status != 400) {
            EXPECT_EQ(refused.body["seq"], forged["seq"]);
            EXPECT_EQ(refused.body["consistent"], false);
            EXPECT_EQ(refused.body["nextSeq"], before.body["nextSeq"]);
            EXPECT_EQ(refused.body["verifiedCredit"], before.body["verifiedCredit"]);
        }
        EXPECT_EQ(HeldEvents(device.player), held);
        const Answer after = Me(device);
        for (const char* field : {"verifiedCredit", "verifiedSpins", "verifiedWinnings", "nextSeq"})
            EXPECT_EQ(after.body[field], before.body[field]) << field;
        if (forgery.status == 400) continue;  // malformed: never judged, so the account stands as it was

        // A refusal takes the account off the boards...
        EXPECT_EQ(after.body["consistent"], false);
        EXPECT_EQ(BoardScore(device), std::nullopt);
        EXPECT_EQ(Call("GET", BOARD, std::string{}, device.Token()).body["verified"], false);
        // ...until play verifies again from the server's own state.
        rewind.Resync(after.body["nextSeq"], after.body["verifiedSpins"], after.body["verifiedCredit"],
                      after.body["verifiedWinnings"]);
        const json honest = rewind.Spin(5, 3600 * 1000);
        const Answer again = Send(device, json::array({honest}));
        ASSERT_EQ(again.status, 200) << again.body;
        EXPECT_EQ(Me(device).body["consistent"], true);
        // The earlier winnings come back in full along with the new spin's win. If both are zero
        // the player has no row, hence nullopt rather than 0.
        const std::int64_t expected = score.value_or(0) + honest["win"].get<std::int64_t>();
        EXPECT_EQ(BoardScore(device), expected == 0 ? std::nullopt : std::optional(expected));
    }
}

TEST_P(EventsTest, ABetAboveTheCreditIsRefused) {
    const auto losing = FindStops(5, [](int win, auto&) { return win == 0; });
    ASSERT_TRUE(losing);
    HonestPlayer player(3, START_MS);
    const Device device = NewDevice();
    json batch = json::array();
    // 59 spins on five lines and one on four stake 295 + 4 = 299 line bets and win nothing, which
    // leaves a credit of 1.
    for (int i = 0; i < 59; ++i) batch.push_back(player.SpinAt(*losing, 5));
    batch.push_back(player.SpinAt(*losing, 4));
    ASSERT_EQ(Send(device, batch).status, 200);
    ASSERT_EQ(Me(device).body["verifiedCredit"], 1);
    // Two lines cost more than the 1 credit left. Making this spin moves the player on to seq 62
    // and a credit below zero, though the server refuses it.
    const Answer refused = Send(device, json::array({player.SpinAt(*losing, 2)}));
    EXPECT_EQ(refused.status, 422);
    EXPECT_EQ(refused.body["error"], "bet-above-credit");
    // One line is within the credit.
    HonestPlayer fresh = player;
    // The refused spin has to be undone on the device: the next seq is 61 again, after 60 verified
    // spins, with 1 credit and no winnings.
    fresh.Resync(61, 60, 1, 0);
    EXPECT_EQ(Send(device, json::array({fresh.SpinAt(*losing, 1)})).status, 200);
}

TEST_P(EventsTest, ARetriedBatchCountsOnceAndAChangedOneIsAReplay) {
    HonestPlayer player(5, START_MS);
    const Device device = NewDevice();
    json first = json::array();
    for (int i = 0; i < 10; ++i) first.push_back(player.Spin());
    ASSERT_EQ(Send(device, first).body["accepted"], 10);
    // The answer was lost: the device sends the same batch again, then one that overlaps it.
    const Answer retried = Send(device, first);
    EXPECT_EQ(retried.status, 200);
    // Events already held with the same content are passed over without error, so a retry gets 200
    // with nothing newly accepted.
    EXPECT_EQ(retried.body["accepted"], 0);
    // These are seq 9, 10 and 11. The first two are already held, so only the last is accepted and
    // the total becomes 11.
    json overlapping = json::array({first[8], first[9], player.Spin()});
    EXPECT_EQ(Send(device, overlapping).body["accepted"], 1);
    EXPECT_EQ(HeldEvents(device.player), 11);
    EXPECT_EQ(Me(device).body["verifiedWinnings"], player.winAll());
    EXPECT_EQ(Me(device).body["consistent"], true);

    json changed = first[3];
    // One millisecond is enough: a held seq is compared by content, so a changed event is refused,
    // not mistaken for a retry. Index 3 is seq 4, the seq the answer must name.
    changed["time"] = changed["time"].get<std::int64_t>() + 1;
    const Answer replayed = Send(device, json::array({changed}));
    EXPECT_EQ(replayed.status, 409);
    EXPECT_EQ(replayed.body["error"], "replayed");
    EXPECT_EQ(replayed.body["seq"], 4);
    EXPECT_EQ(HeldEvents(device.player), 11);
}

TEST_P(EventsTest, TheFirstRewardsWaitForTheirTimersFromTheAccountsStart) {
    struct Case {
        const char* source;
        int amount;
        std::int64_t after;
        int status;
    };
    // The early cases fall two seconds short of the timer even after START_SKEW_MS is taken off,
    // and the others wait it out in full. The video reward has no first wait and is taken at once.
    const Case cases[] = {
        {"hourly", 30, rules::FIRST_HOURLY_MS - START_SKEW_MS - 2000, 422},
        {"hourly", 30, rules::FIRST_HOURLY_MS, 200},
        {"daily", 300, rules::FIRST_DAILY_MS - START_SKEW_MS - 2000, 422},
        {"daily", 300, rules::FIRST_DAILY_MS, 200},
        {"video", 25, 0, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.source) + " after " + std::to_string(c.after));
        // A new account for each case makes the reward its first event, so there is no earlier
        // event to time it from.
        const Device device = NewDevice();
        HonestPlayer player(1, START_MS);
        EXPECT_EQ(Send(device, json::array({player.Reward(c.source, c.amount, c.after)})).status, c.status);
    }
}

// Play the server never saw (before the device's first sign-in, or beyond what its outbox kept) is
// declared by a start: the server goes on from the device's word for its state, ranks none of it, and
// verifies every spin after it. The word may be anything a device likes, an edited credit included.
TEST_P(EventsTest, AStartTakesTheDevicesStateAndRanksOnlyTheSpinsVerifiedAfterIt) {
    struct Case {
        const char* name;
        int verifiedFirst;            // spins the server verified before the device played unseen
        std::int64_t declaredCredit;  // 0: the credit the unseen play left
    };
    const Case cases[] = {
        {"PlayedBeforeTheFirstSignIn", 0, 0},
        {"PlayedUnseenAfterVerifiedSpins", 12, 0},
        {"DeclaresAnEditedCredit", 0, 99999999},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HonestPlayer player(21, START_MS);
        const Device device = Played(player, c.verifiedFirst);
        const std::int64_t verifiedBefore = player.winAll();
        const std::int64_t nextSeq = player.nextSeq();
        // These spins move the player's numbers, credit and winnings on, but the server hears of
        // them only through the start.
        for (int i = 0; i < 40; ++i) player.Spin();  // never sent
        // Only seq goes back, to the one the server expects next, because the unseen events were
        // never numbered there. Spins and winnings keep their values, and the credit does too
        // unless the case declares another.
        player.Resync(nextSeq, player.spins(), c.declaredCredit ? c.declaredCredit : player.credit(),
                      player.winAll());
        json batch = json::array({player.Start()});
        // The player's winnings still include the unseen spins, so this mark is needed to tell
        // apart what the ten spins after the start win.
        const std::int64_t unseen = player.winAll();
        for (int i = 0; i < 10; ++i) batch.push_back(player.Spin());
        const std::int64_t after = player.winAll() - unseen;
        // Without a win after the start, the checks below could not show that later spins are
        // ranked.
        ASSERT_GT(after, 0);

        const Answer sent = Send(device, batch);
        ASSERT_EQ(sent.status, 200) << sent.body;
        EXPECT_EQ(sent.body["accepted"], 11);
        const Answer me = Me(device);
        // The start's number is taken as the spin count, unseen spins included. With 12 verified
        // first, it declares 52 and the ten spins after it bring the count to 62. The winnings
        // below leave the unseen part out.
        EXPECT_EQ(me.body["verifiedSpins"], c.verifiedFirst + 50);
        EXPECT_EQ(me.body["verifiedCredit"], player.credit());
        EXPECT_EQ(me.body["verifiedWinnings"], verifiedBefore + after);
        EXPECT_EQ(me.body["consistent"], true);
        EXPECT_EQ(BoardScore(device), verifiedBefore + after);
        for (const char* span : {"week", "day"}) EXPECT_EQ(BoardScore(device, span), verifiedBefore + after);
    }
}

// A start judged like any event for its number and time, and a way back onto the boards after a
// refusal (the device goes on from its own state instead of the server's).
TEST_P(EventsTest, AStartIsNumberedAndTimedLikeAnyEventAndPutsARefusedAccountBack) {
    struct Case {
        const char* name;
        std::function<json(HonestPlayer&)> start;
        int status;
        const char* reason;
    };
    const Case cases[] = {
        {"Honest", [](HonestPlayer& p) { return p.Start(); }, 200, ""},
        {"NegativeCredit", [](HonestPlayer& p) { return Changed(p.Start(), "credit", -1); }, 422, "negative"},
        {"TimeBackwards", [](HonestPlayer& p) { return Changed(p.Start(), "time", START_MS - 1); }, 422,
         "time-backwards"},
        {"SeqGap",
         [](HonestPlayer& p) {
             json e = p.Start();
             e["seq"] = e["seq"].get<std::int64_t>() + 1;
             return e;
         },
         409, "gap"},
        {"WithAWin", [](HonestPlayer& p) { return Changed(p.Start(), "win", 1520); }, 400, "unknown-field"},
        {"WithoutANumber",
         [](HonestPlayer& p) {
             json e = p.Start();
             e.erase("number");
             return e;
         },
         400, "missing-field"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HonestPlayer player(8, START_MS);
        const Device device = Played(player, 5);
        const std::int64_t verified = player.winAll();
        json forged = player.Spin();
        // The credit is raised along with the win, to look like a device that believes its own
        // forged spin.
        forged["win"] = 1520;
        forged["credit"] = forged["credit"].get<std::int64_t>() + 1520;
        ASSERT_EQ(Send(device, json::array({forged})).status, 422);
        ASSERT_EQ(BoardScore(device), std::nullopt);

        // The device as it stands after the forged spin, which it takes as its own.
        HonestPlayer resumed = player;
        // The refused spin was not written, so its seq is still the next one expected and the
        // start reuses it. The declared credit keeps the forged 1520, which the server takes as
        // credit but must not rank.
        resumed.Resync(forged["seq"], forged["number"], forged["credit"], 0);
        const Answer answer = Send(device, json::array({c.start(resumed)}));
        EXPECT_EQ(answer.status, c.status) << answer.body;
        EXPECT_EQ(answer.body.value("error", ""), c.reason) << answer.body;
        // Only an accepted start puts the account back. A start that is itself refused or
        // malformed leaves it off the boards.
        EXPECT_EQ(Me(device).body["consistent"], c.status == 200);
        // The score that returns is that of the first five spins alone. A player without winnings
        // has no row, so the seed must give a win among those five.
        EXPECT_EQ(BoardScore(device), c.status == 200 ? std::optional(verified) : std::nullopt)
            << "the forged win is never ranked";
    }
}

// Both back ends run the same tests, so refusing a batch whole and counting a retry once are
// checked against each store.
INSTANTIATE_TEST_SUITE_P(, EventsTest, ::testing::Values(BackEnd::Sqlite, BackEnd::Postgres), BackEndName);

}  // namespace
}  // namespace games::testing
