// The local notification schedule on a fixed clock and seed: the 26 entries, the yearly and
// year-specific dates, the delays, refreshes on pause, the permission routine and the channel.
#include <gtest/gtest.h>

#include <set>

#include "support/game_fixture.hpp"
#include "support/screen_helpers.hpp"

namespace {

using platform::DateTime;
using platform::DateTimeKind;
using platform::NotificationStatus;

DateTime Utc(int y, int mo, int d, int h = 0, int mi = 0) {
    return DateTime(y, mo, d, h, mi, 0, DateTimeKind::Utc);
}

GameFixtureOptions At(DateTime utc) {
    GameFixtureOptions o;
    o.utcStart = utc;
    return o;
}

struct Row {
    int id;
    const char* title;
    const char* message;
};

const char* const PLAY = "Play 💎QUORVEX🎰!";
const char* const COME = "Come & Play 💎QUORVEX🎰!";

// The whole table in its order.
const std::vector<Row> ROWS = {
    {1001, "🌟Happy New Year🎉!", PLAY},
    {1002, "🌟Happy Valentine's Day💝!", PLAY},
    {1003, "🌟Happy St. Patrick's Day🍀!", PLAY},
    {1004, "🌟Happy the 4th of July🎉!", PLAY},
    {1005, "🌟Happy Halloween🎃!", PLAY},
    {1006, "🌟Marry Christmas🎄!", PLAY},
    {2405, "🌟Happy Thanksgiving🎁!", PLAY},
    {2501, "🌟Happy Lunar New Year!", PLAY},
    {2502, "🌟Happy Easter🐣!", PLAY},
    {2503, "🌟Happy Mother's Day💐!", PLAY},
    {2504, "🌟Happy Father's Day👔!", PLAY},
    {2505, "🌟Happy Thanksgiving🎁!", PLAY},
    {2601, "🌟Happy Lunar New Year!", PLAY},
    {2602, "🌟Happy Easter🐣!", PLAY},
    {2603, "🌟Happy Mother's Day💐!", PLAY},
    {2604, "🌟Happy Father's Day👔!", PLAY},
    {2605, "🌟Happy Thanksgiving🎁!", PLAY},
    {203, "💸Time for a BIG WIN!", PLAY},
    {205, "🎲Feeling lucky?", COME},
    {207, "💰FREE CREDITS are ready!", COME},
    {215, "🍀Lucky Today?!", COME},
    {301, "🎰ALL REELS are ready to SPIN!", PLAY},
    {302, "🍒Time to SPIN for a BIG WIN!", PLAY},
    {303, "7️⃣7️⃣7️⃣WIN Triple Sevens NOW!", PLAY},
    {101, "⏰Time to pick your Hourly Free Credits🎁!", PLAY},
    {102, "⏰Daily Free Credits🎁 are ready!", PLAY},
};

// The ids whose status was asked, in the order asked.
std::vector<int> StatusChecks(const fakes::CallLog& calls) {
    std::vector<int> ids;
    const std::string prefix = "CheckScheduledNotificationStatus ";
    for (const auto& call : calls)
        if (call.rfind(prefix, 0) == 0) ids.push_back(std::stoi(call.substr(prefix.size())));
    return ids;
}

std::int64_t TimeOfDayMinutes(const DateTime& t) {
    return t.Hour() * 60 + t.Minute();
}

// Early in 2024 every date of the table lies ahead: all 26 are sent, in order, with their texts.
TEST(GameNotificationsTest, StartSchedulesAllTwentySixEntriesInOrder) {
    GameFixture f(At(Utc(2024, 1, 10, 9, 0)));
    f.StartGame();
    std::vector<int> order;
    for (const auto& row : ROWS) order.push_back(row.id);
    EXPECT_EQ(StatusChecks(f.notifications.calls), order);
    ASSERT_EQ(f.notifications.entries.size(), 26u);
    const DateTime now = f.clock.LocalNow();
    const std::map<int, std::int64_t> delays = {{203, 259200},  {205, 432000},  {207, 604800},
                                                {215, 1296000}, {301, 2592000}, {302, 5184000},
                                                {303, 7776000}, {101, 300},     {102, 3600}};
    for (const auto& row : ROWS) {
        SCOPED_TRACE(row.id);
        const auto& entry = f.notifications.entries.at(row.id);
        EXPECT_EQ(entry.notification.title, row.title);
        EXPECT_EQ(entry.notification.text, row.message);
        EXPECT_EQ(entry.notification.smallIcon, "icon_0");
        EXPECT_EQ(entry.notification.largeIcon, "icon_1");
        EXPECT_EQ(entry.channelId, "default_channel");
        const DateTime fire = entry.notification.fireTime;
        if (auto d = delays.find(row.id); d != delays.end()) {
            EXPECT_EQ(fire, now.AddSeconds(static_cast<double>(d->second)));
        } else {
            EXPECT_GE(fire.Hour(), 12);
            EXPECT_LE(fire.Hour(), 20);
            EXPECT_EQ(fire.Second(), 0);
        }
    }
    EXPECT_EQ(f.notifications.entries.at(2405).notification.fireTime.Date(),
              DateTime(2024, 11, 28, 0, 0, 0, DateTimeKind::Local));
    EXPECT_EQ(f.notifications.entries.at(1002).notification.fireTime.Date(),
              DateTime(2024, 2, 14, 0, 0, 0, DateTimeKind::Local));
}

// The day each dated entry gets, by the day of the refresh; none: not scheduled at all.
TEST(GameNotificationsTest, DatedEntriesFallOnTheirDayOrAreSkipped) {
    struct Case {
        DateTime now;
        int id;
        std::optional<DateTime> day;  // local midnight
        int localOffsetHours = 0;
    };
    auto day = [](int y, int m, int d) {
        return std::optional<DateTime>(DateTime(y, m, d, 0, 0, 0, DateTimeKind::Local));
    };
    const Case cases[] = {
        {Utc(2026, 12, 31, 10), 1006, day(2027, 12, 24)},  // this year's has gone: next year's
        {Utc(2026, 12, 31, 10), 1001, day(2027, 1, 1)},
        {Utc(2026, 12, 24, 22), 1006, day(2026, 12, 24)},  // on the day itself, after 20:59: still today
        {Utc(2027, 1, 1, 23, 30), 1001, day(2027, 1, 1)},
        {Utc(2026, 7, 4, 22), 1005, day(2026, 10, 31)},
        {Utc(2026, 11, 25, 10), 2605, day(2026, 11, 26)},
        {Utc(2026, 11, 27, 0), 2605, std::nullopt},  // a year-specific date that has gone
        {Utc(2026, 11, 27, 0), 2405, std::nullopt},
        {Utc(2025, 1, 29, 10), 2501, day(2025, 1, 29)},  // today, and the drawn time is still ahead
        {Utc(2025, 1, 29, 21), 2501, std::nullopt},      // today, but every time it can draw has gone
        // The local day counts, not the UTC one: 22:00 on 24 December west of Greenwich.
        {Utc(2026, 12, 25, 3), 1006, day(2026, 12, 24), -5},
        {Utc(2026, 11, 26, 10), 2605, std::nullopt, 14},  // already 27 November here
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.id << " on " << c.now.ToIso8601() << " " << c.localOffsetHours);
        GameFixture f(At(c.now));
        platform::ManualClock local(c.now, platform::TimeSpan::FromHours(c.localOffsetHours));
        f.services.clock = &local;
        f.StartGame();
        auto it = f.notifications.entries.find(c.id);
        ASSERT_EQ(it != f.notifications.entries.end(), c.day.has_value());
        if (!c.day) continue;
        const DateTime fire = it->second.notification.fireTime;
        EXPECT_EQ(fire.Date(), *c.day);
        EXPECT_GE(TimeOfDayMinutes(fire), 12 * 60);
        EXPECT_LE(TimeOfDayMinutes(fire), 20 * 60 + 59);
    }
}

// After 26 November 2026 rows 7 to 17 are all past: the delivered ones are removed from the device,
// none is sent again, and every yearly and delayed entry still is.
TEST(GameNotificationsTest, AfterTheLastYearSpecificDateDeliveredOnesAreRemoved) {
    GameFixture f(At(Utc(2026, 11, 27, 8)));
    const std::vector<int> yearSpecific = {2405, 2501, 2502, 2503, 2504, 2505, 2601, 2602, 2603, 2604, 2605};
    for (int id : {2405, 2604, 2605}) {
        f.notifications.entries[id].notification.title = "old";
        f.notifications.Deliver(id);
    }
    f.StartGame();
    for (int id : yearSpecific) {
        SCOPED_TRACE(id);
        EXPECT_EQ(f.notifications.entries.count(id), 0u);
        EXPECT_EQ(
            screens::Count(f.notifications.calls, "SendNotificationWithExplicitId " + std::to_string(id)), 0);
        EXPECT_EQ(screens::Count(f.notifications.calls, "UpdateScheduledNotification " + std::to_string(id)),
                  0);
        const bool wasDelivered = id == 2405 || id == 2604 || id == 2605;
        EXPECT_EQ(screens::Count(f.notifications.calls, "CancelNotification " + std::to_string(id)),
                  wasDelivered ? 1 : 0);
    }
    EXPECT_EQ(f.notifications.entries.size(), 26u - yearSpecific.size());
}

// A delivered yearly greeting is removed and sent anew; a scheduled one is updated in place.
TEST(GameNotificationsTest, StatusDecidesCancelUpdateOrSend) {
    GameFixture f(At(Utc(2026, 3, 1, 8)));
    f.notifications.entries[1001].notification.title = "delivered";
    f.notifications.Deliver(1001);
    f.notifications.entries[1002].notification.title = "scheduled";
    f.StartGame();
    auto callsFor = [&](int id) {
        std::vector<std::string> out;
        for (const auto& call : f.notifications.calls)
            if (call.size() > 5 && call.substr(call.rfind(' ') + 1) == std::to_string(id))
                out.push_back(call);
        return out;
    };
    EXPECT_EQ(callsFor(1001),
              (std::vector<std::string>{"CheckScheduledNotificationStatus 1001", "CancelNotification 1001",
                                        "SendNotificationWithExplicitId 1001"}));
    EXPECT_EQ(callsFor(1002), (std::vector<std::string>{"CheckScheduledNotificationStatus 1002",
                                                        "UpdateScheduledNotification 1002"}));
    EXPECT_EQ(callsFor(1003), (std::vector<std::string>{"CheckScheduledNotificationStatus 1003",
                                                        "SendNotificationWithExplicitId 1003"}));
    EXPECT_EQ(f.notifications.entries.at(1001).notification.title, "🌟Happy New Year🎉!");
    EXPECT_EQ(f.notifications.entries.at(1001).notification.fireTime.Year(), 2027);
}

// Two pauses 30 s apart: the second updates what the first scheduled, one entry per id, and each
// delay counts from the second pause.
TEST(GameNotificationsTest, TwoPausesWithinAMinuteUpdateOneEntryPerId) {
    GameFixture f;
    f.StartGame();
    f.engine->Pause();
    f.engine->Resume();
    const auto first = f.notifications.entries;
    f.clock.Advance(platform::TimeSpan::FromSeconds(30));
    f.notifications.calls.clear();
    f.engine->Pause();
    EXPECT_EQ(f.notifications.entries.size(), first.size());
    for (const auto& [id, entry] : f.notifications.entries) {
        SCOPED_TRACE(id);
        EXPECT_EQ(screens::Count(f.notifications.calls, "UpdateScheduledNotification " + std::to_string(id)),
                  1);
        EXPECT_EQ(
            screens::Count(f.notifications.calls, "SendNotificationWithExplicitId " + std::to_string(id)), 0);
    }
    EXPECT_EQ(f.notifications.entries.at(203).notification.fireTime, f.clock.LocalNow().AddSeconds(259200));
    // 101 and 102 keep their moments: the delay shrank by the 30 s that passed.
    EXPECT_EQ(f.notifications.entries.at(101).notification.fireTime, first.at(101).notification.fireTime);
}

TEST(GameNotificationsTest, ResumeSchedulesAndCancelsNothing) {
    GameFixture f;
    f.StartGame();
    f.engine->Pause();
    f.notifications.calls.clear();
    f.engine->Resume();
    f.driver.Frame();
    EXPECT_TRUE(f.notifications.calls.empty());
}

// The reward reminders at a refresh: scheduled for the reward's moment while it is ahead, not even
// looked at once it has passed or while the reward is ready.
TEST(GameNotificationsTest, RewardRemindersFollowTheirMoments) {
    struct Case {
        const char* name;
        double hourlyIn;  // seconds from now
        bool ready;
        bool scheduled;
    };
    for (const Case& c : {Case{"ahead", 90, false, true}, Case{"half a second ahead", 0.5, false, false},
                          Case{"passed", -1, false, false}, Case{"ready", 90, true, false}}) {
        SCOPED_TRACE(c.name);
        GameFixture f;
        f.StartGame();
        Game& g = *f.game;
        g.hourly = f.clock.UtcNow().AddSeconds(c.hourlyIn);
        g.isHourly = c.ready;
        f.notifications.entries.erase(101);
        f.notifications.calls.clear();
        f.engine->Pause();
        EXPECT_EQ(f.notifications.entries.count(101), c.scheduled ? 1u : 0u);
        EXPECT_EQ(screens::Count(f.notifications.calls, "CheckScheduledNotificationStatus 101"),
                  c.scheduled ? 1 : 0);
        if (c.scheduled) {
            EXPECT_EQ(f.notifications.entries.at(101).notification.fireTime,
                      f.clock.LocalNow().AddSeconds(90));
        }
        EXPECT_EQ(f.notifications.entries.count(102), 1u);
    }
}

// Every entry and every refresh draws its own time of day, over the whole 12:00 to 20:59 range.
TEST(GameNotificationsTest, TimesOfDayAreDrawnAfreshForEachEntryAndRefresh) {
    GameFixture f(At(Utc(2026, 1, 5, 8)));
    f.StartGame();
    const std::vector<int> yearly = {1001, 1002, 1003, 1004, 1005, 1006};
    std::set<std::int64_t> hours, minutes;
    int changed = 0;
    std::map<int, DateTime> previous;
    for (int refresh = 0; refresh < 60; ++refresh) {
        std::set<std::int64_t> thisRefresh;
        for (int id : yearly) {
            const DateTime fire = f.notifications.entries.at(id).notification.fireTime;
            hours.insert(fire.Hour());
            minutes.insert(fire.Minute());
            thisRefresh.insert(TimeOfDayMinutes(fire));
            if (previous.count(id) && !(previous.at(id) == fire)) ++changed;
            previous[id] = fire;
        }
        EXPECT_GT(thisRefresh.size(), 1u);
        f.engine->Pause();
        f.engine->Resume();
    }
    EXPECT_EQ(*hours.begin(), 12);
    EXPECT_EQ(*hours.rbegin(), 20);
    EXPECT_EQ(hours.size(), 9u);
    EXPECT_EQ(minutes.size(), 60u);
    EXPECT_GT(changed, 59 * 6 * 9 / 10);
}

TEST(GameNotificationsTest, PermissionRoutineLooksOncePerFrameWhilePendingAndScheduleIsMadeAnyway) {
    using P = platform::PermissionStatus;
    GameFixture f;
    f.notifications.permissionStatuses = {P::RequestPending, P::RequestPending, P::RequestPending, P::Denied};
    f.StartGame();
    EXPECT_EQ(screens::Count(f.notifications.calls, "CreatePermissionRequest"), 1);
    EXPECT_EQ(f.notifications.entries.size(), 15u);  // made while the answer is pending
    const int afterStart = f.notifications.permissionLooks;
    EXPECT_EQ(afterStart, 1);
    f.driver.Frames(3);
    EXPECT_EQ(f.notifications.permissionLooks, 4);
    f.driver.Frames(5);
    EXPECT_EQ(f.notifications.permissionLooks, 4);
}

TEST(GameNotificationsTest, ChannelIsRegisteredOnceWithItsFields) {
    GameFixture f;
    f.StartGame();
    f.engine->Pause();
    f.engine->Resume();
    ASSERT_EQ(f.notifications.channels.size(), 1u);
    const auto& c = f.notifications.channels[0];
    EXPECT_EQ(c.id, "default_channel");
    EXPECT_EQ(c.name, "Default Channel");
    EXPECT_EQ(c.description, "Generic notifications");
    EXPECT_EQ(c.importance, platform::Importance::Default);
    EXPECT_EQ(static_cast<int>(c.importance), 3);
    EXPECT_FALSE(c.group.has_value());
    EXPECT_FALSE(c.canBypassDnd || c.canShowBadge || c.enableLights || c.enableVibration);
    EXPECT_TRUE(c.vibrationPattern.empty());
    EXPECT_EQ(static_cast<int>(c.lockScreenVisibility), 0);
    // Registered before anything is scheduled on it.
    EXPECT_EQ(f.notifications.calls.front(), "RegisterNotificationChannel default_channel");
}

}  // namespace
