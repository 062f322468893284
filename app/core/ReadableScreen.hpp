// Everything a sighted player reads on the screen now, for a player who cannot see it: the popup on top
// (its title, texts and tables) with the buttons a finger could reach, in reading order, and the
// machine's status (credit, win, bet, the free credits' timers), which stands beneath every popup.
//
// Labels are read as they are drawn, top to bottom and left to right; an element with an
// engine::Readable reads as a table, as its own words, or not at all. The page turns this into real
// text, tables and buttons; the `state` JSON carries it too.
#pragma once

#include <string>
#include <vector>

#include "app/core/AccessibleButtons.hpp"

class Game;
namespace engine {
class Engine;
}
namespace platform {
class Culture;
}

struct ReadableItem {
    enum class Kind { Text, Table, Button };
    Kind kind = Kind::Text;
    std::string text;                             // a text's words, a table's caption
    std::vector<std::vector<std::string>> rows;   // a table's cells, row by row
    bool headRow = false;                         // the first row names the columns
    int button = -1;                              // a button's place among the buttons
    bool operator==(const ReadableItem&) const = default;
};

struct ReadableScreen {
    std::string popup;     // the name of the popup on top; empty over the machine
    std::string title;     // what the popup is called ("Recall")
    bool dialog = false;   // a question or message waiting for an answer
    std::vector<ReadableItem> items;
    std::vector<std::string> status;
    bool operator==(const ReadableScreen&) const = default;
};

ReadableScreen ReadScreen(const engine::Engine& engine, const Game* game, const std::vector<AccessibleButton>& buttons,
                          const platform::Culture& culture);

// {"popup":…,"title":…,"dialog":…,"items":[{"text":…}|{"table":…,"head":…,"rows":[[…]]}|{"button":n}],
//  "status":[…]}
std::string ReadableScreenJson(const ReadableScreen& screen);
