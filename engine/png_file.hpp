// Writes an ARGB8888 surface as a PNG file at a fast compression level: a screenshot is written
// several times faster than at the default level, for files about a fifth larger.
#pragma once

#include <SDL.h>

#include <string>

#include "base/result.hpp"

namespace engine {

qv::Status WritePngFile(SDL_Surface* surface, const std::string& path);

}  // namespace engine
