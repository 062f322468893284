// The engine reads its PNG files itself, and must read them as SDL2_image did: every picture the game
// ships, and pictures of every colour type (grey, grey with alpha, a palette with transparent entries,
// 16-bit samples, interlaced), give the same ARGB8888 pixels, but where SDL2_image was wrong. A
// missing, foreign, cut or damaged file gives none.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/png_decoder.hpp"
#include "support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;

SDL_Surface* ReadWithSdlImage(const std::string& file) {
    SDL_Surface* loaded = IMG_Load(file.c_str());
    if (!loaded) return nullptr;
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(loaded);
    return argb;
}

// The first differing pixel, as text; empty when both pictures are the same.
std::string Difference(const SDL_Surface* got, const SDL_Surface* want) {
    if (!got || !want) return got ? "SDL2_image read nothing" : "nothing read";
    if (got->w != want->w || got->h != want->h) return "another size";
    for (int y = 0; y < got->h; ++y)
        for (int x = 0; x < got->w; ++x) {
            const auto at = [&](const SDL_Surface* s) {
                return static_cast<const std::uint32_t*>(s->pixels)[y * s->pitch / 4 + x];
            };
            if (at(got) != at(want))
                return "pixel " + std::to_string(x) + "," + std::to_string(y) + ": " +
                       std::to_string(at(got)) + " instead of " + std::to_string(at(want));
        }
    return {};
}

std::string CompareReaders(const std::string& file) {
    std::string error;
    SDL_Surface* got = engine::DecodePngFile(file, error);
    SDL_Surface* want = ReadWithSdlImage(file);
    std::string difference = Difference(got, want);
    if (!got) difference += ": " + error;
    SDL_FreeSurface(got);
    SDL_FreeSurface(want);
    return difference;
}

TEST(PngFileTest, EveryShippedPictureReadsAsSdlImageReadsIt) {
    int pictures = 0;
    for (const auto& entry : fs::recursive_directory_iterator(QV_RESOURCE_DIR)) {
        if (entry.path().extension() != ".png") continue;
        ++pictures;
        EXPECT_EQ(CompareReaders(entry.path().string()), "") << entry.path();
    }
    EXPECT_GT(pictures, 40);
}

// A 5 x 3 picture of the colour type, its samples a spread of values, written with libpng.
struct Stored {
    const char* name;
    int colourType;
    int bitDepth;
    bool interlaced;
    bool transparentEntries;  // a palette's tRNS chunk, or a grey or colour value marked transparent
};

void Write(const Stored& stored, const fs::path& file) {
    constexpr int W = 5, H = 3;
    std::FILE* out = std::fopen(file.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, out);
    png_set_IHDR(png, info, W, H, stored.bitDepth, stored.colourType,
                 stored.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE,
                 PNG_FILTER_TYPE_BASE);
    std::vector<png_color> palette;
    if (stored.colourType == PNG_COLOR_TYPE_PALETTE) {
        for (int i = 0; i < 16; ++i)
            palette.push_back({static_cast<png_byte>(i * 16), static_cast<png_byte>(255 - i * 9),
                               static_cast<png_byte>(i * 5)});
        png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    }
    png_byte alphas[3] = {0, 90, 200};
    png_color_16 transparent{};
    transparent.index = 1;
    transparent.gray = transparent.red = transparent.green = transparent.blue = 3;
    if (stored.transparentEntries)
        png_set_tRNS(png, info, alphas, stored.colourType == PNG_COLOR_TYPE_PALETTE ? 3 : 0, &transparent);
    png_write_info(png, info);
    // Rows of samples spread over the depth's range (palette indices within the palette).
    const int channels = png_get_channels(png, info);
    const int top = stored.colourType == PNG_COLOR_TYPE_PALETTE ? 16 : 1 << std::min(stored.bitDepth, 8);
    std::vector<std::vector<png_byte>> rows(H, std::vector<png_byte>(png_get_rowbytes(png, info)));
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            for (int c = 0; c < channels; ++c) {
                const int value = (x * 7 + y * 3 + c * 5) * (top > 16 ? 29 : 1) % top;
                const int i = x * channels + c;
                if (stored.bitDepth == 16) {
                    rows[y][i * 2] = static_cast<png_byte>(value);
                    rows[y][i * 2 + 1] = static_cast<png_byte>(value * 37);
                } else if (stored.bitDepth == 8) {
                    rows[y][i] = static_cast<png_byte>(value);
                } else {  // packed samples, the first in the highest bits
                    const int bit = i * stored.bitDepth;
                    rows[y][bit / 8] |= static_cast<png_byte>(value << (8 - stored.bitDepth - bit % 8));
                }
            }
    std::vector<png_bytep> pointers;
    for (auto& r : rows) pointers.push_back(r.data());
    png_write_image(png, pointers.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(out);
}

TEST(PngFileTest, EveryColourTypeReadsAsSdlImageReadsIt) {
    const Stored cases[] = {
        {"grey 8", PNG_COLOR_TYPE_GRAY, 8, false, false},
        {"grey 16", PNG_COLOR_TYPE_GRAY, 16, false, false},
        {"grey and alpha", PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, false},
        {"palette 4", PNG_COLOR_TYPE_PALETTE, 4, false, false},
        {"palette 8, transparent entries", PNG_COLOR_TYPE_PALETTE, 8, false, true},
        {"colour, a transparent value", PNG_COLOR_TYPE_RGB, 8, false, true},
        {"colour and alpha 16", PNG_COLOR_TYPE_RGB_ALPHA, 16, false, false},
        {"colour and alpha, interlaced", PNG_COLOR_TYPE_RGB_ALPHA, 8, true, false},
    };
    testing_support::TempDir dir;
    for (const Stored& stored : cases) {
        SCOPED_TRACE(stored.name);
        const fs::path file = dir.path() / "picture.png";
        Write(stored, file);
        EXPECT_EQ(CompareReaders(file.string()), "");
    }
}

// Where SDL2_image went wrong (packed grey with a transparent value came out in a colour of its
// own), the samples are read as the file says: grey levels, and the marked value transparent.
TEST(PngFileTest, PackedGreyWithATransparentValueReadsAsGreyLevels) {
    testing_support::TempDir dir;
    const fs::path file = dir.path() / "picture.png";
    Write({"grey 2, 3 transparent", PNG_COLOR_TYPE_GRAY, 2, false, true}, file);
    std::string error;
    SDL_Surface* read = engine::DecodePngFile(file.string(), error);
    ASSERT_NE(read, nullptr) << error;
    const auto* pixels = static_cast<const std::uint32_t*>(read->pixels);
    EXPECT_EQ(pixels[0], 0xFF000000u);  // 0
    EXPECT_EQ(pixels[1] >> 24, 0u);     // 3, the transparent value
    EXPECT_EQ(pixels[2], 0xFFAAAAAAu);  // 2 of 3
    SDL_FreeSurface(read);
}

TEST(PngFileTest, AFileThatIsNoWholePngReadsAsNothingWithAReason) {
    testing_support::TempDir dir;
    const fs::path whole = dir.path() / "whole.png";
    Write({"colour and alpha", PNG_COLOR_TYPE_RGB_ALPHA, 8, false, false}, whole);
    const std::string bytes = [&] {
        std::string all(fs::file_size(whole), '\0');
        std::FILE* in = std::fopen(whole.c_str(), "rb");
        EXPECT_EQ(std::fread(all.data(), 1, all.size(), in), all.size());
        std::fclose(in);
        return all;
    }();
    struct Case {
        const char* name;
        std::string content;
        bool exists;
    };
    std::string damaged = bytes;
    damaged[damaged.size() / 2 + 10] ^= 0x55;  // inside the compressed rows: their checksum fails
    const Case cases[] = {
        {"missing", "", false},
        {"a text file", "not a picture at all", true},
        {"cut after its header", bytes.substr(0, 40), true},
        {"damaged rows", damaged, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = dir.path() / "file.png";
        fs::remove(file);
        if (c.exists) {
            std::FILE* out = std::fopen(file.c_str(), "wb");
            std::fwrite(c.content.data(), 1, c.content.size(), out);
            std::fclose(out);
        }
        std::string error;
        SDL_Surface* read = engine::DecodePngFile(file.string(), error);
        EXPECT_EQ(read, nullptr);
        EXPECT_FALSE(error.empty());
        SDL_FreeSurface(read);
    }
}

}  // namespace
