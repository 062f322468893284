// The game in a browser page: the desktop program's scene and stand-ins, run by the page's own frame
// loop, with the browser's homes for preferences (IndexedDB) and addresses (window.open), the screen
// from the page's viewport and safe area, and the page's visibility as pause and resume.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/core/AccessibleButtons.hpp"
#include "app/desktop/DesktopApp.hpp"
#include "platform/browser/web_address_opener.hpp"
#include "platform/browser/web_preference_storage.hpp"

namespace engine {
class Renderer;
}

class WebApp {
  public:
    // The data folder the page mirrors into IndexedDB (mounted by the page before the game starts).
    static constexpr const char* DATA_DIR = "/data";

    // The options a page starts with: its own screen and data folder, then the page's arguments.
    static Options PageOptions(Options fromArguments);

    explicit WebApp(const Options& options);
    ~WebApp();

    // Opens the canvas and hands the frames over to the page; returns at once.
    bool Start();

    // What the page's automation hooks read.
    std::string State() const { return _app->State(); }
    long frameCount() const { return _frames; }
    // A tap at a point of the screen in pixels, from the page's own buttons.
    void TapScreen(double x, double y);

  private:
    void Tick();
    void Pointer(bool down, double cssX, double cssY);
    void Visibility(bool hidden);
    void FollowPageSize();
    void ShareWithScreenReader();

    static void TickThunk(void* self);
    static int OnMouse(int type, const struct EmscriptenMouseEvent* event, void* self);
    static int OnTouch(int type, const struct EmscriptenTouchEvent* event, void* self);
    static int OnVisibility(int type, const struct EmscriptenVisibilityChangeEvent* event, void* self);

    Options _options;
    std::unique_ptr<DesktopApp> _app;
    std::unique_ptr<platform::WebPreferenceStorage> _preferences;
    platform::WebAddressOpener _addressOpener;
    struct SDL_Window* _window = nullptr;
    std::unique_ptr<engine::Renderer> _renderer;
    double _lastMs = 0;
    bool _hidden = false;
    long _frames = 0;
    std::vector<AccessibleButton> _screenReaderButtons;  // as the page's buttons last showed them
    engine::Vector2 _screenReaderSize;
};
