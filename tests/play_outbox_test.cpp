// The outbox of booked play: kept in its record so that a second start sends the very same batch, and
// numbered on from what the server holds when the two disagree (a store rolled back or taken from
// another device, an event refused for good), never leaving a gap or reusing a number.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <vector>

#include "platform/play_outbox.hpp"
#include "platform/protected_records.hpp"

namespace {

using platform::PlayEvent;
using platform::PlayOutbox;

PlayEvent Reward(std::int64_t amount) {
    PlayEvent event;
    event.kind = PlayEvent::Kind::Reward;
    event.rewardSource = "video";
    event.amount = amount;
    event.creditAfter = 300 + amount;
    return event;
}

// The numbers and the amounts (which say which event it is) of the waiting batch.
std::vector<std::pair<std::int64_t, std::int64_t>> Waiting(const PlayOutbox& outbox) {
    std::vector<std::pair<std::int64_t, std::int64_t>> out;
    if (outbox.empty()) return out;
    const nlohmann::json batch = nlohmann::json::parse(outbox.Batch(1000));
    for (const auto& event : batch["events"])
        out.emplace_back(event["seq"].get<std::int64_t>(), event["amount"].get<std::int64_t>());
    return out;
}

TEST(PlayOutboxTest, ASecondStartSendsTheSameBatchWithTheSameNumbers) {
    platform::MemoryProtectedRecords records;
    PlayOutbox first(records);
    PlayEvent spin;
    spin.number = 1;
    spin.lines = 5;
    spin.bet = 1;
    spin.stops = {4, 11, 20};
    spin.win = 10;
    spin.creditAfter = 305;
    spin.timeMs = 1798000000000;
    EXPECT_EQ(first.Add(spin), 1);
    EXPECT_EQ(first.Add(Reward(25)), 2);
    const std::string batch = first.Batch(200);
    EXPECT_EQ(nlohmann::json::parse(batch),
              nlohmann::json::parse(R"({"events":[
                  {"seq":1,"kind":"spin","number":1,"lines":5,"bet":1,"stops":[4,11,20],"win":10,"credit":305,"time":1798000000000},
                  {"seq":2,"kind":"reward","source":"video","amount":25,"credit":325,"time":0}]})"));

    PlayOutbox again(records);
    EXPECT_EQ(again.Batch(200), batch);
    EXPECT_EQ(again.Batch(1), first.Batch(1));
    again.TakenBelow(2);
    EXPECT_EQ(PlayOutbox(records).firstSeq(), 2);
    EXPECT_EQ(PlayOutbox(records).Add(Reward(1)), 3);
}

TEST(PlayOutboxTest, FollowsTheAccountsNumbersAtSignIn) {
    struct Case {
        const char* what;
        int booked;              // events 1..booked, amounts 1..booked
        std::int64_t takenBelow;  // the device already knew the server had these
        std::int64_t account;    // the account's next number at sign-in
        std::vector<std::pair<std::int64_t, std::int64_t>> waiting;
        std::int64_t next;
    };
    const Case cases[] = {
        {"the server holds some: they leave", 3, 1, 3, {{3, 3}}, 4},
        {"the server holds all and more: none wait", 3, 1, 9, {}, 9},
        {"an empty outbox takes the account's number", 0, 1, 7, {}, 7},
        {"a store rolled back: numbered on from the account", 3, 2, 1, {{1, 2}, {2, 3}}, 3},
        {"a store taken from a device that sent more", 4, 3, 6, {}, 6},
        {"in step: nothing changes", 2, 1, 1, {{1, 1}, {2, 2}}, 3},
    };
    for (const Case& c : cases) {
        platform::MemoryProtectedRecords records;
        PlayOutbox outbox(records);
        for (int i = 1; i <= c.booked; ++i) outbox.Add(Reward(i));
        outbox.TakenBelow(c.takenBelow);
        outbox.FollowAccount(c.account);
        EXPECT_EQ(Waiting(outbox), c.waiting) << c.what;
        EXPECT_EQ(outbox.nextSeq(), c.next) << c.what;
        EXPECT_EQ(PlayOutbox(records).Batch(200), outbox.Batch(200)) << c.what << ": kept in the record";
    }
}

TEST(PlayOutboxTest, ARefusedEventLeavesAndThoseAfterItCloseTheGap) {
    struct Case {
        std::int64_t refused;
        std::vector<std::pair<std::int64_t, std::int64_t>> waiting;
    };
    const Case cases[] = {
        {4, {{4, 2}, {5, 3}}},  // the first waiting one
        {5, {{4, 1}, {5, 3}}},  // one in the middle
        {6, {{4, 1}, {5, 2}}},  // the last
        {9, {{4, 1}, {5, 2}, {6, 3}}},  // none of ours: nothing changes
    };
    for (const Case& c : cases) {
        platform::MemoryProtectedRecords records;
        PlayOutbox outbox(records);
        outbox.FollowAccount(4);
        for (int i = 1; i <= 3; ++i) outbox.Add(Reward(i));
        outbox.DropRefused(c.refused);
        EXPECT_EQ(Waiting(outbox), c.waiting) << c.refused;
        EXPECT_EQ(outbox.nextSeq(), 4 + static_cast<std::int64_t>(c.waiting.size())) << c.refused;
    }
}

}  // namespace
