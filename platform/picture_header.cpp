#include "platform/picture_header.hpp"

#include <array>
#include <cstdint>

namespace platform {
namespace {

constexpr std::string_view PNG_SIGNATURE("\x89PNG\r\n\x1a\n", 8);
// A progressive JPEG decodes every scan over the whole picture; ordinary encoders write about ten.
constexpr int JPEG_SCAN_LIMIT = 100;

std::uint32_t BigEndian(std::string_view b, std::size_t at, int count) {
    std::uint32_t v = 0;
    for (int i = 0; i < count; ++i) v = (v << 8) | static_cast<unsigned char>(b[at + i]);
    return v;
}

std::uint32_t Crc32(std::string_view bytes) {
    static const auto table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    std::uint32_t crc = 0xFFFFFFFFu;
    for (char byte : bytes) crc = table[(crc ^ static_cast<unsigned char>(byte)) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

bool ReadPngSize(std::string_view b, int& width, int& height) {
    // Signature (8), IHDR length (4), "IHDR" (4), width (4), height (4).
    if (b.size() < 24 || BigEndian(b, 8, 4) != 13 || b.substr(12, 4) != "IHDR") return false;
    std::uint32_t w = BigEndian(b, 16, 4), h = BigEndian(b, 20, 4);
    if (w == 0 || h == 0 || w > 0x7fffffff || h > 0x7fffffff) return false;
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

// The chunk layout of a whole PNG file, so that a decoder never reads past the data: every chunk lies
// inside the file with the right CRC, IHDR comes first, there is picture data, and IEND ends the file.
// Returns what is wrong, or nullptr.
const char* PngStructureFault(std::string_view b) {
    std::size_t at = PNG_SIGNATURE.size();
    bool first = true, sawData = false;
    while (true) {
        if (at == b.size()) return "IEND missing";
        const std::size_t left = b.size() - at;
        if (left < 8) return "chunk cut short";
        std::uint32_t length = BigEndian(b, at, 4);
        if (length > 0x7fffffff || left < 12 || length > left - 12) return "chunk outside the file";
        std::string_view type = b.substr(at + 4, 4);
        if (Crc32(b.substr(at + 4, length + 4)) != BigEndian(b, at + 8 + length, 4)) return "chunk CRC wrong";
        if (first && type != "IHDR") return "IHDR not first";
        first = false;
        sawData = sawData || type == "IDAT";
        at += 12 + length;
        if (type == "IEND") {
            if (!sawData) return "no picture data";
            return at == b.size() ? nullptr : "data after IEND";
        }
    }
}

bool IsFrameMarker(unsigned char m) {
    return m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
}

// The frame's size as a decoder finds it: markers are found past any fill bytes and stuffed zeros,
// every segment is skipped by its length, and the one frame must come before the first scan.
bool ReadJpegSize(std::string_view b, int& width, int& height) {
    std::size_t at = 2;
    bool found = false;
    while (true) {
        while (at < b.size() && static_cast<unsigned char>(b[at]) != 0xFF) ++at;
        while (at < b.size() && static_cast<unsigned char>(b[at]) == 0xFF) ++at;
        if (at >= b.size()) return false;
        const unsigned char marker = static_cast<unsigned char>(b[at++]);
        if (marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;
        if (marker == 0xD8 || marker == 0xD9) return false;
        if (b.size() - at < 2) return false;
        const std::uint32_t length = BigEndian(b, at, 2);
        if (length < 2 || length > b.size() - at) return false;
        if (marker == 0xDA) return found;
        if (IsFrameMarker(marker)) {
            if (found || length < 8) return false;
            height = static_cast<int>(BigEndian(b, at + 3, 2));
            width = static_cast<int>(BigEndian(b, at + 5, 2));
            if (width == 0 || height == 0) return false;
            found = true;
        }
        at += length;
    }
}

int JpegScans(std::string_view b) {
    int scans = 0;
    for (std::size_t at = 0; at + 1 < b.size(); ++at)
        if (static_cast<unsigned char>(b[at]) == 0xFF && static_cast<unsigned char>(b[at + 1]) == 0xDA) ++scans;
    return scans;
}

}  // namespace

PictureFormat SniffPictureFormat(std::string_view b) {
    if (b.size() >= 8 && b.substr(0, 8) == PNG_SIGNATURE) return PictureFormat::Png;
    if (b.size() >= 3 && b.substr(0, 3) == "\xFF\xD8\xFF") return PictureFormat::Jpeg;
    return PictureFormat::Unknown;
}

bool ReadPictureSize(std::string_view bytes, int& width, int& height) {
    switch (SniffPictureFormat(bytes)) {
        case PictureFormat::Png:
            return ReadPngSize(bytes, width, height);
        case PictureFormat::Jpeg:
            return ReadJpegSize(bytes, width, height);
        case PictureFormat::Unknown:
            break;
    }
    return false;
}

qv::Status CheckPicture(std::string_view bytes, int maxSide) {
    const PictureFormat format = SniffPictureFormat(bytes);
    if (format == PictureFormat::Unknown) return qv::Fail("not a PNG or JPEG picture");
    int w = 0, h = 0;
    if (!ReadPictureSize(bytes, w, h)) return qv::Fail("picture header unreadable");
    if (w > maxSide || h > maxSide) return qv::Fail("picture too large");
    if (format == PictureFormat::Png) {
        if (const char* fault = PngStructureFault(bytes))
            return qv::Fail(std::string("picture not decodable: ") + fault);
    } else if (JpegScans(bytes) > JPEG_SCAN_LIMIT) {
        return qv::Fail("picture not decodable: too many scans");
    }
    return {};
}

}  // namespace platform
