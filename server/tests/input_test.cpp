// Bad input on every call is refused with a 400 and its reason before anything is written; unknown
// calls and methods have their own answers; and the rate limits hold per address, per account and for
// new accounts, in memory bounded however many keys come.
#include <gtest/gtest.h>

#include "server/play_event.hpp"
#include "server/rate_limiter.hpp"
#include "server/tests/honest_player.hpp"
#include "server/tests/service_fixture.hpp"

namespace games::testing {
namespace {

using nlohmann::json;

class InputTest : public ServiceTest {
  protected:
    // Every row of every table, counted: nothing written means none of these moved.
    std::vector<std::int64_t> Rows() {
        const auto session = database->Connect();
        std::vector<std::int64_t> counts;
        for (const char* table : {"accounts", "revoked_secrets", "events", "board_scores", "bucket_counts",
                                  "achievements", "counters", "progress", "transfer_codes"})
            counts.push_back(session->Query(std::string("SELECT COUNT(*) FROM ") + table).Int(0, 0));
        const SqlRows names = session->Query("SELECT COALESCE(MIN(name), '') FROM accounts");
        counts.push_back(static_cast<std::int64_t>(std::hash<std::string>{}(names.Text(0, 0))));
        return counts;
    }
};

TEST_P(InputTest, BadBodiesAreRefusedOnEveryCallWithNothingWritten) {
    const Device device = NewDevice();
    const json spin = HonestPlayer(1, START_MS).Spin();
    json tooMany = json::array();
    for (int i = 0; i < 201; ++i) tooMany.push_back(spin);
    struct Case {
        const char* method;
        std::string path;
        std::string body;
        const char* reason;
    };
    const std::string achievement = "/games/v1/me/achievements/QVgs0achievement02";
    const Case cases[] = {
        {"POST", "/games/v1/accounts", "nope", "bad-json"},
        {"POST", "/games/v1/accounts", "[]", "bad-json"},
        {"POST", "/games/v1/accounts", R"({"name":"x"})", "unknown-field"},
        {"PUT", "/games/v1/me/name", R"({"name":5})", "bad-field"},
        {"PUT", "/games/v1/me/name", R"({"name":"Ada","colour":"red"})", "unknown-field"},
        {"PUT", "/games/v1/me/name", "{}", "missing-field"},
        {"PUT", "/games/v1/me/name", R"({"name":"Ada")", "bad-json"},
        {"POST", "/games/v1/me/events", R"({"events":{}})", "bad-field"},
        {"POST", "/games/v1/me/events", R"({"events":[]})", "out-of-range"},
        {"POST", "/games/v1/me/events", json{{"events", tooMany}}.dump(), "out-of-range"},
        {"POST", "/games/v1/me/events", R"({"events":[5]})", "bad-field"},
        {"POST", "/games/v1/me/events", R"({"events":[{"kind":"spin","seq":1}]})", "missing-field"},
        {"POST", "/games/v1/me/events", R"({"events":[{"kind":"bonus","seq":1}]})", "bad-field"},
        {"POST", "/games/v1/me/events", json{{"events", {spin}}, {"more", 1}}.dump(), "unknown-field"},
        {"POST", "/games/v1/me/score", R"({"leaderboard":1,"score":5})", "bad-field"},
        {"POST", "/games/v1/me/score", R"({"leaderboard":"QVgs00leaderboard1","score":"5"})", "bad-field"},
        {"POST", "/games/v1/me/score", R"({"leaderboard":"QVgs00leaderboard1","score":-1})", "out-of-range"},
        {"POST", "/games/v1/me/score", R"({"leaderboard":"QVgs00leaderboard1","score":9223372036854775808})",
         "out-of-range"},
        {"POST", achievement, R"({"progress":"100"})", "bad-field"},
        {"POST", achievement, R"({"progress":101})", "out-of-range"},
        {"POST", achievement, R"({"progress":100,"steps":1})", "unknown-field"},
        {"PUT", "/games/v1/me/progress", R"({"progress":5})", "bad-field"},
        {"PUT", "/games/v1/me/progress", R"({"progress":"QQ==","at":1})", "unknown-field"},
        {"POST", "/games/v1/me/transfer-code", R"({"code":"x"})", "unknown-field"},
        {"POST", "/games/v1/transfer", R"({"code":5})", "bad-field"},
        {"POST", "/games/v1/transfer", "{}", "missing-field"},
        {"POST", "/games/v1/transfer", R"({"code":"AAAA-BBBB-CCCC","player":"x"})", "unknown-field"},
    };
    const std::vector<std::int64_t> before = Rows();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + c.path + " " + c.body.substr(0, 80));
        const Answer answer = Call(c.method, c.path, c.body, device.Token());
        EXPECT_EQ(answer.status, 400) << answer.body;
        EXPECT_EQ(answer.body.value("error", ""), c.reason);
        EXPECT_FALSE(answer.body.value("message", "").empty());
    }
    EXPECT_EQ(Rows(), before);
    EXPECT_EQ(Me(device).body["consistent"], true);
}

TEST_P(InputTest, UnknownCallsAndMethods) {
    const Device device = NewDevice();
    EXPECT_EQ(Call("GET", "/games/v1/nothing").status, 404);
    EXPECT_EQ(Call("GET", "/games/v2/me", std::string{}, device.Token()).status, 404);
    EXPECT_EQ(Call("GET", "/other").status, 404);
    EXPECT_EQ(Call("DELETE", "/games/v1/me", std::string{}, device.Token()).status, 405);
    EXPECT_EQ(Call("GET", "/games/v1/accounts").status, 405);
    EXPECT_EQ(Call("POST", "/games/v1/me/score", json{{"leaderboard", "other"}, {"score", 1}}, device.Token())
                  .status,
              404);
    const Answer preflight = Call("OPTIONS", "/games/v1/me/events");
    EXPECT_EQ(preflight.status, 204);
}

TEST_P(InputTest, RateLimitsHoldPerAddressPerAccountAndForNewAccounts) {
    ApiLimits limits = Generous();
    limits.addressPerSecond = 5;  // a burst of 10
    limits.accountPerSecond = 2;  // a burst of 4
    limits.signupsPerMinute = 3;
    MakeApi(limits);
    const auto status = [&](const char* method, const std::string& path, const std::string& token,
                            const std::string& address) {
        return Call(method, path, std::string(method[0] == 'P' ? "{}" : ""), token, address).status;
    };
    // New accounts: three a minute from one address, then one more every 20 s.
    std::vector<Device> devices;
    for (int i = 0; i < 3; ++i) ASSERT_EQ(status("POST", "/games/v1/accounts", "", "198.51.100.1"), 200);
    EXPECT_EQ(status("POST", "/games/v1/accounts", "", "198.51.100.1"), 429);
    EXPECT_EQ(status("POST", "/games/v1/transfer", "", "198.51.100.1"), 400);  // a body error comes first
    nowMs += 20000;
    EXPECT_EQ(status("POST", "/games/v1/accounts", "", "198.51.100.1"), 200);

    // One address: ten at once, five more a second later.
    const std::string board = "/games/v1/leaderboards/QVgs00leaderboard1";
    nowMs += 60000;
    int taken = 0;
    for (int i = 0; i < 12; ++i) taken += status("GET", board, "", "198.51.100.2") == 200;
    EXPECT_EQ(taken, 10);
    EXPECT_EQ(status("GET", board, "", "198.51.100.3"), 200);
    const Answer limited = Call("GET", board, std::string{}, {}, "198.51.100.2");
    EXPECT_EQ(limited.status, 429);
    EXPECT_EQ(limited.body["error"], "rate-limited");
    nowMs += 1000;
    taken = 0;
    for (int i = 0; i < 12; ++i) taken += status("GET", board, "", "198.51.100.2") == 200;
    EXPECT_EQ(taken, 5);

    // One account over many addresses: four at once; another account is not held back.
    const Device a = NewDevice(), b = NewDevice();
    nowMs += 60000;
    taken = 0;
    for (int i = 0; i < 8; ++i)
        taken += status("GET", "/games/v1/me", a.Token(), "192.0.2." + std::to_string(i)) == 200;
    EXPECT_EQ(taken, 4);
    EXPECT_EQ(status("GET", "/games/v1/me", b.Token(), "192.0.2.99"), 200);
}

INSTANTIATE_TEST_SUITE_P(, InputTest, ::testing::Values(BackEnd::Sqlite, BackEnd::Postgres), BackEndName);

// The game writes its events with the same piece the server reads them by: whatever the game writes,
// the server's strict reading takes as it is, and gives back the same text to keep.
TEST(PlayEventTextTest, WhatTheGameWritesTheServerReadsBackWhole) {
    PlayEvent spin;
    spin.seq = 7;
    spin.number = 5;
    spin.lines = 3;
    spin.bet = 1;
    spin.stops = {4, 11, 20};
    spin.win = 10;
    spin.creditAfter = 286;
    spin.timeMs = 1798000000000;
    PlayEvent reward;
    reward.kind = PlayEvent::Kind::Reward;
    reward.seq = 8;
    reward.number = 5;
    reward.rewardSource = "hourly";
    reward.amount = 30;
    reward.creditAfter = 316;
    reward.timeMs = 1798000090000;
    PlayEvent olderReward = reward;  // as outboxes sent rewards before they carried their spin's number
    olderReward.hasNumber = false;
    PlayEvent start;
    start.kind = PlayEvent::Kind::Start;
    start.seq = 9;
    start.number = 40;
    start.creditAfter = 512;
    start.timeMs = 1798000500000;
    for (const PlayEvent& event : {spin, reward, olderReward, start}) {
        const std::string text = play::EventText(event);
        SCOPED_TRACE(text);
        const PlayEvent read = ReadPlayEvent(json::parse(text));
        EXPECT_EQ(CanonicalText(read), text);
        const auto parsed = play::ParseEventText(text);
        ASSERT_TRUE(parsed);
        EXPECT_EQ(play::EventText(*parsed), text);
        EXPECT_EQ(parsed->Before(), event.Before());
        EXPECT_EQ(parsed->After(), event.After());
    }
    EXPECT_EQ(play::EventText(spin), R"({"bet":1,"credit":286,"kind":"spin","lines":3,"number":5,"seq":7,)"
                                     R"("stops":[4,11,20],"time":1798000000000,"win":10})");
    EXPECT_EQ(spin.Before(), (play::PlayPoint{4, 279}));
    EXPECT_EQ(reward.Before(), (play::PlayPoint{5, 286}));
    EXPECT_EQ(olderReward.Before(), std::nullopt);
    EXPECT_EQ(start.Before(), std::nullopt);
    EXPECT_EQ(start.After(), (play::PlayPoint{40, 512}));
}

TEST(RateLimiterTest, AFloodOfNewKeysStaysWithinTheBound) {
    RateLimiter limiter(1, 2, 1000);
    for (int i = 0; i < 100000; ++i) limiter.Take("key" + std::to_string(i), i / 10);
    EXPECT_LE(limiter.Keys(), 1000u);
    // A key that has spent its bucket is still held back after the flood, unless it was old enough
    // to be dropped: the newest keys are kept.
    EXPECT_TRUE(limiter.Take("fresh", 20000, 2));
    EXPECT_FALSE(limiter.Take("fresh", 20000));
}

}  // namespace
}  // namespace games::testing
