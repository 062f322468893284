#include "app/core/Announcer.hpp"

#include <algorithm>
#include <utility>

#include "app/core/Popups.hpp"
#include "app/core/SpokenText.hpp"
#include "engine/engine.hpp"
#include "game/Game.hpp"
#include "platform/culture.hpp"

namespace {

std::string Spoken(const char* symbol) {
    std::string words = symbol;
    std::replace(words.begin(), words.end(), '-', ' ');
    return words;
}

// A dialog's question or message: its longest label outside its buttons.
void LongestLabel(const engine::Element& e, std::string& longest) {
    // Stopping at a button also leaves out the caption beneath it. Length is counted in bytes, and
    // on a tie the label found first stays.
    if (e.IsDestroyed() || !e.activeSelf() || e.button()) return;
    if (e.text() && e.text()->text.size() > longest.size()) longest = e.text()->text;
    for (const auto& child : e.children()) LongestLabel(*child, longest);
}

std::string Opened(const OpenPopup& popup) {
    const std::string words(popup.kind->words);
    if (!popup.kind->dialog) return words + " opened.";
    std::string message;
    LongestLabel(*popup.element, message);
    message = SpokenText(message);
    return message.empty() ? words + " opened." : words + ": " + message;
}

}  // namespace

Announcer::Announcer(const engine::Engine& engine, const Game& game, const platform::Culture& culture)
    : _engine(engine),
      _game(game),
      _culture(culture) {}

void Announcer::Follow() {
    // The game sets its credit and counts in its first frame: what stands then is no news, except a
    // spin it took up again where the last run left it.
    if (!_started) {
        _started = true;
        _spinCount = _game._spinCount;
        _credit = _game._credit;
        _lines = _game._payline;
        _bet = _game._bet;
        if (Turning()) {
            _awaitingStop = true;
            Say("Spin resumed.");
        }
    }
    FollowPopups();
    FollowSpin();
    FollowBet();
    FollowCredit();
    FollowRewards();
    FollowGamesScreens();
}

std::vector<std::string> Announcer::TakePending() {
    std::vector<std::string> words(std::make_move_iterator(_pending.begin()), std::make_move_iterator(_pending.end()));
    _pending.clear();
    return words;
}

// Held while a dialog is on top, so that its question stays what was said last.
void Announcer::Say(std::string text) {
    if (DialogOnTop()) {
        if (_held.size() == MAX_PENDING) _held.erase(_held.begin());
        _held.push_back(std::move(text));
        return;
    }
    Speak(std::move(text));
}

void Announcer::Speak(std::string text) {
    _last = text;
    if (_pending.size() == MAX_PENDING) _pending.pop_front();
    _pending.push_back(std::move(text));
}

bool Announcer::DialogOnTop() const {
    return !_popups.empty() && _popups.back().kind->dialog;
}

bool Announcer::Turning() const {
    return std::any_of(_game._reelStatus.begin(), _game._reelStatus.end(), [](int s) { return s != 0; });
}

std::string Announcer::Credit() const {
    return "Credit " + _culture.FormatGrouped(_game._credit) + ".";
}

// "1 line, bet 1." or "5 lines, bet 5."
std::string Announcer::Bet() const {
    const int lines = _game._payline;
    return std::to_string(lines) + (lines == 1 ? " line, bet " : " lines, bet ") +
           _culture.FormatGrouped(std::int64_t{lines} * _game._bet) + ".";
}

// rows holds, for each reel, the index of the item to read, so a slanting payline is worded just
// like a straight one.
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
    if (!_awaitingStop || Turning()) return;
    _awaitingStop = false;
    _credit = _game._credit;
    Say(SpinResult());
}

void Announcer::FollowBet() {
    if (_game._payline == _lines && _game._bet == _bet) return;
    _lines = _game._payline;
    _bet = _game._bet;
    Say(Bet());
}

// Credit that comes other than from a spin: a reward collected.
void Announcer::FollowCredit() {
    if (_awaitingStop || _game._credit == _credit) return;
    const std::int64_t gained = _game._credit - _credit;
    // Moves on a fall too, which is silent: from 1,000 down to 900 and then up to 1,400, the gain
    // said is 500.
    _credit = _game._credit;
    if (gained > 0) Say(_culture.FormatGrouped(gained) + " free credits collected. " + Credit());
}

// Speaks only as a flag turns from false to true; storing both each time lets the next reward be
// said again.
void Announcer::FollowRewards() {
    if (_game.isHourly && !_hourly) Say("Hourly free credits ready.");
    if (_game.isDaily && !_daily) Say("Daily free credits ready.");
    _hourly = _game.isHourly;
    _daily = _game.isDaily;
}

// Opened and closed, read from the tree only when its shape changed since the last look.
void Announcer::FollowPopups() {
    if (_engine.treeChanges() == _treeSeen) return;
    _treeSeen = _engine.treeChanges();
    const std::vector<OpenPopup> open = OpenPopups(_engine);
    auto isOpen = [&](const Popup& p) {
        return std::any_of(open.begin(), open.end(), [&](const OpenPopup& o) { return o.element->handle() == p.element; });
    };
    auto wasOpen = [&](const OpenPopup& o) {
        return std::any_of(_popups.begin(), _popups.end(), [&](const Popup& p) { return p.element == o.element->handle(); });
    };
    std::vector<std::string> closed;
    for (const Popup& p : _popups)
        if (!isOpen(p)) closed.push_back(std::string(p.kind->words) + " closed.");
    std::vector<std::string> opened;
    for (const OpenPopup& o : open)
        if (!wasOpen(o)) opened.push_back(Opened(o));
    const bool dialogWasOnTop = DialogOnTop();
    _popups.clear();
    for (const OpenPopup& o : open) _popups.push_back({o.kind, o.element->handle()});
    for (std::string& words : closed) Speak(std::move(words));
    if (dialogWasOnTop && !DialogOnTop())
        for (std::string& words : std::exchange(_held, {})) Say(std::move(words));
    for (std::string& words : opened) Speak(std::move(words));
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
