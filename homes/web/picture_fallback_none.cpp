// The page always has the browser's picture decoder (library_pictures.js).
#include "homes/web/picture_fallback.hpp"

namespace platform {

SDL_Surface* DecodePictureWithoutBrowser(std::string_view, int, std::string& error) {
    error = "no picture decoder in this browser";
    return nullptr;
}

}  // namespace platform
