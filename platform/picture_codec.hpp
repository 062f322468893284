// PNG and JPEG pictures from bytes, read with libpng and libjpeg into SDL surfaces.
#pragma once

#include <SDL.h>

#include <string>
#include <string_view>

#include "platform/picture_header.hpp"

namespace platform {

// Decodes a PNG or JPEG picture into a new ARGB8888 surface (the caller frees it). Returns nullptr for
// what PictureRefusal refuses (checked before decoding) and for damaged data.
SDL_Surface* DecodePicture(std::string_view bytes, int maxSide, std::string* error = nullptr);

}  // namespace platform
