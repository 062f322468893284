// PNG and JPEG pictures from bytes, read with libpng and libjpeg into SDL surfaces.
#pragma once

#include <SDL.h>

#include <memory>
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace platform {

enum class PictureFormat { Unknown, Png, Jpeg };

// Tells the format from the first bytes; anything but PNG or JPEG is Unknown.
PictureFormat SniffPictureFormat(std::string_view bytes);

// Width and height from the header, without decoding; false when the header cannot be read.
bool ReadPictureSize(std::string_view bytes, int& width, int& height);

struct FreeSurface {
    void operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }
};
using OwnedSurface = std::unique_ptr<SDL_Surface, FreeSurface>;

// Decodes a PNG or JPEG picture into a new ARGB8888 surface. Fails, saying why, for other formats,
// damaged data, or a picture wider or taller than maxSide pixels (checked before decoding, so a small
// file cannot make a huge surface).
qv::Result<OwnedSurface> DecodePicture(std::string_view bytes, int maxSide);

}  // namespace platform
