// The desktop's window: SDL's window at 60 frames a second, its events turned into taps, keys, pause
// and resume, letterboxed to the phone's shape, its size kept for the next run; the sound device opened
// after the first frame, and addresses opened with the desktop's handler.
#pragma once

#include <filesystem>

#include "app/core/Home.hpp"
#include "app/core/KeyBindings.hpp"
#include "homes/desktop/WindowSize.hpp"

struct SDL_Window;

class WindowDriver : public Driver {
  public:
    // width x height: the phone's screen; quitAfterFrames > 0 ends the run after that many frames.
    WindowDriver(int width, int height, int quitAfterFrames, std::filesystem::path dataDir);

    std::unique_ptr<engine::AudioBackend> MakeAudio() const override { return nullptr; }
    bool ClockFollowsFrames() const override { return false; }
    std::unique_ptr<platform::AddressOpener> MakeAddressOpener() const override;
    bool NeedsKeptProgress() const override { return false; }
    bool DecodesPicturesAhead() const override { return true; }
    // Throws StartupError when there is no display.
    int Run(GameApp& app) override;

  private:
    engine::Vector2 WindowToPixel(const GameApp& app, SDL_Window* window, int x, int y) const;
    WindowSize InitialWindowSize() const;
    void HandleKey(GameApp& app, KeyAction action, SDL_Window* window, bool& running);

    int _width;
    int _height;
    int _quitAfterFrames;
    std::filesystem::path _dataDir;
};
