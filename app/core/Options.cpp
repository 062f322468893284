/*
 * Builds the command line from one table, whose rows each carry a name, a help text and a function
 * that writes the value into Options. Parsing runs those functions as the options are met, and
 * each judges its own value alone. Rules that span several options wait until the whole line is
 * read, because options may come in any order. A usage error from either stage ends up as a failed
 * Result instead of an exception.
 */
#include "app/core/Options.hpp"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <tuple>

#include "cli/command_line.hpp"
#include "platform/standins/stand_in_options.hpp"
#include "platform/web_request.hpp"

namespace {

// The upper bound for the screen's sides and also for each number of a safe area.
constexpr int MAX_SIDE = 16384;
constexpr double MAX_DPI = 10000;

// sizeGiven tells a size asked for from the default, even when both are 640x1136. It is set last,
// so a refused text leaves it false.
void ReadSize(const std::string& text, Options& o) {
    std::tie(o.width, o.height) = ReadScreenSize(text);
    o.sizeGiven = true;
}

void SetCrossUrl(Options& o, const std::string& v) {
    if (v.rfind("https://", 0) != 0) throw cli::BadValue("takes an https address");
    o.crossUrl = v;
}

void SetGamesUrl(Options& o, const std::string& v) {
    if (v.rfind("https://", 0) != 0 && !platform::IsLoopbackHttpAddress(v))
        throw cli::BadValue("takes an https address (or http on this machine's loopback)");
    o.gamesUrl = v;
}

// Tries the setting on a throwaway StandInOptions, so a bad one is refused while the command line
// is read. The text itself is what is kept, in the order given, and repeats add up in the list.
void AddStandIn(Options& o, const std::string& v) {
    try {
        platform::StandInOptions{}.Set(v);
    } catch (const std::invalid_argument& e) {
        throw cli::BadValue(e.what());
    }
    o.standIn.push_back(v);
}

// Every option with its help, in the order --help lists them. A flag has no value name.
const std::vector<ProgramOption> OPTIONS = {
    {"--data-dir", 0, "DIR", "folder of the player's saved state (default: ~/.local/share/morvane/qv/, see Files)",
     [](Options& o, const std::string& v) { o.dataDir = v; }},
    {"--size", 0, "WxH", "screen size in pixels (default 640x1136; the window is scaled to the desktop)",
     [](Options& o, const std::string& v) { ReadSize(v, o); }},
    {"--safe-area", 0, "X,Y,W,H",
     "the screen's safe area in pixels, origin at the lower-left, inside the screen (default: all of it)",
     [](Options& o, const std::string& v) { o.safeArea = ReadSafeArea(v); }},
    {"--dpi", 0, "N", "dots per inch the screen reports (0 to 10000, default 0)",
     [](Options& o, const std::string& v) { o.dpi = static_cast<float>(cli::ReadReal(v, 0, MAX_DPI)); }},
    {"--seed", 0, "N", "seed of the shared random generator, 0 included (default: from the clock)",
     [](Options& o, const std::string& v) {
         // The whole 64-bit range is open, 0 included, so no number can stand for "not given"; the
         // optional in Options does that.
         o.seed = cli::ReadUnsigned(v, 0, std::numeric_limits<std::uint64_t>::max());
     }},
    {"--reduced-motion", 0, "", "show a win still: no coin shower or lamp chase, meters set at once",
     [](Options& o, const std::string&) { o.reducedMotion = true; }},
    {"--headless", 0, "", "run without a window, driven by --script", [](Options& o, const std::string&) {
         o.headless = true;
     }},
    {"--script", 0, "FILE",
     "automation script for --headless, one command a line (\"-\" reads standard input; see Script commands)",
     [](Options& o, const std::string& v) { o.script = v; }},
    {"--ca-file", 0, "FILE",
     "certificate authority trusted instead of the system's, for a development server such as qv-promo-server",
     [](Options& o, const std::string& v) { o.caFile = v; }},
    {"--cross-url", 0, "URL",
     "cross-promotion address up to its title (an https address), for a development server such as "
     "qv-promo-server; default: the build's QV_CROSS_URL setting (empty unless set: no request, no popup)",
     SetCrossUrl},
    {"--games-url", 0, "URL",
     "games server up to its /games/ (an https address, or http on 127.0.0.1 or localhost), for a server "
     "such as qv-games-server: shared leaderboards, achievements and progress that follows the player; "
     "default: none, the games service keeps to this device (see Stand-in settings)",
     SetGamesUrl},
    {"--stand-in", 0, "KEY=VALUE",
     "behaviour of the desktop service stand-ins, repeatable (see Stand-in settings)", AddStandIn},
    {"--print-notifications", 0, "",
     "print the notification schedule kept in the data folder (id, status, local fire time, channel, title, "
     "text; soonest first) and exit",
     [](Options& o, const std::string&) { o.printNotifications = true; }},
    {"--history", 0, "",
     "print the last spins kept in the data folder and exit: newest first, one block a spin with its "
     "number, UTC time, lines, bet, the three rows of symbols (a winning cell in brackets), each paying "
     "line and its win, the win and the credit after; a spin still under way shows no result",
     [](Options& o, const std::string&) { o.history = true; }},
    {"--json", 0, "", "with --history: the same as a JSON array, for tools",
     [](Options& o, const std::string&) { o.json = true; }},
    {"--quit-after-frames", 0, "N", "close the window after N frames (for timing the start)",
     [](Options& o, const std::string& v) { o.quitAfterFrames = static_cast<int>(cli::ReadWhole(v, 1, 1000000)); }},
    {"--verbose", 'v', "", "log everything, start-up details and the sound and video libraries' own lines included",
     [](Options& o, const std::string&) { o.verbosity = 1; }},
    {"--quiet", 'q', "", "log errors only", [](Options& o, const std::string&) { o.verbosity = -1; }},
    {"--help", 'h', "", "print this help and exit", [](Options& o, const std::string&) { o.help = true; }},
    {"--version", 0, "", "print the game's version and exit", [](Options& o, const std::string&) {
         o.version = true;
     }},
};

// The returned command line holds references to o and writes into it while parsing, so o must
// outlive it. An empty valueName makes a flag, whose function is called with an empty string. The
// short name is passed on for flags alone, so one given to an option with a value would have no
// effect here.
cli::CommandLine Declare(Options& o) {
    cli::CommandLine line;
    for (const ProgramOption& option : OPTIONS) {
        const auto apply = option.apply;
        if (option.valueName.empty())
            line.Flag(std::string(option.name), [&o, apply] { apply(o, ""); }, option.shortName);
        else
            line.Value(std::string(option.name), [&o, apply](const std::string& v) { apply(o, v); });
    }
    return line;
}

// What can only be judged once the whole line is read.
void CheckTogether(const Options& o) {
    // Asking for help or the version wins over the combinations below: "--help --json" is accepted
    // although --json lacks --history.
    if (o.help || o.version) return;
    if (o.headless && o.script.empty()) throw cli::UsageError("--headless needs --script FILE");
    if (!o.headless && !o.script.empty()) throw cli::UsageError("--script goes with --headless");
    if (o.json && !o.history) throw cli::UsageError("--json goes with --history");
    // Checked here and not in the option's own function because --size may follow --safe-area on
    // the line, and the area must fit the final size.
    if (o.safeArea)
        if (const qv::Status inside = CheckSafeArea(*o.safeArea, o.width, o.height); !inside)
            throw cli::UsageError("--safe-area: " + inside.error());
    // Opens the script once just to learn whether it can be read, so that a wrong path is reported
    // before the run starts. "-" is standard input and has no file to test.
    if (!o.script.empty() && o.script != "-") {
        std::error_code ec;
        // Asked first, since on some systems a folder opens for reading without an error. With ec
        // given the call does not throw; a missing path gives false and is reported by the opening
        // below.
        if (std::filesystem::is_directory(o.script, ec))
            throw cli::UsageError("--script: '" + o.script + "' is a folder, not a script");
        if (!std::ifstream(o.script))
            throw cli::UsageError("--script: cannot read '" + o.script + "' (" + std::strerror(errno) + ")");
    }
}

}  // namespace

// Splits at the first "x": "1080x2400" gives 1080 and 2400. Each side must lie between 1 and
// MAX_SIDE, which also keeps the casts to int exact.
std::pair<int, int> ReadScreenSize(const std::string& text) {
    const auto x = text.find('x');
    if (x == std::string::npos) throw cli::BadValue("takes WxH, e.g. 1080x2400: '" + text + "'");
    return {static_cast<int>(cli::ReadWhole(text.substr(0, x), 1, MAX_SIDE)),
            static_cast<int>(cli::ReadWhole(text.substr(x + 1), 1, MAX_SIDE))};
}

std::vector<float> ReadSafeArea(const std::string& text) {
    std::vector<float> area;
    std::stringstream in(text);
    for (std::string part; std::getline(in, part, ',');)
        area.push_back(static_cast<float>(cli::ReadReal(part, 0, MAX_SIDE)));
    // getline yields no empty last part after a closing comma, so "0,0,640,1136," would count as
    // four numbers; the look at the last character refuses it.
    if (area.size() != 4 || text.empty() || text.back() == ',')
        throw cli::BadValue("takes X,Y,W,H: '" + text + "'");
    return area;
}

// Needs four numbers, which ReadSafeArea ensures; they are indexed unchecked. Edges may touch the
// screen's: on 640x1136, 0,0,640,1136 fits, while 0,40,640,1100 reaches 1140 and fails. An area
// without width or height fails too. That x and y are not negative comes from ReadSafeArea's range
// and is not tested here.
qv::Status CheckSafeArea(const std::vector<float>& a, int width, int height) {
    if (a[2] > 0 && a[3] > 0 && a[0] + a[2] <= width && a[1] + a[3] <= height) return {};
    std::ostringstream why;
    why << a[0] << "," << a[1] << "," << a[2] << "," << a[3] << " is not inside the " << width << "x"
        << height << " screen";
    return qv::Fail(why.str());
}

const std::vector<ProgramOption>& ProgramOptions() {
    return OPTIONS;
}

// The command line made by Declare is a temporary that is gone before CheckTogether runs, so its
// references to o do not outlast the parse.
qv::Result<Options> ParseOptions(int argc, char** argv) {
    Options o;
    try {
        cli::RefuseWords(Declare(o).Parse(argc, argv));
        CheckTogether(o);
    } catch (const cli::UsageError& e) {
        return qv::Fail(e.what());
    }
    return o;
}
