#include "app/core/Options.hpp"

#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <stdexcept>

#include "cli/command_line.hpp"
#include "platform/standins/desktop_services_options.hpp"

namespace {

constexpr int MAX_SIDE = 16384;
constexpr double MAX_DPI = 10000;

void ReadSize(const std::string& text, Options& o) {
    const auto x = text.find('x');
    if (x == std::string::npos) throw cli::BadValue("takes WxH, e.g. 1080x2400: '" + text + "'");
    o.width = static_cast<int>(cli::ReadWhole(text.substr(0, x), 1, MAX_SIDE));
    o.height = static_cast<int>(cli::ReadWhole(text.substr(x + 1), 1, MAX_SIDE));
    o.sizeGiven = true;
}

std::vector<float> ReadSafeArea(const std::string& text) {
    std::vector<float> area;
    std::stringstream in(text);
    for (std::string part; std::getline(in, part, ',');)
        area.push_back(static_cast<float>(cli::ReadReal(part, 0, MAX_SIDE)));
    if (area.size() != 4 || text.empty() || text.back() == ',')
        throw cli::BadValue("takes X,Y,W,H: '" + text + "'");
    return area;
}

cli::CommandLine Declare(Options& o) {
    cli::CommandLine line;
    line.Flag(
            "--help", [&] { o.help = true; }, 'h')
        .Flag("--version", [&] { o.version = true; })
        .Flag(
            "--verbose", [&] { o.verbosity = 1; }, 'v')
        .Flag(
            "--quiet", [&] { o.verbosity = -1; }, 'q')
        .Flag("--headless", [&] { o.headless = true; })
        .Flag("--print-notifications", [&] { o.printNotifications = true; })
        .Flag("--history", [&] { o.history = true; })
        .Flag("--reduced-motion", [&] { o.reducedMotion = true; })
        .Value("--data-dir", [&](const std::string& v) { o.dataDir = v; })
        .Value("--script", [&](const std::string& v) { o.script = v; })
        .Value("--ca-file", [&](const std::string& v) { o.caFile = v; })
        .Value("--cross-url",
               [&](const std::string& v) {
                   if (v.rfind("https://", 0) != 0) throw cli::BadValue("takes an https address");
                   o.crossUrl = v;
               })
        .Value("--stand-in",
               [&](const std::string& v) {
                   try {
                       platform::DesktopServicesOptions{}.Set(v);
                   } catch (const std::invalid_argument& e) {
                       throw cli::BadValue(e.what());
                   }
                   o.standIn.push_back(v);
               })
        .Value("--size", [&](const std::string& v) { ReadSize(v, o); })
        .Value("--safe-area", [&](const std::string& v) { o.safeArea = ReadSafeArea(v); })
        .Value("--dpi",
               [&](const std::string& v) { o.dpi = static_cast<float>(cli::ReadReal(v, 0, MAX_DPI)); })
        .Value("--seed",
               [&](const std::string& v) {
                   o.seed = cli::ReadUnsigned(v, 0, std::numeric_limits<std::uint64_t>::max());
               })
        .Value("--quit-after-frames",
               [&](const std::string& v) { o.quitAfterFrames = static_cast<int>(cli::ReadWhole(v, 1, 1000000)); });
    return line;
}

// What can only be judged once the whole line is read.
void CheckTogether(const Options& o) {
    if (o.help || o.version) return;
    if (o.headless && o.script.empty()) throw cli::UsageError("--headless needs --script FILE");
    if (!o.headless && !o.script.empty()) throw cli::UsageError("--script goes with --headless");
    if (o.safeArea) {
        const auto& a = *o.safeArea;
        if (a[2] <= 0 || a[3] <= 0 || a[0] + a[2] > o.width || a[1] + a[3] > o.height) {
            std::ostringstream why;
            why << "--safe-area: " << a[0] << "," << a[1] << "," << a[2] << "," << a[3]
                << " is not inside the " << o.width << "x" << o.height << " screen";
            throw cli::UsageError(why.str());
        }
    }
    if (!o.script.empty() && o.script != "-") {
        std::error_code ec;
        if (std::filesystem::is_directory(o.script, ec))
            throw cli::UsageError("--script: '" + o.script + "' is a folder, not a script");
        if (!std::ifstream(o.script)) throw cli::UsageError("--script: cannot read '" + o.script + "'");
    }
}

}  // namespace

std::string HelpText() {
    return R"(Usage: quorvex [options]

Plays QUORVEX in a phone-shaped window, or without a display for tests and automation.

Options (a value may also be given as --option=VALUE; -- ends the options):
  --data-dir DIR        folder of the player's saved state (default: the platform's data folder)
  --size WxH            screen size in pixels (default 640x1136; the window is scaled to the desktop)
  --safe-area X,Y,W,H   the screen's safe area in pixels, origin at the lower-left, inside the screen
                        (default: all of it)
  --dpi N               dots per inch the screen reports (0 to 10000, default 0)
  --seed N              seed of the shared random generator, 0 included (default: from the clock)
  --reduced-motion      show a win still: no coin shower or lamp chase, meters set at once
  --headless            run without a window, driven by --script
  --script FILE         automation script for --headless ("-" for standard input); one command a line:
                          tap X Y            tap at design coordinates from the screen centre
                          wait SECONDS       advance virtual time at 60 frames a second (at most 3600)
                          clock +SECONDS     move the UTC and local clock forward (at most 100 years
                                             in all)
                          pause | resume     send the game to the background and back
                          screenshot FILE    write a PNG of the screen
                          state FILE|-       write the play state and open popups as JSON
                          quit
                        a line starting with # is a comment
  --ca-file FILE        certificate authority trusted instead of the system's, for a development
                        server such as qv-promo-server
  --cross-url URL       cross-promotion address up to its title (an https address), for a
                        development server such as qv-promo-server; default: the build's
                        QV_CROSS_URL setting (empty unless set: no request, no popup)
  --stand-in KEY=VALUE  behaviour of the desktop service stand-ins (listed below)
  --print-notifications print the notification schedule kept in the data folder (id, status, local
                        fire time, channel, title, text; soonest first) and exit
  --quit-after-frames N close the window after N frames (for timing the start)
  --history             print the last spins kept in the data folder (newest first: number, UTC
                        time, lines, bet, the middle row's symbols, win, credit after) and exit
  -v, --verbose         log everything, start-up details included
  -q, --quiet           log errors only
  -h, --help            this text
  --version             the game's version

Keys (each acts as a tap on its button, so whatever blocks the button blocks the key):
  Space                 spin
  B                     bet one (one more payline)
  M                     bet max
  F                     free credits
  Escape                back: closes the topmost popup or dialog
  F11, Alt+Enter        full screen on and off
  Ctrl+Q                quit (saving, as closing the window does)
  Game controller       A spins, B is back
The window can be resized; the phone's shape is kept, with bars beside it, and its size is
remembered in the data folder.

Stand-in settings (--stand-in KEY=VALUE, repeatable; the default is a working, consenting, filled setup):
)" + std::string(platform::DesktopServicesOptions::HELP);
}

std::optional<Options> ParseOptions(int argc, char** argv, std::string& error) {
    Options o;
    try {
        cli::RefuseWords(Declare(o).Parse(argc, argv));
        CheckTogether(o);
    } catch (const cli::UsageError& e) {
        error = e.what();
        return std::nullopt;
    }
    return o;
}
