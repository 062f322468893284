#include <SDL.h>

#include <iostream>

#include "app/core/Options.hpp"
#include "app/core/StartupError.hpp"
#include "homes/desktop/ComeForward.hpp"
#include "homes/desktop/DesktopApp.hpp"
#include "homes/desktop/ProgramHelp.hpp"
#include "build_settings.hpp"
#include "engine/log.hpp"
#include "platform/library_logs.hpp"

namespace {

// A game started from the desktop's menu has no terminal to read: the reason it cannot start is shown
// in a message box too, when there is a display to show one on (never under the invisible drivers
// of tests and automation).
void ShowStartFailure(const std::string& why) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return;
    const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    if (!driver.empty() && driver != "dummy" && driver != "offscreen")
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "QUORVEX cannot start", why.c_str(), nullptr);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

int Play(const Options& options) {
    try {
        DesktopApp::CheckResources();
        DesktopApp app(options);
        return options.headless ? app.RunHeadless() : app.RunWindow();
    } catch (const DataFolderInUse& e) {
        engine::LogError(e.what());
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
    platform::RouteLibraryLogs();
    engine::SetLogThreshold(options->verbosity > 0   ? engine::LogLevel::Verbose
                            : options->verbosity < 0 ? engine::LogLevel::Error
                                                     : engine::LogLevel::Info);
    const int code = Play(*options);
    engine::FlushLogRepeats();
    return code;
}
