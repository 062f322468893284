// What a screen reader says as the game goes on: the reels when they stop, the win and its lines, the
// credit, the bet, a reward that comes ready or is collected, a popup that opens or closes, a spin
// resumed after a restart. It follows the game frame by frame and words what changed, as a player
// watching the screen would notice it. The popups are looked for only when the tree changed.
//
// While a dialog is open its question is what stands: anything else is said once it is answered.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "engine/element.hpp"
#include "game/rules/Machine.hpp"

class Game;
struct PopupKind;
namespace engine {
class Engine;
}
namespace platform {
class Culture;
}

class Announcer {
  public:
    // Words kept for a home that does not take them (the oldest go first): a page takes them every
    // frame, a window or a headless run may never.
    static constexpr std::size_t MAX_PENDING = 32;

    // The credit and spins standing after the first frame are taken as known; a popup open, a reward
    // ready or a spin under way then is said.
    Announcer(const engine::Engine& engine, const Game& game, const platform::Culture& culture);

    // Words what changed since the last call into `pending`.
    void Follow();
    // What was said since the last call, oldest first.
    std::vector<std::string> TakePending();
    const std::string& last() const { return _last; }

  private:
    struct Popup {
        const PopupKind* kind;
        engine::ElementHandle element;
    };
    void Say(std::string text);
    void Speak(std::string text);
    std::string SpinResult() const;
    std::string Symbols(const std::array<int, rules::REEL_COUNT>& rows) const;
    std::string Credit() const;
    std::string Bet() const;
    bool Turning() const;
    void FollowSpin();
    void FollowBet();
    void FollowCredit();
    void FollowRewards();
    void FollowPopups();
    bool DialogOnTop() const;
    void FollowGamesScreens();

    const engine::Engine& _engine;
    const Game& _game;
    const platform::Culture& _culture;
    bool _started = false;
    int _spinCount = 0;
    bool _awaitingStop = false;
    std::int64_t _credit = 0;
    int _lines = 0;
    int _bet = 0;
    bool _hourly = false;
    bool _daily = false;
    std::uint64_t _treeSeen = ~std::uint64_t{0};
    std::vector<Popup> _popups;           // open, in drawing order
    std::vector<std::string> _held;       // said while a dialog stood; said when it goes
    std::deque<std::string> _pending;
    std::vector<std::string> _gamesWords;  // the games screens' words as last said
    std::string _last;
};
