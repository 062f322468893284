// What the game's own games-service screens show, as they show it: the leaderboard's tab, state and
// rows, the achievements with their dates and rarity, and the account's name, code and words. The
// screens are built from it, and the automation's `state` reports it.
#pragma once

#include <string>
#include <vector>

#include "platform/games_service.hpp"

struct LeaderboardView {
    bool open = false;
    platform::BoardSpan span = platform::BoardSpan::AllTime;
    // "loading", "ready", "empty", "offline", "not verified", "moved away", "error"
    std::string state;
    std::string words;                       // the state said plainly, as the screen shows it
    std::vector<platform::BoardRow> top;     // the rows shown from the top of the board
    std::vector<platform::BoardRow> around;  // the player's neighbourhood, shown below a gap
    bool playerRanked = false;
};

struct AchievementView {
    std::string id;
    std::string title;
    bool unlocked = false;
    std::string date;  // the unlock's local date, yyyy-MM-dd; empty when locked or not known
    double share = 0;  // of players who have it, 0..1
};

struct AchievementsView {
    bool open = false;
    std::string state;  // "loading", "ready", "offline", "error"
    std::string words;
    std::vector<AchievementView> achievements;  // the seven, in the order of the win types
};

struct AccountView {
    bool open = false;
    bool signingIn = false;     // opened to sign in before a screen
    std::string connection;     // the service's standing in words
    std::string name;           // what the name field holds
    std::string code;           // what the code field holds
    std::string nameWords;      // the rule, or why a name was refused, or that it was kept
    std::string transferCode;   // once made
    std::string transferWords;  // what to do with it, or why none came
    std::string takeWords;      // the answer to a code from another device
};

struct GamesScreensView {
    LeaderboardView leaderboard;
    AchievementsView achievements;
    AccountView account;
};

// The tab's caption: "ALL TIME", "THIS WEEK", "TODAY".
const char* BoardSpanCaption(platform::BoardSpan span);
