#include "homes/desktop/ProgramHelp.hpp"

#include <cctype>
#include <sstream>
#include <string_view>
#include <vector>

#include "app/core/Options.hpp"
#include "homes/headless/ScriptCommands.hpp"
#include "platform/standins/stand_in_options.hpp"

namespace {

// Term and value stay apart because the man page sets them in different fonts, while --help joins
// them with a space.
struct Entry {
    std::string term;  // bold in the man page
    std::string text;
    std::string value = {};  // after the term, italic in the man page: "FILE", "WxH"
};

// An empty intro leaves the parentheses out of the --help heading and the opening sentence out of
// the man page.
struct Section {
    std::string title;  // as --help writes it; the man page's heading is the same in capitals
    std::string intro;
    std::vector<Entry> entries;
};

// Column where an entry's text starts in --help. A term with its indent may fill 23 of the 24,
// which leaves one blank before the text.
constexpr std::size_t TERM_WIDTH = 24;
constexpr std::size_t LINE_WIDTH = 80;

const char* const SUMMARY = "a three-reel, five-payline slot machine";
const char* const DESCRIPTION =
    "Plays QUORVEX, a three-reel, five-payline slot machine, in a phone-shaped window, or without a "
    "display under a script of commands, for tests and automation. The window can be resized; the "
    "phone's shape is kept, with bars beside it, and its size is remembered in the data folder.";

// A short name x puts "-x, " before the name, and a zero shortName leaves the name alone. The name
// is copied as the option table has it.
std::string OptionTerm(const ProgramOption& option) {
    std::string term;
    if (option.shortName) term = std::string("-") + option.shortName + ", ";
    return term + std::string(option.name);
}

// KEY=VALUES forms the whole term, so the man page sets both parts in bold; the default follows
// the help in parentheses.
Section StandInSettings() {
    Section settings{"Stand-in settings",
                     "--stand-in KEY=VALUE, repeatable; the default is a working, consenting, filled setup",
                     {}};
    for (const auto& setting : platform::StandInOptions::Settings())
        settings.entries.push_back({std::string(setting.key) + "=" + setting.values,
                                    std::string(setting.help) + " (" + setting.byDefault + ")"});
    return settings;
}

std::vector<Section> Sections() {
    Section options{"Options", "a value may also be given as --option=VALUE; -- ends the options", {}};
    for (const ProgramOption& option : ProgramOptions())
        options.entries.push_back(
            {OptionTerm(option), std::string(option.help), std::string(option.valueName)});
    Section commands{"Script commands",
                     "--script FILE, one a line; a line starting with # is a comment, and one that cannot be "
                     "run stops the script with its number",
                     {}};
    for (const ScriptCommand& command : ScriptCommands())
        commands.entries.push_back(
            {std::string(command.name), std::string(command.help), std::string(command.usage)});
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
    Section files{
        "Files",
        "",
        {{"~/.local/share/morvane/qv/",
          "the data folder: the player's saved state (preferences.dat), the notification schedule "
          "(notifications.tsv), the local games service's sign-in, name, scores and achievements "
          "(games.txt), the account on the --games-url server (games-account.txt, its secret readable "
          "by the owner alone) and the window's size (window.txt); $XDG_DATA_HOME/morvane/qv/ when "
          "XDG_DATA_HOME is set, DIR with --data-dir DIR"},
         {"~/.cache/morvane/quorvex/",
          "the cache folder: the cross-promotion's pictures; $XDG_CACHE_HOME/morvane/quorvex/ when "
          "XDG_CACHE_HOME is set, DIR/cache with --data-dir DIR"},
         {"/usr/share/games/quorvex/",
          "the game's pictures, fonts and sounds, found from the program's own folder "
          "(share/games/quorvex/ of the prefix it is installed under, or a resources folder beside "
          "it)"}}};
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
                    {"2", "a command line that cannot be used"},
                    {"3", "another game plays on the data folder (it is named, and its window brought forward "
                          "where the desktop allows)"}}};
    return {options, commands, keys, StandInSettings(), files, environment, status};
}

// Words of text wrapped to the line width, every line after the first indented by indent.
std::string Wrapped(const std::string& text, std::size_t firstColumn, std::size_t indent) {
    // Reading with >> drops the text's own spacing and line breaks, so words end up one space
    // apart.
    std::istringstream words(text);
    std::string out, word;
    std::size_t column = firstColumn;
    bool lineStart = true;
    while (words >> word) {
        // The 1 is the space before the word: at column 70 a word of 9 ends at 80 and stays, one
        // of 10 wraps. The first word of a line is not tested, so an overlong one runs over
        // instead of leaving a blank line.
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
    std::string term = "  " + entry.term + (entry.value.empty() ? "" : " " + entry.value);
    // "LC_ALL, LC_MESSAGES, LANG" takes 27 columns with its indent, so it gets a line of its own.
    // The cleared term is then padded to 24 blanks, and the text starts in the usual column.
    if (term.size() + 1 > TERM_WIDTH) {
        out << term << "\n";
        term.clear();
    }
    term.resize(TERM_WIDTH, ' ');
    out << term << Wrapped(entry.text, TERM_WIDTH, TERM_WIDTH) << "\n";
}

// Roff text: backslashes and hyphens escaped, no line starting with a control character.
std::string Roff(std::string_view text) {
    // Built into a new string, so an escape just written is not escaped again: "--seed" becomes
    // "\-\-seed".
    std::string out;
    for (char c : text) {
        if (c == '\\')
            out += "\\e";
        else if (c == '-')
            out += "\\-";
        else
            out += c;
    }
    // The zero-width \& goes in after the loop, which would have escaped its backslash. Just the
    // first character of the text is looked at, so a text of several lines must not begin a later
    // one with a dot or quote.
    if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out.insert(0, "\\&");
    return out;
}

// "one a line" -> "One a line."
std::string Sentence(std::string text) {
    // toupper needs a value in the unsigned char range, hence the inner cast. Empty text would
    // come out as a lone full stop, so ManPage skips empty intros.
    if (!text.empty()) text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    return text + ".";
}

std::string Upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// How to play, for the man page: what a reader needs before the options.
const char* const HOW_TO_PLAY[] = {
    "Choose how many of the five paylines to play with BET ONE (one more line, up to five, then one "
    "again) and press SPIN, or BET MAX (all five lines, and the spin at once); each line played costs "
    "one credit. The three "
    "reels stop one after the other; a line that shows a paying combination pays "
    "its win from the pay table, and the wins of all lines played add up.",
    "The pay table is in the game: the button in the machine's top-left corner shows the last spins, "
    "and its ODDS page the chance and pay of every combination and the machine's return to player. "
    "FREE CREDITS come back every hour and every day; a new player starts with 300 credits.",
};

// Command first, description second; the man page prints them the other way round. A doubled
// backslash leaves \n for the shell's printf to read, while a single one breaks the line here.
const char* const EXAMPLES[][2] = {
    {"quorvex", "Play in a window."},
    {"printf 'tap 240 -400\\nwait 6\\nstate -\\nquit\\n' > spin.txt\n"
     "quorvex --headless --script spin.txt --seed 7",
     "Tap SPIN without a display, let the reels stop and print the play state as JSON."},
    {"xvfb-run quorvex --quit-after-frames 1",
     "Start the window in a virtual display and close it after one frame."},
    {"quorvex --history --data-dir /tmp/qv", "Print the last spins kept in the data folder /tmp/qv."},
    {"quorvex --stand-in ads=no-fill --stand-in consent=required",
     "Play with no ads to show and a consent form at start."},
};

// An entry's heading: the term in bold, its value in italics.
std::string ManTerm(const Entry& entry) {
    // The font switches go around text already escaped; put through Roff, their backslashes would
    // be printed.
    std::string term = "\\fB" + Roff(entry.term) + "\\fR";
    if (!entry.value.empty()) term += " \\fI" + Roff(entry.value) + "\\fR";
    return term;
}

void WriteManExtras(std::ostringstream& out) {
    out << ".SH EXAMPLES\n";
    // .nf keeps a command's own line breaks, which filling would join into one line.
    for (const auto& [command, what] : EXAMPLES)
        out << ".PP\n" << Roff(what) << "\n.PP\n.RS\n.nf\n" << Roff(command) << "\n.fi\n.RE\n";
    out << ".SH SEE ALSO\n\\fBxvfb-run\\fR(1), \\fBxdg-open\\fR(1)\n";
}

}  // namespace

std::string HelpText() {
    std::ostringstream out;
    out << "Usage: quorvex [OPTION]...\n\n" << Wrapped(DESCRIPTION, 0, 0) << "\n";
    for (const Section& section : Sections()) {
        // Without an intro the heading is just "Files:". It is wrapped like other text, since a
        // title with its intro can pass 80 columns.
        const std::string heading =
            section.intro.empty() ? section.title : section.title + " (" + section.intro + ")";
        out << "\n" << Wrapped(heading + ":", 0, 0) << "\n";
        for (const Entry& entry : section.entries) WriteEntry(out, entry);
    }
    return out.str();
}

std::string ManPage(const std::string& version, const std::string& date) {
    std::ostringstream out;
    // Version and date go between double quotes unescaped, so neither may contain one.
    out << ".TH QUORVEX 6 \"" << date << "\" \"quorvex " << version << "\" \"Games\"\n"
        << ".nh\n"  // paths and option names read better whole than hyphenated
        << ".SH NAME\nquorvex \\- " << Roff(SUMMARY) << "\n"
        << ".SH SYNOPSIS\n.B quorvex\n[\\fIOPTION\\fR]...\n"
        << ".SH DESCRIPTION\n"
        << Roff(DESCRIPTION) << "\n"
        << ".SH HOW TO PLAY\n";
    for (const char* paragraph : HOW_TO_PLAY) out << ".PP\n" << Roff(paragraph) << "\n";
    for (const Section& section : Sections()) {
        out << ".SH " << Upper(section.title) << "\n";
        if (!section.intro.empty()) out << Roff(Sentence(section.intro)) << "\n";
        for (const Entry& entry : section.entries)
            out << ".PP\n" << ManTerm(entry) << "\n.RS\n" << Roff(entry.text) << "\n.RE\n";
    }
    WriteManExtras(out);
    return out.str();
}
