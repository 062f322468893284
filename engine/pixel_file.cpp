/*
 * Reads the plain pixel format into an ARGB8888 surface. ReadHeader does the header checks for
 * both public functions, so a size query and a full decode accept the same headers.
 * DecodePixelFile then compares the total length with what the header implies before it allocates
 * anything, and copies the pixels row by row, through the palette if there is one.
 */
#include "engine/pixel_file.hpp"

#include <cstdint>
#include <cstring>

namespace engine {

namespace {

constexpr char MAGIC[8] = {'Q', 'V', 'P', 'I', 'X', '1', '\r', '\n'};
constexpr std::size_t HEADER_BYTES = 20;
constexpr std::uint32_t MAX_SIDE = 16384;

// Starts from the last byte, the most significant: 2C 01 gives 1, then 1 * 256 + 44 = 300. The
// caller makes sure the bytes exist.
std::uint32_t Little(std::string_view bytes, std::size_t at, int count) {
    std::uint32_t value = 0;
    for (int i = count - 1; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

struct Header {
    std::uint32_t width = 0, height = 0, paletteLength = 0;
};

bool ReadHeader(std::string_view bytes, Header& header) {
    if (bytes.size() < HEADER_BYTES || std::memcmp(bytes.data(), MAGIC, sizeof MAGIC) != 0) return false;
    header.width = Little(bytes, 8, 4);
    header.height = Little(bytes, 12, 4);
    header.paletteLength = Little(bytes, 16, 2);
    // The side limit also keeps the later length sum small, about 2^30 bytes at most, and lets the
    // sides fit an int.
    return header.width > 0 && header.height > 0 && header.width <= MAX_SIDE && header.height <= MAX_SIDE &&
           header.paletteLength <= 256 && Little(bytes, 18, 2) == 0;
}

// The bytes 10 20 30 FF become the word FF102030, the same on either byte order because it is
// built by shifts.
std::uint32_t Argb(const unsigned char* rgba) {
    return (std::uint32_t(rgba[3]) << 24) | (std::uint32_t(rgba[0]) << 16) | (std::uint32_t(rgba[1]) << 8) | rgba[2];
}

}  // namespace

bool ReadPixelFileSize(std::string_view header, int& width, int& height) {
    Header h;
    if (!ReadHeader(header, h)) return false;
    width = static_cast<int>(h.width);
    height = static_cast<int>(h.height);
    return true;
}

SDL_Surface* DecodePixelFile(std::string_view bytes, std::string& error) {
    Header h;
    if (!ReadHeader(bytes, h)) {
        error = "not a pixel file";
        return nullptr;
    }
    const std::size_t pixels = std::size_t(h.width) * h.height;
    const std::size_t palette = std::size_t(h.paletteLength) * 4;
    // A 4x2 picture with 3 colours takes 20 + 12 + 8 = 40 bytes; without a palette, 20 + 32 = 52.
    // The exact match is what lets the loops below read without checking for the end.
    const std::size_t expected = HEADER_BYTES + palette + pixels * (h.paletteLength ? 1 : 4);
    if (bytes.size() != expected) {
        error = "the pixel file's length does not match its header";
        return nullptr;
    }
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, int(h.width), int(h.height), 32, SDL_PIXELFORMAT_ARGB8888);
    if (!surface) {
        error = SDL_GetError();
        return nullptr;
    }
    const auto* colours = reinterpret_cast<const unsigned char*>(bytes.data()) + HEADER_BYTES;
    const unsigned char* source = colours + palette;
    for (std::uint32_t y = 0; y < h.height; ++y) {
        // The pitch counts bytes and may exceed width * 4, so the row is found in bytes before the
        // cast.
        auto* row = reinterpret_cast<std::uint32_t*>(static_cast<unsigned char*>(surface->pixels) + y * surface->pitch);
        for (std::uint32_t x = 0; x < h.width; ++x) {
            if (h.paletteLength == 0) {
                row[x] = Argb(source);
                source += 4;
                continue;
            }
            const unsigned index = *source++;
            // The length check says nothing about index values: with 3 colours, 0 to 2 are valid
            // and 3 would read pixel data as a colour. The half-filled surface is freed before
            // giving up.
            if (index >= h.paletteLength) {
                SDL_FreeSurface(surface);
                error = "a pixel's index is past the palette";
                return nullptr;
            }
            row[x] = Argb(colours + index * 4);
        }
    }
    return surface;
}

}  // namespace engine
