// PNG and JPEG pictures to and from bytes, through SDL2_image.
#pragma once

#include <SDL.h>

#include <string>
#include <string_view>

namespace platform {

enum class PictureFormat { Unknown, Png, Jpeg };

// Tells the format from the first bytes; anything but PNG or JPEG is Unknown.
PictureFormat SniffPictureFormat(std::string_view bytes);

// Width and height from the header, without decoding; false when the header cannot be read.
bool ReadPictureSize(std::string_view bytes, int& width, int& height);

// Decodes a PNG or JPEG picture into a new ARGB8888 surface (the caller frees it). Returns nullptr for
// other formats, damaged data, or a picture wider or taller than maxSide pixels (checked before
// decoding, so a small file cannot make a huge surface).
SDL_Surface* DecodePicture(std::string_view bytes, int maxSide, std::string* error = nullptr);

// Encodes a surface; an empty string on failure. JPEG uses quality 75.
std::string EncodePng(SDL_Surface* surface);
std::string EncodeJpeg(SDL_Surface* surface);

}  // namespace platform
