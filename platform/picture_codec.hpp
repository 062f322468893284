// PNG and JPEG pictures from bytes, read with libpng and libjpeg into SDL surfaces.
#pragma once

#include <string_view>

#include "base/result.hpp"
#include "platform/owned_surface.hpp"
#include "platform/picture_header.hpp"

namespace platform {

// Decodes a PNG or JPEG picture into a new ARGB8888 surface. Fails, saying why, for what CheckPicture
// refuses (checked before decoding, so a small file cannot make a huge surface) and for damaged data.
qv::Result<OwnedSurface> DecodePicture(std::string_view bytes, int maxSide);

}  // namespace platform
