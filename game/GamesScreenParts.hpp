// The elements of the games-service screens that their answers fill later, and the guard that drops
// an answer arriving after the game has gone. Private to Game's screen sources.
#pragma once

#include <array>
#include <functional>

#include "engine/element.hpp"
#include "game/AliveToken.hpp"
#include "game/Game.hpp"

struct Game::GamesScreenParts {
    AliveToken alive;
    engine::ElementHandle board;  // the leaderboard's backdrop
    engine::ElementHandle boardRows;
    engine::ElementHandle boardWords;
    std::array<engine::ElementHandle, 3> tabs;  // all time, this week, today
    int boardRequest = 0;

    engine::ElementHandle achievements;
    engine::ElementHandle achievementRows;
    engine::ElementHandle achievementWords;
    int achievementsRequest = 0;

    engine::ElementHandle account;
    engine::ElementHandle accountConnection;
    engine::ElementHandle nameField;
    engine::ElementHandle nameWords;
    engine::ElementHandle signInLabel;
    engine::ElementHandle transferCode;
    engine::ElementHandle transferWords;
    engine::ElementHandle codeField;
    engine::ElementHandle takeWords;
    std::function<void()> afterSignIn;  // the screen the player asked for before signing in
};
