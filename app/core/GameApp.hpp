// The game as both homes run it: the engine, the scene (the main object with the game and its ad
// components, and the three screen containers), the frame step, taps and keys, going to the background
// and back, the sound device opened once the first frame is on screen, and the answer to a new screen.
//
// A home (the desktop program, the page) gives the app its services once, made over the engine and
// clock the app has just made, and never changes a part of them afterwards. The home keeps its own
// loop, window or canvas and events; it turns them into the calls below.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/core/Announcer.hpp"
#include "app/core/AppClock.hpp"
#include "app/core/KeyBindings.hpp"
#include "app/core/Options.hpp"
#include "engine/engine.hpp"
#include "platform/services.hpp"

class Game;
namespace engine {
class LateAudio;
}

// What a home hands the app: every service the game uses, and the store's saves for the background
// and the end of the run (a phone's storage makes those by itself).
struct HomeServices {
    platform::Services services;
    std::function<void()> saveOnPause;
    std::function<void()> saveOnQuit;
};

class GameApp {
  public:
    struct Setup {
        std::string resourceRoot;
        std::vector<std::string> fallbackFontFiles;     // tried when the resources hold no fallback font
        std::vector<std::string> laterResourceFolders;  // folders that may fill after the start
        engine::Screen screen;
        std::optional<std::uint64_t> seed;
        engine::RuntimePlatform platform = engine::RuntimePlatform::Desktop;
        std::string systemLanguage = "English";
        std::string crossUrl;  // empty: the build setting
        // The driver's choices (see Home.hpp): the sound (nullptr: the device opened after the first
        // frame) and whether the clock follows the frames run.
        std::unique_ptr<engine::AudioBackend> audio;
        bool clockFollowsFrames = false;
        bool decodePicturesAhead = false;  // the pictures decoded while the driver opens its screen
        bool reducedMotion = false;        // a win shown still (the player asked for less motion)
    };
    using MakeServices = std::function<HomeServices(engine::Engine&, const AppClock&)>;

    // The screen a command line asks for (the whole screen safe unless --safe-area says otherwise).
    static engine::Screen ScreenOf(const Options& options);

    GameApp(Setup setup, const MakeServices& makeServices);
    ~GameApp();
    GameApp(const GameApp&) = delete;
    GameApp& operator=(const GameApp&) = delete;

    // One frame of dt seconds with the network moved on before it; none runs in the background.
    void Frame(float dt);
    // The home has shown a frame: the sound device opens after the first (looking for one takes time a
    // first frame should not wait for).
    void FrameShown();

    // A finger or the mouse, in the screen's pixels (origin top-left).
    void PointerDown(engine::Vector2 pixel);
    void PointerUp(engine::Vector2 pixel);
    // A key or button as a tap on its button on the screen; false when the action is none of the
    // game's (the window's own, or nothing on the screen takes it now).
    bool Press(KeyAction action);
    // The action of a key as things stand: while a text field has the focus, typing keys edit it.
    KeyAction KeyFor(SDL_Keycode key, Uint16 modifiers) const;
    // Text typed on a keyboard (SDL's text events, a script's `type`), for the focused text field.
    void TypeText(const std::string& utf8);
    bool Typing() const;

    void Pause();
    void Resume();
    // The screen's size, safe area or density changed (a window or page resized, a phone turned).
    void ChangeScreen(const engine::Screen& screen);

    // Waits, in real time and at most timeoutMs, until the requests under way have ended (those their
    // answers start included), without running a frame: the automation's `settle`.
    void SettleNetwork(int timeoutMs);

    // The `state` JSON: play state and open popups.
    std::string State() const;
    void MoveClockForward(double seconds) { _clock->MoveForward(seconds); }

    engine::Engine& engine() { return *_engine; }
    Game* game() { return _game; }
    Announcer& announcer() { return *_announcer; }
    // The player's culture, for numbers and dates said or shown outside the game's own screens.
    const platform::Culture& culture() const;
    const platform::Services& services() const { return _home.services; }

  private:
    void BuildScene(const Setup& setup);

    std::unique_ptr<engine::Engine> _engine;
    engine::LateAudio* _lateAudio = nullptr;  // the engine's audio until its device opens
    std::unique_ptr<AppClock> _clock;
    HomeServices _home;
    Game* _game = nullptr;
    std::unique_ptr<Announcer> _announcer;  // what a screen reader says as the game goes on
};
