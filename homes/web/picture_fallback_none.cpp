// The page always has the browser's picture decoder (library_pictures.js).
#include "homes/web/picture_fallback.hpp"

namespace platform {

qv::Result<OwnedSurface> DecodePictureWithoutBrowser(std::string_view, int) {
    return qv::Fail("no picture decoder in this browser");
}

}  // namespace platform
