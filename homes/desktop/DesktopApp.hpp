// The desktop program: its services (file preferences, the desktop's address handler, and what both
// homes share), the game app over them, and the two ways to run it: a window at 60 frames a second, or
// headless under an automation script.
#pragma once

#include <filesystem>
#include <memory>

#include "app/core/GameApp.hpp"
#include "app/core/KeyBindings.hpp"
#include "app/core/Options.hpp"
#include "homes/desktop/WindowSize.hpp"
#include "engine/log.hpp"

struct SDL_Window;
class BackingStoreBinding;
class SharedServices;
namespace platform {
class AddressOpener;
class FilePreferenceStorage;
class DataFolderLock;
}

class DesktopApp {
public:
    // Throws StartupError when the game's resources are missing, or when a headless run has no data
    // folder it can write.
    explicit DesktopApp(const Options& options);
    ~DesktopApp();

    // Throws StartupError, naming each faulty file, when a resource the game loads is missing, empty or
    // cut short.
    static void CheckResources();
    // The notification schedule kept in the options' data folder, as a table for people.
    static std::string NotificationSchedule(const Options& options);
    // The recall of the last spins kept in the data folder, one block a spin or JSON with --json.
    // What --history and --print-notifications say instead of an empty answer when --data-dir names no
    // folder (a mistyped path); empty when there is one, or no --data-dir.
    static std::string MissingDataFolder(const Options& options);
    static std::string SpinHistoryText(const Options& options);

    int RunHeadless();
    // Throws StartupError when there is no display.
    int RunWindow();

private:
    void TakeDataFolder();
    HomeServices MakeServices(engine::Engine& engine, const AppClock& clock);
    void Frame(double dt);
    engine::Vector2 WindowToPixel(SDL_Window* window, int x, int y) const;
    WindowSize InitialWindowSize() const;
    void HandleKey(KeyAction action, SDL_Window* window, bool& running);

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
    std::unique_ptr<platform::DataFolderLock> _lock;  // held for the run
    bool _progressKept = true;
    // The services, made once by MakeServices; they outlive the app and its scene.
    std::unique_ptr<platform::FilePreferenceStorage> _preferences;
    std::unique_ptr<BackingStoreBinding> _binding;
    std::unique_ptr<platform::AddressOpener> _addressOpener;
    std::unique_ptr<SharedServices> _shared;
    std::unique_ptr<GameApp> _app;
};
