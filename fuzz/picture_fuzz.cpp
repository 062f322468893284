// The promotion picture's check and decode, as the game runs them on downloaded and cached bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/picture_codec.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    constexpr int MAX_SIDE = 4096;
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    int w = 0, h = 0;
    const bool sized = platform::ReadPictureSize(bytes, w, h);
    const auto decoded = platform::DecodePicture(bytes, MAX_SIDE);
    if (!decoded) return 0;
    const SDL_Surface* picture = decoded->get();
    if (picture->w > MAX_SIDE || picture->h > MAX_SIDE || picture->format->format != SDL_PIXELFORMAT_ARGB8888)
        std::abort();
    // The page checks the browser's picture against the header's size: the two readings must agree.
    if (!sized || picture->w != w || picture->h != h) std::abort();
    return 0;
}
