// The node runner has no browser to decode pictures: it decodes them with the desktop's decoders.
#include "homes/web/picture_fallback.hpp"
#include "platform/picture_codec.hpp"

namespace platform {

SDL_Surface* DecodePictureWithoutBrowser(std::string_view bytes, int maxSide, std::string& error) {
    return DecodePicture(bytes, maxSide, &error);
}

}  // namespace platform
