/*
 * Recognises a picture's format from its first bytes and passes the work on. A size query needs
 * just the header, tried as a PNG and then as a pixel file. Loading tests for a pixel file first
 * and hands anything else to the PNG decoder, whose result goes through InArgb so that both paths
 * end in ARGB8888.
 */
#include "engine/picture_file.hpp"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>

#include "engine/pixel_file.hpp"
#include "engine/png_decoder.hpp"

namespace engine {

namespace {

constexpr std::size_t HEADER_BYTES = 24;  // enough for a PNG's IHDR and a pixel file's header

std::string ReadStart(const std::string& file, std::size_t count) {
    std::ifstream in(file, std::ios::binary);
    std::string bytes(count, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(count));
    // A file that is short or does not open leaves fewer bytes, down to none, and the header
    // readers refuse those by length.
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return bytes;
}

// Width and height from a PNG's IHDR chunk, which the format puts first.
bool ReadPngSize(const std::string& header, int& width, int& height) {
    static constexpr unsigned char SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // The 8-byte signature and a 4-byte chunk length put the type at 12, the width at 16 and the
    // height at 20, ending at byte 24.
    if (header.size() < 24 || std::memcmp(header.data(), SIGNATURE, 8) != 0 ||
        std::memcmp(header.data() + 12, "IHDR", 4) != 0)
        return false;
    // PNG numbers are big-endian: the bytes 00 00 01 2C read as 300.
    const auto word = [&](int at) {
        const auto byte = [&](int i) { return std::uint32_t(static_cast<unsigned char>(header[at + i])); };
        return (byte(0) << 24) | (byte(1) << 16) | (byte(2) << 8) | byte(3);
    };
    const std::uint32_t w = word(16), h = word(20);
    if (w == 0 || h == 0 || w > 16384 || h > 16384) return false;
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

// Takes over `loaded`: it is either returned as it is or freed once converted. Null passes through
// with the decoder's reason still in `error`.
SDL_Surface* InArgb(SDL_Surface* loaded, std::string& error) {
    if (!loaded || loaded->format->format == SDL_PIXELFORMAT_ARGB8888) return loaded;
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
    if (!argb) error = SDL_GetError();
    SDL_FreeSurface(loaded);
    return argb;
}

}  // namespace

bool ReadPictureFileSize(const std::string& file, int& width, int& height) {
    const std::string header = ReadStart(file, HEADER_BYTES);
    return ReadPngSize(header, width, height) || ReadPixelFileSize(header, width, height);
}

SDL_Surface* LoadPictureFile(const std::string& file, std::string& error) {
    int width = 0, height = 0;
    if (ReadPixelFileSize(ReadStart(file, HEADER_BYTES), width, height)) {
        std::ifstream in(file, std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        return DecodePixelFile(bytes, error);
    }
    return InArgb(DecodePngFile(file, error), error);
}

}  // namespace engine
