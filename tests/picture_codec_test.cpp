/*
 * Checks the picture decoder with good, malformed and hostile bytes. Solid-colour surfaces go
 * through the support encoders and back, and are compared by format, size and one pixel.
 * Hand-built broken inputs must each give an error naming the reason. The hostile table is decoded
 * under a limit on resident memory, read from Linux's /proc, so the peak has to be reset before
 * the baseline is taken.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include "platform/picture_codec.hpp"
#include "support/picture_encoding.hpp"
#include "support/hostile_pictures.hpp"

namespace {

using platform::DecodePicture;
using platform::PictureFormat;
using ::testing::HasSubstr;

using Surface = platform::OwnedSurface;

Surface MakeSurface(int w, int h, Uint8 r, Uint8 g, Uint8 b) {
    Surface s(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888));
    SDL_FillRect(s.get(), nullptr, SDL_MapRGBA(s->format, r, g, b, 255));
    return s;
}

// The pitch is in bytes, so dividing by 4 gives the row length in pixels; this holds only for
// 32-bit surfaces. With a pitch of 148, pixel (18, 10) is at index 10 * 37 + 18 = 388.
SDL_Color PixelAt(SDL_Surface* s, int x, int y) {
    Uint32 v = static_cast<Uint32*>(s->pixels)[y * (s->pitch / 4) + x];
    SDL_Color c;
    SDL_GetRGBA(v, s->format, &c.r, &c.g, &c.b, &c.a);
    return c;
}

TEST(PictureCodecTest, EncodedPicturesDecodeToTheSameSizeAndColour) {
    struct Case {
        const char* name;
        std::string (*encode)(SDL_Surface*);
        PictureFormat format;
        int tolerance;  // JPEG is lossy
    };
    for (Case c : {Case{"png", EncodePng, PictureFormat::Png, 0},
                   Case{"jpeg", EncodeJpeg, PictureFormat::Jpeg, 8}}) {
        SCOPED_TRACE(c.name);
        // Unequal sides expose swapped axes, and neither is a multiple of 8, so the JPEG ends in
        // partial blocks.
        Surface original = MakeSurface(37, 21, 200, 100, 30);
        std::string bytes = c.encode(original.get());
        ASSERT_FALSE(bytes.empty());
        EXPECT_EQ(platform::SniffPictureFormat(bytes), c.format);
        int w = 0, h = 0;
        ASSERT_TRUE(platform::ReadPictureSize(bytes, w, h));
        EXPECT_EQ(w, 37);
        EXPECT_EQ(h, 21);

        auto decodedOr = DecodePicture(bytes, 4096);
        ASSERT_TRUE(decodedOr) << decodedOr.error();
        Surface decoded = std::move(decodedOr).value();
        EXPECT_EQ(decoded->w, 37);
        EXPECT_EQ(decoded->h, 21);
        SDL_Color p = PixelAt(decoded.get(), 18, 10);
        EXPECT_NEAR(p.r, 200, c.tolerance);
        EXPECT_NEAR(p.g, 100, c.tolerance);
        EXPECT_NEAR(p.b, 30, c.tolerance);
    }
}

// Builds the first 29 bytes of a PNG: 8 of signature, 8 of chunk length and type, then the 13 of
// IHDR data, with no checksum. Sizes go in big-endian, so 100000 becomes 00 01 86 A0. The explicit
// lengths 16 and 5 keep the zero bytes, at which a plain C string would end.
std::string PngHeader(std::uint32_t w, std::uint32_t h) {
    std::string b("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
    for (std::uint32_t v : {w, h})
        for (int shift = 24; shift >= 0; shift -= 8) b += static_cast<char>((v >> shift) & 0xFF);
    return b + std::string("\x08\x06\0\0\0", 5);
}

TEST(PictureCodecTest, BadPicturesAreRefusedWithoutDecoding) {
    Surface small = MakeSurface(8, 8, 1, 2, 3);
    std::string png = EncodePng(small.get());
    struct Case {
        const char* name;
        std::string bytes;
        int maxSide;
        const char* error;
    };
    // The cut at 20 bytes leaves the width but no height. The 8 x 8 picture against a limit of 7
    // is just one pixel over.
    const Case cases[] = {
        {"empty", "", 4096, "not a PNG or JPEG"},
        {"gif", "GIF89a\x08\0\x08\0", 4096, "not a PNG or JPEG"},
        {"bmp", "BM\x36\0\0\0\0\0", 4096, "not a PNG or JPEG"},
        {"truncated png header", png.substr(0, 20), 4096, "header"},
        {"jpeg without a frame", std::string("\xFF\xD8\xFF\xE0\0\x04\0\0", 8), 4096, "header"},
        {"huge png header", PngHeader(100000, 100000) + std::string(64, 'x'), 4096, "too large"},
        {"over the side limit", png, 7, "too large"},
        {"damaged body", PngHeader(16, 16) + std::string(500, 'x'), 4096, "not decodable"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto decoded = DecodePicture(c.bytes, c.maxSide);
        ASSERT_FALSE(decoded);
        EXPECT_THAT(decoded.error(), HasSubstr(c.error));
    }
}

// The process's resident memory now and at its peak since the last ResetPeakResident, in MB.
long StatusMb(const std::string& field) {
    std::ifstream status("/proc/self/status");
    // Matching the name with its colon keeps a longer field name from passing. stol skips the
    // padding and stops at the unit, so 204800 kB gives 200; a missing field gives -1.
    for (std::string line; std::getline(status, line);)
        if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1)) / 1024;
    return -1;
}

void ResetPeakResident() {
    // Writing 5 sets the kernel's peak back to the present resident size; otherwise memory used by
    // earlier tests in this process would count as growth.
    std::ofstream("/proc/self/clear_refs") << "5";
}

// Each hostile picture is refused before any large allocation or decoded at its size; none hangs. The
// largest picture allowed (4096 × 4096, 64 MB of pixels) is decoded straight into its one surface, so
// decoding the whole table adds under 100 MB at its peak, where a 16000 × 16000 frame that slipped
// through would need 1 GB.
TEST(PictureCodecTest, HostilePicturesAreRefusedOrShownWithinBoundedMemory) {
    constexpr long PEAK_GROWTH_MB = 100;
    // Fetched before the baseline is read, so that building the table is not counted as growth.
    const auto& table = testing_support::HostilePictures();
    ResetPeakResident();
    const long before = StatusMb("VmRSS");
    for (const auto& c : table) {
        SCOPED_TRACE(c.name);
        auto decodedOr = DecodePicture(c.bytes, 4096);
        // Stays empty on success, so an entry that decodes passes the check below only if its own
        // expected error is empty.
        const std::string error = decodedOr ? "" : decodedOr.error();
        ASSERT_EQ(decodedOr.ok(), c.decodes) << error;
        EXPECT_THAT(error, HasSubstr(c.error));
        if (!decodedOr) continue;
        // Lives for one round of the loop, so the surfaces of different entries do not add up in
        // the peak.
        const Surface decoded = std::move(decodedOr).value();
        EXPECT_EQ(decoded->w, c.width);
        EXPECT_EQ(decoded->h, c.height);
        EXPECT_EQ(decoded->format->format, SDL_PIXELFORMAT_ARGB8888);
    }
    const long peak = StatusMb("VmHWM");
    ASSERT_GT(before, 0);
    EXPECT_LT(peak - before, PEAK_GROWTH_MB) << "from " << before << " MB to " << peak << " MB";
}

// The size the decoder acts on is the one libjpeg reads, however the header is dressed.
TEST(PictureCodecTest, JpegSizeComesFromTheFrameTheDecoderReads) {
    for (const auto& c : testing_support::HostilePictures()) {
        if (c.name != "huge-dressed.jpg") continue;
        int w = 0, h = 0;
        // No side limit is passed here, so a size far above the 4096 used elsewhere is still
        // reported; the limit belongs to DecodePicture.
        ASSERT_TRUE(platform::ReadPictureSize(c.bytes, w, h));
        EXPECT_EQ(w, 16000);
        EXPECT_EQ(h, 16000);
    }
}

}  // namespace
