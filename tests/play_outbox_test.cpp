// The outbox of booked play: kept in its record so that a second start sends the very same batch,
// numbered on from what the server holds when the two disagree (a store rolled back or taken from
// another device, an event refused for good), never leaving a gap or reusing a number, and a start
// put first wherever the device's play does not follow from what the server will judge it from.
#include "platform/play_outbox.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "platform/protected_records.hpp"

namespace {

using platform::PlayEvent;
using platform::PlayOutbox;
using platform::PlayPoint;

constexpr PlayPoint NEW_PLAYER{0, 300};

// A device booking play from a point, each event following from the one before.
class Booking {
  public:
    explicit Booking(PlayPoint from) : _at(from) {}

    // A spin on five lines that pays `win`.
    PlayEvent Spin(std::int64_t win) {
        PlayEvent event;
        event.number = ++_at.spins;
        event.lines = 5;
        event.bet = 1;
        event.stops = {4, 11, 20};
        event.win = win;
        _at.credit += win - 5;
        event.creditAfter = _at.credit;
        event.timeMs = _timeMs += 1000;
        return event;
    }
    PlayEvent Reward(std::int64_t amount) {
        PlayEvent event;
        event.kind = PlayEvent::Kind::Reward;
        event.number = _at.spins;
        event.rewardSource = "video";
        event.amount = amount;
        _at.credit += amount;
        event.creditAfter = _at.credit;
        event.timeMs = _timeMs += 1000;
        return event;
    }
    PlayPoint at() const { return _at; }

  private:
    PlayPoint _at;
    std::int64_t _timeMs = 1798000000000;
};

// Each waiting event as "seq kind number credit".
std::vector<std::string> Waiting(const PlayOutbox& outbox) {
    std::vector<std::string> out;
    if (outbox.empty()) return out;
    const nlohmann::json batch = nlohmann::json::parse(outbox.Batch(1000));
    for (const auto& event : batch["events"])
        out.push_back(std::to_string(event["seq"].get<std::int64_t>()) + " " +
                      event["kind"].get<std::string>() + " " +
                      std::to_string(event["number"].get<std::int64_t>()) + " " +
                      std::to_string(event["credit"].get<std::int64_t>()));
    return out;
}

// The waiting batch is a chain the server can follow from `from`: numbered one after another, and
// each event but a start going on from where the one before it left play.
void ExpectAChainFrom(const PlayOutbox& outbox, PlayPoint from) {
    const nlohmann::json batch = nlohmann::json::parse(outbox.Batch(100000));
    std::optional<PlayPoint> at = from;
    std::int64_t seq = outbox.firstSeq();
    for (const auto& kept : batch["events"]) {
        const auto event = play::ParseEventText(kept.dump());
        ASSERT_TRUE(event) << kept;
        EXPECT_EQ(event->seq, seq++);
        if (event->kind != PlayEvent::Kind::Start) {
            EXPECT_EQ(event->Before(), at) << kept;
        }
        at = event->After();
    }
    EXPECT_EQ(seq, outbox.nextSeq());
}

TEST(PlayOutboxTest, ASecondStartSendsTheSameBatchWithTheSameNumbers) {
    platform::MemoryProtectedRecords records;
    PlayOutbox first(records);
    first.FollowAccount(1, NEW_PLAYER);
    Booking booking(NEW_PLAYER);
    EXPECT_EQ(first.Add(booking.Spin(10)), 1);
    EXPECT_EQ(first.Add(booking.Reward(25)), 2);
    const std::string batch = first.Batch(200);
    EXPECT_EQ(nlohmann::json::parse(batch), nlohmann::json::parse(R"({"events":[
                  {"seq":1,"kind":"spin","number":1,"lines":5,"bet":1,"stops":[4,11,20],"win":10,"credit":305,"time":1798000001000},
                  {"seq":2,"kind":"reward","source":"video","amount":25,"number":1,"credit":330,"time":1798000002000}]})"));

    PlayOutbox again(records);
    EXPECT_EQ(again.Batch(200), batch);
    EXPECT_EQ(again.Batch(1), first.Batch(1));
    again.TakenBelow(2);
    EXPECT_EQ(PlayOutbox(records).firstSeq(), 2);
    PlayOutbox third(records);
    EXPECT_EQ(third.Add(booking.Reward(1)), 3) << "it follows on from the kept events, no start between";
}

TEST(PlayOutboxTest, FollowsTheAccountsNumbersAtSignIn) {
    struct Case {
        const char* what;
        int booked;                         // events 1..booked
        std::int64_t takenBelow;            // the device already knew the server had these
        std::int64_t account;               // the account's next number at sign-in
        std::vector<std::int64_t> waiting;  // the credits of the waiting events, numbered from `next - size`
        std::int64_t next;
    };
    const Case cases[] = {
        {"the server holds some: they leave", 3, 1, 3, {306}, 4},
        {"the server holds all and more: none wait", 3, 1, 9, {}, 9},
        {"an empty outbox takes the account's number", 0, 1, 7, {}, 7},
        {"a store rolled back: numbered on from the account", 3, 2, 1, {303, 306}, 3},
        {"a store taken from a device that sent more", 4, 3, 6, {}, 6},
        {"in step: nothing changes", 2, 1, 1, {301, 303}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        platform::MemoryProtectedRecords records;
        PlayOutbox outbox(records);
        outbox.FollowAccount(1, NEW_PLAYER);
        Booking booking(NEW_PLAYER);
        for (int i = 1; i <= c.booked; ++i) outbox.Add(booking.Reward(i));
        outbox.TakenBelow(c.takenBelow);
        outbox.FollowAccount(c.account);
        std::vector<std::string> expected;
        for (std::size_t i = 0; i < c.waiting.size(); ++i)
            expected.push_back(std::to_string(c.next - static_cast<std::int64_t>(c.waiting.size() - i)) +
                               " reward 0 " + std::to_string(c.waiting[i]));
        EXPECT_EQ(Waiting(outbox), expected);
        EXPECT_EQ(outbox.nextSeq(), c.next);
        EXPECT_EQ(PlayOutbox(records).Batch(200), outbox.Batch(200)) << "kept in the record";
    }
}

// Play the server cannot lead to gets a start of the device's own state first; play that follows
// from what went before goes as it is.
TEST(PlayOutboxTest, AStartGoesFirstWhereThePlayDoesNotFollow) {
    struct Case {
        const char* what;
        std::function<void(PlayOutbox&)> book;
        std::vector<std::string> waiting;
    };
    const Case cases[] = {
        {"a new player signed in: no start",
         [](PlayOutbox& o) {
             o.FollowAccount(1, NEW_PLAYER);
             Booking b(NEW_PLAYER);
             o.Add(b.Spin(0));
         },
         {"1 spin 1 295"}},
        {"played before the outbox was kept, then signed in",
         [](PlayOutbox& o) {
             o.FollowAccount(1, NEW_PLAYER);
             Booking b({40, 512});
             o.Add(b.Spin(0));
             o.Add(b.Spin(20));
         },
         {"1 start 40 512", "2 spin 41 507", "3 spin 42 522"}},
        {"played before the outbox was kept, signed in after booking more",
         [](PlayOutbox& o) {
             Booking b({40, 512});
             o.Add(b.Reward(25));
             o.Add(b.Spin(0));
             o.FollowAccount(1, NEW_PLAYER);
         },
         {"1 start 40 512", "2 reward 40 537", "3 spin 41 532"}},
        {"booked before the first sign-in as a new player: no start",
         [](PlayOutbox& o) {
             Booking b(NEW_PLAYER);
             o.Add(b.Spin(0));
             o.FollowAccount(1, NEW_PLAYER);
         },
         {"1 spin 1 295"}},
        {"booked offline, then the server knows the device no more: a new account",
         [](PlayOutbox& o) {
             Booking b({3, 280});
             o.FollowAccount(4, b.at());
             o.Add(b.Spin(0));
             o.Add(b.Spin(0));
             o.FollowAccount(1, NEW_PLAYER);
         },
         {"1 start 3 280", "2 spin 4 275", "3 spin 5 270"}},
        {"booked offline while the account went on elsewhere under the same numbers",
         [](PlayOutbox& o) {
             Booking b({3, 280});
             o.FollowAccount(4, b.at());
             o.Add(b.Spin(0));
             o.FollowAccount(9, PlayPoint{8, 330});
             o.Add(b.Spin(0));
         },
         {"9 start 4 275", "10 spin 5 270"}},
        {"in step with the account: nothing added",
         [](PlayOutbox& o) {
             Booking b({3, 280});
             o.FollowAccount(5, b.at());
             o.Add(b.Spin(0));
             o.FollowAccount(5, PlayPoint{3, 280});
         },
         {"5 spin 4 275"}},
        {"an account that went on elsewhere, nothing waiting here",
         [](PlayOutbox& o) {
             o.FollowAccount(9, PlayPoint{8, 330});
             Booking b({3, 280});
             o.Add(b.Spin(0));
         },
         {"9 start 3 280", "10 spin 4 275"}},
        {"the store edited between two spins",
         [](PlayOutbox& o) {
             o.FollowAccount(1, NEW_PLAYER);
             Booking b(NEW_PLAYER);
             o.Add(b.Spin(0));
             Booking edited({1, 99999999});
             o.Add(edited.Spin(0));
         },
         {"1 spin 1 295", "2 start 1 99999999", "3 spin 2 99999994"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        platform::MemoryProtectedRecords records;
        PlayOutbox outbox(records);
        c.book(outbox);
        EXPECT_EQ(Waiting(outbox), c.waiting);
        EXPECT_EQ(Waiting(PlayOutbox(records)), c.waiting) << "kept in the record";
    }
}

TEST(PlayOutboxTest, AnOlderRecordWithoutItsLastPointGoesOnFromItsLastEvent) {
    platform::MemoryProtectedRecords records;
    records.Set(
        PlayOutbox::RECORD_KEY,
        R"({"next":3,"events":[{"seq":2,"kind":"spin","number":7,"lines":5,"bet":1,"stops":[4,11,20],)"
        R"("win":0,"credit":280,"time":1798000000000}]})");
    PlayOutbox outbox(records);
    Booking booking({7, 280});
    EXPECT_EQ(outbox.Add(booking.Spin(0)), 3);
    EXPECT_EQ(Waiting(outbox), (std::vector<std::string>{"2 spin 7 280", "3 spin 8 275"}));
}

// A long time offline: the outbox keeps its bound, the play beyond it only as one start that each
// further event moves on, and what waits is still a chain the server follows to the device's state.
TEST(PlayOutboxTest, PlayBeyondItsCapacityIsKeptOnlyAsWhereItLeavesTheDevice) {
    struct Case {
        int spins;
        std::size_t waiting;
        bool endsWithAStart;
    };
    const Case cases[] = {{3, 3, false}, {4, 4, false}, {5, 5, true}, {40, 5, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.spins);
        platform::MemoryProtectedRecords records;
        PlayOutbox outbox(records, 5);
        outbox.FollowAccount(1, NEW_PLAYER);
        Booking booking(NEW_PLAYER);
        for (int i = 0; i < c.spins; ++i) outbox.Add(booking.Spin(i % 3 == 0 ? 20 : 0));
        EXPECT_EQ(outbox.size(), c.waiting);
        ExpectAChainFrom(outbox, NEW_PLAYER);
        const nlohmann::json batch = nlohmann::json::parse(outbox.Batch(200));
        const auto last = play::ParseEventText(batch["events"].back().dump());
        EXPECT_EQ(last->After(), booking.at()) << "the chain ends where the device stands";
        EXPECT_EQ(last->kind == PlayEvent::Kind::Start, c.endsWithAStart);
        EXPECT_EQ(PlayOutbox(records, 5).Batch(200), outbox.Batch(200)) << "kept in the record";

        // Once the server has it all, play is sent one event after another again.
        outbox.TakenBelow(outbox.nextSeq());
        outbox.Add(booking.Spin(0));
        EXPECT_EQ(outbox.size(), 1u);
        ExpectAChainFrom(outbox, *last->After());
    }
}

TEST(PlayOutboxTest, AnOutboxKeptWithoutTheBoundIsCutToItWhole) {
    platform::MemoryProtectedRecords records;
    Booking booking(NEW_PLAYER);
    {
        PlayOutbox unbounded(records, 1000);
        unbounded.FollowAccount(1, NEW_PLAYER);
        for (int i = 0; i < 30; ++i) unbounded.Add(booking.Spin(i % 2 ? 10 : 0));
    }
    PlayOutbox outbox(records, 5);
    EXPECT_EQ(outbox.size(), 5u);
    ExpectAChainFrom(outbox, NEW_PLAYER);
    EXPECT_EQ(Waiting(outbox).back(), "5 start 30 " + std::to_string(booking.at().credit));
}

// At its bound the outbox stays a small part of the store, which is saved at every spin and sent
// whole as the player's progress (the server takes 256 KiB of it, as base64).
TEST(PlayOutboxTest, AFullOutboxStaysSmall) {
    platform::MemoryProtectedRecords records;
    PlayOutbox outbox(records);
    Booking booking({9999999, 9999999});
    outbox.FollowAccount(9999999, booking.at());
    for (std::size_t i = 0; i < PlayOutbox::CAPACITY * 3; ++i) outbox.Add(booking.Spin(1520));
    EXPECT_EQ(outbox.size(), PlayOutbox::CAPACITY);
    EXPECT_LT(records.Get(PlayOutbox::RECORD_KEY).size(), 80u * 1024);
}

TEST(PlayOutboxTest, ARefusedEventGivesWayToTheStateItLeftAndARefusedStartLeaves) {
    struct Case {
        std::int64_t refused;
        std::vector<std::string> waiting;
    };
    const Case cases[] = {
        {4, {"4 start 41 507", "5 spin 42 522", "6 reward 42 547"}},  // the first waiting one
        {5, {"4 spin 41 507", "5 start 42 522", "6 reward 42 547"}},  // one in the middle
        {6, {"4 spin 41 507", "5 spin 42 522", "6 start 42 547"}},    // the last
        {9, {"4 spin 41 507", "5 spin 42 522", "6 reward 42 547"}},   // none of ours: nothing changes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refused);
        platform::MemoryProtectedRecords records;
        PlayOutbox outbox(records);
        Booking booking({40, 512});
        outbox.FollowAccount(4, booking.at());
        outbox.Add(booking.Spin(0));
        outbox.Add(booking.Spin(20));
        outbox.Add(booking.Reward(25));
        outbox.DropRefused(c.refused);
        EXPECT_EQ(Waiting(outbox), c.waiting);
        EXPECT_EQ(outbox.nextSeq(), 7);
    }

    platform::MemoryProtectedRecords records;
    PlayOutbox outbox(records);
    Booking booking({40, 512});
    outbox.FollowAccount(1, NEW_PLAYER);
    outbox.Add(booking.Spin(0));
    outbox.Add(booking.Spin(20));
    outbox.DropRefused(1);
    EXPECT_EQ(Waiting(outbox), (std::vector<std::string>{"1 spin 41 507", "2 spin 42 522"}))
        << "a refused start leaves, and those after it close the gap";
    EXPECT_EQ(outbox.nextSeq(), 3);
}

}  // namespace
