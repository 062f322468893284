// What a screen reader says as the game goes on: the reels when they stop, the win and its lines, the
// credit, a reward that comes ready or is collected, a popup that opens. It follows the game frame by
// frame and words what changed, as a player watching the screen would notice it.
#pragma once

#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "game/rules/Machine.hpp"

class Game;
namespace engine {
class Engine;
}
namespace platform {
class Culture;
}

class Announcer {
  public:
    // The credit and spins standing after the first frame are taken as known; a popup open or a
    // reward ready then is said.
    Announcer(const engine::Engine& engine, const Game& game, const platform::Culture& culture);

    // Words what changed since the last call into `pending`.
    void Follow();
    // What was said since the last call, oldest first.
    std::vector<std::string> TakePending();
    const std::string& last() const { return _last; }

  private:
    void Say(std::string text);
    std::string SpinResult() const;
    std::string Symbols(const std::array<int, rules::REEL_COUNT>& rows) const;
    std::string Credit() const;
    void FollowSpin();
    void FollowCredit();
    void FollowRewards();
    void FollowPopups();
    void FollowGamesScreens();

    const engine::Engine& _engine;
    const Game& _game;
    const platform::Culture& _culture;
    bool _started = false;
    int _spinCount = 0;
    bool _awaitingStop = false;
    std::int64_t _credit = 0;
    bool _hourly = false;
    bool _daily = false;
    std::set<std::string> _popups;
    std::vector<std::string> _gamesWords;  // the games screens' words as last said
    std::vector<std::string> _pending;
    std::string _last;
};
