/*
 * Reads the command line, answers the requests that only print something, and otherwise plays the
 * game. The exit code is 2 for a bad command line, 1 for a game that cannot start, and otherwise
 * what the run returns.
 */
#include <SDL.h>

#include <iostream>

#include "app/desktop/DesktopApp.hpp"
#include "app/core/Options.hpp"
#include "app/core/StartupError.hpp"
#include "build_settings.hpp"
#include "engine/log.hpp"

namespace {

int Play(const Options& options) {
    try {
        DesktopApp app(options);
        return options.headless ? app.RunHeadless() : app.RunWindow();
    } catch (const StartupError& e) {
        // Only a StartupError is turned into a message and code 1; other exceptions pass through.
        engine::LogError(e.what());
        return 1;
    }
}

}  // namespace

int main(int argc, char** argv) {
    engine::SetLogProgram("quorvex");
    std::string error;
    const auto options = ParseOptions(argc, argv, error);
    if (!options) {
        std::cerr << "quorvex: " << error << "\nTry 'quorvex --help'.\n";
        return 2;
    }
    if (options->help) {
        std::cout << HelpText();
        return 0;
    }
    if (options->version) {
        std::cout << "QUORVEX " << settings::VERSION << "\n";
        return 0;
    }
    if (options->history) {
        std::cout << DesktopApp::SpinHistoryText(*options);
        return 0;
    }
    if (options->printNotifications) {
        std::cout << DesktopApp::NotificationSchedule(*options);
        return 0;
    }
    // Any positive verbosity logs everything down to Verbose, any negative one only errors, and
    // zero gives Info.
    engine::SetLogThreshold(options->verbosity > 0   ? engine::LogLevel::Verbose
                            : options->verbosity < 0 ? engine::LogLevel::Error
                                                     : engine::LogLevel::Info);
    const int code = Play(*options);
    // Comes after Play(), when the app is already destroyed, so repeats logged during its shutdown
    // are included.
    engine::FlushLogRepeats();
    return code;
}
