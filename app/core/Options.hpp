// The program's command line: the desktop program's options and script, and the page's arguments,
// which it reads the same way.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.hpp"

struct Options {
    std::string dataDir;               // empty: the platform's data folder for the game
    int width = 640;                   // screen size in pixels
    int height = 1136;
    bool sizeGiven = false;
    std::optional<std::vector<float>> safeArea;  // x, y, w, h in pixels, origin lower-left
    float dpi = 0.0f;
    std::optional<std::uint64_t> seed;  // none: from the clock
    bool headless = false;
    std::string script;                // automation script file; "-" reads standard input
    std::string caFile;                // extra certificate authority for development servers
    std::string crossUrl;              // cross-promotion server for development; empty: the build setting
    std::string gamesUrl;              // games server; empty: the stand-in (the page: its build setting)
    std::vector<std::string> standIn;  // --ads=..., --consent=... settings of the service stand-ins
    bool printNotifications = false;
    bool reducedMotion = false;        // a win shown still: no coins, lamp chase or long counts
    int quitAfterFrames = 0;           // > 0: the window closes after this many frames (timing a start)
    bool history = false;  // print the recall of the last spins kept in the data folder
    bool json = false;     // ... as JSON
    int verbosity = 0;                 // -1 errors only (-q), 0 normal, 1 everything (-v)
    bool help = false;
    bool version = false;
};

// Parses argv; a command line that cannot be used fails with the reason, naming the option at fault.
qv::Result<Options> ParseOptions(int argc, char** argv);

// One option of the command line: its parser and its help come from this one declaration.
struct ProgramOption {
    std::string_view name;       // "--data-dir"
    char shortName;              // 'v' for -v, else 0
    std::string_view valueName;  // "DIR"; empty for a flag
    std::string_view help;
    void (*apply)(Options& options, const std::string& value);  // a flag gets an empty value
};

const std::vector<ProgramOption>& ProgramOptions();

// The screen's values as --size and --safe-area take them (also the automation's `screen`); both
// throw cli::BadValue on text that is not one.
std::pair<int, int> ReadScreenSize(const std::string& text);
std::vector<float> ReadSafeArea(const std::string& text);
// Whether a safe area (x, y, w, h) lies inside a width x height screen, and why not.
qv::Status CheckSafeArea(const std::vector<float>& area, int width, int height);
