// Decodes a picture where the browser's decoder is missing (the node runner); the page links a
// stand-in that refuses, so that it carries no decoder of its own.
#pragma once

#include <string_view>

#include "base/result.hpp"
#include "platform/owned_surface.hpp"

namespace platform {

qv::Result<OwnedSurface> DecodePictureWithoutBrowser(std::string_view bytes, int maxSide);

}  // namespace platform
