// Writes an ARGB8888 surface as a PNG file at a fast compression level: a screenshot is written
// several times faster than at the default level, for files about a fifth larger.
#pragma once

#include <SDL.h>

#include <string>

namespace engine {

bool WritePngFile(SDL_Surface* surface, const std::string& path, std::string& error);

}  // namespace engine
