// The headless back-end: the display list drawn with the engine's own kernels into an ARGB surface it
// keeps between frames, so only the damage is drawn again. The window's back-end is in
// window_renderer.cpp.
#include "engine/renderer.hpp"

#include <SDL_image.h>

#include <algorithm>
#include <cmath>

#include "engine/engine.hpp"
#include "engine/log.hpp"
#include "engine/png_file.hpp"
#include "engine/render_cache.hpp"
#include "engine/render_damage.hpp"
#include "engine/render_kernels.hpp"
#include "engine/render_layer.hpp"
#include "engine/render_list.hpp"

namespace engine {

namespace {

constexpr std::uint32_t BLACK = 0xFF000000;
// Damage over more than this share of the screen is drawn as one whole frame.
constexpr double FULL_REDRAW_SHARE = 0.6;

// --- headless: own kernels, kept frame, damage rectangles ---

class SoftwareRenderer : public Renderer {
  public:
    // Takes ownership of target, which the destructor frees.
    explicit SoftwareRenderer(SDL_Surface* target) : _target(target), _builder(_pieces, true, SpriteTint::OnStraightDraw) {}
    ~SoftwareRenderer() override {
        if (_layer) SDL_FreeSurface(_layer);
        SDL_FreeSurface(_target);
    }

    // Builds the new list, finds what differs from the last drawn one, refreshes the layer if
    // needed and repaints only the damaged rectangles. The target keeps its pixels between calls,
    // so everything outside the damage is still right.
    bool Render(Engine& engine) override {
        _pieces.BeginFrame(++_frame);
        if (_frame == 1) DisplayListBuilder::DecodeShownSprites(engine);
        _builder.Build(engine, _target->w, _target->h, _list);
        if (!_invalid && _list == _previous) return false;
        const SDL_Rect whole{0, 0, _target->w, _target->h};
        std::vector<SDL_Rect> damage{whole};
        if (!_invalid) {
            damage = _damage.Between(_previous, _list);
            long long area = 0;
            // Summed as long long so that many large rectangles cannot overflow an int. On a 1000
            // x 500 target, damage above 300000 pixels becomes one whole-frame rectangle.
            for (const SDL_Rect& r : damage) area += static_cast<long long>(r.w) * r.h;
            if (area > FULL_REDRAW_SHARE * whole.w * whole.h) damage = {whole};
        }
        bool rebuild = false;
        // Needs both lists, so it runs before the swap. The result is how many leading commands
        // the layer holds; the layer must be redrawn before DrawRegion copies from it.
        _layerLength = _plan.Update(_list, _previous, rebuild);
        if (rebuild) DrawLayer();
        for (const SDL_Rect& r : damage) DrawRegion(r);
        _invalid = false;
        // The list just drawn becomes the one the next frame is compared with.
        std::swap(_list, _previous);
        _pieces.Purge();
        _pieces.TakeReleased();
        return true;
    }

    void Invalidate() override { _invalid = true; }

    bool SavePNG(const std::string& path) override {
        std::string error;
        if (WritePngFile(_target, path, error)) return true;
        LogError("SavePNG " + path + ": " + error);
        return false;
    }

    std::uint32_t ReadPixel(int x, int y) override {
        if (x < 0 || y < 0 || x >= _target->w || y >= _target->h) return 0;
        // The pitch is in bytes, so a quarter of it is the row step in 32-bit pixels.
        return static_cast<const std::uint32_t*>(_target->pixels)[y * (_target->pitch / 4) + x];
    }

  private:
    // Draws one command clipped to area. A command outside it, or one whose piece is not in the
    // cache, draws nothing.
    void Draw(SDL_Surface* into, const DrawCommand& c, const SDL_Rect& area) {
        SDL_Rect clip;
        if (!SDL_IntersectRect(&c.bounds, &area, &clip)) return;
        if (c.kind == DrawCommand::Kind::Fill) {
            kernels::Fill(into, c.bounds, c.argb, clip);
            return;
        }
        const Piece* piece = _pieces.Find(c.piece);
        if (!piece) return;
        if (c.Straight())
            kernels::Blend(into, piece->surface(), static_cast<int>(c.dst.x), static_cast<int>(c.dst.y),
                           c.opaque, clip, piece->spans, c.tint.Argb());
        else if (const SDL_Surface* premultiplied = piece->premultiplied())
            kernels::RotateBlend(into, premultiplied, {c.src, c.dst, c.angle, c.center, c.flipX, c.flipY},
                                 clip);
    }

    // Paints the first _layerLength commands over black into a surface made on first need. If that
    // surface cannot be made, the plan is dropped and the length set to 0, so DrawRegion draws
    // every command directly and the picture is still complete.
    void DrawLayer() {
        if (!_layer)
            _layer = SDL_CreateRGBSurfaceWithFormat(0, _target->w, _target->h, 32, SDL_PIXELFORMAT_ARGB8888);
        if (!_layer) {
            _plan.Drop();
            _layerLength = 0;
            return;
        }
        const SDL_Rect whole{0, 0, _layer->w, _layer->h};
        kernels::Fill(_layer, whole, BLACK, whole);
        for (std::size_t i = 0; i < _layerLength; ++i) Draw(_layer, _list[i], whole);
    }

    // Resets the area to the layer or to black before drawing the remaining commands in list
    // order. Without the reset, translucent commands would blend over their own earlier result and
    // grow denser with each redraw.
    void DrawRegion(const SDL_Rect& area) {
        if (_layerLength > 0)
            kernels::CopyRect(_target, _layer, area);
        else
            kernels::Fill(_target, area, BLACK, area);
        for (std::size_t i = _layerLength; i < _list.size(); ++i) Draw(_target, _list[i], area);
    }

    SDL_Surface* _target;
    SDL_Surface* _layer = nullptr;
    // Must stay declared before _builder, whose constructor receives it.
    PieceCache _pieces;
    DisplayListBuilder _builder;
    DamageTracker _damage;
    LayerPlan _plan;
    std::size_t _layerLength = 0;
    DisplayList _list, _previous;
    std::uint64_t _frame = 0;
    // Starts true so that the first frame is drawn whole, there being no earlier one to compare
    // with.
    bool _invalid = true;
};

}  // namespace

// The renderer owns the surface from here on. A failure is logged and gives a null pointer, which
// the caller must check.
std::unique_ptr<Renderer> Renderer::Headless(int width, int height) {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!surface) {
        LogError(std::string("Headless surface: ") + SDL_GetError());
        return nullptr;
    }
    return std::make_unique<SoftwareRenderer>(surface);
}

}  // namespace engine
