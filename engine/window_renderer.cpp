// The window's back-end: SDL's renderer (OpenGL, WebGL in the page, or SDL's software renderer) draws the
// display list into a frame texture it keeps, so that only the damage between two frames is drawn
// again, each damaged rectangle from the cached layer of what has stopped changing; one copy then puts
// the frame in the window. A presented back buffer cannot be trusted, the kept texture can; a window
// that keeps its presented frame (the page's preserved WebGL canvas) is drawn over in place instead,
// without the copy. When the renderer says its targets or its whole device were lost, the next frame
// is drawn whole.
#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <unordered_map>

#include "engine/engine.hpp"
#include "engine/letterbox.hpp"
#include "engine/log.hpp"
#include "engine/png_file.hpp"
#include "engine/render_cache.hpp"
#include "engine/render_damage.hpp"
#include "engine/render_layer.hpp"
#include "engine/render_list.hpp"
#include "engine/renderer.hpp"

namespace engine {

namespace {

// Damage over more than this share of the screen is drawn as one whole frame: past it, the passes over
// the display list for each rectangle cost more than the pixels they spare.
constexpr double FULL_REDRAW_SHARE = 0.6;

SDL_Rect Bounded(const SDL_Rect& r, int w, int h) {
    const SDL_Rect all{0, 0, w, h};
    SDL_Rect inside{};
    return SDL_IntersectRect(&r, &all, &inside) ? inside : SDL_Rect{};
}

class WindowRenderer : public Renderer {
  public:
    WindowRenderer(SDL_Renderer* renderer, PresentedFrame presented)
        : _renderer(renderer),
          _inPlace(presented == PresentedFrame::Kept),
          // SDL's software renderer blends 1:1 copies fastest, so its pieces are made at their size
          // on screen with their colour; a GPU scales and colours each sprite's one texture itself.
          _builder(_pieces, IsSoftware(renderer),
                   IsSoftware(renderer) ? SpriteTint::Baked : SpriteTint::OnDraw) {
        _targetsSupported = SDL_RenderTargetSupported(renderer) == SDL_TRUE;
        SDL_AddEventWatch(WatchResets, this);
    }
    ~WindowRenderer() override {
        SDL_DelEventWatch(WatchResets, this);
        DropTextures();
        DropReadBack();
        SDL_DestroyRenderer(_renderer);
    }

    bool Render(Engine& engine) override {
        _pieces.BeginFrame(++_frame);
        TakeResets();
        PlaceScreen(engine);
        const int w = _viewport.w, h = _viewport.h;
        if (_frame == 1) _builder.DecodeShownSprites(engine, w, h);
        _builder.Build(engine, w, h, _list);
        if (!_invalid && _list == _previous) return false;
        DropReadBack();
        bool rebuild = false;
        _layerLength = _targetsSupported ? _plan.Update(_list, _previous, rebuild) : 0;
        if (rebuild || (_layerLength > 0 && (w != _layerW || h != _layerH))) DrawLayer(w, h);
        if (_inPlace)
            DrawInPlace(w, h);
        else if (DrawKeptFrame(w, h))
            ShowKeptFrame();
        else
            DrawWhole(_list);
        SDL_RenderPresent(_renderer);
        _invalid = false;
        std::swap(_list, _previous);
        _pieces.Purge();
        for (std::uint64_t id : _pieces.TakeReleased())
            if (auto found = _textures.find(id); found != _textures.end()) {
                SDL_DestroyTexture(found->second);
                _textures.erase(found);
            }
        return true;
    }

    // The next frame's pieces are made by building its list a little at a time (each try goes on
    // where the last one stopped: what it made is cached), then their textures one by one.
    bool Prepare(Engine& engine, const std::function<bool()>& timeLeft) override {
        _pieces.BeginFrame(_frame + 1);
        PlaceScreen(engine);
        if (!_listPrepared) {
            const std::uint64_t before = _pieces.made();
            const auto goOn = [&] { return _pieces.made() == before || timeLeft(); };
            if (!_builder.BuildWhile(engine, _viewport.w, _viewport.h, _prepared, goOn)) return false;
            _listPrepared = true;
            if (!timeLeft()) return false;
        }
        while (!_prepared.empty()) {
            const DrawCommand& c = _prepared.back();
            if (c.kind != DrawCommand::Kind::Fill) TextureFor(c.piece);
            _prepared.pop_back();
            if (!timeLeft()) return _prepared.empty();
        }
        return true;
    }

    // The next frame is drawn whole.
    void Invalidate() override { _invalid = true; }

    qv::Status SavePNG(const std::string& path) override {
        SDL_Surface* shot = ReadBack();
        if (!shot) return qv::Fail("cannot write " + path + ": the frame cannot be read back");
        if (qv::Status written = WritePngFile(shot, path); !written)
            return qv::Fail("cannot write " + path + ": " + written.error());
        return {};
    }

    std::uint32_t ReadPixel(int x, int y) override {
        const SDL_Surface* shot = ReadBack();
        if (!shot || x < 0 || y < 0 || x >= shot->w || y >= shot->h) return 0;
        return static_cast<const std::uint32_t*>(shot->pixels)[y * (shot->pitch / 4) + x];
    }

  private:
    static bool IsSoftware(SDL_Renderer* renderer) {
        SDL_RendererInfo info{};
        return SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE);
    }

    // SDL tells of lost targets (a Direct3D device reset, a lost WebGL context) by events, which may be
    // pushed on any thread; the watch only notes them for the next frame.
    static int WatchResets(void* self, SDL_Event* event) {
        auto* renderer = static_cast<WindowRenderer*>(self);
        if (event->type == SDL_RENDER_DEVICE_RESET) renderer->_deviceLost = true;
        if (event->type == SDL_RENDER_TARGETS_RESET) renderer->_targetsLost = true;
        return 0;
    }

    void TakeResets() {
        if (_deviceLost.exchange(false)) {
            DropTextures();  // every texture went with the device
            _targetsLost = true;
        }
        if (_targetsLost.exchange(false)) {
            _plan.Drop();
            _layerLength = 0;
            _frameDrawn = false;
            _invalid = true;
        }
    }

    void DropTextures() {
        for (auto& [id, texture] : _textures) SDL_DestroyTexture(texture);
        _textures.clear();
        for (SDL_Texture** texture : {&_layer, &_kept})
            if (*texture) SDL_DestroyTexture(*texture), *texture = nullptr;
        _layerW = _layerH = _keptW = _keptH = 0;
    }

    // A window of any shape shows the whole screen, centred, with bars where its shape differs.
    void PlaceScreen(const Engine& engine) {
        int w = 0, h = 0;
        SDL_GetRendererOutputSize(_renderer, &w, &h);
        _outputW = w;
        _outputH = h;
        const Rect fit =
            Letterbox::Fit(float(w), float(h), float(engine.screen.width), float(engine.screen.height))
                .picture;
        _viewport = {int(std::lround(fit.x)), int(std::lround(fit.y)),
                     std::max(1, int(std::lround(fit.width))), std::max(1, int(std::lround(fit.height)))};
    }

    SDL_Texture* TextureFor(std::uint64_t id) {
        if (auto found = _textures.find(id); found != _textures.end()) return found->second;
        const Piece* piece = _pieces.Find(id);
        if (!piece || !piece->surface()) return nullptr;
        SDL_Texture* texture = SDL_CreateTextureFromSurface(_renderer, piece->surface());
        if (!texture) {
            LogError(std::string("Texture of a piece: ") + SDL_GetError());
            return nullptr;
        }
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
        _textures.emplace(id, texture);
        return texture;
    }

    void Draw(const DrawCommand& c) {
        if (c.kind == DrawCommand::Kind::Fill) {
            SDL_SetRenderDrawBlendMode(_renderer, c.opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
            SDL_SetRenderDrawColor(_renderer, (c.argb >> 16) & 0xFF, (c.argb >> 8) & 0xFF, c.argb & 0xFF,
                                   c.argb >> 24);
            SDL_RenderFillRectF(_renderer, &c.dst);
            return;
        }
        SDL_Texture* texture = TextureFor(c.piece);
        if (!texture) return;
        // Setting a blend mode or a colour to the value it has is free; only changes cost.
        SDL_SetTextureBlendMode(texture, c.opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
        SDL_SetTextureColorMod(texture, c.tint.r, c.tint.g, c.tint.b);
        SDL_SetTextureAlphaMod(texture, c.tint.a);
        if (c.angle == 0 && !c.flipX && !c.flipY) {
            SDL_RenderCopyF(_renderer, texture, &c.src, &c.dst);
            return;
        }
        const int flip = (c.flipX ? SDL_FLIP_HORIZONTAL : 0) | (c.flipY ? SDL_FLIP_VERTICAL : 0);
        SDL_RenderCopyExF(_renderer, texture, &c.src, &c.dst, c.angle, &c.center,
                          static_cast<SDL_RendererFlip>(flip));
    }

    // Draws list[from, to) inside area (the whole target when null), each command also inside its own
    // clip; commands that touch nothing of area are passed over.
    void DrawRange(const DisplayList& list, std::size_t from, std::size_t to, const SDL_Rect* area) {
        bool clipped = false;
        SDL_Rect clip{};
        SDL_RenderSetClipRect(_renderer, area);
        for (std::size_t i = from; i < to; ++i) {
            const DrawCommand& c = list[i];
            SDL_Rect want = c.clip;
            bool clips = c.clipped;
            if (area) {
                if (!SDL_HasIntersection(&c.bounds, area)) continue;
                if (!c.clipped)
                    want = *area;
                else if (!SDL_IntersectRect(&c.clip, area, &want))
                    continue;
                clips = true;
            }
            if (clips != clipped || (clips && !SDL_RectEquals(&want, &clip))) {
                SDL_RenderSetClipRect(_renderer, clips ? &want : nullptr);
                clipped = clips;
                clip = want;
            }
            Draw(c);
        }
        SDL_RenderSetClipRect(_renderer, nullptr);
    }

    // A texture the renderer can draw into, of w x h, made anew when its size changes.
    SDL_Texture* Target(SDL_Texture*& texture, int& tw, int& th, int w, int h) {
        if (texture && tw == w && th == h) return texture;
        if (texture) SDL_DestroyTexture(texture);
        texture = SDL_CreateTexture(_renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
        tw = texture ? w : 0;
        th = texture ? h : 0;
        if (texture) SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
        return texture;
    }

    void DrawLayer(int w, int h) {
        SDL_Texture* layer = Target(_layer, _layerW, _layerH, w, h);
        if (!layer || SDL_SetRenderTarget(_renderer, layer) != 0) {
            _plan.Drop();
            _layerLength = 0;
            return;
        }
        SDL_SetRenderDrawColor(_renderer, 0, 0, 0, 255);
        SDL_RenderClear(_renderer);
        DrawRange(_list, 0, _layerLength, nullptr);
        SDL_SetRenderTarget(_renderer, nullptr);
    }

    // The damage between the last frame and this one drawn into the kept frame, or all of it when the
    // kept frame is new, lost or invalidated. False when there is no kept frame to draw into.
    bool DrawKeptFrame(int w, int h) {
        if (!_targetsSupported) return false;
        const bool resized = w != _keptW || h != _keptH;
        SDL_Texture* kept = Target(_kept, _keptW, _keptH, w, h);
        if (!kept || SDL_SetRenderTarget(_renderer, kept) != 0) {
            LogWarning(std::string("No kept frame, every frame is drawn whole: ") + SDL_GetError());
            _targetsSupported = false;
            _plan.Drop();
            _layerLength = 0;
            return false;
        }
        for (const SDL_Rect& r : Damage(w, h, !_frameDrawn || _invalid || resized))
            if (r.w > 0 && r.h > 0) DrawRegion(r);
        SDL_SetRenderTarget(_renderer, nullptr);
        _frameDrawn = true;
        return true;
    }

    // The damage drawn over the frame the window kept, or all of it (with the bars) when that frame is
    // not this one's predecessor.
    void DrawInPlace(int w, int h) {
        const bool moved = !SDL_RectEquals(&_viewport, &_drawnViewport);
        const bool whole = !_frameDrawn || _invalid || moved;
        if (whole) {
            SDL_RenderSetViewport(_renderer, nullptr);
            SDL_RenderSetClipRect(_renderer, nullptr);
            SDL_SetRenderDrawColor(_renderer, 0, 0, 0, 255);
            SDL_RenderClear(_renderer);
        }
        SDL_RenderSetViewport(_renderer, &_viewport);
        for (const SDL_Rect& r : Damage(w, h, whole))
            if (r.w > 0 && r.h > 0) DrawRegion(r);
        SDL_RenderSetClipRect(_renderer, nullptr);
        _frameDrawn = true;
        _drawnViewport = _viewport;
    }

    // What this frame must draw again: the damage since the last one, or all of it.
    std::vector<SDL_Rect> Damage(int w, int h, bool whole) {
        const SDL_Rect all{0, 0, w, h};
        if (whole) return {all};
        std::vector<SDL_Rect> damage = _damage.Between(_previous, _list);
        long long area = 0;
        for (SDL_Rect& r : damage) {
            r = Bounded(r, w, h);
            area += static_cast<long long>(r.w) * r.h;
        }
        if (area > FULL_REDRAW_SHARE * w * h) return {all};
        return damage;
    }

    // Whether c, drawn alone, sets every pixel of area: an opaque copy or fill, unturned, on whole pixels
    // (where SDL's renderers agree on which pixels a rectangle covers), with area inside its clip.
    static bool Covers(const DrawCommand& c, const SDL_Rect& area) {
        const auto whole = [](float v) { return v == std::floor(v); };
        if (!c.opaque || c.angle != 0 || c.flipX || c.flipY) return false;
        if (!whole(c.dst.x) || !whole(c.dst.y) || !whole(c.dst.w) || !whole(c.dst.h)) return false;
        SDL_Rect inside;
        return SDL_IntersectRect(&c.bounds, &area, &inside) && SDL_RectEquals(&inside, &area);
    }

    // The area as the whole frame has it: from the topmost command that covers all of it, or from the
    // layer (black without one) and every command after the layer.
    void DrawRegion(const SDL_Rect& area) {
        std::size_t from = _list.size();
        while (from > _layerLength && !Covers(_list[from - 1], area)) --from;
        if (from > _layerLength) {
            --from;
        } else {
            SDL_RenderSetClipRect(_renderer, &area);
            if (_layerLength > 0) {
                SDL_RenderCopy(_renderer, _layer, &area, &area);
            } else {
                SDL_SetRenderDrawBlendMode(_renderer, SDL_BLENDMODE_NONE);
                SDL_SetRenderDrawColor(_renderer, 0, 0, 0, 255);
                SDL_RenderFillRect(_renderer, &area);
            }
        }
        DrawRange(_list, from, _list.size(), &area);
    }

    // The kept frame in its place in the window, black bars around it where the window's shape differs.
    void ShowKeptFrame() {
        SDL_RenderSetViewport(_renderer, nullptr);
        SDL_RenderSetClipRect(_renderer, nullptr);
        const SDL_Rect& v = _viewport;
        const SDL_Rect bars[] = {{0, 0, v.x, _outputH},
                                 {v.x + v.w, 0, _outputW - v.x - v.w, _outputH},
                                 {v.x, 0, v.w, v.y},
                                 {v.x, v.y + v.h, v.w, _outputH - v.y - v.h}};
        SDL_SetRenderDrawBlendMode(_renderer, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(_renderer, 0, 0, 0, 255);
        for (const SDL_Rect& bar : bars)
            if (bar.w > 0 && bar.h > 0) SDL_RenderFillRect(_renderer, &bar);
        SDL_RenderCopy(_renderer, _kept, nullptr, &_viewport);
    }

    // Without render targets: the whole frame drawn straight into the window.
    void DrawWhole(const DisplayList& list) {
        SDL_RenderSetClipRect(_renderer, nullptr);
        SDL_SetRenderDrawColor(_renderer, 0, 0, 0, 255);
        SDL_RenderSetViewport(_renderer, nullptr);
        SDL_RenderClear(_renderer);
        SDL_RenderSetViewport(_renderer, &_viewport);
        DrawRange(list, 0, list.size(), nullptr);
    }

    // The last drawn frame (the screen, without the window's bars) as an ARGB8888 surface, read once
    // and kept until the next frame is drawn. Without a kept frame the back buffer is undefined after it
    // was presented, so the frame is drawn once more, without presenting, and read from there.
    SDL_Surface* ReadBack() {
        if (_readBack) return _readBack;
        SDL_Rect area{0, 0, _keptW, _keptH};
        if (_inPlace && _frameDrawn) {
            SDL_RenderSetViewport(_renderer, nullptr);
            area = _viewport;
        } else if (_kept && _frameDrawn) {
            if (SDL_SetRenderTarget(_renderer, _kept) != 0) return nullptr;
        } else {
            DrawWhole(_previous);
            SDL_RenderSetViewport(_renderer, nullptr);  // the area read is the window's
            area = _viewport;
        }
        _readBack = SDL_CreateRGBSurfaceWithFormat(0, area.w, area.h, 32, SDL_PIXELFORMAT_ARGB8888);
        if (_readBack && SDL_RenderReadPixels(_renderer, &area, SDL_PIXELFORMAT_ARGB8888, _readBack->pixels,
                                              _readBack->pitch) != 0) {
            LogError(std::string("Reading the frame back: ") + SDL_GetError());
            DropReadBack();
        }
        SDL_SetRenderTarget(_renderer, nullptr);
        return _readBack;
    }

    void DropReadBack() {
        if (_readBack) SDL_FreeSurface(_readBack);
        _readBack = nullptr;
    }

    SDL_Renderer* _renderer;
    const bool _inPlace;  // the window keeps the presented frame: drawn over, no frame of our own
    SDL_Rect _drawnViewport{};
    PieceCache _pieces;
    DisplayListBuilder _builder;
    DamageTracker _damage;
    LayerPlan _plan;
    bool _targetsSupported = false;
    std::atomic<bool> _targetsLost{false}, _deviceLost{false};
    SDL_Texture* _layer = nullptr;
    int _layerW = 0, _layerH = 0;
    SDL_Texture* _kept = nullptr;  // the last frame as drawn
    int _keptW = 0, _keptH = 0;
    bool _frameDrawn = false;  // the kept frame holds _previous
    SDL_Surface* _readBack = nullptr;
    SDL_Rect _viewport{};  // where the screen lies in the window
    int _outputW = 0, _outputH = 0;
    std::size_t _layerLength = 0;
    std::unordered_map<std::uint64_t, SDL_Texture*> _textures;
    DisplayList _list, _previous;
    DisplayList _prepared;  // what Prepare still makes textures for
    bool _listPrepared = false;
    std::uint64_t _frame = 0;
    bool _invalid = true;
};

bool OnX11() {
    const char* video = SDL_GetCurrentVideoDriver();
    return video && SDL_strcmp(video, "x11") == 0;
}

// On an X11 desktop without a graphics device, OpenGL would be Mesa rasterising on the CPU: the
// engine's own back-end draws this game's frames for a fraction of that, and of SDL's software
// renderer, without the shader compiler's tens of megabytes and its start-up. SDL_RENDER_DRIVER still
// chooses one of SDL's renderers, when it is set.
bool OwnBackEndPreferred() {
    if (SDL_GetHint(SDL_HINT_RENDER_DRIVER) || !OnX11()) return false;
    std::error_code error;
    return !std::filesystem::exists("/dev/dri", error) && !std::filesystem::exists("/dev/nvidiactl", error);
}

}  // namespace

// A renderer that makes what it draws as it draws it.
bool Renderer::Prepare(Engine&, const std::function<bool()>&) {
    return true;
}

std::unique_ptr<Renderer> Renderer::ForWindow(SDL_Window* window, PresentedFrame presented) {
    SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
    // SDL's software renderer shows its frame through X11's shared memory, not through an OpenGL
    // texture drawn over the window each frame: one full-window copy less, and no GL context. (Other
    // video drivers may have no framebuffer of their own, and keep the texture.)
    if (OnX11()) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    const bool software = OwnBackEndPreferred();
    if (software && presented == PresentedFrame::Undefined)
        if (auto own = ForWindowSurface(window)) return own;
    SDL_Renderer* renderer = nullptr;
    if (!software) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
    if (!renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer && software) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
    if (!renderer) {
        LogError(std::string("SDL_CreateRenderer: ") + SDL_GetError());
        return nullptr;
    }
    return std::make_unique<WindowRenderer>(renderer, presented);
}

}  // namespace engine
