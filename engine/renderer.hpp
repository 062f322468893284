// Draws the element tree through one display list, with one of two back-ends: SDL2's renderer into a
// window that has a graphics device, or the engine's own row kernels into an ARGB surface (a run
// without a display, or a window without a device), so that a screenshot is exactly what a player
// would see. Design units are scaled to pixels by the camera; masks become clip rectangles; sprites
// at their size on screen and laid-out labels are cached as pieces (render_cache). A frame whose
// display list equals the previous one is not drawn; otherwise only its damaged rectangles are.
#pragma once

#include <SDL.h>

#include <functional>
#include <memory>
#include <string>

#include "base/result.hpp"

namespace engine {

class Engine;

// What a window keeps of a frame once it was presented: nothing to rely on (buffers are swapped), or
// the frame itself (a page's canvas whose WebGL context preserves its drawing buffer).
enum class PresentedFrame { Undefined, Kept };

class Renderer {
public:
    // Draws into the window (accelerated if a graphics device is there, vsync off: the loop paces
    // itself) so that only what changed is drawn again: over the presented frame where the window keeps
    // it, otherwise into a frame the renderer keeps and copies to the window.
    static std::unique_ptr<Renderer> ForWindow(SDL_Window* window,
                                               PresentedFrame presented = PresentedFrame::Undefined);
    // Draws with the engine's own back-end and copies only the rectangles it drew into the window's
    // surface, pushing just those to the window; null when the window has no surface to draw in. Where
    // there is no graphics device ForWindow chooses this.
    static std::unique_ptr<Renderer> ForWindowSurface(SDL_Window* window);
    // Draws with the engine's own back-end into a width x height ARGB8888 surface.
    static std::unique_ptr<Renderer> Headless(int width, int height);

    virtual ~Renderer() = default;

    // Draws the scene; returns false when nothing changed since the last drawn frame (nothing drawn).
    virtual bool Render(Engine& engine) = 0;
    // Makes a little of what the next Render needs (pictures decoded, pieces, textures) while
    // timeLeft() says yes, at least one thing a call; true once nothing is left to make. A home that
    // starts in short steps calls it before its first frame; the frame then only draws.
    virtual bool Prepare(Engine& engine, const std::function<bool()>& timeLeft);
    // Forces the next Render to draw the whole frame (after a resize, an expose event...).
    virtual void Invalidate() = 0;
    // Writes the last drawn frame as a PNG; fails saying why ("cannot write PATH: ...").
    virtual qv::Status SavePNG(const std::string& path) = 0;
    // Reads one pixel of the last drawn frame (x, y from the top-left) as 0xAARRGGBB.
    virtual std::uint32_t ReadPixel(int x, int y) = 0;
};

}  // namespace engine
