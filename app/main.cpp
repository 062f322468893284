/*
 * Reads the command line, prints and leaves for the requests that need no game, and otherwise runs
 * the app with or without a window.
 */
#include <SDL.h>

#include <iostream>

#include "app/DesktopApp.hpp"
#include "app/Options.hpp"
#include "build_settings.hpp"

int main(int argc, char** argv) {
    std::string error;
    const auto options = ParseOptions(argc, argv, error);
    if (!options) {
        std::cerr << "quorvex: " << error << "\nTry 'quorvex --help'.\n";
        // Code 2 marks an unusable command line, apart from the codes of a run.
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
    // Built only after the printing requests have returned, so none of them starts the game.
    DesktopApp app(*options);
    return options->headless ? app.RunHeadless() : app.RunWindow();
}
