// The `state` command's JSON: the play state of the machine and the popups open over it.
#pragma once

#include <string>
#include <string_view>

class Announcer;
class Game;
namespace engine {
class Engine;
}
namespace platform {
class Culture;
}

// With an announcer, also what a screen reader offers and last said: "buttons", "readable" (the screen
// to read, in the culture's numbers) and "announcement".
std::string StateJson(const engine::Engine& engine, const Game* game, const Announcer* announcer = nullptr,
                      const platform::Culture* culture = nullptr);

// The text as the inside of a JSON string: quotes, backslashes and control characters escaped.
std::string JsonText(std::string_view text);
