// The desktop program: the platform services (file preferences, clock, culture, stand-ins), the engine,
// the scene (the main object with the game and its ad components, and the three screen containers),
// and the two ways to run it: a window at 60 frames a second, or headless under an automation script.
#pragma once

#include <filesystem>
#include <memory>

#include "app/core/Announcer.hpp"
#include "app/core/AppClock.hpp"
#include "app/core/KeyBindings.hpp"
#include "app/core/Options.hpp"
#include "app/desktop/WindowSize.hpp"
#include "engine/engine.hpp"
#include "engine/late_audio.hpp"
#include "platform/services.hpp"

struct SDL_Window;
class Game;
namespace platform {
class FilePreferenceStorage;
class WebRequests;
class CacheFolder;
class DesktopServices;
}

class DesktopApp {
public:
    // Throws StartupError when the game's resources are missing, or when a headless run has no data
    // folder it can write.
    explicit DesktopApp(const Options& options);
    ~DesktopApp();

    // The notification schedule kept in the options' data folder, as a table for people.
    static std::string NotificationSchedule(const Options& options);
    // The recall of the last spins kept in the data folder, one line a spin.
    static std::string SpinHistoryText(const Options& options);

    int RunHeadless();
    // Throws StartupError when there is no display.
    int RunWindow();

    // For the browser's program, which runs the same scene in the page's own loop.
    void Frame(float dt);
    std::string State() const;
    engine::Engine& engine() { return *_engine; }
    platform::Services& services() { return _services; }
    platform::FilePreferenceStorage& preferences() { return *_preferences; }
    Game* game() { return _game; }
    Announcer& announcer() { return *_announcer; }

private:
    void BuildScene();
    void TellProgressNotKept();
    engine::Vector2 WindowToWorld(SDL_Window* window, int x, int y) const;
    WindowSize InitialWindowSize() const;
    void HandleKey(KeyAction action, SDL_Window* window, bool& running);

    Options _options;
    std::filesystem::path _dataDir;
    std::unique_ptr<engine::Engine> _engine;
    engine::LateAudio* _lateAudio = nullptr;  // the engine's audio in a window, until its device opens
    std::unique_ptr<AppClock> _clock;
    std::unique_ptr<platform::FilePreferenceStorage> _preferences;
    std::unique_ptr<platform::WebRequests> _webRequests;
    std::unique_ptr<platform::CacheFolder> _cacheFolder;
    platform::Services _services;
    std::unique_ptr<platform::DesktopServices> _standIns;
    Game* _game = nullptr;
    std::unique_ptr<Announcer> _announcer;  // what a screen reader says as the game goes on
    bool _progressKept = true;
};
