#include "app/web/WebApp.hpp"

#include <SDL.h>
#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <iostream>

#include "engine/renderer.hpp"
#include "game/SecurityPlayerPrefs.hpp"
#include "platform/file_preference_storage.hpp"

namespace {

constexpr const char* CANVAS = "#canvas";

struct PageMetrics {
    double width = 0, height = 0;  // the viewport in CSS pixels
    double pixelRatio = 1;
    double top = 0, right = 0, bottom = 0, left = 0;  // env(safe-area-inset-*) in CSS pixels
    bool operator==(const PageMetrics&) const = default;
};

// The safe area is read back from a hidden probe whose padding is the page's env(safe-area-inset-*);
// the size is the layout viewport's, which the full-page canvas fills (the page turns pinch zoom off).
// clang-format off
EM_JS(void, qv_page_metrics, (double* out), {
    var probe = document.getElementById("qv-safe-area");
    if (!probe) {
        probe = document.createElement("div");
        probe.id = "qv-safe-area";
        probe.style.cssText =
            "position:fixed;left:0;top:0;width:0;height:0;visibility:hidden;" +
            "pointer-events:none;padding:env(safe-area-inset-top) env(safe-area-inset-right) " +
            "env(safe-area-inset-bottom) env(safe-area-inset-left)";
        document.body.appendChild(probe);
    }
    var style = getComputedStyle(probe);
    var values = [
        window.innerWidth, window.innerHeight, window.devicePixelRatio || 1,
        parseFloat(style.paddingTop) || 0, parseFloat(style.paddingRight) || 0,
        parseFloat(style.paddingBottom) || 0, parseFloat(style.paddingLeft) || 0
    ];
    for (var i = 0; i < values.length; ++i) HEAPF64[(out >> 3) + i] = values[i];
});
// clang-format on

// Browsers start audio only from a gesture; Safari takes touchend and click, not touchstart alone.
// clang-format off
EM_JS(void, qv_unlock_audio, (), {
    var sdl = Module["SDL2"];
    if (sdl && sdl.audioContext && sdl.audioContext.state !== "running") sdl.audioContext.resume();
});
// clang-format on

// clang-format off
EM_JS(void, qv_announce_ready, (), {
    if (Module["quorvex"]) Module["quorvex"].ready = true;
    if (typeof window !== "undefined") window.dispatchEvent(new Event("quorvex-ready"));
});
// clang-format on

PageMetrics ReadPage() {
    double values[7] = {};
    qv_page_metrics(values);
    PageMetrics m{values[0], values[1], values[2], values[3], values[4], values[5], values[6]};
    m.pixelRatio = std::max(0.5, m.pixelRatio);
    return m;
}

int Pixels(double css, double ratio) {
    return std::max(1, static_cast<int>(std::lround(css * ratio)));
}

// The screen in device pixels, the safe area with its origin at the lower left.
void ApplyPage(Options& options, const PageMetrics& page) {
    options.width = Pixels(page.width, page.pixelRatio);
    options.height = Pixels(page.height, page.pixelRatio);
    const float r = static_cast<float>(page.pixelRatio);
    options.safeArea = std::vector<float>{float(page.left) * r, float(page.bottom) * r,
                                          std::max(1.0f, options.width - float(page.left + page.right) * r),
                                          std::max(1.0f, options.height - float(page.top + page.bottom) * r)};
    // A CSS pixel is a density-independent one: 160 of them to the inch.
    options.dpi = 160.0f * r;
}

}  // namespace

Options WebApp::PageOptions(Options options) {
    if (!options.sizeGiven) ApplyPage(options, ReadPage());
    options.dataDir = DATA_DIR;
    options.headless = false;
    // The sounds, the popups' art and their fonts come in a second package after the first frame.
    options.laterResourceFolders = {"Images/", "Fonts/", "Sounds/"};
    return options;
}

WebApp::WebApp(const Options& options) : _options(options), _app(std::make_unique<DesktopApp>(options)) {
    // The browser's homes for the store and for addresses replace the desktop's.
    _preferences = std::make_unique<platform::WebPreferenceStorage>(_app->preferences());
    SecurityPlayerPrefs::SetBackingStore(_preferences.get());
    _app->services().preferences = _preferences.get();
    _app->services().addressOpener = &_addressOpener;
    _app->engine().application.platform = engine::RuntimePlatform::Web;
}

WebApp::~WebApp() {
    emscripten_cancel_main_loop();
    SecurityPlayerPrefs::SetBackingStore(&_app->preferences());
    _renderer.reset();
    if (_window) SDL_DestroyWindow(_window);
}

bool WebApp::Start() {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        std::cerr << "quorvex: no canvas: " << SDL_GetError() << "\n";
        return false;
    }
    const PageMetrics page = ReadPage();
    _window = SDL_CreateWindow("QUORVEX", 0, 0, Pixels(page.width, 1), Pixels(page.height, 1),
                               SDL_WINDOW_ALLOW_HIGHDPI);
    if (!_window) {
        std::cerr << "quorvex: cannot open the canvas: " << SDL_GetError() << "\n";
        return false;
    }
    _renderer = engine::Renderer::ForWindow(_window);
    if (!_renderer) return false;

    // The page's own events, not SDL's: a tap must act inside its event for window.open to be allowed.
    emscripten_set_mousedown_callback(CANVAS, this, false, OnMouse);
    emscripten_set_mouseup_callback(CANVAS, this, false, OnMouse);
    emscripten_set_touchstart_callback(CANVAS, this, false, OnTouch);
    emscripten_set_touchend_callback(CANVAS, this, false, OnTouch);
    emscripten_set_visibilitychange_callback(this, false, OnVisibility);
    _lastMs = emscripten_get_now();
    // 0 frames a second: the browser's own display rate (requestAnimationFrame).
    emscripten_set_main_loop_arg(TickThunk, this, 0, false);
    return true;
}

void WebApp::TickThunk(void* self) {
    static_cast<WebApp*>(self)->Tick();
}

void WebApp::Tick() {
    const double now = emscripten_get_now();
    const double dt = std::clamp((now - _lastMs) / 1000.0, 0.0, 0.1);
    _lastMs = now;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
    }
    FollowPageSize();
    _app->Frame(static_cast<float>(dt));
    _renderer->Render(_app->engine());
    if (++_frames == 1) qv_announce_ready();
}

void WebApp::Pointer(bool down, double cssX, double cssY) {
    double cssWidth = 0, cssHeight = 0;
    emscripten_get_element_css_size(CANVAS, &cssWidth, &cssHeight);
    if (cssWidth <= 0 || cssHeight <= 0) return;
    auto& engine = _app->engine();
    const engine::Vector2 pixel{float(cssX * engine.screen.width / cssWidth),
                                float(cssY * engine.screen.height / cssHeight)};
    const engine::Vector2 world = engine.ScreenToWorld(pixel);
    if (down) {
        engine.PointerDown(world);
        return;
    }
    qv_unlock_audio();
    engine.PointerUp(world);
    // The tap's frame runs now, inside the page's event, so what it opens counts as the player's own.
    _app->Frame(0.0f);
}

int WebApp::OnMouse(int type, const EmscriptenMouseEvent* event, void* self) {
    if (event->button != 0) return 0;
    static_cast<WebApp*>(self)->Pointer(type == EMSCRIPTEN_EVENT_MOUSEDOWN, event->targetX, event->targetY);
    return 1;
}

// One finger plays; taken here, the touch makes no mouse events of its own.
int WebApp::OnTouch(int type, const EmscriptenTouchEvent* event, void* self) {
    for (int i = 0; i < event->numTouches; ++i) {
        const EmscriptenTouchPoint& touch = event->touches[i];
        if (!touch.isChanged) continue;
        static_cast<WebApp*>(self)->Pointer(type == EMSCRIPTEN_EVENT_TOUCHSTART, touch.targetX,
                                            touch.targetY);
        break;
    }
    return 1;
}

int WebApp::OnVisibility(int, const EmscriptenVisibilityChangeEvent* event, void* self) {
    static_cast<WebApp*>(self)->Visibility(event->hidden);
    return 0;
}

// A hidden page gets no frames: the game is paused, its store written and copied out to IndexedDB.
void WebApp::Visibility(bool hidden) {
    if (hidden == _hidden) return;
    _hidden = hidden;
    if (hidden) {
        _app->engine().Pause();
        _preferences->SaveOnPause();
        emscripten_pause_main_loop();
    } else {
        _app->engine().Resume();
        _lastMs = emscripten_get_now();
        emscripten_resume_main_loop();
    }
}

// Rotation and resizing: the screen follows the viewport, the canvas with it.
void WebApp::FollowPageSize() {
    if (_options.sizeGiven) return;
    Options resized = _options;
    const PageMetrics page = ReadPage();
    ApplyPage(resized, page);
    auto& screen = _app->engine().screen;
    const auto& safe = *resized.safeArea;
    const engine::Rect safeArea{safe[0], safe[1], safe[2], safe[3]};
    if (resized.width == screen.width && resized.height == screen.height && safeArea.x == screen.safeArea.x &&
        safeArea.y == screen.safeArea.y && safeArea.width == screen.safeArea.width &&
        safeArea.height == screen.safeArea.height)
        return;
    screen.width = resized.width;
    screen.height = resized.height;
    screen.safeArea = safeArea;
    screen.dpi = resized.dpi;
    SDL_SetWindowSize(_window, Pixels(page.width, 1), Pixels(page.height, 1));
    _renderer->Invalidate();
}
