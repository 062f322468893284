// The `state` command's JSON: the play state of the machine and the popups open over it.
#pragma once

#include <string>
#include <string_view>

class Announcer;
class Game;
namespace engine {
class Engine;
}

// Names of elements that count as open popups when present in the scene.
inline constexpr const char* POPUP_NAMES[] = {"settings", "freeCredits", "alert",  "confirm", "crossPromotion",
                                              "interstitial", "rewarded", "video", "consent", "privacyOptions",
                                              "leaderboard", "achievements", "account", "recall", "odds"};

// With an announcer, also what a screen reader offers and last said: "buttons" and "announcement".
std::string StateJson(const engine::Engine& engine, const Game* game, const Announcer* announcer = nullptr);

// The text as the inside of a JSON string: quotes, backslashes and control characters escaped.
std::string JsonText(std::string_view text);
