// A window without a graphics device drawn by the engine's own back-end: the software renderer keeps
// the frame at the size the screen takes in the window, in the window's surface itself (on X11 the
// shared-memory image the server reads), and redraws only the damage; only the rectangles it drew are
// pushed to the window. What the window shows is then exactly what a headless run draws.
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
        if (moved || !_frame) {
            _inSurface = SameOrder(surface);
            _frame = MakeFrame(surface);
            if (!_frame) return false;
        }
        const bool whole = moved || _invalid;
        if (whole) _frame->Invalidate();
        if (!_frame->Render(engine) && !whole) return false;
        if (whole) {
            FillBars(surface);
            if (!_inSurface) CopyOut(surface, {0, 0, _viewport.w, _viewport.h});
            SDL_UpdateWindowSurface(_window);
        } else {
            _pushed.clear();
            for (const SDL_Rect& r : _frame->drawn()) {
                if (!_inSurface) CopyOut(surface, r);
                _pushed.push_back({r.x + _viewport.x, r.y + _viewport.y, r.w, r.h});
            }
            SDL_UpdateWindowSurfaceRects(_window, _pushed.data(), static_cast<int>(_pushed.size()));
        }
        _invalid = false;
        return true;
    }

    void Invalidate() override { _invalid = true; }

    // The screen as the window shows it, without the bars.
    qv::Status SavePNG(const std::string& path) override {
        if (!_frame) return qv::Fail("cannot write " + path + ": no frame drawn yet");
        SDL_Surface* shot =
            SDL_CreateRGBSurfaceWithFormat(0, _viewport.w, _viewport.h, 32, SDL_PIXELFORMAT_ARGB8888);
        if (!shot) return qv::Fail("cannot write " + path + ": " + SDL_GetError());
        for (int y = 0; y < shot->h; ++y)
            for (int x = 0; x < shot->w; ++x)
                static_cast<std::uint32_t*>(shot->pixels)[y * (shot->pitch / 4) + x] = ReadPixel(x, y);
        const qv::Status written = WritePngFile(shot, path);
        SDL_FreeSurface(shot);
        if (!written) return qv::Fail("cannot write " + path + ": " + written.error());
        return {};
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
    // Whether the surface keeps 32-bit pixels in the frame's order (X11's usual one), its unused top
    // byte where the frame keeps alpha.
    static bool SameOrder(const SDL_Surface* surface) {
        const SDL_PixelFormat& f = *surface->format;
        return f.BytesPerPixel == 4 && f.Rmask == 0x00FF0000 && f.Gmask == 0x0000FF00 &&
               f.Bmask == 0x000000FF;
    }

    // The frame the software back-end keeps: the screen's place in the window's surface itself where
    // its pixels are in the frame's order (no copy at all), else a surface of its own copied out.
    std::unique_ptr<SoftwareRenderer> MakeFrame(SDL_Surface* surface) {
        _frame.reset();
        SDL_Surface* target =
            _inSurface
                ? SDL_CreateRGBSurfaceWithFormatFrom(static_cast<std::uint8_t*>(surface->pixels) +
                                                         _viewport.y * surface->pitch + _viewport.x * 4,
                                                     _viewport.w, _viewport.h, 32, surface->pitch,
                                                     SDL_PIXELFORMAT_ARGB8888)
                : SDL_CreateRGBSurfaceWithFormat(0, _viewport.w, _viewport.h, 32, SDL_PIXELFORMAT_ARGB8888);
        if (!target) {
            LogError(std::string("Window frame: ") + SDL_GetError());
            return nullptr;
        }
        return std::make_unique<SoftwareRenderer>(target);
    }

    // Black where the window's shape differs from the screen's.
    void FillBars(SDL_Surface* surface) const {
        const SDL_Rect& v = _viewport;
        const SDL_Rect bars[] = {{0, 0, v.x, surface->h},
                                 {v.x + v.w, 0, surface->w - v.x - v.w, surface->h},
                                 {v.x, 0, v.w, v.y},
                                 {v.x, v.y + v.h, v.w, surface->h - v.y - v.h}};
        const Uint32 black = SDL_MapRGB(surface->format, 0, 0, 0);
        for (const SDL_Rect& bar : bars)
            if (bar.w > 0 && bar.h > 0) SDL_FillRect(surface, &bar, black);
    }

    // A window of any shape shows the whole screen, centred, with bars where its shape differs. True when
    // the surface or the screen's place on it is not the last frame's.
    bool Place(const Engine& engine, SDL_Surface* surface) {
        const SDL_Rect before = _viewport;
        const bool newSurface = surface != _surface || surface->pixels != _pixels ||
                                surface->w != _surfaceW || surface->h != _surfaceH;
        _surface = surface;
        _pixels = surface->pixels;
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

    // One rectangle of a frame of its own into its place on the window's surface: rows copied as they
    // are where the surface keeps the frame's order, converted otherwise.
    void CopyOut(SDL_Surface* surface, const SDL_Rect& r) {
        const SDL_Surface& frame = _frame->frame();
        if (!SameOrder(surface)) {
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
    void* _pixels = nullptr;          // and its pixels
    int _surfaceW = 0, _surfaceH = 0;
    SDL_Rect _viewport{};  // where the screen lies in the window
    std::unique_ptr<SoftwareRenderer> _frame;
    bool _inSurface = false;  // the frame is the screen's place in the window's surface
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
