// A window without a graphics device drawn by the engine's own back-end: the software renderer keeps
// the frame at the size the screen takes in the window and redraws only the damage; each rectangle it
// drew is copied into the window's surface (on X11 the shared-memory image the server reads) and only
// those are pushed to the window. What the window shows is then exactly what a headless run draws.
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/engine.hpp"
#include "engine/letterbox.hpp"
#include "engine/log.hpp"
#include "engine/png_file.hpp"
#include "engine/renderer.hpp"
#include "engine/software_renderer.hpp"

namespace engine {

namespace {

class SurfaceWindowRenderer : public Renderer {
  public:
    explicit SurfaceWindowRenderer(SDL_Window* window) : _window(window) {}

    bool Render(Engine& engine) override {
        SDL_Surface* surface = SDL_GetWindowSurface(_window);
        if (!surface) return false;
        const bool moved = Place(engine, surface);
        if (!_frame || _frame->frame().w != _viewport.w || _frame->frame().h != _viewport.h) {
            _frame = MakeFrame(_viewport.w, _viewport.h);
            if (!_frame) return false;
        }
        const bool whole = moved || _invalid;
        if (whole) _frame->Invalidate();
        if (!_frame->Render(engine) && !whole) return false;
        if (whole) {
            SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
            CopyOut(surface, {0, 0, _viewport.w, _viewport.h});
            SDL_UpdateWindowSurface(_window);
        } else {
            _pushed.clear();
            for (const SDL_Rect& r : _frame->drawn()) {
                CopyOut(surface, r);
                _pushed.push_back({r.x + _viewport.x, r.y + _viewport.y, r.w, r.h});
            }
            SDL_UpdateWindowSurfaceRects(_window, _pushed.data(), static_cast<int>(_pushed.size()));
        }
        _invalid = false;
        return true;
    }

    void Invalidate() override { _invalid = true; }

    // The screen as the window shows it, without the bars.
    bool SavePNG(const std::string& path) override {
        if (!_frame) return false;
        SDL_Surface* shot =
            SDL_CreateRGBSurfaceWithFormat(0, _viewport.w, _viewport.h, 32, SDL_PIXELFORMAT_ARGB8888);
        if (!shot) return false;
        for (int y = 0; y < shot->h; ++y)
            for (int x = 0; x < shot->w; ++x)
                static_cast<std::uint32_t*>(shot->pixels)[y * (shot->pitch / 4) + x] = ReadPixel(x, y);
        std::string error;
        const bool ok = WritePngFile(shot, path, error);
        if (!ok) LogError("SavePNG " + path + ": " + error);
        SDL_FreeSurface(shot);
        return ok;
    }

    // A pixel of the screen read from the window's surface (opaque: the window has no alpha).
    std::uint32_t ReadPixel(int x, int y) override {
        SDL_Surface* surface = SDL_GetWindowSurface(_window);
        if (!surface || surface != _surface || x < 0 || y < 0 || x >= _viewport.w || y >= _viewport.h)
            return 0;
        const auto* row =
            static_cast<const std::uint8_t*>(surface->pixels) + (y + _viewport.y) * surface->pitch;
        std::uint32_t pixel = 0;
        std::memcpy(&pixel, row + (x + _viewport.x) * 4, 4);
        std::uint8_t r = 0, g = 0, b = 0;
        SDL_GetRGB(pixel, surface->format, &r, &g, &b);
        return 0xFF000000u | (std::uint32_t(r) << 16) | (std::uint32_t(g) << 8) | b;
    }

  private:
    static std::unique_ptr<SoftwareRenderer> MakeFrame(int w, int h) {
        SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
        if (!target) {
            LogError(std::string("Window frame: ") + SDL_GetError());
            return nullptr;
        }
        return std::make_unique<SoftwareRenderer>(target);
    }

    // A window of any shape shows the whole screen, centred, with bars where its shape differs. True when
    // the surface or the screen's place on it is not the last frame's.
    bool Place(const Engine& engine, SDL_Surface* surface) {
        const SDL_Rect before = _viewport;
        const bool newSurface = surface != _surface || surface->w != _surfaceW || surface->h != _surfaceH;
        _surface = surface;
        _surfaceW = surface->w;
        _surfaceH = surface->h;
        const Rect fit = Letterbox::Fit(float(surface->w), float(surface->h), float(engine.screen.width),
                                        float(engine.screen.height))
                             .picture;
        _viewport = {int(std::lround(fit.x)), int(std::lround(fit.y)),
                     std::max(1, int(std::lround(fit.width))), std::max(1, int(std::lround(fit.height)))};
        _viewport.w = std::min(_viewport.w, surface->w - _viewport.x);
        _viewport.h = std::min(_viewport.h, surface->h - _viewport.y);
        return newSurface || !SDL_RectEquals(&before, &_viewport);
    }

    // One rectangle of the frame into its place on the window's surface: rows copied as they are where
    // the surface keeps 32-bit pixels in the same order (X11's usual one), converted otherwise.
    void CopyOut(SDL_Surface* surface, const SDL_Rect& r) {
        const SDL_Surface& frame = _frame->frame();
        const bool sameOrder = surface->format->BytesPerPixel == 4 && surface->format->Rmask == 0x00FF0000 &&
                               surface->format->Gmask == 0x0000FF00 && surface->format->Bmask == 0x000000FF;
        if (!sameOrder) {
            SDL_Rect from = r, to{r.x + _viewport.x, r.y + _viewport.y, r.w, r.h};
            SDL_BlitSurface(const_cast<SDL_Surface*>(&frame), &from, surface, &to);
            return;
        }
        const auto* in = static_cast<const std::uint8_t*>(frame.pixels) + r.y * frame.pitch + r.x * 4;
        auto* out = static_cast<std::uint8_t*>(surface->pixels) + (r.y + _viewport.y) * surface->pitch +
                    (r.x + _viewport.x) * 4;
        for (int y = 0; y < r.h; ++y, in += frame.pitch, out += surface->pitch)
            std::memcpy(out, in, static_cast<std::size_t>(r.w) * 4);
    }

    SDL_Window* _window;
    SDL_Surface* _surface = nullptr;  // the window's surface the frame was placed on
    int _surfaceW = 0, _surfaceH = 0;
    SDL_Rect _viewport{};  // where the screen lies in the window
    std::unique_ptr<SoftwareRenderer> _frame;
    std::vector<SDL_Rect> _pushed;
    bool _invalid = true;
};

}  // namespace

std::unique_ptr<Renderer> Renderer::ForWindowSurface(SDL_Window* window) {
    // The window's own framebuffer (X11's shared memory), not a texture SDL would draw over it each frame.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (!SDL_GetWindowSurface(window)) {
        LogWarning(std::string("No window surface to draw in: ") + SDL_GetError());
        return nullptr;
    }
    return std::make_unique<SurfaceWindowRenderer>(window);
}

}  // namespace engine
