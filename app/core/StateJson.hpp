// The `state` command's JSON: the play state of the machine and the popups open over it.
#pragma once

#include <string>

class Game;
namespace engine {
class Engine;
}

// Names of elements that count as open popups when present in the scene.
inline constexpr const char* POPUP_NAMES[] = {"settings", "freeCredits", "alert",  "confirm", "crossPromotion",
                                              "interstitial", "rewarded", "video", "consent", "privacyOptions",
                                              "signIn", "leaderboard", "achievements", "recall", "odds"};

std::string StateJson(const engine::Engine& engine, const Game* game);
