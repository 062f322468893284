// The page's pictures are plain pixel files made from the game's PNGs by scripts/page-resources: the
// engine must read back exactly the pixels the PNG decoder gives (the page's pictures are compared
// with the native ones), and refuse a damaged file.
#include <SDL.h>
#include <SDL_image.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/pixel_file.hpp"
#include "engine/resources.hpp"
#include "support/temp_dir.hpp"

namespace {

using testing::HasSubstr;

// A test picture given as a function of position instead of stored pixels: the same function
// paints the PNG and later gives the expected value, so no second copy is kept. The lambdas in the
// table capture nothing, which lets them convert to this plain function pointer.
struct Picture {
    const char* name;
    int width, height;
    std::uint32_t (*pixel)(int x, int y);  // ARGB
};

// Noise with every alpha pngquant cannot keep close (stays RGBA); few colours with transparency,
// which it turns into a small palette; a wide band of 200 colours, a full-sized palette.
const Picture PICTURES[] = {
    {"noise", 37, 23, [](int x, int y) { return std::uint32_t((x * 73856093u) ^ (y * 19349663u)) * 2654435761u; }},
    {"few", 30, 17, [](int x, int y) { return (x + y) % 3 == 0 ? 0x00000000u : (x % 2 ? 0xFFC83214u : 0x80204080u); }},
    {"bands", 200, 9, [](int x, int) { return 0xFF000000u | std::uint32_t(x) << 16 | std::uint32_t(255 - x); }},
};

// The caller owns the returned surface and must free it.
SDL_Surface* Make(const Picture& p) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, p.width, p.height, 32, SDL_PIXELFORMAT_ARGB8888);
    // A row is pitch bytes long, possibly more than width * 4, so pitch / 4 rather than the width
    // steps the 32-bit index from row to row.
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            static_cast<std::uint32_t*>(s->pixels)[y * s->pitch / 4 + x] = p.pixel(x, y);
    return s;
}

// A fully transparent pixel's colour is not kept by every encoder; only its alpha counts.
std::uint32_t Seen(std::uint32_t argb) {
    // 0x00FFFFFF and 0x00000000 both become 0 and compare equal, while 0x80204080 passes unchanged
    // and must match in all four channels.
    return (argb >> 24) == 0 ? 0 : argb;
}

TEST(PixelFileTest, PagePicturesHoldTheSamePixelsAsThePngsTheyCameFrom) {
    testing_support::TempDir dir;
    const auto resources = dir.path() / "resources", out = dir.path() / "page";
    std::filesystem::create_directories(resources / "Images");
    for (const Picture& p : PICTURES) {
        SDL_Surface* s = Make(p);
        ASSERT_EQ(IMG_SavePNG(s, (resources / "Images" / (std::string(p.name) + ".png")).c_str()), 0);
        SDL_FreeSurface(s);
    }
    std::ofstream(dir.path() / "first.txt") << "Images/*.png\n";
    // Arguments in order: the folder holding the PNGs, the list of patterns, the output folder.
    const std::string command = std::string("python3 ") + QV_SOURCE_DIR + "/scripts/page-resources " +
                                resources.string() + " " + (dir.path() / "first.txt").string() + " " + out.string();
    ASSERT_EQ(std::system(command.c_str()), 0) << command;

    engine::Resources page((out / "first").string());
    for (const Picture& p : PICTURES) {
        SCOPED_TRACE(p.name);
        // With a PNG left in the output, the sprite might load from that and the comparison would
        // prove nothing about pixel files.
        EXPECT_FALSE(std::filesystem::exists(out / "first/Images" / (std::string(p.name) + ".png")));
        const auto sprite = page.LoadSprite(std::string("Images/") + p.name);
        ASSERT_NE(sprite, nullptr);
        EXPECT_EQ(sprite->width(), p.width);
        EXPECT_EQ(sprite->height(), p.height);
        const SDL_Surface* got = sprite->surface();
        ASSERT_NE(got, nullptr);
        // Counting gives one failure per picture instead of up to 851 for the 37 x 23 noise.
        int differing = 0;
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x)
                differing += Seen(static_cast<const std::uint32_t*>(got->pixels)[y * got->pitch / 4 + x]) !=
                             Seen(p.pixel(x, y));
        EXPECT_EQ(differing, 0);
    }
}

// Builds a file in memory: 8 signature bytes, width and height in 4 bytes each, palette size and
// reserved in 2 each, then the body. Palette 0 means 4 bytes per pixel; otherwise the body holds 4
// bytes per colour, then one index byte per pixel. Nothing is checked, so cases can make header
// and body disagree.
std::string PixelFile(std::uint32_t width, std::uint32_t height, std::uint32_t palette, std::string body,
                      std::uint32_t reserved = 0) {
    std::string b("QVPIX1\r\n", 8);
    // Lowest byte first: 257 in 2 bytes becomes 01 01. The first pair is spelled out because the
    // element type is deduced from it.
    for (auto [value, bytes] : {std::pair{width, 4}, {height, 4}, {palette, 2}, {reserved, 2}})
        for (int i = 0; i < bytes; ++i) b += static_cast<char>((value >> (8 * i)) & 0xFF);
    return b + body;
}

TEST(PixelFileTest, DamagedFilesAreRefused) {
    // Two colours in R, G, B, A order; index 1 is 40 50 60 with alpha 80.
    const std::string twoColours("\x10\x20\x30\xFF\x40\x50\x60\x80", 8);
    // Bodies containing zero bytes pass an explicit length, since a bare literal would end at the
    // first zero. The 257-colour case has a body of matching length, 257 * 4 + 1, so only the
    // palette size can cause its refusal.
    struct Case {
        const char* name;
        std::string bytes;
        const char* error;  // nullptr: decodes
    } const cases[] = {
        {"palette", PixelFile(2, 1, 2, twoColours + std::string("\x01\x00", 2)), nullptr},
        {"rgba", PixelFile(1, 1, 0, "\x01\x02\x03\x04"), nullptr},
        {"not a pixel file", "\x89PNG\r\n\x1a\n" + std::string(40, '\0'), "not a pixel file"},
        {"cut short", PixelFile(2, 1, 2, twoColours + "\x01"), "length"},
        {"longer than its header", PixelFile(1, 1, 0, "\x01\x02\x03\x04\x05"), "length"},
        {"index past the palette", PixelFile(2, 1, 2, twoColours + std::string("\x00\x02", 2)), "past the palette"},
        {"no width", PixelFile(0, 1, 0, ""), "not a pixel file"},
        {"huge", PixelFile(100000, 100000, 0, ""), "not a pixel file"},
        {"palette over 256", PixelFile(1, 1, 257, std::string(257 * 4 + 1, '\0')), "not a pixel file"},
        {"reserved bytes set", PixelFile(1, 1, 0, "\x01\x02\x03\x04", 1), "not a pixel file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        SDL_Surface* decoded = engine::DecodePixelFile(c.bytes, error);
        EXPECT_EQ(decoded != nullptr, c.error == nullptr) << error;
        if (c.error) {
            EXPECT_THAT(error, HasSubstr(c.error));
        }
        if (decoded) {
            EXPECT_EQ(decoded->format->format, SDL_PIXELFORMAT_ARGB8888);
            // The palette case starts with index 1, hence 0x80405060; the rgba bytes 01 02 03 04
            // become 0x04010203, alpha moved to the top.
            EXPECT_EQ(static_cast<const std::uint32_t*>(decoded->pixels)[0],
                      std::string(c.name) == "rgba" ? 0x04010203u : 0x80405060u);
        }
        // Refused cases arrive here with null, which SDL_FreeSurface ignores.
        SDL_FreeSurface(decoded);
    }
}

}  // namespace
