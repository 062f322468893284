// The seven achievements, the game's own screen: one a win type, each locked or unlocked with the
// local date it was unlocked, and its rarity, the share of players who have it.
#include <cstdio>

#include "engine/engine.hpp"
#include "engine/readable.hpp"
#include "game/Game.hpp"
#include "game/GamesScreenParts.hpp"
#include "game/UiHelpers.hpp"
#include "game/rules/WinType.hpp"
#include "platform/clock.hpp"
#include "platform/culture.hpp"
#include "platform/services.hpp"

using namespace ui;

namespace {

// The popup's own size. The row images take their width from it, 600 - 40 = 560, so a narrower
// panel narrows the rows, but the text columns inside a row are fixed numbers and have to be
// changed by hand.
constexpr engine::Vector2 PANEL{600, 900};
constexpr float ROW = 92;
// The seven rows step down from here by ROW: 250, 158, 66, -26, -118, -210, -302. The words stand
// at 320, just above the first row, so moving this up runs into them.
constexpr float FIRST_ROW = 250;
constexpr engine::Color WORDS{0.85f, 0.9f, 1, 1};
constexpr engine::Color WARNING{1, 0.85f, 0.3f, 1};
constexpr engine::Color UNLOCKED_ROW{0.1f, 0.55f, 0.15f, 0.55f};
constexpr engine::Color LOCKED_TEXT{0.72f, 0.72f, 0.78f, 1};
constexpr engine::Color GOLD{1, 0.85f, 0.3f, 1};
// Ticks from the start of year 1, where DateTime counts from, to 1 January 1970, where Unix
// seconds count from.
constexpr std::int64_t UNIX_EPOCH_TICKS = 621'355'968'000'000'000;

// Raises ASCII letters alone and needs no locale; other bytes, such as those of a UTF-8 letter,
// pass unchanged.
std::string Upper(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

}  // namespace

// Builds an empty popup, draws it in its loading state, then asks the service. The answer comes to
// OnAchievements, which changes the view and has FillAchievementRows draw it again.
void Game::ShowAchievements() {
    auto& eng = engine();
    auto& parts = *_gamesParts;
    // Opening the screen while it is open replaces it, so the old popup goes before the new one is
    // built.
    if (auto* open = parts.achievements.Get()) eng.DestroyImmediate(*open);
    const PopupFrame frame = BuildPopupFrame(*this, *gameView, "achievements", PANEL);
    parts.achievements = frame.backdrop.handle();
    AddCloseAndTitle(frame, "AchievementsClose", "ACHIEVEMENTS");
    parts.achievementWords = Place(Outlined(CreateLabel(eng, "AchievementsWords", COMMON_FONT, "", 20, WORDS,
                                                        {540, 56}, MIDDLE_CENTER, 0.9f),
                                            OUTLINE),
                                   frame.panel, {0, 320})
                                 .handle();
    auto& rows = Place(eng.CreateElement("AchievementRows"), frame.panel, {0, 0});
    // One achievement a row, read as one line: its two lines of labels are for the eye.
    rows.AddComponent<engine::Readable>(engine::Readable::Role::Table, "Achievements").headRow = false;
    parts.achievementRows = rows.handle();
    KeepFingerSized(frame.panel);

    // The reset also empties the list of an earlier opening, so no old rows stand under the
    // loading words.
    AchievementsView& view = _gamesView.achievements;
    view = {};
    view.state = "loading";
    view.words = "Loading the achievements...";
    FillAchievementRows();
    // Numbers this request so that a late answer to an earlier opening can be told apart. Open,
    // close and open again gives requests 1 and 2; answer 1 then finds 2 here and is dropped,
    // though a popup is open.
    const int request = ++parts.achievementsRequest;
    // With no service the same handler runs at once with a failure, so the popup leaves its
    // loading state by the usual path, as "error".
    if (!_services.games)
        return OnAchievements(request, qv::Fail("There is no games service on this device."));
    _services.games->LoadAchievements(
        parts.alive.Guard([this, request](qv::Result<std::vector<platform::AchievementInfo>> list) {
            OnAchievements(request, std::move(list));
        }));
}

// Turns the service's answer into the view's state, words and list, then redraws. The drawing
// reads nothing but the view.
void Game::OnAchievements(int request, qv::Result<std::vector<platform::AchievementInfo>> list) {
    auto& parts = *_gamesParts;
    if (request != parts.achievementsRequest || !parts.achievements.Get()) return;
    AchievementsView& view = _gamesView.achievements;
    const auto connection =
        _services.games ? _services.games->Connection() : platform::GamesConnection::Local;
    // The list was emptied when the popup opened, so a failure shows its words without rows.
    if (!list) {
        const bool offline = connection == platform::GamesConnection::Offline;
        view.state = offline ? "offline" : "error";
        view.words = offline ? "Offline: the achievements cannot be reached now. Your play is kept and sent "
                               "once the network is back."
                             : "The achievements could not be loaded. " + list.error();
        FillAchievementRows();
        return;
    }
    // What to add to UTC to get the local time; two hours ahead of UTC gives plus two hours. Read
    // once, so all the dates use the same offset.
    const platform::TimeSpan localOffset = _services.clock->LocalNow() - UtcNow();
    // Win types count from 1 and the ids from 0, so type 1 pairs WIN_TYPES[1] with
    // achievementID[0]. The rows keep this order whatever order the service answers in, and an id
    // it leaves out still gets a row with the view's defaults.
    for (int type = 1; type <= 7; ++type) {
        AchievementView a;
        a.id = achievementID[type - 1];
        a.title = Upper(rules::WIN_TYPES[type].name);
        for (const auto& info : *list) {
            if (info.id != a.id) continue;
            a.unlocked = info.unlocked;
            a.share = info.share;
            // An unlock time of 0 means the date is not known, and the row then says just that it
            // is unlocked. Otherwise Unix seconds become local ticks: 1,700,000,000 is 2023-11-14
            // 22:13:20 UTC, which two hours ahead is already the next day, "2023-11-15".
            if (info.unlocked && info.unlockedAt > 0) {
                const platform::DateTime local(UNIX_EPOCH_TICKS +
                                                   info.unlockedAt * platform::TimeSpan::TICKS_PER_SECOND +
                                                   localOffset.Ticks(),
                                               platform::DateTimeKind::Local);
                char date[16];
                std::snprintf(date, sizeof date, "%04d-%02d-%02d", local.Year(), local.Month(), local.Day());
                a.date = date;
            }
        }
        view.achievements.push_back(a);
    }
    // A list can arrive while offline. It is shown in full, but with a state that colours the
    // words as a warning. Local play counts as "ready", with a note.
    const bool offline = connection == platform::GamesConnection::Offline;
    view.state = offline ? "offline" : "ready";
    view.words = offline ? "Offline: these are the achievements as they last came."
                 : connection == platform::GamesConnection::Local ? "Kept on this device only."
                                                                  : "";
    FillAchievementRows();
}

// Draws the words and rows afresh from the view, and is called for the loading state, a failure
// and a list alike. The handles are checked because the elements may be gone.
void Game::FillAchievementRows() {
    auto& parts = *_gamesParts;
    const AchievementsView& view = _gamesView.achievements;
    if (auto* words = parts.achievementWords.Get(); words && words->text()) {
        words->text()->text = view.words;
        words->text()->color = view.state == "ready" || view.state == "loading" ? WORDS : WARNING;
    }
    engine::Element* rows = parts.achievementRows.Get();
    if (!rows) return;
    // The children are copied out first, because destroying one while walking children() could
    // change the list under the loop.
    std::vector<engine::Element*> old;
    for (const auto& child : rows->children()) old.push_back(child.get());
    for (engine::Element* row : old) engine().DestroyImmediate(*row);
    auto& eng = engine();
    float y = FIRST_ROW;
    for (const AchievementView& a : view.achievements) {
        auto& row = Place(CreateImage(eng, a.unlocked ? "AchievementUnlocked" : "AchievementLocked", "",
                                      {PANEL.x - 40, ROW - 6}, a.unlocked ? UNLOCKED_ROW : ROW_SHADE, SLICED),
                          *rows, {0, y});
        // Puts one outlined label in this row: the column gives the middle and width, dy the
        // height from the row's middle. The two columns used below span -270 to 150 and 160 to
        // 270, so title and share do not overlap.
        auto label = [&](const std::string& text, int size, engine::Color color, Column at, float dy,
                         int anchor) {
            Place(Outlined(CreateLabel(eng, "", COMMON_FONT, text, size, color, {at.width, 38}, anchor, 1),
                           OUTLINE),
                  row, {at.x, dy});
        };
        // The share is a fraction of 1, so 0.123 reads "12.3%".
        const std::string share = culture().FormatFixed(100 * a.share, 1) + "%";
        // The spoken line makes the same choices as the labels below: locked, unlocked, or
        // unlocked with a date. Change them together.
        row.AddComponent<engine::Readable>(
            engine::Readable::Role::Words,
            a.title + ". " + (a.unlocked ? (a.date.empty() ? "Unlocked" : "Unlocked " + a.date) : "Locked") + ". " +
                share + " of players.");
        label(a.title, 28, a.unlocked ? WHITE : LOCKED_TEXT, {-60, 420}, 18, MIDDLE_LEFT);
        label(a.unlocked ? (a.date.empty() ? "UNLOCKED" : "UNLOCKED " + a.date) : "LOCKED", 20,
              a.unlocked ? GOLD : LOCKED_TEXT, {-60, 420}, -20, MIDDLE_LEFT);
        label(share, 26, a.unlocked ? WHITE : LOCKED_TEXT, {215, 110},
              18, MIDDLE_RIGHT);
        label("OF PLAYERS", 16, LOCKED_TEXT, {215, 110}, -20, MIDDLE_RIGHT);
        y -= ROW;
    }
    LayOutAgain();  // new rows, on a landscape screen, go to their pages
}
