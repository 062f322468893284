// PNG and JPEG pictures from bytes, read with libpng and libjpeg into SDL surfaces.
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

}  // namespace platform
