// The page's pictures come as plain pixels (engine/pixel_file.hpp): it carries no PNG decoder.
#include "engine/png_decoder.hpp"

namespace engine {

SDL_Surface* DecodePngFile(const std::string&, std::string& error) {
    error = "the page reads no PNG files";
    return nullptr;
}

}  // namespace engine
