/*
 * Builds a fixed table of picture files, each paired with the outcome a decoder should give. Valid
 * PNGs and JPEGs are encoded from drawn surfaces, or PNGs are put together chunk by chunk, and
 * then cut, extended or overwritten at known offsets. Those offsets rest on the layout of the
 * formats, so a change to a chunk helper can shift the damage to another place.
 */
#include "support/hostile_pictures.hpp"

#include <SDL.h>
#include <zlib.h>

#include <cstdint>

#include "platform/picture_codec.hpp"
#include "support/picture_encoding.hpp"

namespace testing_support {
namespace {

// PNG stores its numbers high byte first: 16000 is 0x3E80 and becomes 00 00 3E 80.
std::string BigEndian32(std::uint32_t v) {
    std::string b;
    for (int shift = 24; shift >= 0; shift -= 8) b += static_cast<char>((v >> shift) & 0xFF);
    return b;
}

std::string Solid(int width, int height, bool png) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 30, 140, 220, 255));
    SDL_Rect band{0, height / 3, width, height / 3};
    SDL_FillRect(s, &band, SDL_MapRGBA(s->format, 250, 200, 40, 255));
    std::string bytes = png ? EncodePng(s) : EncodeJpeg(s);
    SDL_FreeSurface(s);
    return bytes;
}

const std::string PNG_SIGNATURE("\x89PNG\r\n\x1a\n", 8);

std::string Ihdr(unsigned width, unsigned height) {
    // The explicit length keeps the zero bytes, at which a plain literal would end. The whole
    // chunk is 4 + 4 + 13 + 4 = 25 bytes.
    return PngChunk("IHDR", BigEndian32(width) + BigEndian32(height) + std::string("\x08\x06\0\0\0", 5));
}

// The position of the first JPEG segment with this marker (its FF byte).
std::size_t JpegSegment(const std::string& jpeg, unsigned char marker) {
    // Starts after the two bytes of SOI. A segment's length counts its own two bytes but not the
    // marker, so a segment at 2 with length 16 is followed by one at 20. The marker must be
    // present, as nothing else ends the walk.
    std::size_t at = 2;
    while (static_cast<unsigned char>(jpeg[at + 1]) != marker)
        at += 2 + (static_cast<unsigned char>(jpeg[at + 2]) << 8 | static_cast<unsigned char>(jpeg[at + 3]));
    return at;
}

// A real JPEG whose frame says 16000 × 16000, behind a stuffed zero after SOI and a 1 × 1 frame
// hidden in an APP1 segment, the two things a hand-written marker scan trips over.
std::string DressedHugeJpeg() {
    std::string jpeg = SolidJpeg(16, 16);
    std::size_t sof = JpegSegment(jpeg, 0xC0);
    // Height and width follow the marker (2 bytes), the length (2) and the precision (1). This is
    // done before anything is inserted, while the offset still holds.
    jpeg.replace(sof + 5, 4, std::string("\x3E\x80\x3E\x80", 4));
    std::string hiddenFrame("\xFF\xC0\0\x11\x08\0\x01\0\x01\x03\x01\x11\0\x02\x11\x01\x03\x11\x01", 19);
    // The length covers itself and the 19 hidden bytes, 21 in all, so its high byte is zero.
    std::string app1 = std::string("\xFF\xE1", 2) + static_cast<char>(0) +
                       static_cast<char>(hiddenFrame.size() + 2) + hiddenFrame;
    return jpeg.substr(0, 2) + std::string("\xFF\x00", 2) + app1 + jpeg.substr(2);
}

// A JPEG whose entropy-coded data is overwritten with seeded noise after the first bytes.
std::string CorruptJpeg() {
    std::string jpeg = SolidJpeg(64, 64);
    std::uint32_t state = 12345;
    // Stops before the last two bytes, which keeps the end marker in place. The fixed seed gives
    // the same damage on every run.
    for (std::size_t i = JpegSegment(jpeg, 0xDA) + 20; i + 2 < jpeg.size(); ++i) {
        state = state * 1103515245u + 12345u;
        jpeg[i] = static_cast<char>(state >> 24);
    }
    return jpeg;
}

std::string WithBadCrc(std::string png) {
    // An empty IEND chunk takes the last 12 bytes, so the byte before it is at size - 13. XOR with
    // a nonzero value is certain to change it.
    png[png.size() - 13] ^= 0x55;  // the last byte of the CRC before IEND
    return png;
}

}  // namespace

std::string PngChunk(const std::string& type, const std::string& data) {
    std::string body = type + data;
    // The CRC covers the type and the data but not the length, which counts the data alone.
    auto crc = crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()));
    return BigEndian32(static_cast<std::uint32_t>(data.size())) + body +
           BigEndian32(static_cast<std::uint32_t>(crc));
}

std::string PngWithHeader(unsigned width, unsigned height) {
    // The chunks carry correct CRCs, so an oversized header is refused for its dimensions and not
    // for a damaged chunk.
    return PNG_SIGNATURE + Ihdr(width, height) +
           PngChunk("IDAT", std::string("\x78\x9c\x03\0\0\0\0\x01", 8)) + PngChunk("IEND", "");
}

std::string SolidPng(int width, int height) {
    return Solid(width, height, true);
}

std::string SolidJpeg(int width, int height) {
    return Solid(width, height, false);
}

const std::vector<HostilePicture>& HostilePictures() {
    // Built once, on the first call, since encoding the 4096 × 4096 picture is costly; the
    // reference stays valid from then on.
    static const std::vector<HostilePicture> table = [] {
        const std::string small = SolidPng(40, 30);
        // Signature, IHDR, then a chunk header announcing 1 MB where the file ends: 41 bytes.
        std::string truncated = PNG_SIGNATURE + Ihdr(16, 16) + BigEndian32(1 << 20) + "IDAT";
        // Rows that decode also give the expected size. The widths 4096 and 4097 sit on either
        // side of the accepted limit. In the second-header row, substr(33) skips the 8 signature
        // bytes and the 25 of IHDR, leaving IDAT and IEND to follow the two headers.
        return std::vector<HostilePicture>{
            {"truncated-chunk.png", truncated, false, "outside the file"},
            {"bad-crc.png", WithBadCrc(small), false, "CRC"},
            {"no-iend.png", small.substr(0, small.size() - 12), false, "IEND missing"},
            {"data-after-iend.png", small + "trailing", false, "after IEND"},
            {"no-data.png", PNG_SIGNATURE + Ihdr(16, 16) + PngChunk("IEND", ""), false, "no picture data"},
            {"huge-header.png", PngWithHeader(16000, 16000), false, "too large"},
            {"huge-second-header.png",
             PNG_SIGNATURE + Ihdr(16, 16) + Ihdr(16000, 16000) + PngWithHeader(16, 16).substr(33), false,
             "not decodable"},
            {"huge-dressed.jpg", DressedHugeJpeg(), false, "too large"},
            {"huge-frame.jpg", SolidJpeg(4097, 8), false, "too large"},
            {"corrupt.jpg", CorruptJpeg(), true, "", 64, 64},
            {"cut-before-scan.jpg", SolidJpeg(64, 64).substr(0, 200), false, "header"},
            {"largest.png", SolidPng(4096, 4096), true, "", 4096, 4096},
            {"zero-bytes.png", "", false, "not a PNG or JPEG"},
        };
    }();
    return table;
}

}  // namespace testing_support
