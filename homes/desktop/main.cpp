/*
 * Turns the command line into either a short printed answer or a full run of the game, and the
 * outcome into an exit status. main answers help, version, history and notification requests
 * itself and returns before any driver exists; otherwise it sets up logging and calls Play. Play
 * picks the driver, builds the app on it and turns the startup exceptions it catches into a log
 * line, a message box where one fits, and a status.
 */
#include <SDL.h>

#include <iostream>

#include "app/core/Options.hpp"
#include "app/core/StartupError.hpp"
#include "homes/desktop/ComeForward.hpp"
#include "homes/desktop/DesktopApp.hpp"
#include "homes/desktop/ProgramHelp.hpp"
#include "homes/desktop/WindowDriver.hpp"
#include "homes/headless/HeadlessDriver.hpp"
#include "build_settings.hpp"
#include "engine/log.hpp"

namespace {

// A game started from the desktop's menu has no terminal to read: the reason it cannot start is shown
// in a message box too, when there is a display to show one on (never under the invisible drivers
// of tests and automation).
void ShowStartFailure(const std::string& why) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return;
    const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    if (!driver.empty() && driver != "dummy" && driver != "offscreen")
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "QUORVEX cannot start", why.c_str(), nullptr);
    // SDL counts the starts of a subsystem, so this undoes the one above and leaves any other in
    // place.
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

int Play(const Options& options) {
    try {
        DesktopApp::CheckResources();
        // The run's driver, chosen once here: a window, or none under an automation script.
        std::unique_ptr<Driver> driver;
        using Lock = platform::DataFolderLock;
        if (options.headless)
            driver = std::make_unique<HeadlessDriver>(options.script, options.width, options.height);
        else
            driver = std::make_unique<WindowDriver>(options.width, options.height, options.quitAfterFrames,
                                                    DesktopApp::DataDir(options));
        // The driver is declared before the app, so the app is destroyed first and never outlives
        // the driver it was given.
        DesktopApp app(options, *driver, options.headless ? Lock::Kind::Headless : Lock::Kind::Window);
        return app.Run();
    } catch (const DataFolderInUse& e) {
        engine::LogError(e.what());
        // With broughtForward set no box appears, but the log line and the exit status stay the
        // same.
        if (!options.headless && !e.broughtForward) ShowStartFailure(e.what());
        return DataFolderInUse::EXIT_STATUS;
    } catch (const StartupError& e) {
        engine::LogError(e.what());
        if (!options.headless) ShowStartFailure(e.what());
        return 1;
    }
}

}  // namespace

int main(int argc, char** argv) {
    ComeForward::BlockTheSignal();
    engine::SetLogProgram("quorvex");
    const auto options = ParseOptions(argc, argv);
    if (!options) {
        std::cerr << "quorvex: " << options.error() << "\nTry 'quorvex --help'.\n";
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
    // Checked before either report is made, so a missing folder gives status 1 and no report.
    // History wins when both are asked for.
    if (options->history || options->printNotifications) {
        if (const std::string missing = DesktopApp::MissingDataFolder(*options); !missing.empty()) {
            std::cerr << "quorvex: error: " << missing << "\n";
            return 1;
        }
    }
    if (options->history) {
        std::cout << DesktopApp::SpinHistoryText(*options);
        return 0;
    }
    if (options->printNotifications) {
        std::cout << DesktopApp::NotificationSchedule(*options);
        return 0;
    }
    DesktopApp::RouteLibraryLogs();
    // Verbosity 1 gives Verbose, 0 gives Info and -1 gives Error.
    engine::SetLogThreshold(options->verbosity > 0   ? engine::LogLevel::Verbose
                            : options->verbosity < 0 ? engine::LogLevel::Error
                                                     : engine::LogLevel::Info);
    const int code = Play(*options);
    // Play has returned and its app is destroyed by now, so repeats logged during that teardown
    // are covered too.
    engine::FlushLogRepeats();
    return code;
}
