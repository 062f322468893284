#include "engine/png_decoder.hpp"

#include <SDL_image.h>

namespace engine {

SDL_Surface* DecodePngFile(const std::string& file, std::string& error) {
    SDL_Surface* loaded = IMG_Load(file.c_str());
    if (!loaded) error = IMG_GetError();
    return loaded;
}

}  // namespace engine
