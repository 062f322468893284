/*
 * Builds the desktop game around one engine and runs it, either in an SDL window or from a script
 * without a display. The constructor prepares the data folder, engine, clock, preferences and
 * services, then builds the scene; after that RunWindow or RunHeadless drives everything through
 * Frame, which serves web requests before it advances the engine. The preference store is lent to
 * SecurityPlayerPrefs by pointer, so it has to be detached before it is destroyed. Two static
 * methods read reports from the data folder without building an engine.
 */
#include "app/DesktopApp.hpp"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <optional>
#include <vector>

#include "app/Automation.hpp"
#include "app/ButtonPresser.hpp"
#include "app/ResourceLocation.hpp"
#include "app/StartupError.hpp"
#include "app/StateJson.hpp"
#include "engine/letterbox.hpp"
#include "engine/log.hpp"
#include "engine/renderer.hpp"
#include "game/Game.hpp"
#include "game/GoogleMobileAdsScript.hpp"
#include "game/Logger.hpp"
#include "game/SecurityPlayerPrefs.hpp"
#include "game/SpinHistory.hpp"
#include "game/VideoAdsScript.hpp"
#include "platform/atomic_file.hpp"
#include "platform/cache_folder.hpp"
#include "platform/culture.hpp"
#include "platform/desktop_overlay.hpp"
#include "platform/desktop_notification_service.hpp"
#include "platform/desktop_services.hpp"
#include "platform/file_preference_storage.hpp"
#include "platform/web_request.hpp"

namespace {

constexpr double FRAME = 1.0 / 60.0;

std::filesystem::path DataDir(const Options& options) {
    // A folder given on the command line is taken as it stands; only without one is SDL asked for
    // the per-user folder.
    if (!options.dataDir.empty()) return options.dataDir;
    char* pref = SDL_GetPrefPath("morvane", "qv");
    // The text is copied into the path before SDL's string is freed. When SDL has no folder to
    // offer, the current one serves.
    std::filesystem::path dir = pref ? pref : ".";
    SDL_free(pref);
    return dir;
}

std::string ResourceRoot() {
    const std::filesystem::path programDir = ProgramDir();
    if (const auto root = FindResourceRoot(programDir)) return root->string();
    // The candidates are walked again only for the message, so that it names each folder that was
    // tried.
    std::string looked;
    for (const auto& folder : ResourceCandidates(programDir))
        looked += (looked.empty() ? "" : ", ") + folder.lexically_normal().string();
    throw StartupError("cannot find the game's resources (looked for an Images folder in " + looked + ")");
}

// Whether the data folder takes a file; the reason when it does not.
std::optional<std::string> DataFolderFault(const std::filesystem::path& folder) {
    const auto probe = folder / ".write-check";
    // A real write finds obstacles that permission bits do not show, such as a file system mounted
    // read-only.
    const auto written = platform::WriteFileAtomically(probe, "");
    if (!written) return written.error;
    // The error code overload keeps a failed removal from throwing: the write has succeeded, which
    // is all the check asks.
    std::error_code ignored;
    std::filesystem::remove(probe, ignored);
    return std::nullopt;
}

// SDL falls back to drivers that show nothing when there is no display; a window nobody can see would
// run for ever, so those count as no display unless asked for by name.
bool HasDisplay() {
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    // With SDL_VIDEODRIVER=dummy the dummy driver counts as a display, since the names match; the
    // same driver reached by fallback does not. A null driver means video never started.
    const bool invisible = driver && (std::string(driver) == "offscreen" || std::string(driver) == "dummy");
    return driver && (!invisible || (asked && std::string(asked) == driver));
}

// The engine's language name for the desktop's locale ("de_DE.UTF-8" -> "German").
std::string SystemLanguage() {
    // LC_ALL outranks LC_MESSAGES, which outranks LANG, as POSIX orders them. An empty variable
    // counts as unset.
    const char* lang = std::getenv("LC_ALL");
    if (!lang || !*lang) lang = std::getenv("LC_MESSAGES");
    if (!lang || !*lang) lang = std::getenv("LANG");
    const std::string code = lang ? lang : "";
    struct Entry {
        const char* prefix;
        const char* language;
    };
    // The first matching prefix wins, so zh_TW and zh_HK must stay ahead of plain zh.
    // "zh_CN.UTF-8" misses those two and becomes ChineseSimplified.
    static constexpr Entry LANGUAGES[] = {
        {"zh_TW", "ChineseTraditional"}, {"zh_HK", "ChineseTraditional"}, {"zh", "ChineseSimplified"},
        {"ar", "Arabic"},     {"fr", "French"},     {"de", "German"},   {"id", "Indonesian"}, {"it", "Italian"},
        {"ja", "Japanese"},   {"ko", "Korean"},     {"pt", "Portuguese"}, {"ru", "Russian"},  {"es", "Spanish"},
        {"th", "Thai"},       {"tr", "Turkish"},    {"vi", "Vietnamese"}, {"nl", "Dutch"},    {"pl", "Polish"},
    };
    for (const auto& entry : LANGUAGES)
        if (code.rfind(entry.prefix, 0) == 0) return entry.language;
    // An unset locale, "C" and languages outside the table all end here.
    return "English";
}

std::shared_ptr<engine::AudioClip> Clip(engine::Engine& engine, const std::string& name) {
    return engine.resources().LoadClip("Sounds/" + name);
}

// Saves the preference file when the application goes to the background or quits, as a phone's
// preference storage does by itself.
class PreferenceAutosave : public engine::Component {
public:
    explicit PreferenceAutosave(platform::FilePreferenceStorage& storage) : _storage(storage) {}
    void OnApplicationPause(bool paused) override {
        // Coming back from the background changes nothing on disk; only going into it saves.
        if (paused) _storage.SaveOnPause();
    }
    void OnApplicationQuit() override { _storage.SaveOnQuit(); }

private:
    platform::FilePreferenceStorage& _storage;
};

}  // namespace

DesktopApp::DesktopApp(const Options& options) : _options(options), _dataDir(DataDir(options)) {
    engine::EngineOptions engineOptions;
    engineOptions.resourceRoot = ResourceRoot();
    if (auto fault = DataFolderFault(_dataDir)) {
        // Headless runs exist to check what the game keeps, so they cannot go on without it.
        if (options.headless) throw StartupError("the data folder cannot be written: " + *fault);
        engine::LogWarning("the data folder cannot be written, so progress will not be kept: " + *fault);
        // Reached only with a window, where the game may go on without saving. RunWindow reads
        // this flag to tell the player once there is something to draw on.
        _progressKept = false;
    }
    engineOptions.seed = options.seed;
    engineOptions.laterResourceFolders = options.laterResourceFolders;
    if (!options.headless) {
        // The sound device is opened once the first frame is on screen (see RunWindow).
        auto audio = std::make_unique<engine::LateAudio>();
        // The plain pointer is taken before ownership moves away, so that RunWindow can still open
        // the device later.
        _lateAudio = audio.get();
        engineOptions.audio = std::move(audio);
    }
    _engine = std::make_unique<engine::Engine>(std::move(engineOptions));

    auto& screen = _engine->screen;
    screen.width = options.width;
    screen.height = options.height;
    // Indexing four values relies on ParseOptions, which accepts a safe area only with exactly
    // four numbers.
    screen.safeArea = options.safeArea ? engine::Rect{(*options.safeArea)[0], (*options.safeArea)[1],
                                                      (*options.safeArea)[2], (*options.safeArea)[3]}
                                       : engine::Rect{0, 0, float(options.width), float(options.height)};
    screen.dpi = options.dpi;
    _engine->application.systemLanguage = SystemLanguage();

    // Headless, the clock reads the engine's own time through this pointer, so dates advance with
    // the frames that are run and not with the wall clock. In a window the null pointer makes it
    // follow the system.
    _clock = std::make_unique<AppClock>(options.headless ? &_engine->time.time : nullptr);
    _preferences = std::make_unique<platform::FilePreferenceStorage>(_dataDir / "preferences.dat");
    // Attached before BuildScene, so the store is in place for whatever the game's components
    // read.
    SecurityPlayerPrefs::SetBackingStore(_preferences.get());

    _services.preferences = _preferences.get();
    _services.clock = _clock.get();
    _services.culture = &platform::Culture::EnUs();
    platform::WebRequests::Options web;
    web.caFile = options.caFile;
    _webRequests = std::make_unique<platform::WebRequests>(web);
    // With a data folder of its own (tests, automation) the run keeps its downloads beside its state.
    _cacheFolder = std::make_unique<platform::CacheFolder>(
        options.dataDir.empty() ? platform::CacheFolder::Default() : platform::CacheFolder(_dataDir / "cache"));
    _services.webRequests = _webRequests.get();
    _services.cacheFolder = _cacheFolder.get();
    platform::DesktopServicesOptions standIn;
    // ParseOptions tried each setting on its own; here they are gathered into one object, in
    // command-line order.
    for (const auto& setting : options.standIn) standIn.Set(setting);
    _standIns = std::make_unique<platform::DesktopServices>(*_engine, *_clock, _dataDir, standIn);
    _standIns->Fill(_services);
    BuildScene();
}

std::string DesktopApp::NotificationSchedule(const Options& options) {
    // Works from the file alone, in the same folder a normal run with these options would use.
    return platform::DesktopNotificationService::DescribeFile(
        platform::DesktopServices::NotificationFile(DataDir(options)));
}

std::string DesktopApp::SpinHistoryText(const Options& options) {
    platform::FilePreferenceStorage preferences(DataDir(options) / "preferences.dat");
    // The store is a local object, so it is attached just for the load and detached before the
    // function returns; otherwise SecurityPlayerPrefs would keep a pointer to a dead object.
    SecurityPlayerPrefs::SetBackingStore(&preferences);
    const std::string text = SpinHistory::Load().Describe();
    SecurityPlayerPrefs::SetBackingStore(nullptr);
    return text;
}

DesktopApp::~DesktopApp() {
    // Preferences are saved first. The engine goes next, while the store is still alive, because
    // PreferenceAutosave holds a reference to it. The store is detached last, ahead of its own
    // destruction as a member.
    if (_preferences) _preferences->SaveOnQuit();
    _engine.reset();
    SecurityPlayerPrefs::SetBackingStore(nullptr);
}

void DesktopApp::BuildScene() {
    auto& eng = *_engine;
    auto& main = eng.CreateElement("Main");
    main.AddComponent<PreferenceAutosave>(*_preferences);
    eng.CreateElement("GameView");
    eng.CreateElement("FreeView");
    eng.CreateElement("BannerView");

    Game::SceneSetup setup;
    setup.buttonSound = Clip(eng, "button");
    setup.stopSound = Clip(eng, "stop");
    setup.winSound = Clip(eng, "win");
    setup.creditSound = Clip(eng, "credit");
    // Loads reel_0 to reel_3; the position in the vector equals the number in the name.
    for (int i = 0; i < 4; ++i) setup.reelSound.push_back(Clip(eng, "reel_" + std::to_string(i)));
    // The two advertising components are created before Game because the setup that is moved into
    // Game carries pointers to them.
    setup.adMob = &main.AddComponent<GoogleMobileAdsScript>(_services.consent, _services.ads);
    setup.videoAds = &main.AddComponent<VideoAdsScript>(_services.videoAds);
    _game = &main.AddComponent<Game>(_services, std::move(setup));
    // Set after construction so that it replaces the address Game starts with; without the option
    // that address stays.
    if (!_options.crossUrl.empty()) _game->crossUrl = _options.crossUrl;
}

// Runs one step of the game: web requests first, then the engine. Headless, the wait for an open
// request is limited to 16 ms, which is 1/60 s = 16.67 ms cut to whole milliseconds. With no
// request open there is no wait, so scripts run as fast as the machine allows.
void DesktopApp::Frame(float dt) {
    // In the background no frames run, as on a phone: a spin in flight, a meter counting up and every
    // timer stand where they were until the application resumes.
    if (_engine->application.paused) return;
    // Headless frames run faster than the network, so while a request is open each frame waits up to
    // its own length for it, as a player's frame would.
    if (_options.headless && _webRequests->ActiveCount() > 0)
        _webRequests->PollWaiting(static_cast<int>(FRAME * 1000));
    else
        _webRequests->Poll();
    _engine->Frame(dt);
}

// Repeats on screen the warning the constructor logged, for a player who never sees the log.
void DesktopApp::TellProgressNotKept() {
    platform::DesktopOverlay::Options notice;
    notice.name = "progressNotKept";
    notice.title = "PROGRESS NOT KEPT";
    notice.body = "The data folder " + _dataDir.string() +
                  " cannot be written. You can play, but nothing of this game will be kept.";
    platform::DesktopOverlay::Open(*_engine, std::move(notice));
}

std::string DesktopApp::State() const { return StateJson(*_engine, _game); }

// Returns 0 when the script ends or quits, 1 when a command fails and 2 when the script file
// cannot be opened.
int DesktopApp::RunHeadless() {
    auto renderer = engine::Renderer::Headless(_options.width, _options.height);
    AutomationHooks hooks;
    // Only the clock moves here. No frame runs, so the game meets the new time in the next frame
    // the script asks for.
    hooks.moveClock = [this](double seconds) { _clock->MoveForward(seconds); };
    hooks.state = [this] { return State(); };
    hooks.frame = [this] { Frame(static_cast<float>(FRAME)); };
    Automation automation(*_engine, *renderer, hooks, std::cout, std::cerr);
    // The first frame starts the game, as a window's first frame would.
    Frame(static_cast<float>(FRAME));
    int code = 0;
    if (_options.script == "-") {
        code = automation.Run(std::cin);
    } else {
        std::ifstream script(_options.script);
        if (!script) {
            std::cerr << "quorvex: cannot read " << _options.script << "\n";
            return 2;
        }
        code = automation.Run(script);
    }
    // Reached after a failed command too, so the quit handlers still run, the preference save
    // among them.
    _engine->Quit();
    return code;
}

// The window shows the phone's whole screen at any window shape (bars where the shapes differ); a click
// goes through the same fit back to the screen's pixels before it becomes a point of the game's world.
engine::Vector2 DesktopApp::WindowToWorld(SDL_Window* window, int x, int y) const {
    int w = 0, h = 0;
    // Asks for the window's size and not its drawable size, because SDL gives mouse positions in
    // window coordinates, which on a high-density display are coarser than pixels.
    SDL_GetWindowSize(window, &w, &h);
    const auto fit = engine::Letterbox::Fit(float(w), float(h), float(_engine->screen.width),
                                            float(_engine->screen.height));
    return _engine->ScreenToWorld(fit.ToPicture({float(x), float(y)}));
}

// The size the window opens at: the one it had last time, else the phone's screen scaled to fit the
// desktop.
WindowSize DesktopApp::InitialWindowSize() const {
    // A missing, damaged or out-of-range file yields no size, and the computed one below is used.
    if (auto saved = WindowSize::Load(WindowSize::File(_dataDir))) return *saved;
    SDL_DisplayMode display{};
    float scale = 1.0f;
    // The window takes at most nine tenths of the desktop's height and is never enlarged. On a
    // desktop 1080 high, a 640x1136 screen gets 972 / 1136 = 0.856, so it opens about 547 wide and
    // 972 high. If the query fails, the scale stays 1.
    if (SDL_GetDesktopDisplayMode(0, &display) == 0 && display.h > 0)
        scale = std::min(1.0f, 0.9f * display.h / static_cast<float>(_options.height));
    // Cutting to whole numbers could turn a very narrow side into 0, so each side is at least 1.
    return {std::max(1, int(_options.width * scale)), std::max(1, int(_options.height * scale))};
}

// Shared by keyboard and controllers. Quitting clears the caller's flag, so RunWindow still
// finishes the events in hand before it leaves its loop. Actions with no case here go to
// ButtonPresser.
void DesktopApp::HandleKey(KeyAction action, SDL_Window* window, bool& running) {
    switch (action) {
        case KeyAction::None:
            break;
        case KeyAction::Quit:
            running = false;
            break;
        case KeyAction::ToggleFullscreen: {
            // The desktop fullscreen flag contains the bit of ordinary fullscreen, so this test is
            // true in either mode.
            const bool full = SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP;
            SDL_SetWindowFullscreen(window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
            break;
        }
        default:
            ButtonPresser(*_engine).Press(action);
            break;
    }
}

// Opens the window and alternates between waiting for events and running frames until something
// clears the running flag. A missing display throws, a window that cannot be created returns 1,
// and a normal close returns 0.
int DesktopApp::RunWindow() {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0 || !HasDisplay())
        throw StartupError("no display to open a window on; to play without one use --headless --script FILE");
    // Controllers are optional, so failure here costs a warning and play goes on by mouse and
    // keyboard.
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
        engine::LogWarning(std::string("No game controllers: ") + SDL_GetError());
    WindowSize size = InitialWindowSize();
    SDL_Window* window =
        SDL_CreateWindow("QUORVEX", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.width, size.height,
                         SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_RESIZABLE);
    if (!window) {
        std::cerr << "quorvex: cannot open a window: " << SDL_GetError() << "\n";
        return 1;
    }
    SDL_SetWindowMinimumSize(window, WindowSize::MIN_SIDE, WindowSize::MIN_SIDE);
    if (auto icon = _engine->resources().LoadSprite("Images/icon")) SDL_SetWindowIcon(window, icon->surface());
    auto renderer = engine::Renderer::ForWindow(window);
    if (!_progressKept) TellProgressNotKept();
    std::vector<SDL_GameController*> controllers;

    bool running = true;
    int framesRun = 0;
    const double frequency = static_cast<double>(SDL_GetPerformanceFrequency());
    // As if a frame had just passed: the first frame is drawn at once.
    Uint64 last = SDL_GetPerformanceCounter() - static_cast<Uint64>(FRAME * frequency);
    while (running) {
        // Wait for input until the next frame is due, so an idle machine costs next to no CPU; in the
        // background no frame is due at all.
        const double elapsed = (SDL_GetPerformanceCounter() - last) / frequency;
        // With 5 ms gone, 11.67 ms remain and the wait is 11 ms. A late frame gives 0, which only
        // polls, and -1 blocks until an event arrives, which is what lets a paused game sleep.
        const int waitMs =
            _engine->application.paused ? -1 : std::max(0, static_cast<int>((FRAME - elapsed) * 1000.0));
        SDL_Event event;
        if (SDL_WaitEventTimeout(&event, waitMs)) {
            // The wait has already fetched one event. The loop handles it and drains the queue, so
            // a burst of input does not take a frame for each event.
            do {
                switch (event.type) {
                    case SDL_QUIT: running = false; break;
                    case SDL_MOUSEBUTTONDOWN:
                        if (event.button.button == SDL_BUTTON_LEFT)
                            _engine->PointerDown(WindowToWorld(window, event.button.x, event.button.y));
                        break;
                    case SDL_MOUSEBUTTONUP:
                        if (event.button.button == SDL_BUTTON_LEFT)
                            _engine->PointerUp(WindowToWorld(window, event.button.x, event.button.y));
                        break;
                    case SDL_KEYDOWN:
                        // Holding a key down counts as one press, because the system's repeats are
                        // dropped.
                        if (!event.key.repeat)
                            HandleKey(KeyActionFor(event.key.keysym.sym, event.key.keysym.mod), window,
                                      running);
                        break;
                    case SDL_CONTROLLERDEVICEADDED:
                        // SDL also sends this event for controllers already connected at the
                        // start, so no separate scan is needed.
                        if (auto* pad = SDL_GameControllerOpen(event.cdevice.which))
                            controllers.push_back(pad);
                        break;
                    case SDL_CONTROLLERDEVICEREMOVED:
                        // In this event "which" is an instance id, whereas in the added event it
                        // is a device index, so the pad is found by asking its joystick for the
                        // id. It is closed and dropped from the list in the same pass.
                        std::erase_if(controllers, [&event](SDL_GameController* pad) {
                            const bool gone = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad)) ==
                                              event.cdevice.which;
                            if (gone) SDL_GameControllerClose(pad);
                            return gone;
                        });
                        break;
                    case SDL_CONTROLLERBUTTONDOWN:
                        HandleKey(ControllerActionFor(event.cbutton.button), window, running);
                        break;
                    case SDL_WINDOWEVENT:
                        // Minimising stands for a phone's move to the background: frames stop
                        // until the window is restored or maximised.
                        if (event.window.event == SDL_WINDOWEVENT_MINIMIZED) {
                            _engine->Pause();
                        } else if (event.window.event == SDL_WINDOWEVENT_RESTORED ||
                                   event.window.event == SDL_WINDOWEVENT_MAXIMIZED) {
                            _engine->Resume();
                        } else if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
                                   event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                            renderer->Invalidate();
                        }
                        // Only sizes of the ordinary window are remembered. Without this test,
                        // leaving the game in fullscreen would save the whole desktop's size for
                        // the next start.
                        if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED &&
                            !(SDL_GetWindowFlags(window) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_MINIMIZED)))
                            size = {event.window.data1, event.window.data2};
                        break;
                    default: break;
                }
            } while (SDL_PollEvent(&event));
        }
        if (_engine->application.paused) continue;
        const Uint64 now = SDL_GetPerformanceCounter();
        const double dt = (now - last) / frequency;
        // The wait is cut to whole milliseconds and may end early, so the time is checked again.
        // Half a millisecond of tolerance lets a frame through from about 16.17 ms on; at 16.0 ms
        // the loop goes round once more.
        if (dt + 0.0005 < FRAME) continue;
        last = now;
        // The time of the last frame stands still during a pause, so the first step after it could
        // be minutes long. The cap lets the game advance by 0.1 s at most.
        Frame(static_cast<float>(std::min(dt, 0.1)));
        renderer->Render(*_engine);  // the first frame is always drawn; later ones when something changed
        ++framesRun;
        if (_engine->application.quitRequested) running = false;
        if (_options.quitAfterFrames > 0 && framesRun >= _options.quitAfterFrames) running = false;
        // Opened between frames, and not when the loop is about to end; opened() keeps later
        // frames from repeating it.
        if (running && _lateAudio && !_lateAudio->opened())
            _lateAudio->Open(engine::CreateMixerAudio());
    }
    _engine->Quit();
    if (!size.Save(WindowSize::File(_dataDir)))
        engine::LogWarning("Cannot keep the window's size in " + WindowSize::File(_dataDir).string());
    // Pads unplugged during play were closed when they left the list, so each is closed once.
    for (auto* pad : controllers) SDL_GameControllerClose(pad);
    // The renderer draws into the window, so it has to go first.
    renderer.reset();
    SDL_DestroyWindow(window);
    return 0;
}
