#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>

#include "engine/log.hpp"
#include "game/Utilities.hpp"
#include "homes/desktop/desktop_address_opener.hpp"
#include "platform/clock.hpp"
#include "platform/standins/stand_in_games_service.hpp"
#include "platform/standins/stand_in_notification_service.hpp"
#include "platform/standins/stand_in_options.hpp"
#include "platform/standins/stand_in_os_bridge.hpp"
#include "support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using platform::DateTime;
using platform::DateTimeKind;
using platform::NotificationStatus;

using TempFolder = testing_support::TempDir;

// Only the title and the time vary; the larger icon is the second of the two, icon_1, which the
// reload test relies on.
platform::Notification Note(const std::string& title, DateTime fire) {
    return platform::Notification{title, "Play 💎QUORVEX🎰!", "icon_0", "icon_1", fire};
}

TEST(StandInNotificationService, ScheduleSurvivesARestartAndIsMarkedDeliveredWhenDue) {
    TempFolder dir;
    const auto file = dir.path() / "notifications.tsv";
    platform::ManualClock clock(DateTime(2026, 12, 22, 12, 0, 0, DateTimeKind::Utc));
    const DateTime now = clock.LocalNow();
    {
        // The inner scope ends this service before the file is opened again, so what follows can
        // come only from disk.
        platform::StandInNotificationService service(file, clock);
        platform::NotificationChannel channel;
        channel.id = "default_channel";
        channel.name = "Default Channel";
        service.RegisterNotificationChannel(channel);
        // The title holds a tab, a line break and a backslash on purpose. Entries are stored as
        // lines of fields separated by tabs, so an unescaped title would split its own entry.
        service.SendNotificationWithExplicitId(Note("⏰Soon\tor\nlater \\ maybe", now.AddSeconds(90)),
                                               "default_channel", 101);
        service.SendNotificationWithExplicitId(Note("🌟Later", now.AddDays(3)), "default_channel", 203);
        // Scheduled and then cancelled, so that the reload also proves a cancellation reaches the
        // file: two entries are left, and 999 is unknown.
        service.SendNotificationWithExplicitId(Note("gone", now.AddDays(1)), "default_channel", 999);
        service.CancelNotification(999);
    }

    platform::StandInNotificationService reloaded(file, clock);
    ASSERT_EQ(reloaded.entries().size(), 2u);
    const auto& soon = reloaded.entries().at(101);
    EXPECT_EQ(soon.notification.title, "⏰Soon\tor\nlater \\ maybe");
    EXPECT_EQ(soon.notification.fireTime, now.AddSeconds(90));
    EXPECT_EQ(soon.notification.largeIcon, "icon_1");
    EXPECT_EQ(soon.channelId, "default_channel");
    EXPECT_EQ(reloaded.CheckScheduledNotificationStatus(101), NotificationStatus::Scheduled);
    EXPECT_EQ(reloaded.CheckScheduledNotificationStatus(999), NotificationStatus::Unknown);

    // The clock lands exactly on the fire time of 101, which already counts as due; 203 is still
    // almost three days away.
    clock.Advance(platform::TimeSpan::FromSeconds(90));
    EXPECT_EQ(reloaded.CheckScheduledNotificationStatus(101), NotificationStatus::Delivered);
    EXPECT_EQ(reloaded.CheckScheduledNotificationStatus(203), NotificationStatus::Scheduled);
    platform::StandInNotificationService again(file, clock);
    // The stored field is read directly, without a status query on this new service.
    EXPECT_EQ(again.entries().at(101).status, NotificationStatus::Delivered) << "delivery is stored too";

    // People read the file through the description: one line per entry, soonest first.
    const std::string text = platform::StandInNotificationService::DescribeFile(file);
    // Noon plus 90 seconds is 12:01:30, and three days after 22 December is the 25th. The entries
    // are searched with their ids and states, so the comparison of positions below proves the
    // order.
    const auto first = text.find("101\tdelivered\t2026-12-22T12:01:30");
    const auto second = text.find("203\tscheduled\t2026-12-25T12:00:00");
    EXPECT_NE(first, std::string::npos) << text;
    EXPECT_NE(second, std::string::npos) << text;
    EXPECT_LT(first, second);
}

TEST(StandInNotificationService, DamagedLinesAreSkipped) {
    TempFolder dir;
    const auto file = dir.path() / "notifications.tsv";
    // The first line has words where numbers belong, the second has no fields, and the third is
    // well formed with its fourth field empty. The good line comes last, so reading has to carry
    // on past the damaged ones.
    std::ofstream(file) << "notification\tnot-a-number\tscheduled\tx\ty\tc\tt\tm\ts\tl\n"
                        << "garbage\n"
                        << "notification\t7\tscheduled\t\t630000000000000000\tc\tt\tm\ts\tl\n";
    platform::ManualClock clock(DateTime(2026, 1, 1, 0, 0, 0, DateTimeKind::Utc));
    platform::StandInNotificationService service(file, clock);
    ASSERT_EQ(service.entries().size(), 1u);
    EXPECT_EQ(service.entries().begin()->first, 7);
}

TEST(StandInNotificationService, PermissionAsConfigured) {
    TempFolder dir;
    platform::ManualClock clock(DateTime(2026, 1, 1, 0, 0, 0, DateTimeKind::Utc));
    // The answer is fixed by the constructor's last argument, and a permission request carries its
    // final status at once, with no prompt to wait for.
    for (bool granted : {true, false}) {
        platform::StandInNotificationService service(dir.path() / "n.tsv", clock, granted);
        EXPECT_EQ(service.HasUserAuthorizedPermission(platform::POST_NOTIFICATIONS_PERMISSION), granted);
        EXPECT_EQ(service.CreatePermissionRequest()->Status(),
                  granted ? platform::PermissionStatus::Allowed : platform::PermissionStatus::Denied);
    }
}

TEST(StandInGamesService, KeepsSignInBestScoreAndAchievementsAcrossRestarts) {
    TempFolder dir;
    const auto file = dir.path() / "games.txt";
    {
        // This service neither signs in silently nor lets a manual sign-in succeed, so both
        // attempts below report Canceled, in the order they were made.
        platform::StandInGamesService service(file, /*silentSignIn=*/false, platform::SignInStatus::Canceled);
        std::vector<platform::SignInStatus> results;
        service.Authenticate([&](platform::SignInStatus s) { results.push_back(s); });
        EXPECT_FALSE(service.IsAuthenticated());
        EXPECT_EQ(service.Connection(), platform::GamesConnection::SignedOut);
        // Starts as true, so the check passes only if the callback really ran with false: a score
        // is refused while signed out.
        bool reported = true;
        service.ReportScore(500, "board", [&](bool ok) { reported = ok; });
        EXPECT_FALSE(reported);
        service.ManuallyAuthenticate([&](platform::SignInStatus s) { results.push_back(s); });
        EXPECT_EQ(results, (std::vector{platform::SignInStatus::Canceled, platform::SignInStatus::Canceled}));
    }
    {
        platform::StandInGamesService service(file, false, platform::SignInStatus::Success);
        // A null callback is accepted here and in the reports below; the outcome is read from the
        // service instead.
        service.ManuallyAuthenticate(nullptr);
        ASSERT_TRUE(service.IsAuthenticated());
        service.ReportScore(1200, "board", nullptr);
        service.ReportScore(900, "board", nullptr);  // a lower total never replaces the best
        service.ReportProgress("seven", 100.0, nullptr);
        // Starts as a failure, so only a callback that reports success can make the check below
        // pass.
        qv::Status named = qv::Fail("not called");
        service.SetDisplayName("Ann Lee", [&](qv::Status s) { named = s; });
        EXPECT_TRUE(named) << named.error();
    }
    // Silent sign-in is still off, so Authenticate can succeed only through the sign-in stored by
    // the service before.
    platform::StandInGamesService service(file, false);
    service.Authenticate(nullptr);
    EXPECT_TRUE(service.IsAuthenticated()) << "a sign-in is remembered";
    EXPECT_EQ(service.Connection(), platform::GamesConnection::Local);
    EXPECT_EQ(service.BestScore("board"), 1200);
    EXPECT_EQ(service.Progress("seven"), 100.0);
    EXPECT_EQ(service.DisplayName(), "Ann Lee");
}

// The stand-in's board is a board of one: the player at rank 1 under their name, with the total of all
// time, of the week since Monday 00:00 UTC and of the day since 00:00 UTC; its achievements carry the
// time of their unlock and a share of 1 (the one player has it) or 0.
TEST(StandInGamesService, BoardOfOneByPeriodAndDatedAchievements) {
    TempFolder dir;
    // Wednesday 2027-01-06 10:00 UTC.
    platform::ManualClock clock(DateTime(2027, 1, 6, 10, 0, 0, DateTimeKind::Utc));
    // The service is given the clock's address, so the clock is declared first and outlives it.
    platform::StandInGamesService service(dir.path() / "games.txt", true, platform::SignInStatus::Success,
                                          &clock);
    service.Authenticate(nullptr);
    // Loads a board and returns it by value. The optional tells a callback that never ran from a
    // board that is empty; on failure an empty board is returned, so the test can go on. The
    // assertion inside the callback leaves only the callback.
    auto board = [&](platform::BoardSpan span) {
        std::optional<platform::Board> loaded;
        service.LoadBoard("board", span, [&](qv::Result<platform::Board> b) {
            ASSERT_TRUE(b) << b.error();
            loaded = *b;
        });
        EXPECT_TRUE(loaded);
        return loaded.value_or(platform::Board{});
    };
    // An empty board reads as 0, so the checks after a period ends hold whether the board has no
    // entry or a zero one.
    auto score = [&](platform::BoardSpan span) {
        const platform::Board b = board(span);
        return b.top.empty() ? 0 : b.top.front().score;
    };
    EXPECT_TRUE(board(platform::BoardSpan::AllTime).top.empty());
    EXPECT_FALSE(board(platform::BoardSpan::AllTime).playerRanked);

    // Reports carry the running total, not a single win. A period's score is the total now less
    // the total when the period began, and this first one counts from 0.
    service.ReportScore(100, "board", nullptr);  // the week's and the day's first
    // Wednesday 10:00 plus 20 hours is Thursday 06:00, past midnight but within the same week. The
    // day therefore starts from 100 and shows 250 - 100 = 150, while the week shows all 250.
    clock.Advance(platform::TimeSpan::FromHours(20));  // Thursday
    service.ReportScore(250, "board", nullptr);
    const platform::Board all = board(platform::BoardSpan::AllTime);
    ASSERT_EQ(all.top.size(), 1u);
    EXPECT_EQ(all.top.front().rank, 1);
    EXPECT_EQ(all.top.front().name, "You");
    EXPECT_TRUE(all.top.front().isPlayer);
    EXPECT_TRUE(all.playerRanked);
    EXPECT_EQ(score(platform::BoardSpan::AllTime), 250);
    EXPECT_EQ(score(platform::BoardSpan::Week), 250);
    EXPECT_EQ(score(platform::BoardSpan::Today), 150);  // Thursday's win alone

    // Thursday 06:00 plus four days is Monday 06:00, after the week's start at 00:00. Both periods
    // now begin from 250, so a total of 300 gives the week 50.
    clock.Advance(platform::TimeSpan::FromDays(4));  // the next Monday: a new week, a new day
    EXPECT_EQ(score(platform::BoardSpan::Week), 0);
    EXPECT_EQ(score(platform::BoardSpan::Today), 0);
    service.ReportScore(300, "board", nullptr);
    EXPECT_EQ(score(platform::BoardSpan::Week), 50);
    EXPECT_EQ(score(platform::BoardSpan::AllTime), 300);

    // Progress of 100 unlocks an achievement; 50 only lists it as still locked, with a share of 0.
    service.ReportProgress("seven", 100.0, nullptr);
    service.ReportProgress("bar", 50.0, nullptr);
    std::vector<platform::AchievementInfo> list;
    service.LoadAchievements([&](qv::Result<std::vector<platform::AchievementInfo>> l) { list = l.value(); });
    ASSERT_EQ(list.size(), 2u);
    // Looked up by id, so the test does not depend on the order of the list.
    const auto seven = std::find_if(list.begin(), list.end(), [](const auto& a) { return a.id == "seven"; });
    ASSERT_NE(seven, list.end());
    EXPECT_TRUE(seven->unlocked);
    EXPECT_EQ(seven->share, 1.0);
    // Seconds since 1970, taken from the clock that was moved by hand, so the value is exact.
    EXPECT_EQ(seven->unlockedAt, 1'799'647'200);  // 2027-01-11 06:00 UTC
    const auto bar = std::find_if(list.begin(), list.end(), [](const auto& a) { return a.id == "bar"; });
    EXPECT_FALSE(bar->unlocked);
    EXPECT_EQ(bar->share, 0.0);
}

// A name is checked by the service too; a refused one changes nothing. A transfer needs a server.
TEST(StandInGamesService, RefusesBadNamesAndTransfersInWords) {
    TempFolder dir;
    platform::StandInGamesService service(dir.path() / "games.txt");
    service.Authenticate(nullptr);
    // In turn: markup, two letters only, a line break, a space in front, a double space, and 17
    // characters. One service takes them all, and its name must still be empty after each.
    for (const char* bad :
         {"<color=#ff0000ff>x", "ab", "line\nbreak", " lead", "a  b", "seventeen letters"}) {
        SCOPED_TRACE(bad);
        qv::Status named;
        service.SetDisplayName(bad, [&](qv::Status s) { named = s; });
        EXPECT_FALSE(named);
        EXPECT_FALSE(named.error().empty());
        EXPECT_EQ(service.DisplayName(), "");
    }
    std::string refused;
    // Should a code ever be made, refused is left empty and the search below fails.
    service.MakeTransferCode([&](qv::Result<std::string> code) { refused = code ? "" : code.error(); });
    EXPECT_NE(refused.find("no games server"), std::string::npos) << refused;
}

// The notifications button's failure: the first bridge call fails and reaches the caller.
TEST(StandInOsBridge, FailsOnTheFirstCall) {
    platform::StandInOsBridge bridge;
    EXPECT_FALSE(bridge.FindClass("any"));
    // The function looks up the main activity's class first, and the bridge finds no class of any
    // name. The error comes back unchanged, with the class name at its end.
    const qv::Status opened = Utilities::OpenNotificationSettings(bridge);
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error(), "no activity on the desktop: class " + Utilities::mainActivityClassName);
}

// What it opened is logged, so a player or tester sees where a store or web button went.
TEST(DesktopAddressOpener, StartsTheHandlerOnlyForAllowedAddresses) {
    std::vector<std::string> logged;
    // The sink writes into a local vector, so the previous sink is put back before that vector
    // goes out of scope, and before the checks that may report a failure.
    auto previous =
        engine::SetLogSink([&logged](engine::LogLevel, const std::string& m) { logged.push_back(m); });
    // The Unix program true ignores its arguments and succeeds, so a start can be tested without
    // opening anything.
    platform::DesktopAddressOpener opener("true");
    // The space in the address is encoded as %20 before it is passed on, recorded and logged.
    EXPECT_TRUE(opener.OpenURL("market://search?q=pub:Morvane Interactive"));
    EXPECT_FALSE(opener.OpenURL("file:///etc/passwd"));
    // An https address is refused too when it carries text like this, with spaces, a semicolon and
    // a line break.
    EXPECT_FALSE(opener.OpenURL("https://host/;rm -rf ~\n"));
    engine::SetLogSink(std::move(previous));
    // The list holds exactly one address: refused ones are not recorded as opened.
    EXPECT_EQ(opener.opened(), std::vector<std::string>{"market://search?q=pub:Morvane%20Interactive"});
    EXPECT_NE(std::find(logged.begin(), logged.end(),
                        "Opened market://search?q=pub:Morvane%20Interactive with true"),
              logged.end());

    // A handler that cannot be found makes OpenURL return false, even for an address that is
    // allowed.
    platform::DesktopAddressOpener missing("qv-no-such-handler-program");
    EXPECT_FALSE(missing.OpenURL("https://example.com/"));
}

}  // namespace

namespace {

TEST(StandInOptions, StandInSettings) {
    // One object takes all the settings in turn, so each must change its own field and leave the
    // others as they were.
    platform::StandInOptions o;
    for (const char* s :
         {"ads=no-fill", "consent=required", "privacy-options=required", "notifications=denied",
          "games=signed-out", "ad-seconds=2.5", "video=init-fails", "adapters=not-ready"})
        o.Set(s);
    EXPECT_FALSE(o.adsFill);
    EXPECT_TRUE(o.consentRequired);
    EXPECT_TRUE(o.privacyOptionsRequired);
    EXPECT_FALSE(o.notificationsAllowed);
    EXPECT_FALSE(o.gamesSignIn);
    // 2.5 has an exact binary form, so comparing for equality is sound.
    EXPECT_EQ(o.adSeconds, 2.5f);
    EXPECT_TRUE(o.videoInitFails);
    EXPECT_FALSE(o.adaptersReady);

    // Each refusal says what would have been taken.
    const std::pair<const char*, const char*> refused[] = {
        {"ads", "the keys: ads, consent, privacy-options"},
        {"ads=maybe", "ads takes fill, no-fill or show-fails, not 'maybe'"},
        {"ads=", "ads takes fill, no-fill or show-fails, not ''"},
        {"ads=fill|no-fill", "ads takes fill, no-fill or show-fails"},
        {"consent=yes", "consent takes given, required, error or denied"},
        {"colour=blue",
         "unknown stand-in setting colour (the keys: ads, consent, privacy-options, adapters, "
         "video, notifications, games, ad-seconds, banner-delay)"},
        {"ad-seconds=-1", "ad-seconds needs a number of seconds from 0 to 600"},
        {"ad-seconds=5s", "ad-seconds needs a number of seconds from 0 to 600"},
        {"banner-delay=x", "banner-delay needs a number of seconds from 0 to 600"},
    };
    // Set must throw invalid_argument for each of these; returning normally is recorded as a
    // failure, and the loop goes on. A value has to match one whole choice, so "fill|no-fill" is
    // refused although both words are valid. A number must be the whole value, so "5s" is not read
    // as 5.
    for (const auto& [setting, said] : refused) {
        try {
            o.Set(setting);
            ADD_FAILURE() << setting << " was taken";
        } catch (const std::invalid_argument& e) {
            // Only a part of the message is compared, so the text around it is free to differ.
            EXPECT_NE(std::string(e.what()).find(said), std::string::npos) << setting << ": " << e.what();
        }
    }
}

}  // namespace
