// The automation script's commands, declared once: the script runner checks each line against this
// table, and --help and the man page list it.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

struct ScriptCommand {
    std::string_view name;
    std::size_t words;        // after the command
    std::string_view usage;   // what follows the command, as help shows it ("X Y"); empty for none
    std::string_view help;
    std::size_t optional = 0;  // words that may follow those
    bool restOfLine = false;   // the rest of the line is one text, spaces and all
};

const std::vector<ScriptCommand>& ScriptCommands();
// The entry named so, or nullptr.
const ScriptCommand* FindScriptCommand(std::string_view name);
