// The game's picture files: PNG (through png_decoder.hpp) or plain pixels (pixel_file.hpp), told
// apart by their first bytes.
#pragma once

#include <SDL.h>

#include <string>

namespace engine {

// The file endings a picture may have, in the order they are looked for.
inline constexpr const char* PICTURE_FILE_ENDINGS[] = {".png", ".pix"};

// Width and height from the file's header, without decoding; false when it cannot be read.
bool ReadPictureFileSize(const std::string& file, int& width, int& height);

// The picture as a new ARGB8888 surface (the caller frees it), or nullptr with the reason.
SDL_Surface* LoadPictureFile(const std::string& file, std::string& error);

}  // namespace engine
