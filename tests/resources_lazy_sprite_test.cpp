// Sprites from PNG files know their size from the header at once and decode when first drawn; decoding
// many at a time gives the same pictures, and a file whose body is damaged draws nothing.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/log.hpp"
#include "engine/resources.hpp"
#include "support/temp_dir.hpp"

namespace {

TEST(LazySpriteTest, SizeFromTheHeaderPicturesDecodedManyAtATimeAsOneByOne) {
    testing_support::TempDir dir;
    std::filesystem::create_directories(dir.path() / "Images");
    constexpr int COUNT = 9;
    for (int i = 0; i < COUNT; ++i) {
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 10 + i, 20 + 2 * i, 32, SDL_PIXELFORMAT_ARGB8888);
        for (int p = 0; p < s->w * s->h; ++p)
            static_cast<std::uint32_t*>(s->pixels)[p] =
                0x80000000u | (std::uint32_t(p * 2654435761u) & 0xFFFFFF);
        ASSERT_EQ(IMG_SavePNG(s, (dir.path() / ("Images/s" + std::to_string(i) + ".png")).c_str()), 0);
        SDL_FreeSurface(s);
    }
    engine::Resources lazy(dir.path().string()), eager(dir.path().string());
    std::vector<std::shared_ptr<engine::Sprite>> sprites;
    std::vector<const engine::Sprite*> all;
    for (int i = 0; i < COUNT; ++i) {
        sprites.push_back(lazy.LoadSprite("Images/s" + std::to_string(i)));
        ASSERT_NE(sprites.back(), nullptr);
        EXPECT_FALSE(sprites.back()->decoded());
        EXPECT_EQ(sprites.back()->width(), 10 + i);
        EXPECT_EQ(sprites.back()->height(), 20 + 2 * i);
        all.push_back(sprites.back().get());
    }
    // Shared sprites come up more than once in a scene; each must still be decoded once, by one thread.
    const std::vector<const engine::Sprite*> once = all;
    all.insert(all.end(), once.begin(), once.end());
    all.insert(all.end(), once.rbegin(), once.rend());
    std::vector<std::string> errors;
    const engine::LogSink previous = engine::SetLogSink([&](engine::LogLevel level, const std::string& text) {
        if (level == engine::LogLevel::Error) errors.push_back(text);
    });
    engine::Sprite::DecodeAll(all);
    engine::SetLogSink(previous);
    EXPECT_TRUE(errors.empty()) << errors.front();
    for (int i = 0; i < COUNT; ++i) {
        ASSERT_TRUE(sprites[i]->decoded());
        const SDL_Surface* got = sprites[i]->surface();
        const SDL_Surface* want = eager.LoadSprite("Images/s" + std::to_string(i))->surface();
        ASSERT_NE(got, nullptr);
        ASSERT_EQ(got->w, want->w);
        for (int y = 0; y < got->h; ++y)
            ASSERT_EQ(
                std::memcmp(static_cast<const std::uint8_t*>(got->pixels) + y * got->pitch,
                            static_cast<const std::uint8_t*>(want->pixels) + y * want->pitch, got->w * 4),
                0)
                << "sprite " << i << " row " << y;
    }
}

TEST(LazySpriteTest, ADamagedBodyBehindAGoodHeaderDecodesToNothing) {
    testing_support::TempDir dir;
    std::filesystem::create_directories(dir.path() / "Images");
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 32, 32, 32, SDL_PIXELFORMAT_ARGB8888);
    const auto file = dir.path() / "Images/cut.png";
    ASSERT_EQ(IMG_SavePNG(s, file.c_str()), 0);
    SDL_FreeSurface(s);
    std::filesystem::resize_file(file, 40);  // the signature and the header survive
    engine::Resources resources(dir.path().string());
    auto sprite = resources.LoadSprite("Images/cut");
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->width(), 32);
    EXPECT_EQ(sprite->surface(), nullptr);
    EXPECT_TRUE(sprite->decoded());  // tried once, not again every frame
    EXPECT_EQ(sprite->surface(), nullptr);
}

}  // namespace
