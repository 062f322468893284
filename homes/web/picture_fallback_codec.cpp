// The node runner has no browser to decode pictures: it decodes them with the desktop's decoders.
#include "homes/web/picture_fallback.hpp"
#include "platform/picture_codec.hpp"

namespace platform {

qv::Result<OwnedSurface> DecodePictureWithoutBrowser(std::string_view bytes, int maxSide) {
    return DecodePicture(bytes, maxSide);
}

}  // namespace platform
