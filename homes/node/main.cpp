// The node runner: the game played by an automation script under node, on the machine's own files. Its
// home is the desktop's (the resources beside the program, the preference file in the data folder, which
// node reaches as the native program does), over the browser's platform pieces that the web build
// links; its driver is always the headless one, since node has no display.
#include <iostream>

#include "app/core/Options.hpp"
#include "app/core/StartupError.hpp"
#include "build_settings.hpp"
#include "engine/log.hpp"
#include "homes/desktop/DesktopApp.hpp"
#include "homes/desktop/ProgramHelp.hpp"
#include "homes/headless/HeadlessDriver.hpp"

namespace {

int Play(const Options& options) {
    try {
        DesktopApp::CheckResources();
        HeadlessDriver driver(options.script, options.width, options.height);
        DesktopApp app(options, driver, platform::DataFolderLock::Kind::Headless);
        return app.Run();
    } catch (const DataFolderInUse& e) {
        engine::LogError(e.what());
        return DataFolderInUse::EXIT_STATUS;
    } catch (const StartupError& e) {
        engine::LogError(e.what());
        return 1;
    }
}

}  // namespace

int main(int argc, char** argv) {
    engine::SetLogProgram("quorvex-node");
    const auto options = ParseOptions(argc, argv);
    if (!options) {
        std::cerr << "quorvex-node: " << options.error() << "\nTry 'quorvex-node --help'.\n";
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
    if (!options->headless) {
        std::cerr << "quorvex-node: plays automation scripts only (--headless --script FILE)\n";
        return 2;
    }
    DesktopApp::RouteLibraryLogs();
    engine::SetLogThreshold(options->verbosity > 0   ? engine::LogLevel::Verbose
                            : options->verbosity < 0 ? engine::LogLevel::Error
                                                     : engine::LogLevel::Info);
    const int code = Play(*options);
    engine::FlushLogRepeats();
    return code;
}
