// The game in a browser page: the game app over the browser's services (the preference file mirrored
// into IndexedDB, window.open for addresses, the fetch transport, the stand-ins both homes ship), run by
// the page's own frames. The screen follows the page's viewport and safe area, taps and keys come from
// the page's events, the page's visibility is the app's pause and resume, and the sound device opens
// after the first frame and is let play by the player's first touch, click or key.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/core/AccessibleButtons.hpp"
#include "app/core/GameApp.hpp"
#include "app/core/Home.hpp"
#include "app/core/Options.hpp"

class BackingStoreBinding;
class SharedServices;
union SDL_Event;
namespace engine {
class Renderer;
}
namespace platform {
class AddressOpener;
class FilePreferenceStorage;
class WebPreferenceStorage;
}  // namespace platform

class WebApp {
  public:
    // The data folder the page mirrors into IndexedDB (mounted by the page before the game starts).
    static constexpr const char* DATA_DIR = "/data";
    static constexpr const char* RESOURCE_ROOT = "/resources";

    explicit WebApp(const Options& options);
    ~WebApp();

    // Starts the game in short steps, each a task of its own between which the page paints and
    // answers (the app, the canvas, the first frame's run, its pictures, its drawing), then hands the
    // frames over to the page; returns at once.
    int Run();

    // The home's pieces (app/core/Home.hpp).
    GameApp::Setup Setup() const;
    Driver& driver() { return _driver; }
    HomeServices MakeServices(engine::Engine& engine, const AppClock& clock);
    platform::PreferenceStorage& storage();
    std::unique_ptr<platform::WebTransport> MakeTransport(const platform::WebRequests::Options& web) const;
    static void RouteLibraryLogs();

    // What the page's automation hooks read.
    std::string State() const { return _app ? _app->State() : std::string("{}"); }
    // The game is made (the hooks that act on it wait until then).
    bool started() const { return _app && _renderer; }
    long frameCount() const { return _frames; }
    // A tap at a point of the screen in pixels, from the page's own buttons.
    void TapScreen(double x, double y);
    // What the page's own text input (a phone's keyboard) types: a character, Backspace, Enter.
    void TypeCodePoint(int codePoint);
    void EditText(KeyAction action);
    // The page's second package is in the file system: what was asked for before it takes its files
    // and is drawn again.
    void LaterFilesArrived();

  private:
    bool Start();
    bool MakeRenderer();
    // The page's canvas, frames and events: the sound device opened after the first frame and let
    // play by a gesture, the system's clock, window.open.
    class PageDriver : public Driver {
      public:
        explicit PageDriver(WebApp& page) : _page(page) {}
        std::unique_ptr<engine::AudioBackend> MakeAudio() const override { return nullptr; }
        bool ClockFollowsFrames() const override { return false; }
        std::unique_ptr<platform::AddressOpener> MakeAddressOpener() const override;
        bool NeedsKeptProgress() const override { return false; }
        int Run(GameApp&) override { return _page.Start() ? 0 : 1; }

      private:
        WebApp& _page;
    };

    // The start's steps, in order; Playing once the first frame is shown.
    enum class Step {
        MakeApp,
        OpenCanvas,
        MakeContext,
        MakeRenderer,
        RunFirstFrame,
        PrepareFirstFrame,
        ShowFirstFrame,
        Playing
    };
    void Loop();
    void TakeStartStep();
    void Tick();
    void RunFrame();
    void ShowFrame();
    void Pointer(bool down, double cssX, double cssY);
    void Key(const SDL_Event& event);
    void Text(const char* utf8);
    void Visibility(bool hidden);
    void FollowPageSize();
    void ShareWithScreenReader();
    void FollowTyping();

    static void LoopThunk(void* self);
    static int OnMouse(int type, const struct EmscriptenMouseEvent* event, void* self);
    static int OnTouch(int type, const struct EmscriptenTouchEvent* event, void* self);
    static int OnVisibility(int type, const struct EmscriptenVisibilityChangeEvent* event, void* self);
    static int OnSdlEvent(void* self, SDL_Event* event);

    Options _options;
    std::string _locale;  // the browser's first language ("de-DE")
    PageDriver _driver{*this};
    // The services, made once by MakeServices; they outlive the app and its scene.
    std::unique_ptr<platform::FilePreferenceStorage> _file;
    std::unique_ptr<platform::WebPreferenceStorage> _preferences;
    std::unique_ptr<BackingStoreBinding> _binding;
    std::unique_ptr<platform::AddressOpener> _addressOpener;
    std::unique_ptr<SharedServices> _shared;
    std::unique_ptr<GameApp> _app;
    struct SDL_Window* _window = nullptr;
    std::unique_ptr<engine::Renderer> _renderer;
    Step _step = Step::MakeApp;
    double _lastMs = 0;
    bool _hidden = false;
    long _frames = 0;
    std::vector<AccessibleButton> _screenReaderButtons;  // as the page's buttons last showed them
    std::string _screenReaderText;  // the screen to read as the page last showed it
    engine::Vector2 _screenReaderSize;
    bool _keyboardShown = false;
};
