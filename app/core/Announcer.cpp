#include "app/core/Announcer.hpp"

#include <algorithm>
#include <cctype>
#include <utility>

#include "app/core/StateJson.hpp"
#include "engine/engine.hpp"
#include "game/Game.hpp"
#include "platform/culture.hpp"

namespace {

struct PopupWords {
    const char* name;
    const char* words;
};
constexpr PopupWords POPUP_WORDS[] = {
    {"settings", "Settings"},          {"freeCredits", "Free credits"},     {"alert", "Message"},
    {"confirm", "Question"},           {"crossPromotion", "More games"},   {"interstitial", "Advertisement"},
    {"rewarded", "Rewarded video"},     {"video", "Video"},                  {"consent", "Consent form"},
    {"privacyOptions", "Privacy options"}, {"leaderboard", "Leaderboard"},
    {"achievements", "Achievements"},   {"account", "Account"},             {"recall", "Recall"},
};

std::string Spoken(const char* symbol) {
    std::string words = symbol;
    std::replace(words.begin(), words.end(), '-', ' ');
    return words;
}

void OpenPopups(const engine::Element& e, std::set<std::string>& out) {
    if (e.IsDestroyed() || !e.activeSelf()) return;
    for (const auto& [name, words] : POPUP_WORDS)
        if (e.name() == name) out.insert(name);
    for (const auto& child : e.children()) OpenPopups(*child, out);
}

// A dialog's question or message: its longest label outside its buttons.
void LongestLabel(const engine::Element& e, std::string& longest) {
    if (e.IsDestroyed() || !e.activeSelf() || e.button()) return;
    if (e.text() && e.text()->text.size() > longest.size()) longest = e.text()->text;
    for (const auto& child : e.children()) LongestLabel(*child, longest);
}

const engine::Element* FindOpen(const engine::Element& e, const std::string& name) {
    if (e.IsDestroyed() || !e.activeSelf()) return nullptr;
    if (e.name() == name) return &e;
    for (const auto& child : e.children())
        if (const auto* found = FindOpen(*child, name)) return found;
    return nullptr;
}

}  // namespace

Announcer::Announcer(const engine::Engine& engine, const Game& game, const platform::Culture& culture)
    : _engine(engine),
      _game(game),
      _culture(culture) {}

void Announcer::Follow() {
    // The game sets its credit and counts in its first frame: what stands then is no news.
    if (!_started) {
        _started = true;
        _spinCount = _game._spinCount;
        _credit = _game._credit;
    }
    FollowSpin();
    FollowCredit();
    FollowRewards();
    FollowPopups();
    FollowGamesScreens();
}

std::vector<std::string> Announcer::TakePending() {
    return std::exchange(_pending, {});
}

void Announcer::Say(std::string text) {
    _last = text;
    _pending.push_back(std::move(text));
}

std::string Announcer::Credit() const {
    return "Credit " + _culture.FormatGrouped(_game._credit) + ".";
}

std::string Announcer::Symbols(const std::array<int, rules::REEL_COUNT>& rows) const {
    std::string text;
    for (int reel = 0; reel < Game::REEL_COUNT; ++reel)
        text += (reel ? ", " : "") + Spoken(rules::SymbolName(_game._reelItem[reel][rows[reel]]));
    return text;
}

// "No win: blank, seven, blank. Credit 1,230." (the middle row) or
// "Win 1,500. Line 2: seven, seven, seven, pays 1,500. Credit 1,795."
std::string Announcer::SpinResult() const {
    if (_game._win <= 0) return "No win: " + Symbols(rules::PAYLINE[0]) + ". " + Credit();
    std::string text = "Win " + _culture.FormatGrouped(_game._win) + ".";
    for (int line = 0; line < _game._payline; ++line) {
        if (_game._winPayline[line] <= 0) continue;
        text += " Line " + std::to_string(line + 1) + ": " + Symbols(rules::PAYLINE[line]) + ", pays " +
                _culture.FormatGrouped(_game._winPayline[line]) + ".";
    }
    return text + " " + Credit();
}

void Announcer::FollowSpin() {
    if (_game._spinCount != _spinCount) {
        _spinCount = _game._spinCount;
        _awaitingStop = true;
    }
    if (!_awaitingStop) return;
    const bool turning = std::any_of(_game._reelStatus.begin(), _game._reelStatus.end(), [](int s) { return s != 0; });
    if (turning) return;
    _awaitingStop = false;
    _credit = _game._credit;
    Say(SpinResult());
}

// Credit that comes other than from a spin: a reward collected.
void Announcer::FollowCredit() {
    if (_awaitingStop || _game._credit == _credit) return;
    const std::int64_t gained = _game._credit - _credit;
    _credit = _game._credit;
    if (gained > 0) Say(_culture.FormatGrouped(gained) + " free credits collected. " + Credit());
}

void Announcer::FollowRewards() {
    if (_game.isHourly && !_hourly) Say("Hourly free credits ready.");
    if (_game.isDaily && !_daily) Say("Daily free credits ready.");
    _hourly = _game.isHourly;
    _daily = _game.isDaily;
}

void Announcer::FollowPopups() {
    std::set<std::string> open;
    for (const auto& root : _engine.roots()) OpenPopups(*root, open);
    for (const auto& [name, words] : POPUP_WORDS) {
        if (!open.count(name) || _popups.count(name)) continue;
        std::string text = std::string(words) + " opened.";
        if (std::string_view(name) == "alert" || std::string_view(name) == "confirm") {
            std::string message;
            for (const auto& root : _engine.roots())
                if (const auto* popup = FindOpen(*root, name)) LongestLabel(*popup, message);
            if (!message.empty()) text = std::string(words) + ": " + message;
        }
        Say(std::move(text));
    }
    _popups = std::move(open);
}

// The games screens' states and answers as they come: a board loaded, offline or not verified, a name
// refused or kept, a transfer code. Loading is said by the screen's opening.
void Announcer::FollowGamesScreens() {
    const GamesScreensView& view = _game.gamesScreens();
    const bool boardShown = view.leaderboard.open && view.leaderboard.state != "loading";
    const bool achievementsShown = view.achievements.open && view.achievements.state != "loading";
    std::vector<std::string> words = {
        boardShown ? std::string(BoardSpanCaption(view.leaderboard.span)) + ". " + view.leaderboard.words
                   : "",
        achievementsShown ? view.achievements.words : "",
        view.account.open ? view.account.nameWords : "",
        view.account.open ? view.account.transferCode + " " + view.account.transferWords : "",
        view.account.open ? view.account.takeWords : "",
    };
    if (_gamesWords.size() == words.size())
        for (size_t i = 0; i < words.size(); ++i)
            if (words[i] != _gamesWords[i] && words[i].find_first_not_of(' ') != std::string::npos)
                Say(words[i]);
    _gamesWords = std::move(words);
}
