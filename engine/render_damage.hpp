// What changed between two display lists, as a few screen rectangles. A command that is new, gone, or
// drawn in another order relative to the others damages the pixels it touches; every pixel outside
// the damage is drawn by the same commands in the same order as before, so it can stay as it is.
#pragma once

#include <SDL.h>

#include <vector>

#include "engine/render_list.hpp"

namespace engine {

class DamageTracker {
  public:
    // At most this many rectangles; nearby ones are merged first, then the pairs that waste least. A
    // rectangle costs one pass over the display list's bounds, a few microseconds.
    static constexpr std::size_t MAX_RECTS = 32;

    // The damage between the last frame's list and this one's, merged; empty when nothing changed.
    std::vector<SDL_Rect> Between(const DisplayList& before, const DisplayList& now);

    // Merges overlapping or nearly touching rectangles, then the closest pairs until at most max remain.
    static void Merge(std::vector<SDL_Rect>& rects, std::size_t max);
};

}  // namespace engine
