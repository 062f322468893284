// The window's back-end: SDL's renderer (OpenGL, WebGL in the page, or SDL's software renderer) draws the
// display list. Every frame is drawn anew (a presented back buffer cannot be trusted), starting from a
// cached layer of what has stopped changing.
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "engine/engine.hpp"
#include "engine/letterbox.hpp"
#include "engine/log.hpp"
#include "engine/png_file.hpp"
#include "engine/render_cache.hpp"
#include "engine/render_layer.hpp"
#include "engine/render_list.hpp"
#include "engine/renderer.hpp"

namespace engine {

namespace {

class WindowRenderer : public Renderer {
  public:
    explicit WindowRenderer(SDL_Renderer* renderer)
        : _renderer(renderer), _builder(_pieces, IsSoftware(renderer)) {
        _layersSupported = SDL_RenderTargetSupported(renderer) == SDL_TRUE;
    }
    ~WindowRenderer() override {
        for (auto& [id, texture] : _textures) SDL_DestroyTexture(texture);
        if (_layer) SDL_DestroyTexture(_layer);
        SDL_DestroyRenderer(_renderer);
    }

    bool Render(Engine& engine) override {
        _pieces.BeginFrame(++_frame);
        if (_frame == 1) DisplayListBuilder::DecodeShownSprites(engine);
        int w = 0, h = 0;
        SDL_GetRendererOutputSize(_renderer, &w, &h);
        // A window of any shape shows the whole screen, centred, with bars where its shape differs.
        const Rect fit =
            Letterbox::Fit(float(w), float(h), float(engine.screen.width), float(engine.screen.height))
                .picture;
        _viewport = {int(std::lround(fit.x)), int(std::lround(fit.y)),
                     std::max(1, int(std::lround(fit.width))), std::max(1, int(std::lround(fit.height)))};
        w = _viewport.w;
        h = _viewport.h;
        _builder.Build(engine, w, h, _list);
        if (!_invalid && _list == _previous) return false;
        bool rebuild = false;
        _layerLength = _layersSupported ? _plan.Update(_list, _previous, rebuild) : 0;
        if (rebuild || (_layerLength > 0 && (w != _layerW || h != _layerH))) DrawLayer(w, h);
        Execute(_list);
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

    void Invalidate() override { _invalid = true; }

    bool SavePNG(const std::string& path) override {
        SDL_Surface* shot = ReadBack();
        if (!shot) return false;
        std::string error;
        const bool ok = WritePngFile(shot, path, error);
        if (!ok) LogError("SavePNG " + path + ": " + error);
        SDL_FreeSurface(shot);
        return ok;
    }

    std::uint32_t ReadPixel(int x, int y) override {
        SDL_Surface* shot = ReadBack();
        if (!shot) return 0;
        std::uint32_t pixel = 0;
        if (x >= 0 && y >= 0 && x < shot->w && y < shot->h)
            pixel = static_cast<const std::uint32_t*>(shot->pixels)[y * (shot->pitch / 4) + x];
        SDL_FreeSurface(shot);
        return pixel;
    }

  private:
    static bool IsSoftware(SDL_Renderer* renderer) {
        SDL_RendererInfo info{};
        return SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE);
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
        // Setting a blend mode to the value it has is free; only changes cost.
        SDL_SetTextureBlendMode(texture, c.opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
        if (c.angle == 0 && !c.flipX && !c.flipY) {
            SDL_RenderCopyF(_renderer, texture, &c.src, &c.dst);
            return;
        }
        const int flip = (c.flipX ? SDL_FLIP_HORIZONTAL : 0) | (c.flipY ? SDL_FLIP_VERTICAL : 0);
        SDL_RenderCopyExF(_renderer, texture, &c.src, &c.dst, c.angle, &c.center,
                          static_cast<SDL_RendererFlip>(flip));
    }

    void DrawRange(const DisplayList& list, std::size_t from, std::size_t to) {
        bool clipped = false;
        SDL_Rect clip{};
        SDL_RenderSetClipRect(_renderer, nullptr);
        for (std::size_t i = from; i < to; ++i) {
            const DrawCommand& c = list[i];
            if (c.clipped != clipped || (c.clipped && !SDL_RectEquals(&c.clip, &clip))) {
                SDL_RenderSetClipRect(_renderer, c.clipped ? &c.clip : nullptr);
                clipped = c.clipped;
                clip = c.clip;
            }
            Draw(c);
        }
        SDL_RenderSetClipRect(_renderer, nullptr);
    }

    void DrawLayer(int w, int h) {
        if (!_layer || w != _layerW || h != _layerH) {
            if (_layer) SDL_DestroyTexture(_layer);
            _layer = SDL_CreateTexture(_renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
            _layerW = w;
            _layerH = h;
        }
        if (!_layer || SDL_SetRenderTarget(_renderer, _layer) != 0) {
            _plan.Drop();
            _layerLength = 0;
            return;
        }
        SDL_SetRenderDrawColor(_renderer, 0, 0, 0, 255);
        SDL_RenderClear(_renderer);
        DrawRange(_list, 0, _layerLength);
        SDL_SetRenderTarget(_renderer, nullptr);
        SDL_SetTextureBlendMode(_layer, SDL_BLENDMODE_NONE);
    }

    void Execute(const DisplayList& list) {
        SDL_RenderSetClipRect(_renderer, nullptr);
        SDL_SetRenderDrawColor(_renderer, 0, 0, 0, 255);
        SDL_RenderSetViewport(_renderer, nullptr);
        SDL_RenderClear(_renderer);
        SDL_RenderSetViewport(_renderer, &_viewport);
        std::size_t from = 0;
        if (_layerLength > 0 && _layerLength <= list.size()) {
            SDL_RenderCopy(_renderer, _layer, nullptr, nullptr);
            from = _layerLength;
        }
        DrawRange(list, from, list.size());
    }

    // The last drawn frame as an ARGB8888 surface. A window's back buffer is undefined after it was
    // presented, so the frame is drawn once more, without presenting, and read back.
    SDL_Surface* ReadBack() {
        Execute(_previous);
        SDL_RenderSetViewport(_renderer, nullptr);
        int w = 0, h = 0;
        SDL_GetRendererOutputSize(_renderer, &w, &h);
        SDL_Surface* shot = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
        if (!shot) return nullptr;
        if (SDL_RenderReadPixels(_renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, shot->pixels, shot->pitch) !=
            0) {
            LogError(std::string("Reading the frame back: ") + SDL_GetError());
            SDL_FreeSurface(shot);
            return nullptr;
        }
        return shot;
    }

    SDL_Renderer* _renderer;
    PieceCache _pieces;
    DisplayListBuilder _builder;
    LayerPlan _plan;
    bool _layersSupported = false;
    SDL_Texture* _layer = nullptr;
    int _layerW = 0, _layerH = 0;
    SDL_Rect _viewport{};  // where the screen lies in the window
    std::size_t _layerLength = 0;
    std::unordered_map<std::uint64_t, SDL_Texture*> _textures;
    DisplayList _list, _previous;
    std::uint64_t _frame = 0;
    bool _invalid = true;
};

}  // namespace

std::unique_ptr<Renderer> Renderer::ForWindow(SDL_Window* window) {
    SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
    SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
    if (!renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer) {
        LogError(std::string("SDL_CreateRenderer: ") + SDL_GetError());
        return nullptr;
    }
    return std::make_unique<WindowRenderer>(renderer);
}

}  // namespace engine
