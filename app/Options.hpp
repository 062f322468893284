// The desktop program's command line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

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
    std::vector<std::string> standIn;  // --ads=..., --consent=... settings of the service stand-ins
    bool printNotifications = false;
    int quitAfterFrames = 0;           // > 0: the window closes after this many frames (timing a start)
    bool history = false;  // print the recall of the last spins kept in the data folder
    int verbosity = 0;                 // -1 errors only (-q), 0 normal, 1 everything (-v)
    bool help = false;
    bool version = false;
    std::vector<std::string> laterResourceFolders;  // not an option: the page's second package
};

// Parses argv; on a command line that cannot be used returns nullopt and writes the reason, naming
// the option at fault, to error.
std::optional<Options> ParseOptions(int argc, char** argv, std::string& error);

std::string HelpText();
