// Reads PNG picture files. Every program has it but the page, whose pictures come as plain pixels
// (pixel_file.hpp) and which links a stand-in that refuses (homes/web/no_png_decoder.cpp).
#pragma once

#include <SDL.h>

#include <string>

namespace engine {

// The picture as a new ARGB8888 surface (the caller frees it), or nullptr with the reason: any
// colour type (palettes and grey expanded, a transparent colour turned into alpha, 16-bit samples cut
// to 8), read with libpng alone, so that no image library with its dozen decoders is loaded at start.
// Safe on several threads at once.
SDL_Surface* DecodePngFile(const std::string& file, std::string& error);

}  // namespace engine
