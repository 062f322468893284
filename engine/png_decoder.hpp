// Reads PNG picture files. Every program has it but the page, whose pictures come as plain pixels
// (pixel_file.hpp) and which links a stand-in that refuses (homes/web/no_png_decoder.cpp).
#pragma once

#include <SDL.h>

#include <string>

namespace engine {

// The picture as a new surface in the file's own pixel format (the caller frees it), or nullptr
// with the reason.
SDL_Surface* DecodePngFile(const std::string& file, std::string& error);

}  // namespace engine
