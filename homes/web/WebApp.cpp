#include "homes/web/WebApp.hpp"

#include <SDL.h>
#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <iostream>

#include "app/core/AccessibleButtons.hpp"
#include "app/core/Locale.hpp"
#include "app/core/ReadableScreen.hpp"
#include "app/core/SharedServices.hpp"
#include "build_settings.hpp"
#include "engine/renderer.hpp"
#include "engine/text_layout.hpp"
#include "game/BackingStoreBinding.hpp"
#include "homes/web/web_preference_storage.hpp"
#include "platform/address_opener.hpp"
#include "platform/cache_folder.hpp"
#include "platform/file_preference_storage.hpp"
#include "platform/web_transport.hpp"

namespace {

constexpr const char* CANVAS = "#canvas";

struct PageMetrics {
    double width = 0, height = 0;  // the viewport in CSS pixels
    double pixelRatio = 1;
    double top = 0, right = 0, bottom = 0, left = 0;  // env(safe-area-inset-*) in CSS pixels
    bool operator==(const PageMetrics&) const = default;
};

// The safe area is read back from a hidden probe whose padding is the page's env(safe-area-inset-*);
// the size is the layout viewport's, which the full-page canvas fills. A player zoomed in with two
// fingers still plays the same screen: while zoomed, the last metrics stand (some browsers report the
// zoomed view as the window's size).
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
    var zoomed = window.visualViewport && window.visualViewport.scale > 1.01;
    if (zoomed && Module["qvPageMetrics"]) {
        for (var k = 0; k < 7; ++k) HEAPF64[(out >> 3) + k] = Module["qvPageMetrics"][k];
        return;
    }
    var style = getComputedStyle(probe);
    var values = [
        window.innerWidth, window.innerHeight, window.devicePixelRatio || 1,
        parseFloat(style.paddingTop) || 0, parseFloat(style.paddingRight) || 0,
        parseFloat(style.paddingBottom) || 0, parseFloat(style.paddingLeft) || 0
    ];
    Module["qvPageMetrics"] = values;
    for (var i = 0; i < values.length; ++i) HEAPF64[(out >> 3) + i] = values[i];
});
// clang-format on

// clang-format off
EM_JS(void, qv_page_origin, (char* out, int size), {
    var origin = typeof location !== "undefined" ? location.origin : "";
    stringToUTF8(origin && origin !== "null" ? origin : "", out, size);
});
// clang-format on

// Browsers start audio only from a gesture, and each takes other events as one (Safari touchend and
// click, not touchstart alone; Chrome also keydown and mousedown): every touch, click and key tries.
// clang-format off
EM_JS(void, qv_unlock_audio, (), {
    var sdl = Module["SDL2"];
    if (sdl && sdl.audioContext && sdl.audioContext.state === "suspended") sdl.audioContext.resume();
});
// clang-format on

// clang-format off
EM_JS(void, qv_resume_audio_after_a_gesture, (), {
    var sdl = Module["SDL2"];
    var active = navigator.userActivation && navigator.userActivation.hasBeenActive;
    if (active && sdl && sdl.audioContext && sdl.audioContext.state === "suspended") sdl.audioContext.resume();
});
// clang-format on

// clang-format off
// Each step of the start is marked in the page's performance timeline (bench/page_start_trace.js).
EM_JS(void, qv_mark, (const char* name), {
    if (typeof performance !== "undefined" && performance.mark) performance.mark(UTF8ToString(name));
});
// clang-format on
// clang-format off
EM_JS(void, qv_make_canvas_context, (), {
    if (Module["qvMakeCanvasContext"]) Module["qvMakeCanvasContext"]();
});
// clang-format on
// clang-format off
EM_JS(void, qv_announce_ready, (), {
    if (Module["quorvex"]) Module["quorvex"].ready = true;
    if (typeof window !== "undefined") window.dispatchEvent(new Event("quorvex-ready"));
});
// clang-format on

// clang-format off
EM_JS(void, qv_screen_reader_buttons, (const char* json), {
    if (Module["qvScreenReader"]) Module["qvScreenReader"].buttons(UTF8ToString(json));
});
EM_JS(void, qv_screen_reader_say, (const char* text), {
    if (Module["qvScreenReader"]) Module["qvScreenReader"].say(UTF8ToString(text));
});
EM_JS(void, qv_page_keyboard, (int shown), {
    if (Module["qvScreenReader"]) Module["qvScreenReader"].keyboard(!!shown);
});
// clang-format on

// The player's language as the browser gives it first ("de-DE"), for the game's language and culture.
// clang-format off
EM_JS(void, qv_browser_locale, (char* out, int size), {
    var wanted = (navigator.languages && navigator.languages[0]) || navigator.language || "";
    stringToUTF8(String(wanted), out, size);
});
// clang-format on

std::string BrowserLocale() {
    char locale[64] = {};
    qv_browser_locale(locale, sizeof locale);
    return locale;
}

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

// The page's screen in device pixels, the safe area with its origin at the lower left.
engine::Screen ScreenOf(const PageMetrics& page) {
    engine::Screen screen;
    screen.width = Pixels(page.width, page.pixelRatio);
    screen.height = Pixels(page.height, page.pixelRatio);
    const float r = static_cast<float>(page.pixelRatio);
    screen.safeArea = engine::Rect{float(page.left) * r, float(page.bottom) * r,
                                   std::max(1.0f, screen.width - float(page.left + page.right) * r),
                                   std::max(1.0f, screen.height - float(page.top + page.bottom) * r)};
    // A CSS pixel is a density-independent one: 160 of them to the inch.
    screen.dpi = 160.0f * r;
    return screen;
}

// The build's games address; one that starts with "/" is on the page's own origin (the games server
// published beside the page, as nginx and scripts/serve-web do), and an empty one keeps the stand-in.
std::string PageGamesUrl() {
    const std::string setting = settings::WEB_GAMES_URL;
    if (setting.empty() || setting.front() != '/') return setting;
    char origin[512] = {};
    qv_page_origin(origin, sizeof origin);
    return origin[0] ? std::string(origin) + setting : std::string();
}

// The command line's games address, else the build's for the page.
Options WithPageGamesUrl(Options options) {
    if (options.gamesUrl.empty()) options.gamesUrl = PageGamesUrl();
    return options;
}

}  // namespace

static_assert(Home<WebApp>);

WebApp::WebApp(const Options& options) : _options(WithPageGamesUrl(options)), _locale(BrowserLocale()) {}

GameApp::Setup WebApp::Setup() const {
    const Options& options = _options;
    GameApp::Setup setup;
    setup.systemLanguage = LanguageOfLocale(_locale);
    setup.resourceRoot = RESOURCE_ROOT;
    // The page's own screen, unless its arguments name one (tests at a fixed size).
    setup.screen = options.sizeGiven ? GameApp::ScreenOf(options) : ScreenOf(ReadPage());
    setup.seed = options.seed;
    setup.platform = engine::RuntimePlatform::Web;
    setup.crossUrl = options.crossUrl;
    setup.reducedMotion = options.reducedMotion;
    // The sounds, the popups' art and their fonts come in a second package after the first frame.
    setup.laterResourceFolders = {"Images/", "Fonts/", "Sounds/"};
    return setup;
}

std::unique_ptr<platform::AddressOpener> WebApp::PageDriver::MakeAddressOpener() const {
    return platform::AddressOpener::ForThisHome();
}

platform::PreferenceStorage& WebApp::storage() {
    return *_preferences;
}

// The browser's fetch (fetch_transport.cpp).
std::unique_ptr<platform::WebTransport> WebApp::MakeTransport(const platform::WebRequests::Options& web) const {
    return platform::WebTransport::Make(web);
}

// The page's libraries write to the console, which is where a page's developer looks.
void WebApp::RouteLibraryLogs() {}

HomeServices WebApp::MakeServices(engine::Engine& engine, const AppClock& clock) {
    const std::filesystem::path dataDir = DATA_DIR;
    _file = std::make_unique<platform::FilePreferenceStorage>(dataDir / "preferences.dat");
    _preferences = std::make_unique<platform::WebPreferenceStorage>(*_file);
    _binding = std::make_unique<BackingStoreBinding>(*_preferences);
    _addressOpener = _driver.MakeAddressOpener();
    _shared = std::make_unique<SharedServices>(
        engine, clock, _options, dataDir, platform::CacheFolder(dataDir / "cache"),
        [this](const platform::WebRequests::Options& web) { return MakeTransport(web); },
        SharedServices::GamesHome{_preferences.get(), [] { platform::WebPreferenceStorage::SyncDataFolder(); }});
    HomeServices home = _shared->ForHome(
        *_preferences, *_addressOpener, [this] { _preferences->SaveOnPause(); },
        [this] { _preferences->SaveOnQuit(); });
    home.services.culture = &CultureOfLocale(_locale);
    return home;
}

WebApp::~WebApp() {
    emscripten_cancel_main_loop();
    SDL_DelEventWatch(OnSdlEvent, this);
    _app.reset();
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
                               SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_OPENGL);
    if (!_window) {
        std::cerr << "quorvex: cannot open the canvas: " << SDL_GetError() << "\n";
        return false;
    }
    return true;
}

// The renderer over the canvas, and the page's events, which reach the game from now on.
bool WebApp::MakeRenderer() {
    _renderer = engine::Renderer::ForWindow(_window, engine::PresentedFrame::Kept);  // see web_page.js
    if (!_renderer) return false;
    // The page's own events, not SDL's: a tap must act inside its event for window.open to be allowed.
    emscripten_set_mousedown_callback(CANVAS, this, false, OnMouse);
    emscripten_set_mouseup_callback(CANVAS, this, false, OnMouse);
    emscripten_set_touchstart_callback(CANVAS, this, false, OnTouch);
    emscripten_set_touchend_callback(CANVAS, this, false, OnTouch);
    emscripten_set_visibilitychange_callback(this, false, OnVisibility);
    // Keys arrive as SDL's events; watched, they are handled inside the page's own key event.
    SDL_AddEventWatch(OnSdlEvent, this);
    return true;
}

// A step of the start takes at most about this long before it gives the page its turn (at least one
// piece of work a step): the page answers and paints between steps, and a slow phone takes more steps.
constexpr double STEP_MS = 8;

int WebApp::Run() {
    // Until the first frame the steps follow one another as fast as the page lets them; then the
    // frames follow the browser's own display rate (requestAnimationFrame).
    emscripten_set_main_loop_arg(LoopThunk, this, 0, false);
    emscripten_set_main_loop_timing(EM_TIMING_SETIMMEDIATE, 0);
    return 0;
}

void WebApp::LoopThunk(void* self) {
    static_cast<WebApp*>(self)->Loop();
}

void WebApp::Loop() {
    if (_step == Step::Playing)
        Tick();
    else
        TakeStartStep();
}

void WebApp::TakeStartStep() {
    switch (_step) {
        case Step::MakeApp:
            qv_mark("qv-make-app");
            _app = MakeGameApp(*this);
            _step = Step::OpenCanvas;
            return;
        case Step::OpenCanvas:
            qv_mark("qv-open-canvas");
            if (_driver.Run(*_app) != 0) {
                emscripten_cancel_main_loop();
                return;
            }
            _step = Step::MakeContext;
            return;
        case Step::MakeContext:
            // Once the canvas has its size: a context made before would be made again at every size
            // the window passes through.
            qv_mark("qv-make-context");
            qv_make_canvas_context();  // see web_page.js
            _step = Step::MakeRenderer;
            return;
        case Step::MakeRenderer:
            qv_mark("qv-make-renderer");
            if (!MakeRenderer()) {
                emscripten_cancel_main_loop();
                return;
            }
            _lastMs = emscripten_get_now();
            _step = Step::RunFirstFrame;
            return;
        case Step::RunFirstFrame:
            qv_mark("qv-run-first-frame");
            RunFrame();
            _step = Step::PrepareFirstFrame;
            return;
        case Step::PrepareFirstFrame: {
            qv_mark("qv-prepare-first-frame");
            const double end = emscripten_get_now() + STEP_MS;
            if (_renderer->Prepare(_app->engine(), [end] { return emscripten_get_now() < end; }))
                _step = Step::ShowFirstFrame;
            return;
        }
        case Step::ShowFirstFrame:
            qv_mark("qv-show-first-frame");
            ShowFrame();
            _step = Step::Playing;
            emscripten_set_main_loop_timing(EM_TIMING_RAF, 1);
            return;
        case Step::Playing:
            return;
    }
}

void WebApp::Tick() {
    RunFrame();
    ShowFrame();
}

void WebApp::RunFrame() {
    const double now = emscripten_get_now();
    const double dt = std::clamp((now - _lastMs) / 1000.0, 0.0, 0.1);
    _lastMs = now;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
    }
    FollowPageSize();
    _app->Frame(static_cast<float>(dt));
    ShareWithScreenReader();
}

void WebApp::ShowFrame() {
    _renderer->Render(_app->engine());
    ++_frames;
    if (_frames == 1) {
        qv_announce_ready();
        return;
    }
    // The sound device opens once the first frame is on screen, in a task of its own, maybe after
    // the player's first gesture (a slow link): a browser that remembers the gesture lets it run at
    // once rather than at the next one.
    _app->FrameShown();
    if (_frames == 3) qv_resume_audio_after_a_gesture();
}

void WebApp::Pointer(bool down, double cssX, double cssY) {
    double cssWidth = 0, cssHeight = 0;
    emscripten_get_element_css_size(CANVAS, &cssWidth, &cssHeight);
    if (cssWidth <= 0 || cssHeight <= 0) return;
    const auto& screen = _app->engine().screen;
    const engine::Vector2 pixel{float(cssX * screen.width / cssWidth), float(cssY * screen.height / cssHeight)};
    qv_unlock_audio();
    if (down) {
        _app->PointerDown(pixel);
        return;
    }
    _app->PointerUp(pixel);
    // The tap's frame runs now, inside the page's event, so what it opens counts as the player's own,
    // and a phone shows its keyboard for a text field tapped.
    _app->Frame(0.0f);
    // A tap on the field again brings back a keyboard the player put away.
    if (_app->Typing()) _keyboardShown = false;
    FollowTyping();
}

// The page's keyboard for a focused text field: a phone shows its own only for a focused input
// element, so the page focuses one and hands what is typed there to the game.
void WebApp::FollowTyping() {
    const bool typing = _app->Typing();
    if (typing == _keyboardShown) return;
    _keyboardShown = typing;
    qv_page_keyboard(typing ? 1 : 0);
}

void WebApp::TypeCodePoint(int codePoint) {
    if (codePoint < 0x20 || codePoint > 0x10FFFF) return;
    std::string utf8;
    engine::AppendUtf8(utf8, static_cast<char32_t>(codePoint));
    _app->TypeText(utf8);
    _app->Frame(0.0f);
    ShareWithScreenReader();
}

void WebApp::EditText(KeyAction action) {
    if (_app->Press(action)) _app->Frame(0.0f);
    ShareWithScreenReader();
}

void WebApp::LaterFilesArrived() {
    if (_app->engine().LaterFilesArrived() > 0 && _renderer) _renderer->Invalidate();
}

// A button pressed through the screen reader or the keyboard: a finger's tap at its centre.
void WebApp::TapScreen(double x, double y) {
    const engine::Vector2 pixel{float(x), float(y)};
    qv_unlock_audio();
    _app->PointerDown(pixel);
    _app->PointerUp(pixel);
    _app->Frame(0.0f);
    ShareWithScreenReader();
}

// The screen to read only when it changed; every word the game said since the last frame.
void WebApp::ShareWithScreenReader() {
    FollowTyping();
    auto& engine = _app->engine();
    std::vector<AccessibleButton> buttons = AccessibleButtons(engine);
    std::string readable = ReadableScreenJson(ReadScreen(engine, _app->game(), buttons, _app->culture()));
    const bool screenChanged = engine.screen.width != _screenReaderSize.x || engine.screen.height != _screenReaderSize.y;
    if (buttons != _screenReaderButtons || readable != _screenReaderText || screenChanged) {
        _screenReaderButtons = std::move(buttons);
        _screenReaderText = std::move(readable);
        _screenReaderSize = {float(engine.screen.width), float(engine.screen.height)};
        const std::string json = "{\"screen\":[" + std::to_string(engine.screen.width) + "," +
                                 std::to_string(engine.screen.height) +
                                 "],\"buttons\":" + AccessibleButtonsJson(_screenReaderButtons) +
                                 ",\"readable\":" + _screenReaderText + "}";
        qv_screen_reader_buttons(json.c_str());
    }
    for (const std::string& words : _app->announcer().TakePending()) qv_screen_reader_say(words.c_str());
}

int WebApp::OnMouse(int type, const EmscriptenMouseEvent* event, void* self) {
    if (event->button != 0) return 0;
    static_cast<WebApp*>(self)->Pointer(type == EMSCRIPTEN_EVENT_MOUSEDOWN, event->targetX, event->targetY);
    return 1;
}

// One finger plays; taken here, the touch makes no mouse events of its own. Two or more are the
// browser's: a pinch zooms the page.
int WebApp::OnTouch(int type, const EmscriptenTouchEvent* event, void* self) {
    if (type == EMSCRIPTEN_EVENT_TOUCHSTART && event->numTouches > 1) return 0;
    for (int i = 0; i < event->numTouches; ++i) {
        const EmscriptenTouchPoint& touch = event->touches[i];
        if (!touch.isChanged) continue;
        static_cast<WebApp*>(self)->Pointer(type == EMSCRIPTEN_EVENT_TOUCHSTART, touch.targetX,
                                            touch.targetY);
        break;
    }
    return 1;
}

// Runs as SDL queues the event, which is inside the page's keydown.
int WebApp::OnSdlEvent(void* self, SDL_Event* event) {
    if (event->type == SDL_KEYDOWN) static_cast<WebApp*>(self)->Key(*event);
    if (event->type == SDL_TEXTINPUT) static_cast<WebApp*>(self)->Text(event->text.text);
    return 0;
}

// The desktop's keys, as taps on their buttons; the window's own (full screen, quit) are the browser's.
void WebApp::Key(const SDL_Event& event) {
    qv_unlock_audio();
    const KeyAction action = _app->KeyFor(event.key.keysym.sym, event.key.keysym.mod);
    if (event.key.repeat && action != KeyAction::EraseText) return;
    if (!_app->Press(action)) return;
    _app->Frame(0.0f);
    FollowTyping();
}

// The page's keyboard, through SDL's text events (its keypress), for the focused text field.
void WebApp::Text(const char* utf8) {
    if (!_app->Typing()) return;
    _app->TypeText(utf8);
    _app->Frame(0.0f);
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
        _app->Pause();
        emscripten_pause_main_loop();
    } else {
        _app->Resume();
        _lastMs = emscripten_get_now();
        emscripten_resume_main_loop();
    }
}

// Rotation, resizing, a new pixel ratio or safe area: the screen follows the viewport, the canvas with it.
void WebApp::FollowPageSize() {
    if (_options.sizeGiven) return;
    const PageMetrics page = ReadPage();
    const engine::Screen screen = ScreenOf(page);
    if (screen == _app->engine().screen) return;
    // The game lays itself out anew for the new screen, as a page loaded at this size would be.
    _app->ChangeScreen(screen);
    SDL_SetWindowSize(_window, Pixels(page.width, 1), Pixels(page.height, 1));
    _renderer->Invalidate();
}
