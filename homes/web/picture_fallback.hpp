// Decodes a picture where the browser's decoder is missing (the node runner); the page links a
// stand-in that refuses, so that it carries no decoder of its own.
#pragma once

#include <SDL.h>

#include <string>
#include <string_view>

namespace platform {

SDL_Surface* DecodePictureWithoutBrowser(std::string_view bytes, int maxSide, std::string& error);

}  // namespace platform
