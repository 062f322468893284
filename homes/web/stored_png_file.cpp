// The page's PNG writer: the pixels in stored (uncompressed) deflate blocks, so the page carries no
// compressor for the rare picture it saves.
#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "engine/png_file.hpp"

namespace engine {

namespace {

// Works bit by bit with the reflected CRC-32 polynomial. The value is inverted on entry and again
// on return, so passing an earlier result as crc continues it over the next bytes, and zero bytes
// give crc back unchanged.
std::uint32_t Crc32(const std::uint8_t* data, std::size_t length, std::uint32_t crc = 0) {
    crc = ~crc;
    for (std::size_t i = 0; i < length; ++i) {
        crc ^= data[i];
        // The mask 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise, so the
        // polynomial is applied without a branch.
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void PutBig(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// The length counts the body alone, but the CRC covers type and body; hence typeAt is taken after
// the length is written. The type must have at least four characters.
void PutChunk(std::vector<std::uint8_t>& out, const char* type, const std::vector<std::uint8_t>& body) {
    PutBig(out, static_cast<std::uint32_t>(body.size()));
    const std::size_t typeAt = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), body.begin(), body.end());
    PutBig(out, Crc32(out.data() + typeAt, body.size() + 4));
}

// The zlib stream of the data in stored blocks, with its Adler-32.
std::vector<std::uint8_t> Stored(const std::vector<std::uint8_t>& data) {
    std::vector<std::uint8_t> out = {0x78, 0x01};
    // A stored block's length field has 16 bits, so 70000 bytes become blocks of 65535 and 4465.
    constexpr std::size_t BLOCK = 65535;
    std::size_t at = 0;
    // The body runs before the test, so empty data still gets the final block that a deflate
    // stream needs.
    do {
        const std::size_t length = std::min(BLOCK, data.size() - at);
        out.push_back(at + length == data.size() ? 1 : 0);
        out.push_back(static_cast<std::uint8_t>(length));
        out.push_back(static_cast<std::uint8_t>(length >> 8));
        // The length is repeated inverted, low byte first: 4465 (0x1171) gives 71 11 8E EE.
        out.push_back(static_cast<std::uint8_t>(~length));
        out.push_back(static_cast<std::uint8_t>(~length >> 8));
        out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(at),
                   data.begin() + static_cast<std::ptrdiff_t>(at + length));
        at += length;
    } while (at < data.size());
    // The checksum is over the plain data, not the block headers; a single byte 5 gives a = 6, b =
    // 6 and so 0x00060006.
    std::uint32_t a = 1, b = 0;
    for (std::uint8_t byte : data) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    PutBig(out, (b << 16) | a);
    return out;
}

}  // namespace

namespace {

bool WritePng(SDL_Surface* surface, const std::string& path, std::string& error) {
    if (!surface || surface->format->format != SDL_PIXELFORMAT_ARGB8888) {
        error = "not an ARGB8888 surface";
        return false;
    }
    std::vector<std::uint8_t> rows;
    rows.reserve(static_cast<std::size_t>(surface->h) * (std::size_t(surface->w) * 4 + 1));
    for (int y = 0; y < surface->h; ++y) {
        rows.push_back(0);  // no filter
        // Rows are found by pitch, in bytes, since a surface row may be padded beyond its w * 4
        // bytes of pixels.
        const auto* row = reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(surface->pixels) +
                                                                 y * surface->pitch);
        // Shifting the whole value gives R, G, B, A on any byte order: 0x80102030 is written as 10
        // 20 30 80.
        for (int x = 0; x < surface->w; ++x)
            for (int shift : {16, 8, 0, 24}) rows.push_back(static_cast<std::uint8_t>(row[x] >> shift));
    }
    std::vector<std::uint8_t> header;
    PutBig(header, static_cast<std::uint32_t>(surface->w));
    PutBig(header, static_cast<std::uint32_t>(surface->h));
    header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, no filter choice, not interlaced
    std::vector<std::uint8_t> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    PutChunk(file, "IHDR", header);
    PutChunk(file, "IDAT", Stored(rows));
    PutChunk(file, "IEND", {});
    std::ofstream out(path, std::ios::binary);
    // Flushing before the test brings a failed buffered write to light here; a file that did not
    // open fails the same test.
    if (!out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size())).flush()) {
        error = "cannot write the file";
        return false;
    }
    return true;
}

}  // namespace

qv::Status WritePngFile(SDL_Surface* surface, const std::string& path) {
    std::string error;
    if (WritePng(surface, path, error)) return {};
    return qv::Fail(error);
}

}  // namespace engine
