#include "homes/desktop/ProgramHelp.hpp"

#include <cctype>
#include <sstream>
#include <string_view>
#include <vector>

#include "app/core/Options.hpp"
#include "homes/headless/ScriptCommands.hpp"
#include "platform/standins/stand_in_options.hpp"

namespace {

struct Entry {
    std::string term;
    std::string text;
};

struct Section {
    std::string title;  // as --help writes it; the man page's heading is the same in capitals
    std::string intro;
    std::vector<Entry> entries;
};

constexpr std::size_t TERM_WIDTH = 24;
constexpr std::size_t LINE_WIDTH = 100;

const char* const SUMMARY = "a three-reel, five-payline slot machine";
const char* const DESCRIPTION =
    "Plays QUORVEX, a three-reel, five-payline slot machine, in a phone-shaped window, or without a "
    "display under a script of commands, for tests and automation. The window can be resized; the "
    "phone's shape is kept, with bars beside it, and its size is remembered in the data folder.";

std::string OptionTerm(const ProgramOption& option) {
    std::string term;
    if (option.shortName) term = std::string("-") + option.shortName + ", ";
    term += option.name;
    if (!option.valueName.empty()) term += " " + std::string(option.valueName);
    return term;
}

std::string CommandTerm(const ScriptCommand& command) {
    return std::string(command.name) + (command.usage.empty() ? "" : " " + std::string(command.usage));
}

std::vector<Section> Sections() {
    Section options{"Options", "a value may also be given as --option=VALUE; -- ends the options", {}};
    for (const ProgramOption& option : ProgramOptions())
        options.entries.push_back({OptionTerm(option), std::string(option.help)});
    Section commands{"Script commands",
                     "--script FILE, one a line; a line starting with # is a comment, and one that cannot be "
                     "run stops the script with its number",
                     {}};
    for (const ScriptCommand& command : ScriptCommands())
        commands.entries.push_back({CommandTerm(command), std::string(command.help)});
    Section keys{"Keys",
                 "each acts as a tap on its button, so whatever blocks the button blocks the key",
                 {{"Space", "spin"},
                  {"B", "bet one (one more payline)"},
                  {"M", "bet max"},
                  {"F", "free credits"},
                  {"Escape", "back: closes the topmost popup or dialog"},
                  {"F11, Alt+Enter", "full screen on and off"},
                  {"Ctrl+Q", "quit (saving, as closing the window does)"},
                  {"Game controller", "A spins, B is back"}}};
    Section files{"Files",
                  "",
                  {{"~/.local/share/morvane/qv/",
                    "the data folder: the player's saved state (preferences.dat), the notification schedule "
                    "(notifications.tsv), the local games service's scores (games.txt) and the window's size "
                    "(window.txt); $XDG_DATA_HOME/morvane/qv/ when XDG_DATA_HOME is set, DIR with --data-dir DIR"},
                   {"~/.cache/morvane/quorvex/",
                    "the cache folder: the cross-promotion's pictures; $XDG_CACHE_HOME/morvane/quorvex/ when "
                    "XDG_CACHE_HOME is set, DIR/cache with --data-dir DIR"}}};
    Section environment{"Environment",
                        "",
                        {{"XDG_DATA_HOME", "where the data folder is made (default ~/.local/share)"},
                         {"XDG_CACHE_HOME", "where the cache folder is made (default ~/.cache)"},
                         {"LC_ALL, LC_MESSAGES, LANG",
                          "the first one set gives the language the cross-promotion is asked in"},
                         {"SDL_VIDEODRIVER, SDL_AUDIODRIVER",
                          "the display and sound drivers; \"dummy\" plays without either"}}};
    Section status{"Exit status",
                   "",
                   {{"0", "done"},
                    {"1", "a game that cannot start (the reason is given) or a script line that cannot be run"},
                    {"2", "a command line that cannot be used"}}};
    return {options, commands, keys, files, environment, status};
}

// Words of text wrapped to the line width, every line after the first indented by indent.
std::string Wrapped(const std::string& text, std::size_t firstColumn, std::size_t indent) {
    std::istringstream words(text);
    std::string out, word;
    std::size_t column = firstColumn;
    bool lineStart = true;
    while (words >> word) {
        if (!lineStart && column + 1 + word.size() > LINE_WIDTH) {
            out += "\n" + std::string(indent, ' ');
            column = indent;
            lineStart = true;
        }
        if (!lineStart) {
            out += ' ';
            ++column;
        }
        out += word;
        column += word.size();
        lineStart = false;
    }
    return out;
}

void WriteEntry(std::ostringstream& out, const Entry& entry) {
    std::string term = "  " + entry.term;
    if (term.size() + 1 > TERM_WIDTH) {
        out << term << "\n";
        term.clear();
    }
    term.resize(TERM_WIDTH, ' ');
    out << term << Wrapped(entry.text, TERM_WIDTH, TERM_WIDTH) << "\n";
}

// Roff text: backslashes and hyphens escaped, no line starting with a control character.
std::string Roff(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '\\')
            out += "\\e";
        else if (c == '-')
            out += "\\-";
        else
            out += c;
    }
    if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out.insert(0, "\\&");
    return out;
}

// "one a line" -> "One a line."
std::string Sentence(std::string text) {
    if (!text.empty()) text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    return text + ".";
}

std::string Upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

void WriteStandInsForMan(std::ostringstream& out) {
    out << ".SH STAND-IN SETTINGS\n"
        << "Each --stand-in KEY=VALUE sets one behaviour of the desktop service stand-ins; the default is a "
           "working, consenting, filled setup.\n"
        << ".PP\n.nf\n";
    std::istringstream lines(platform::StandInOptions::HELP);
    for (std::string line; std::getline(lines, line);) out << Roff(line) << "\n";
    out << ".fi\n";
}

}  // namespace

std::string HelpText() {
    std::ostringstream out;
    out << "Usage: quorvex [OPTION]...\n\n" << Wrapped(DESCRIPTION, 0, 0) << "\n";
    for (const Section& section : Sections()) {
        const std::string heading = section.intro.empty() ? section.title : section.title + " (" + section.intro + ")";
        out << "\n" << Wrapped(heading + ":", 0, 0) << "\n";
        for (const Entry& entry : section.entries) WriteEntry(out, entry);
        if (section.title == "Keys")
            out << "\n"
                << Wrapped("Stand-in settings (--stand-in KEY=VALUE, repeatable; the default is a working, "
                           "consenting, filled setup):",
                           0, 0)
                << "\n"
                << platform::StandInOptions::HELP;
    }
    return out.str();
}

std::string ManPage(const std::string& version, const std::string& date) {
    std::ostringstream out;
    out << ".TH QUORVEX 6 \"" << date << "\" \"quorvex " << version << "\" \"Games\"\n"
        << ".nh\n"  // paths and option names read better whole than hyphenated
        << ".SH NAME\nquorvex \\- " << Roff(SUMMARY) << "\n"
        << ".SH SYNOPSIS\n.B quorvex\n[\\fIOPTION\\fR]...\n"
        << ".SH DESCRIPTION\n" << Roff(DESCRIPTION) << "\n";
    for (const Section& section : Sections()) {
        out << ".SH " << Upper(section.title) << "\n";
        if (!section.intro.empty()) out << Roff(Sentence(section.intro)) << "\n";
        for (const Entry& entry : section.entries)
            out << ".PP\n.B " << Roff(entry.term) << "\n.RS\n" << Roff(entry.text) << "\n.RE\n";
        if (section.title == "Keys") WriteStandInsForMan(out);
    }
    return out.str();
}
