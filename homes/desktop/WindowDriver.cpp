#include "homes/desktop/WindowDriver.hpp"

#include <SDL.h>

#include <algorithm>
#include <iostream>
#include <vector>

#include "app/core/StartupError.hpp"
#include "engine/letterbox.hpp"
#include "engine/log.hpp"
#include "engine/renderer.hpp"
#include "homes/desktop/ComeForward.hpp"

namespace {

constexpr double FRAME = 1.0 / 60.0;

// SDL falls back to drivers that show nothing when there is no display; a window nobody can see would
// run for ever, so those count as no display unless asked for by name.
bool HasDisplay() {
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    const bool invisible = driver && (std::string(driver) == "offscreen" || std::string(driver) == "dummy");
    return driver && (!invisible || (asked && std::string(asked) == driver));
}

}  // namespace

WindowDriver::WindowDriver(int width, int height, int quitAfterFrames, std::filesystem::path dataDir)
    : _width(width), _height(height), _quitAfterFrames(quitAfterFrames), _dataDir(std::move(dataDir)) {}

std::unique_ptr<platform::AddressOpener> WindowDriver::MakeAddressOpener() const {
    return platform::AddressOpener::ForThisHome();
}

// The window shows the phone's whole screen at any window shape (bars where the shapes differ); a click
// goes through the same fit back to the screen's pixels.
engine::Vector2 WindowDriver::WindowToPixel(const GameApp& app, SDL_Window* window, int x, int y) const {
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    const auto& screen = const_cast<GameApp&>(app).engine().screen;
    const auto fit = engine::Letterbox::Fit(float(w), float(h), float(screen.width), float(screen.height));
    return fit.ToPicture({float(x), float(y)});
}

// The size the window opens at: the one it had last time, else the phone's screen scaled to fit the
// desktop.
WindowSize WindowDriver::InitialWindowSize() const {
    if (auto saved = WindowSize::Load(WindowSize::File(_dataDir))) return *saved;
    SDL_DisplayMode display{};
    float scale = 1.0f;
    if (SDL_GetDesktopDisplayMode(0, &display) == 0 && display.h > 0)
        scale = std::min(1.0f, 0.9f * display.h / static_cast<float>(_height));
    return {std::max(1, int(_width * scale)), std::max(1, int(_height * scale))};
}

void WindowDriver::HandleKey(GameApp& app, KeyAction action, SDL_Window* window, bool& running) {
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
            app.Press(action);
            break;
    }
}

int WindowDriver::Run(GameApp& app) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0 || !HasDisplay())
        throw StartupError(
            "no display to open a window on (DISPLAY unset or unreachable); play without one "
            "with --headless --script FILE, or in a virtual display with xvfb-run");
    WindowSize size = InitialWindowSize();
    SDL_Window* window =
        SDL_CreateWindow("QUORVEX", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.width, size.height,
                         SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_RESIZABLE);
    if (!window) {
        std::cerr << "quorvex: cannot open a window: " << SDL_GetError() << "\n";
        return 1;
    }
    SDL_SetWindowMinimumSize(window, WindowSize::MIN_SIDE, WindowSize::MIN_SIDE);
    auto& eng = app.engine();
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
                    case SDL_QUIT:
                        running = false;
                        break;
                    case SDL_MOUSEBUTTONDOWN:
                        if (event.button.button == SDL_BUTTON_LEFT)
                            app.PointerDown(WindowToPixel(app, window, event.button.x, event.button.y));
                        break;
                    case SDL_MOUSEBUTTONUP:
                        if (event.button.button == SDL_BUTTON_LEFT)
                            app.PointerUp(WindowToPixel(app, window, event.button.x, event.button.y));
                        break;
                    case SDL_KEYDOWN: {
                        const KeyAction action = app.KeyFor(event.key.keysym.sym, event.key.keysym.mod);
                        // A held Backspace goes on erasing; a held key never taps a button again.
                        if (!event.key.repeat || action == KeyAction::EraseText)
                            HandleKey(app, action, window, running);
                        break;
                    }
                    case SDL_TEXTINPUT:
                        app.TypeText(event.text.text);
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
                        HandleKey(app, ControllerActionFor(event.cbutton.button), window, running);
                        break;
                    case SDL_WINDOWEVENT:
                        if (event.window.event == SDL_WINDOWEVENT_MINIMIZED) {
                            app.Pause();
                        } else if (event.window.event == SDL_WINDOWEVENT_RESTORED ||
                                   event.window.event == SDL_WINDOWEVENT_MAXIMIZED) {
                            app.Resume();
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
        app.Frame(static_cast<float>(std::min(dt, 0.1)));
        renderer->Render(eng);  // the first frame is always drawn; later ones when something changed
        ++framesRun;
        if (eng.application.quitRequested) running = false;
        if (_quitAfterFrames > 0 && framesRun >= _quitAfterFrames) running = false;
        if (running && framesRun == 1) {
            // Game controllers after the first frame, as the sound device: the pads already plugged in
            // arrive as events of the next frames.
            if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
                engine::LogWarning(std::string("No game controllers: ") + SDL_GetError());
        }
        if (running) app.FrameShown();
    }
    eng.Quit();
    // A data folder that cannot be written says so once (the home filters the rest).
    if (!size.Save(WindowSize::File(_dataDir)))
        engine::LogWarning("Cannot keep the window's size in " + WindowSize::File(_dataDir).string());
    for (auto* pad : controllers) SDL_GameControllerClose(pad);
    renderer.reset();
    SDL_DestroyWindow(window);
    return 0;
}
