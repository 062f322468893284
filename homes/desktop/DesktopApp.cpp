#include "homes/desktop/DesktopApp.hpp"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <optional>
#include <vector>

#include "app/core/Locale.hpp"
#include "app/core/SharedServices.hpp"
#include "app/core/StartupError.hpp"
#include "homes/headless/Automation.hpp"
#include "homes/desktop/ComeForward.hpp"
#include "homes/desktop/ResourceCheck.hpp"
#include "homes/desktop/ResourceLocation.hpp"
#include "build_settings.hpp"
#include "engine/letterbox.hpp"
#include "engine/log.hpp"
#include "engine/renderer.hpp"
#include "game/BackingStoreBinding.hpp"
#include "game/SpinHistory.hpp"
#include "platform/address_opener.hpp"
#include "platform/cache_folder.hpp"
#include "platform/data_folder.hpp"
#include "platform/data_folder_lock.hpp"
#include "platform/logging_address_opener.hpp"
#include "platform/file_preference_storage.hpp"
#include "platform/standins/stand_in_notification_service.hpp"
#include "platform/standins/stand_in_services.hpp"

namespace {

constexpr double FRAME = 1.0 / 60.0;

std::filesystem::path DataDir(const Options& options) {
    if (!options.dataDir.empty()) return options.dataDir;
    return platform::DefaultDataFolder(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"), "morvane", "qv");
}

std::string ResourceRoot() {
    const std::filesystem::path programDir = ProgramDir();
    if (const auto root = FindResourceRoot(programDir)) return root->string();
    std::string looked;
    for (const auto& folder : ResourceCandidates(programDir))
        looked += (looked.empty() ? "" : ", ") + folder.lexically_normal().string();
    throw StartupError("cannot find the game's resources (looked for an Images folder in " + looked +
                       "); run the program where it was installed, or copy the build's resources folder beside it");
}

// SDL falls back to drivers that show nothing when there is no display; a window nobody can see would
// run for ever, so those count as no display unless asked for by name.
bool HasDisplay() {
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    const bool invisible = driver && (std::string(driver) == "offscreen" || std::string(driver) == "dummy");
    return driver && (!invisible || (asked && std::string(asked) == driver));
}

// The engine's language name for the desktop's locale ("de_DE.UTF-8" -> "German").
std::string SystemLanguage() {
    const char* lang = std::getenv("LC_ALL");
    if (!lang || !*lang) lang = std::getenv("LC_MESSAGES");
    if (!lang || !*lang) lang = std::getenv("LANG");
    return LanguageOfLocale(lang ? lang : "");
}

}  // namespace

// Two games on one folder would overwrite each other's progress, so the second one does not start. A
// window brings the one that holds the folder to the front when that one is a window too.
void DesktopApp::TakeDataFolder() {
    using platform::DataFolderLock;
    auto lock = DataFolderLock::Take(_dataDir, _options.headless ? DataFolderLock::Kind::Headless
                                                                 : DataFolderLock::Kind::Window);
    if (lock) {
        _lock = std::make_unique<DataFolderLock>(std::move(*lock));
        return;
    }
    // A folder that takes no lock file takes no save either: the start's write check says so (a window
    // plays on without keeping progress, a headless run stops).
    if (!DataFolderLock::IsHeld(_dataDir)) {
        engine::LogVerbose(lock.error());
        return;
    }
    const auto holder = DataFolderLock::HolderOf(_dataDir);
    const bool askForward = holder && !_options.headless && holder->kind == DataFolderLock::Kind::Window;
    if (askForward) ComeForward::Ask(holder->pid);
    throw DataFolderInUse(lock.error(), askForward);
}

DesktopApp::DesktopApp(const Options& options) : _options(options), _dataDir(DataDir(options)) {
    GameApp::Setup setup;
    setup.resourceRoot = ResourceRoot();
    setup.fallbackFontFiles = {settings::SYSTEM_FALLBACK_FONT};
    // The folders the game makes on the way to its own data folder are checked as well as the folder.
    const std::filesystem::path madeBelow =
        _options.dataDir.empty() ? platform::DefaultDataHome(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"))
                                 : std::filesystem::path();
    if (auto foreign = platform::ForeignDataFolder(_dataDir, madeBelow)) throw StartupError(*foreign);
    TakeDataFolder();
    _preferences = std::make_unique<platform::FilePreferenceStorage>(_dataDir / "preferences.dat");
    // The check writes and flushes as much as a save, so a full disk is found here too. A window plays
    // on: the game's own notice tells the player, as it does when a save fails later.
    if (auto fault = _preferences->CheckWritable()) {
        // Headless runs exist to check what the game keeps, so they cannot go on without it.
        if (options.headless) throw StartupError("the data folder cannot be written: " + *fault);
        engine::LogWarning("the data folder cannot be written, so progress will not be kept: " + *fault);
        _progressKept = false;
        // Every later save fails the same way; the player has been told once, and is told once on
        // the screen.
        std::string folder = _dataDir.string();
        while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
        _logFilter.active = true;
        _logFilter.previous = engine::SetLogFilter(
            [folder](engine::LogLevel level, const std::string& message) {
                return level < engine::LogLevel::Warning || message.find(folder) == std::string::npos;
            });
    }
    setup.seed = options.seed;
    setup.screen = GameApp::ScreenOf(options);
    setup.systemLanguage = SystemLanguage();
    setup.crossUrl = options.crossUrl;
    // A window opens its sound device once the first frame is on screen (see RunWindow).
    setup.headless = options.headless;
    setup.reducedMotion = options.reducedMotion;
    _app = std::make_unique<GameApp>(
        setup, [this](engine::Engine& engine, const AppClock& clock) { return MakeServices(engine, clock); });
}

HomeServices DesktopApp::MakeServices(engine::Engine& engine, const AppClock& clock) {
    _binding = std::make_unique<BackingStoreBinding>(*_preferences);
    // A run without a display starts no program: it logs the address it would have opened.
    _addressOpener = _options.headless
                         ? std::make_unique<platform::LoggingAddressOpener>()
                         : platform::AddressOpener::ForThisHome();
    // With a data folder of its own (tests, automation) the run keeps its downloads beside its state.
    _shared = std::make_unique<SharedServices>(
        engine, clock, _options, _dataDir,
        _options.dataDir.empty() ? platform::CacheFolder::Default(_dataDir / "cache")
                                 : platform::CacheFolder(_dataDir / "cache"));
    HomeServices home;
    home.services = _shared->Record();
    home.services.preferences = _preferences.get();
    home.services.addressOpener = _addressOpener.get();
    home.saveOnPause = [this] { _preferences->SaveOnPause(); };
    home.saveOnQuit = [this] { _preferences->SaveOnQuit(); };
    return home;
}

void DesktopApp::CheckResources() {
    const std::string root = ResourceRoot();
    const auto faults = ResourceFaults(root, {settings::SYSTEM_FALLBACK_FONT});
    if (faults.empty()) return;
    std::string list;
    for (const auto& fault : faults) list += (list.empty() ? "" : "; ") + fault;
    throw StartupError("the game's resources in " + root + " are damaged (" + list + "); reinstall the game");
}

std::string DesktopApp::NotificationSchedule(const Options& options) {
    return platform::StandInNotificationService::DescribeFile(
        platform::StandInServices::NotificationFile(DataDir(options)));
}

std::string DesktopApp::MissingDataFolder(const Options& options) {
    std::error_code ec;
    if (options.dataDir.empty() || std::filesystem::is_directory(options.dataDir, ec)) return {};
    return "the data folder " + options.dataDir + " does not exist (check --data-dir; a game played there makes it)";
}

std::string DesktopApp::SpinHistoryText(const Options& options) {
    platform::FilePreferenceStorage preferences(DataDir(options) / "preferences.dat",
                                                platform::FilePreferenceStorage::Use::Inspect);
    const BackingStoreBinding binding(preferences);
    const SpinHistory history = SpinHistory::Load();
    return options.json ? history.DescribeJson() : history.Describe();
}

DesktopApp::~DesktopApp() {
    if (_preferences) _preferences->SaveOnQuit();
    _app.reset();
}


// The desktop has no screen reader of its own: what the game says goes to the verbose log, so that the
// words never pile up over a long run.
void DesktopApp::Frame(double dt) {
    _app->Frame(static_cast<float>(dt));
    for (const std::string& words : _app->announcer().TakePending()) engine::LogVerbose("said: " + words);
}

int DesktopApp::RunHeadless() {
    auto renderer = engine::Renderer::Headless(_options.width, _options.height);
    AutomationHooks hooks;
    hooks.moveClock = [this](double seconds) { _app->MoveClockForward(seconds); };
    hooks.state = [this] { return _app->State(); };
    hooks.frame = [this] { Frame(FRAME); };
    hooks.type = [this](const std::string& text) {
        if (!_app->Typing()) return false;
        _app->TypeText(text);
        return true;
    };
    hooks.key = [this](const std::string& name) -> std::optional<std::string> {
        const SDL_Keycode key = SDL_GetKeyFromName(name.c_str());
        if (key == SDLK_UNKNOWN) return "no key is named " + name;
        _app->Press(_app->KeyFor(key, KMOD_NONE));
        return std::nullopt;
    };
    hooks.changeScreen = [this, &renderer](const engine::Screen& screen) -> engine::Renderer* {
        auto resized = engine::Renderer::Headless(screen.width, screen.height);
        if (!resized) return nullptr;
        renderer = std::move(resized);
        _app->ChangeScreen(screen);
        return renderer.get();
    };
    Automation automation(_app->engine(), *renderer, hooks, std::cout, std::cerr);
    // The first frame starts the game, as a window's first frame would.
    Frame(FRAME);
    int code = 0;
    if (_options.script == "-") {
        code = automation.Run(std::cin);
    } else {
        std::ifstream script(_options.script);
        if (!script) {
            std::cerr << "quorvex: cannot read " << _options.script << " (" << std::strerror(errno) << ")\n";
            return 2;
        }
        code = automation.Run(script);
    }
    _app->engine().Quit();
    return code;
}

// The window shows the phone's whole screen at any window shape (bars where the shapes differ); a click
// goes through the same fit back to the screen's pixels.
engine::Vector2 DesktopApp::WindowToPixel(SDL_Window* window, int x, int y) const {
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    const auto& screen = _app->engine().screen;
    const auto fit = engine::Letterbox::Fit(float(w), float(h), float(screen.width), float(screen.height));
    return fit.ToPicture({float(x), float(y)});
}

// The size the window opens at: the one it had last time, else the phone's screen scaled to fit the
// desktop.
WindowSize DesktopApp::InitialWindowSize() const {
    if (auto saved = WindowSize::Load(WindowSize::File(_dataDir))) return *saved;
    SDL_DisplayMode display{};
    float scale = 1.0f;
    if (SDL_GetDesktopDisplayMode(0, &display) == 0 && display.h > 0)
        scale = std::min(1.0f, 0.9f * display.h / static_cast<float>(_options.height));
    return {std::max(1, int(_options.width * scale)), std::max(1, int(_options.height * scale))};
}

void DesktopApp::HandleKey(KeyAction action, SDL_Window* window, bool& running) {
    switch (action) {
        case KeyAction::None:
            break;
        case KeyAction::Quit:
            running = false;
            break;
        case KeyAction::ToggleFullscreen: {
            const bool full = SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP;
            SDL_SetWindowFullscreen(window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
            break;
        }
        default:
            _app->Press(action);
            break;
    }
}

int DesktopApp::RunWindow() {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0 || !HasDisplay())
        throw StartupError("no display to open a window on (DISPLAY unset or unreachable); play without one "
                           "with --headless --script FILE, or in a virtual display with xvfb-run");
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
    auto& eng = _app->engine();
    if (auto icon = eng.resources().LoadSprite("Images/icon")) SDL_SetWindowIcon(window, icon->surface());
    auto renderer = engine::Renderer::ForWindow(window);
    std::vector<SDL_GameController*> controllers;

    const ComeForward comeForward;
    bool running = true;
    int framesRun = 0;
    const double frequency = static_cast<double>(SDL_GetPerformanceFrequency());
    // As if a frame had just passed: the first frame is drawn at once.
    Uint64 last = SDL_GetPerformanceCounter() - static_cast<Uint64>(FRAME * frequency);
    while (running) {
        // Wait for input until the next frame is due, so an idle machine costs next to no CPU; in the
        // background no frame is due at all.
        const double elapsed = (SDL_GetPerformanceCounter() - last) / frequency;
        const int waitMs =
            eng.application.paused ? -1 : std::max(0, static_cast<int>((FRAME - elapsed) * 1000.0));
        SDL_Event event;
        if (SDL_WaitEventTimeout(&event, waitMs)) {
            do {
                switch (event.type) {
                    case SDL_QUIT: running = false; break;
                    case SDL_MOUSEBUTTONDOWN:
                        if (event.button.button == SDL_BUTTON_LEFT)
                            _app->PointerDown(WindowToPixel(window, event.button.x, event.button.y));
                        break;
                    case SDL_MOUSEBUTTONUP:
                        if (event.button.button == SDL_BUTTON_LEFT)
                            _app->PointerUp(WindowToPixel(window, event.button.x, event.button.y));
                        break;
                    case SDL_KEYDOWN: {
                        const KeyAction action = _app->KeyFor(event.key.keysym.sym, event.key.keysym.mod);
                        // A held Backspace goes on erasing; a held key never taps a button again.
                        if (!event.key.repeat || action == KeyAction::EraseText)
                            HandleKey(action, window, running);
                        break;
                    }
                    case SDL_TEXTINPUT:
                        _app->TypeText(event.text.text);
                        break;
                    case SDL_CONTROLLERDEVICEADDED:
                        if (auto* pad = SDL_GameControllerOpen(event.cdevice.which))
                            controllers.push_back(pad);
                        break;
                    case SDL_CONTROLLERDEVICEREMOVED:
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
                        if (event.window.event == SDL_WINDOWEVENT_MINIMIZED) {
                            _app->Pause();
                        } else if (event.window.event == SDL_WINDOWEVENT_RESTORED ||
                                   event.window.event == SDL_WINDOWEVENT_MAXIMIZED) {
                            _app->Resume();
                        } else if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
                                   event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                            renderer->Invalidate();
                        }
                        if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED &&
                            !(SDL_GetWindowFlags(window) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_MINIMIZED)))
                            size = {event.window.data1, event.window.data2};
                        break;
                    default:
                        // A second start of the game on this data folder asks for this window.
                        if (comeForward.Is(event)) {
                            SDL_RestoreWindow(window);
                            SDL_RaiseWindow(window);
                        }
                        break;
                }
            } while (SDL_PollEvent(&event));
        }
        if (eng.application.paused) continue;
        const Uint64 now = SDL_GetPerformanceCounter();
        const double dt = (now - last) / frequency;
        if (dt + 0.0005 < FRAME) continue;
        last = now;
        Frame(std::min(dt, 0.1));
        renderer->Render(eng);  // the first frame is always drawn; later ones when something changed
        ++framesRun;
        if (eng.application.quitRequested) running = false;
        if (_options.quitAfterFrames > 0 && framesRun >= _options.quitAfterFrames) running = false;
        if (running) _app->FrameShown();
    }
    eng.Quit();
    if (_progressKept && !size.Save(WindowSize::File(_dataDir)))
        engine::LogWarning("Cannot keep the window's size in " + WindowSize::File(_dataDir).string());
    for (auto* pad : controllers) SDL_GameControllerClose(pad);
    renderer.reset();
    SDL_DestroyWindow(window);
    return 0;
}
