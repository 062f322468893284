// Pictures made in memory for the tests that serve, cache and decode them, through SDL2_image.
#pragma once

#include <SDL.h>

#include <string>

// Encodes a surface; an empty string on failure. JPEG uses quality 75.
std::string EncodePng(SDL_Surface* surface);
std::string EncodeJpeg(SDL_Surface* surface);
