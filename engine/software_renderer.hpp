// The engine's own back-end: the display list drawn with its kernels into an ARGB8888 surface it keeps
// between frames, so only the damage is drawn again. Headless runs draw with it, and so does a window
// without a graphics device, which then gets only the rectangles this drew (surface_window_renderer).
#pragma once

#include <SDL.h>

#include <vector>

#include "engine/render_cache.hpp"
#include "engine/render_damage.hpp"
#include "engine/render_layer.hpp"
#include "engine/render_list.hpp"
#include "engine/renderer.hpp"

namespace engine {

class SoftwareRenderer : public Renderer {
  public:
    // Takes target (ARGB8888), the frame it draws into.
    explicit SoftwareRenderer(SDL_Surface* target);
    ~SoftwareRenderer() override;
    SoftwareRenderer(const SoftwareRenderer&) = delete;
    SoftwareRenderer& operator=(const SoftwareRenderer&) = delete;

    bool Render(Engine& engine) override;
    void Invalidate() override { _invalid = true; }
    qv::Status SavePNG(const std::string& path) override;
    std::uint32_t ReadPixel(int x, int y) override;

    // The frame as the last Render left it.
    const SDL_Surface& frame() const { return *_target; }
    // The rectangles the last Render drew (inside the frame, possibly overlapping); empty when it drew
    // nothing.
    const std::vector<SDL_Rect>& drawn() const { return _drawn; }

  private:
    void Draw(SDL_Surface* into, const DrawCommand& c, const SDL_Rect& area);
    void DrawLayer();
    void DrawRegion(const SDL_Rect& area);

    SDL_Surface* _target;
    SDL_Surface* _layer = nullptr;
    PieceCache _pieces;
    DisplayListBuilder _builder;
    DamageTracker _damage;
    LayerPlan _plan;
    std::size_t _layerLength = 0;
    DisplayList _list, _previous;
    std::vector<SDL_Rect> _drawn;
    std::uint64_t _frame = 0;
    bool _invalid = true;
};

}  // namespace engine
