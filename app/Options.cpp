#include "app/Options.hpp"

#include <stdexcept>

#include "platform/desktop_services_options.hpp"

#include <charconv>
#include <sstream>

namespace {

// Both numbers must fill their side of the x completely: "640x1136" passes, while "640 x1136" and
// "640x1136px" fail. Each side must lie from 1 to 16384. The outputs may already be written when
// the result is false, so the caller has to discard them.
bool ParseSize(const std::string& text, int& w, int& h) {
    const auto x = text.find('x');
    if (x == std::string::npos) return false;
    const char* end = text.data() + text.size();
    auto a = std::from_chars(text.data(), text.data() + x, w);
    auto b = std::from_chars(text.data() + x + 1, end, h);
    return a.ec == std::errc() && b.ec == std::errc() && a.ptr == text.data() + x && b.ptr == end && w > 0 &&
           h > 0 && w <= 16384 && h <= 16384;
}

// Appends to the vector and then compares its length, so the caller must pass an empty one.
// "0,0,640" with a count of 4 is refused.
bool ParseFloats(const std::string& text, std::vector<float>& out, size_t count) {
    std::stringstream in(text);
    std::string part;
    while (std::getline(in, part, ',')) {
        try {
            size_t used = 0;
            out.push_back(std::stof(part, &used));
            // stof stops at the first character it cannot use: "3px" yields 3 with one character
            // used out of three, and is refused here.
            if (used != part.size()) return false;
        } catch (...) {
            return false;
        }
    }
    return out.size() == count;
}

}  // namespace

std::string HelpText() {
    return R"(Usage: quorvex [options]

Plays QUORVEX in a phone-shaped window, or without a display for tests and automation.

Options:
  --data-dir DIR        folder of the player's saved state (default: the platform's data folder)
  --size WxH            screen size in pixels (default 640x1136; the window is scaled to the desktop)
  --safe-area X,Y,W,H   the screen's safe area in pixels, origin at the lower-left (default: all of it)
  --dpi N               dots per inch the screen reports (default 0)
  --seed N              seed of the shared random generator (default: from the clock)
  --headless            run without a window, driven by --script
  --script FILE         automation script ("-" for standard input); one command a line:
                          tap X Y            tap at design coordinates from the screen centre
                          wait SECONDS       advance virtual time at 60 frames a second
                          clock +SECONDS     move the UTC and local clock forward
                          pause | resume     send the game to the background and back
                          screenshot FILE    write a PNG of the screen
                          state FILE|-       write the play state and open popups as JSON
                          quit
  --ca-file FILE        certificate authority trusted instead of the system's, for a development
                        server such as qv-promo-server
  --cross-url URL       cross-promotion address up to its title (an https address), for a
                        development server such as qv-promo-server; default: the build's
                        QV_CROSS_URL setting (empty unless set: no request, no popup)
  --stand-in KEY=VALUE  behaviour of the desktop service stand-ins (listed below)
  --print-notifications print the notification schedule kept in the data folder (id, status, local
                        fire time, channel, title, text; soonest first) and exit
  --history             print the last spins kept in the data folder (newest first: number, UTC
                        time, lines, bet, the middle row's symbols, win, credit after) and exit
  --help                this text
  --version             the game's version

Keys: Space spins; the mouse taps.

Stand-in settings (--stand-in KEY=VALUE, repeatable; the default is a working, consenting, filled setup):
)" + std::string(platform::DesktopServicesOptions::HELP);
}

std::optional<Options> ParseOptions(int argc, char** argv, std::string& error) {
    Options o;
    // Starts at 1 because the first argument is the program's own name.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Takes the next argument whatever it looks like, so the "-" of "--script -" is accepted
        // as a value. Advancing the index keeps the loop from reading that value as an option.
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) {
                error = arg + " needs a value";
                return false;
            }
            out = argv[++i];
            return true;
        };
        std::string v;
        if (arg == "--help" || arg == "-h") {
            // Only sets a flag: the remaining arguments are still parsed, and a bad one still ends
            // in an error.
            o.help = true;
        } else if (arg == "--version") {
            o.version = true;
        } else if (arg == "--headless") {
            o.headless = true;
        } else if (arg == "--print-notifications") {
            o.printNotifications = true;
        } else if (arg == "--history") {
            o.history = true;
        } else if (arg == "--data-dir") {
            if (!value(o.dataDir)) return std::nullopt;
        } else if (arg == "--script") {
            if (!value(o.script)) return std::nullopt;
        } else if (arg == "--ca-file") {
            if (!value(o.caFile)) return std::nullopt;
        } else if (arg == "--cross-url") {
            if (!value(o.crossUrl)) return std::nullopt;
            // An empty value fails this test too, so an empty address in the result means the
            // option was not given.
            if (o.crossUrl.rfind("https://", 0) != 0) {
                error = "--cross-url takes an https address";
                return std::nullopt;
            }
        } else if (arg == "--stand-in") {
            if (!value(v)) return std::nullopt;
            try {
                // The setting is tried on a throwaway object, so a bad one is reported now, with
                // the exception's text as the reason. The text itself is kept and applied when
                // DesktopApp is built.
                platform::DesktopServicesOptions{}.Set(v);
            } catch (const std::invalid_argument& e) {
                error = e.what();
                return std::nullopt;
            }
            o.standIn.push_back(v);
        } else if (arg == "--size") {
            if (!value(v)) return std::nullopt;
            if (!ParseSize(v, o.width, o.height)) {
                error = "--size takes WxH, e.g. 1080x2400";
                return std::nullopt;
            }
            // Tells a size that was typed in, even 640x1136, from the default.
            o.sizeGiven = true;
        } else if (arg == "--safe-area") {
            if (!value(v)) return std::nullopt;
            std::vector<float> area;
            // The corner may lie anywhere, but a width or height of 0 or less is refused.
            if (!ParseFloats(v, area, 4) || area[2] <= 0 || area[3] <= 0) {
                error = "--safe-area takes X,Y,W,H";
                return std::nullopt;
            }
            o.safeArea = area;
        } else if (arg == "--dpi") {
            if (!value(v)) return std::nullopt;
            std::vector<float> dpi;
            if (!ParseFloats(v, dpi, 1) || dpi[0] < 0) {
                error = "--dpi takes a number";
                return std::nullopt;
            }
            o.dpi = dpi[0];
        } else if (arg == "--seed") {
            if (!value(v)) return std::nullopt;
            auto r = std::from_chars(v.data(), v.data() + v.size(), o.seed);
            if (r.ec != std::errc() || r.ptr != v.data() + v.size()) {
                error = "--seed takes a whole number";
                return std::nullopt;
            }
        } else {
            error = "unknown option " + arg;
            return std::nullopt;
        }
    }
    // Checked after the loop, so --script may come before or after --headless.
    if (o.headless && o.script.empty()) {
        error = "--headless needs --script";
        return std::nullopt;
    }
    return o;
}
