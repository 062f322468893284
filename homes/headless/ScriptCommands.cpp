/*
 * Holds the table of script commands and looks entries up by name. FindScriptCommand walks the
 * same table that ScriptCommands hands out, so a command added there is found without further
 * change here.
 */
#include "homes/headless/ScriptCommands.hpp"

const std::vector<ScriptCommand>& ScriptCommands() {
    // Built on the first call and kept until the program ends, so pointers to its entries stay
    // valid. The trailing values are optional and restOfLine, 0 and false when left out: screen
    // has 1 and 1, so it takes one or two words.
    static const std::vector<ScriptCommand> COMMANDS = {
        {"tap", 2, "X Y", "tap at design coordinates from the screen centre (y up)"},
        {"wait", 1, "SECONDS", "advance virtual time at 60 frames a second (at most 3600 a line)"},
        {"settle", 0, "",
         "wait in real time (at most 10 seconds) until the network requests under way have ended, "
         "answers to answers included; no game time passes"},
        {"clock", 1, "+SECONDS", "move the UTC and local clock forward (at most 100 years in all)"},
        {"pause", 0, "", "send the game to the background"},
        {"resume", 0, "", "bring the game back from the background"},
        {"type", 1, "TEXT",
         "type the rest of the line into the text field that has the focus (tap it first), as a keyboard "
         "would",
         0, true},
        {"key", 1, "NAME",
         "press a key by its name (Escape, Backspace, Return, Space, B, ...) as the keyboard would",
         0},
        {"screenshot", 1, "FILE", "write a PNG of the screen"},
        {"state", 1, "FILE|-", "write the play state and the open popups as JSON (- for standard output)"},
        {"screen", 1, "WxH [X,Y,W,H]",
         "the screen turns or resizes to WxH pixels (safe area: all of it, or X,Y,W,H); the game lays "
         "itself out anew",
         1},
        {"quit", 0, "", "end the script and the program"},
    };
    return COMMANDS;
}

const ScriptCommand* FindScriptCommand(std::string_view name) {
    // The match is exact, case included: "tap" is found, "Tap" gives nullptr.
    for (const ScriptCommand& command : ScriptCommands())
        if (command.name == name) return &command;
    return nullptr;
}
