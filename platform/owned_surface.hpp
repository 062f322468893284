// A surface with one owner, freed when that owner goes.
#pragma once

#include <SDL.h>

#include <memory>

namespace platform {

struct FreeSurface {
    void operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }
};
using OwnedSurface = std::unique_ptr<SDL_Surface, FreeSurface>;

}  // namespace platform
