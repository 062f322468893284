// The desktop home: its services (file preferences, libcurl's transport, and what every home shares),
// the game app over them, and the driver chosen on the command line: the window (WindowDriver) or the
// run without a display (homes/headless).
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "app/core/GameApp.hpp"
#include "app/core/Home.hpp"
#include "app/core/Options.hpp"
#include "engine/log.hpp"
#include "platform/data_folder_lock.hpp"

class BackingStoreBinding;
class SharedServices;
namespace platform {
class AddressOpener;
class FilePreferenceStorage;
}  // namespace platform

class DesktopApp {
public:
    // Throws StartupError when the game's resources are missing, or when the data folder cannot be
    // written and the driver's run cannot go on without it.
    // lockKind: how the run holds its data folder (a window is brought forward by a second start).
    DesktopApp(const Options& options, Driver& driver, platform::DataFolderLock::Kind lockKind);
    ~DesktopApp();

    // Throws StartupError, naming each faulty file, when a resource the game loads is missing, empty or
    // cut short.
    static void CheckResources();
    // The data folder the options name, else the desktop's own.
    static std::filesystem::path DataDir(const Options& options);
    // The notification schedule kept in the options' data folder, as a table for people.
    static std::string NotificationSchedule(const Options& options);
    // The recall of the last spins kept in the data folder, one block a spin or JSON with --json.
    // What --history and --print-notifications say instead of an empty answer when --data-dir names no
    // folder (a mistyped path); empty when there is one, or no --data-dir.
    static std::string MissingDataFolder(const Options& options);
    static std::string SpinHistoryText(const Options& options);

    // Plays the game through the driver; the program's exit code.
    int Run() { return _driver.Run(*_app); }

    // The home's pieces (app/core/Home.hpp).
    GameApp::Setup Setup() const;
    Driver& driver() { return _driver; }
    HomeServices MakeServices(engine::Engine& engine, const AppClock& clock);
    platform::PreferenceStorage& storage();
    std::unique_ptr<platform::WebTransport> MakeTransport(const platform::WebRequests::Options& web) const;
    static void RouteLibraryLogs();

private:
    void TakeDataFolder(platform::DataFolderLock::Kind kind);

    // While progress is not kept, the log filter in force until every member is gone (declared
    // first, so it goes last: the services save once more as they go).
    struct LogFilterScope {
        bool active = false;
        engine::LogFilter previous;
        ~LogFilterScope() {
            if (active) engine::SetLogFilter(std::move(previous));
        }
    };
    LogFilterScope _logFilter;
    Options _options;
    std::filesystem::path _dataDir;
    std::string _resourceRoot;
    Driver& _driver;
    std::unique_ptr<platform::DataFolderLock> _lock;  // held for the run
    // The services, made once by MakeServices; they outlive the app and its scene.
    std::unique_ptr<platform::FilePreferenceStorage> _preferences;
    std::unique_ptr<BackingStoreBinding> _binding;
    std::unique_ptr<platform::AddressOpener> _addressOpener;
    std::unique_ptr<SharedServices> _shared;
    std::unique_ptr<GameApp> _app;
};
