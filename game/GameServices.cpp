// The machine's glue to the phone's services: games-service sign-in, screens and reports; the
// notification channel, permission and schedule; the application's pause and resume.
#include <cstdio>

#include "engine/engine.hpp"
#include "engine/log.hpp"
#include "game/GPGSIds.hpp"
#include "game/Game.hpp"
#include "game/Number.hpp"
#include "game/Reel.hpp"
#include "game/SecurityPlayerPrefs.hpp"
#include "platform/clock.hpp"
#include "platform/games_service.hpp"
#include "platform/notification_service.hpp"
#include "platform/services.hpp"

namespace {

constexpr const char* CHANNEL_ID = "default_channel";
constexpr const char* PLAY = "Play 💎QUORVEX🎰!";
constexpr const char* COME_AND_PLAY = "Come & Play 💎QUORVEX🎰!";

// A message tied to a calendar date. The id is the key under which the service finds a
// notification again, so ids must differ across both tables; a shared id would let one entry
// replace the other.
struct DatedEntry {
    int id;
    const char* fireDate;
    const char* title;
};

// A message tied to the time since the player left. The delay counts in seconds from the moment
// SendNotifications runs.
struct DelayedEntry {
    int id;
    int delaySecond;
    const char* title;
    const char* message;
};

// A date starting with "xxxx" recurs: SendNotification puts in the year. Holidays that move from
// year to year need a full date and an id of their own for each year, and such an entry does
// nothing more once its date has passed.
constexpr DatedEntry DATED_ENTRIES[] = {
    {1001, "xxxx-01-01", "🌟Happy New Year🎉!"},
    {1002, "xxxx-02-14", "🌟Happy Valentine's Day💝!"},
    {1003, "xxxx-03-17", "🌟Happy St. Patrick's Day🍀!"},
    {1004, "xxxx-07-04", "🌟Happy the 4th of July🎉!"},
    {1005, "xxxx-10-31", "🌟Happy Halloween🎃!"},
    {1006, "xxxx-12-24", "🌟Marry Christmas🎄!"},
    {2405, "2024-11-28", "🌟Happy Thanksgiving🎁!"},
    {2501, "2025-01-29", "🌟Happy Lunar New Year!"},
    {2502, "2025-04-20", "🌟Happy Easter🐣!"},
    {2503, "2025-05-11", "🌟Happy Mother's Day💐!"},
    {2504, "2025-06-15", "🌟Happy Father's Day👔!"},
    {2505, "2025-11-27", "🌟Happy Thanksgiving🎁!"},
    {2601, "2026-02-17", "🌟Happy Lunar New Year!"},
    {2602, "2026-04-05", "🌟Happy Easter🐣!"},
    {2603, "2026-05-10", "🌟Happy Mother's Day💐!"},
    {2604, "2026-06-21", "🌟Happy Father's Day👔!"},
    {2605, "2026-11-26", "🌟Happy Thanksgiving🎁!"},
};

// 259200 seconds are 3 days and 7776000 are 90. Each pause counts the delays afresh, so a player
// who comes back within three days pushes the whole series back at the next pause.
constexpr DelayedEntry DELAYED_ENTRIES[] = {
    {203, 259200, "💸Time for a BIG WIN!", PLAY},
    {205, 432000, "🎲Feeling lucky?", COME_AND_PLAY},
    {207, 604800, "💰FREE CREDITS are ready!", COME_AND_PLAY},
    {215, 1296000, "🍀Lucky Today?!", COME_AND_PLAY},
    {301, 2592000, "🎰ALL REELS are ready to SPIN!", PLAY},
    {302, 5184000, "🍒Time to SPIN for a BIG WIN!", PLAY},
    {303, 7776000, "7️⃣7️⃣7️⃣WIN Triple Sevens NOW!", PLAY},
};

// "yyyy-MM-dd" as a local date at midnight.
std::optional<platform::DateTime> ParseDate(const std::string& text) {
    int y = 0, m = 0, d = 0;
    char tail = 0;
    // The trailing %c converts only if something follows the day, which makes the count 4. Exactly
    // 3 therefore means three numbers and nothing after them: "2025-04-20x" is refused.
    if (std::sscanf(text.c_str(), "%4d-%2d-%2d%c", &y, &m, &d, &tail) != 3) return std::nullopt;
    // The month is checked before DaysInMonth is asked about it. A day the month lacks, such as
    // 2025-02-29, is refused here and never reaches the DateTime.
    if (y < 1 || m < 1 || m > 12 || d < 1 || d > platform::DateTime::DaysInMonth(y, m)) return std::nullopt;
    return platform::DateTime(y, m, d, 0, 0, 0, platform::DateTimeKind::Local);
}

}  // namespace

// --- Games service ---------------------------------------------------------------------------------

void Game::SignIn() {
    if (!_services.games) return;
    // The handler is set before Authenticate, so progress replaced in the course of signing in
    // already finds it.
    _services.games->OnProgressReplaced([this] { ReloadProgress(); });
    _services.games->Authenticate([this](platform::SignInStatus status) {
        OnSignIn(status == platform::SignInStatus::Success ? 0 : 1);
    });
}

void Game::OnSignIn(int status) {
    // Only a success is written. A failed sign-in leaves the stored value as it was, so "True"
    // from an earlier start stays.
    if (status == 0) SecurityPlayerPrefs::SetString("Authenticated", "True");
}

// Signed in, the screen opens at once; signed out, the account screen signs in first and opens it after.
// The screens are the game's own, drawn from what the service loads.
void Game::ShowGamesScreen(GamesScreen screen) {
    PlaySound(buttonSound, 0, 1);
    auto* games = _services.games;
    if (!games) return;
    // Captures by value, because ShowAccount may run it long after this method has returned.
    auto show = [this, screen] {
        if (screen == GamesScreen::Leaderboard)
            ShowLeaderboard();
        else
            ShowAchievements();
    };
    if (games->IsAuthenticated()) return show();
    ShowAccount(show);
}

void Game::OnLeaderBoard() {
    ShowGamesScreen(GamesScreen::Leaderboard);
}

void Game::OnAchievement() {
    ShowGamesScreen(GamesScreen::Achievements);
}

// The score sent is the running total, while _win only decides whether there is anything new to
// report. A spin without a win, or a signed-out player, sends nothing.
void Game::ReportWin(std::int64_t totalWinnings) {
    auto* games = _services.games;
    if (_win <= 0 || !games || !games->IsAuthenticated()) return;
    games->ReportScore(totalWinnings, GPGSIds::leaderboard_total_winnings, [](bool) {});
    // Win types count from 1 and the achievement table from 0, so type 7 reports achievementID[6].
    // The range check keeps other values out of the table. A type won on two lines is reported
    // twice, each time as fully reached.
    for (int type : _winType)
        if (type >= 1 && type <= 7) games->ReportProgress(achievementID[type - 1], 100.0, [](bool) {});
}

void Game::RecordPlay(const platform::PlayEvent& event) {
    // Unlike ReportWin, this does not ask whether the player is signed in; the event goes to the
    // service either way.
    if (_services.games) _services.games->RecordPlay(event);
}

// A tick is 100 nanoseconds, so 10000 make a millisecond. The tick count at the start of 1970 is
// taken off first, and the division drops the rest: 25000 ticks after that moment give 2.
std::int64_t Game::UnixMillisecondsNow() const {
    constexpr std::int64_t UNIX_EPOCH_TICKS = 621355968000000000LL;
    return (UtcNow().Ticks() - UNIX_EPOCH_TICKS) / 10000;
}

void Game::ReloadProgress() {
    engine::Log("Going on from the progress of the account taken from another device");
    // The store holds the account's spins whole (a spin it shows under way is completed at the next
    // start, as after a crash); this device's own booked spin is not in it any more.
    _bookedSpin.reset();
    // Must follow the reset above: BookedCredit adds _win for as long as a spin is booked, so a
    // reward collected later would store this device's win on top of the account's credit. The
    // displays below read what this call has loaded.
    LoadState();
    if (creditNumber_main) creditNumber_main->SetNumber(_credit);
    if (creditNumber_free) creditNumber_free->SetNumber(_credit);
    if (winNumber) winNumber->SetNumber(0);
    // The bet display shows the number of lines, not _bet, just as the bet buttons write it.
    if (betNumber) betNumber->text = std::to_string(_payline);
    FillRecallRows();
    // The reels show the account's last spin at once, not this device's until the next spin.
    for (std::size_t r = 0; r < reels.size(); ++r)
        if (reels[r]) reels[r]->ShowAt(_reelIndex[r]);
}

void Game::TellIfAccountMoved() {
    auto* games = _services.games;
    if (_toldAccountMoved || !games || games->Connection() != platform::GamesConnection::MovedAway) return;
    // Set before the alert opens, so however often this is called the player is told once.
    _toldAccountMoved = true;
    ShowAlert(gameView, "ACCOUNT MOVED",
              "Your games account now plays on another device. Your progress here stays on this device; "
              "its spins no longer count on the leaderboard.",
              "OK", nullptr);
}

// --- Notifications ---------------------------------------------------------------------------------

void Game::RegisterNotificationChannel() {
    if (!_services.notifications) return;
    platform::NotificationChannel channel;
    // ScheduleNotification posts to this same id. Android drops notifications for a channel that
    // was not registered, so this has to run before the first one is due.
    channel.id = CHANNEL_ID;
    channel.name = "Default Channel";
    channel.description = "Generic notifications";
    channel.importance = platform::Importance::Default;
    _services.notifications->RegisterNotificationChannel(channel);
}

engine::Routine Game::RequestNotificationPermission() {
    if (!_services.notifications) co_return;
    auto request = _services.notifications->CreatePermissionRequest();
    // Looks again once a frame until the player has answered. Without a request object the routine
    // ends at once. The answer is not used here; the options popup asks the service itself.
    while (request && request->Status() == platform::PermissionStatus::RequestPending)
        co_await engine::NextFrame{};
}

// Runs at every pause. Nothing piles up, because each entry keeps its id and a notification still
// waiting is updated in place.
void Game::SendNotifications() {
    for (const auto& entry : DATED_ENTRIES)
        SendNotification(entry.id, std::string(entry.fireDate), entry.title, PLAY);
    for (const auto& entry : DELAYED_ENTRIES)
        SendNotification(entry.id, entry.delaySecond, entry.title, entry.message);
    const platform::DateTime now = UtcNow();
    if (!isHourly) RemindOfReward(HOURLY, now);
    if (!isDaily) RemindOfReward(DAILY, now);
}

void Game::SendNotification(int id, const std::string& fireDate, const std::string& title,
                            const std::string& message) {
    auto* service = _services.notifications;
    if (!service) return;
    // Read before the cancel and passed on as read. A delivered notification is removed first and
    // its id then used for a new one; this happens even if the date turns out to have passed.
    const auto status = service->CheckScheduledNotificationStatus(id);
    if (status == platform::NotificationStatus::Delivered) service->CancelNotification(id);

    const platform::DateTime today = _services.clock->LocalNow();
    std::string date = fireDate;
    const auto yearless = date.find("xxxx");
    if (yearless != std::string::npos) {
        char year[8];
        std::snprintf(year, sizeof year, "%04d", today.Year());
        date.replace(yearless, 4, year);
    }
    const auto day = ParseDate(date);
    if (!day) return;
    // The time of day is drawn anew at each call, from noon into the evening, so a waiting
    // notification may move within its day but not to another.
    platform::DateTime fireTime = day->AddHours(engine().random.Range(12, 20));
    fireTime = fireTime.AddMinutes(engine().random.Range(0, 59));
    if (yearless != std::string::npos) {
        // Only the day of the year is compared. On 18 March the 17 March entry lies behind and
        // moves to next year; on 1 March it stays in this one.
        if (fireTime.DayOfYear() < today.DayOfYear()) fireTime = fireTime.AddYears(1);
    } else if (fireTime < today) {
        // A full date happens once, so it is dropped when past instead of being moved on a year.
        return;
    }
    ScheduleNotification(id, status, title, message, fireTime);
}

void Game::SendNotification(int id, std::int64_t delaySecond, const std::string& title,
                            const std::string& message) {
    auto* service = _services.notifications;
    // A delay below one second would not lie ahead. It returns before the status is touched, so
    // whatever stands under that id stays.
    if (!service || delaySecond < 1) return;
    const auto status = service->CheckScheduledNotificationStatus(id);
    if (status == platform::NotificationStatus::Delivered) service->CancelNotification(id);
    const platform::DateTime fireTime =
        _services.clock->LocalNow().AddSeconds(static_cast<double>(delaySecond));
    ScheduleNotification(id, status, title, message, fireTime);
}

// Both callers have checked that the service exists; this method relies on it. The status must be
// the one read before any cancel: Scheduled updates the waiting notification, anything else sends
// a new one under the same id.
void Game::ScheduleNotification(int id, platform::NotificationStatus status, const std::string& title,
                                const std::string& message, platform::DateTime fireTime) {
    platform::Notification notification;
    notification.title = title;
    notification.text = message;
    notification.smallIcon = "icon_0";
    notification.largeIcon = "icon_1";
    notification.fireTime = fireTime;
    if (status == platform::NotificationStatus::Scheduled)
        _services.notifications->UpdateScheduledNotification(id, notification, CHANNEL_ID);
    else
        _services.notifications->SendNotificationWithExplicitId(notification, CHANNEL_ID, id);
}

// --- Application lifecycle -------------------------------------------------------------------------

void Game::OnApplicationPause(bool paused) {
    // Leaving is the moment to schedule, since the delays are meant to run from the player's last
    // visit.
    if (paused)
        SendNotifications();
    else
        OnResume();
}
