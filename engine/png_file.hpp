// PNG files for the engine: the pictures it draws, read straight into ARGB8888, and screenshots.
#pragma once

#include <SDL.h>

#include <string>

namespace engine {

// Writes an ARGB8888 surface as a PNG file at a fast compression level: a screenshot is written
// several times faster than at the default level, for files about a fifth larger.
bool WritePngFile(SDL_Surface* surface, const std::string& path, std::string& error);

// Reads a PNG file of any colour type as an ARGB8888 surface (palettes and grey expanded, a
// transparent colour turned into alpha, 16-bit samples cut to 8); nullptr, with the reason in
// `error`, when the file cannot be read or is not a whole PNG. Safe on several threads at once.
SDL_Surface* ReadPngFile(const std::string& path, std::string& error);

}  // namespace engine
