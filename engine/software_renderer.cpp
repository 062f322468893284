// The engine's own back-end (see software_renderer.hpp). SDL's renderer for a window with a graphics
// device is in window_renderer.cpp.
#include "engine/software_renderer.hpp"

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

}  // namespace

// _pieces is declared before _builder, so the cache already exists when the builder is handed it.
SoftwareRenderer::SoftwareRenderer(SDL_Surface* target)
    : _target(target), _builder(_pieces, true, SpriteTint::OnStraightDraw) {}

SoftwareRenderer::~SoftwareRenderer() {
    if (_layer) SDL_FreeSurface(_layer);
    // Where target was made over another surface's pixels, SDL frees only the surface struct and
    // leaves those pixels to their owner.
    SDL_FreeSurface(_target);
}

bool SoftwareRenderer::Render(Engine& engine) {
    // Cleared ahead of the early return, so drawn() is empty after a frame that changed nothing.
    _drawn.clear();
    _pieces.BeginFrame(++_frame);
    if (_frame == 1) _builder.DecodeShownSprites(engine, _target->w, _target->h);
    _builder.Build(engine, _target->w, _target->h, _list);
    if (!_invalid && _list == _previous) return false;
    const SDL_Rect whole{0, 0, _target->w, _target->h};
    // Whole frame by default; damage can replace it only while the pixels of the previous frame
    // still hold.
    _drawn = {whole};
    if (!_invalid) {
        std::vector<SDL_Rect> damage = _damage.Between(_previous, _list);
        long long area = 0;
        for (const SDL_Rect& r : damage) area += static_cast<long long>(r.w) * r.h;
        // Overlapping rectangles count twice here. In a 1000 by 500 frame the limit is 300000
        // pixels: two 400 by 300 rectangles (240000) stay separate, two 400 by 400 ones (320000)
        // become one whole redraw.
        if (area <= FULL_REDRAW_SHARE * whole.w * whole.h) _drawn = std::move(damage);
    }
    bool rebuild = false;
    _layerLength = _plan.Update(_list, _previous, rebuild);
    // Must come before the regions are drawn, since they copy their background from the layer.
    if (rebuild) DrawLayer();
    for (const SDL_Rect& r : _drawn) DrawRegion(r);
    _invalid = false;
    // The list just drawn becomes the one the next frame is compared with.
    std::swap(_list, _previous);
    _pieces.Purge();
    _pieces.TakeReleased();
    return true;
}

qv::Status SoftwareRenderer::SavePNG(const std::string& path) {
    if (qv::Status written = WritePngFile(_target, path); !written)
        return qv::Fail("cannot write " + path + ": " + written.error());
    return {};
}

std::uint32_t SoftwareRenderer::ReadPixel(int x, int y) {
    if (x < 0 || y < 0 || x >= _target->w || y >= _target->h) return 0;
    // The pitch is in bytes, hence the division: with a pitch of 2560, pixel (3, 2) is at index 2
    // * 640 + 3 = 1283.
    return static_cast<const std::uint32_t*>(_target->pixels)[y * (_target->pitch / 4) + x];
}

void SoftwareRenderer::Draw(SDL_Surface* into, const DrawCommand& c, const SDL_Rect& area) {
    SDL_Rect clip;
    if (!SDL_IntersectRect(&c.bounds, &area, &clip)) return;
    if (c.kind == DrawCommand::Kind::Fill) {
        kernels::Fill(into, c.bounds, c.argb, clip);
        return;
    }
    const Piece* piece = _pieces.Find(c.piece);
    if (!piece) return;
    if (c.Straight())
        kernels::Blend(into, piece->surface(), static_cast<int>(c.dst.x), static_cast<int>(c.dst.y), c.opaque,
                       clip, piece->spans, c.tint.Argb());
    else if (const SDL_Surface* premultiplied = piece->premultiplied())
        kernels::RotateBlend(into, premultiplied, {c.src, c.dst, c.angle, c.center, c.flipX, c.flipY}, clip);
}

void SoftwareRenderer::DrawLayer() {
    if (!_layer)
        _layer = SDL_CreateRGBSurfaceWithFormat(0, _target->w, _target->h, 32, SDL_PIXELFORMAT_ARGB8888);
    // Without a layer the length drops to 0, so DrawRegion fills with black and draws the whole
    // list directly: slower, but the same commands in the same order.
    if (!_layer) {
        _plan.Drop();
        _layerLength = 0;
        return;
    }
    const SDL_Rect whole{0, 0, _layer->w, _layer->h};
    kernels::Fill(_layer, whole, BLACK, whole);
    for (std::size_t i = 0; i < _layerLength; ++i) Draw(_layer, _list[i], whole);
}

// Resets the area to its background before drawing the commands past the layer's prefix, so
// blended pixels never pile up on old ones, even where two damage rectangles overlap.
void SoftwareRenderer::DrawRegion(const SDL_Rect& area) {
    if (_layerLength > 0)
        kernels::CopyRect(_target, _layer, area);
    else
        kernels::Fill(_target, area, BLACK, area);
    for (std::size_t i = _layerLength; i < _list.size(); ++i) Draw(_target, _list[i], area);
}

std::unique_ptr<Renderer> Renderer::Headless(int width, int height) {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!surface) {
        LogError(std::string("Headless surface: ") + SDL_GetError());
        return nullptr;
    }
    // The renderer owns the surface from here and frees it in its destructor.
    return std::make_unique<SoftwareRenderer>(surface);
}

}  // namespace engine
