// Pictures decoded ahead while a window opens: a sprite of a resources that decodes ahead has the very
// pixels of one that does not, many sprites decoded at once each get their own picture, each decoded
// picture is taken once, and a damaged file still draws nothing and says why.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/log.hpp"
#include "engine/picture_prefetch.hpp"
#include "engine/resources.hpp"
#include "support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;

constexpr int COUNT = 12;

// Pictures of sizes and contents of their own, and one whose body is cut behind a good header.
void WritePictures(const fs::path& root) {
    fs::create_directories(root / "Images");
    for (int i = 0; i < COUNT; ++i) {
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 8 + 5 * i, 30 - i, 32, SDL_PIXELFORMAT_ARGB8888);
        for (int p = 0; p < s->w * s->h; ++p)
            static_cast<std::uint32_t*>(s->pixels)[p] =
                0x90000000u | (std::uint32_t(p * 2654435761u + i) & 0xFFFFFF);
        ASSERT_EQ(IMG_SavePNG(s, (root / "Images" / ("p" + std::to_string(i) + ".png")).c_str()), 0);
        SDL_FreeSurface(s);
    }
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 32, 32, 32, SDL_PIXELFORMAT_ARGB8888);
    ASSERT_EQ(IMG_SavePNG(s, (root / "Images/cut.png").c_str()), 0);
    SDL_FreeSurface(s);
    fs::resize_file(root / "Images/cut.png", 40);
}

bool SamePixels(const SDL_Surface* a, const SDL_Surface* b) {
    if (!a || !b || a->w != b->w || a->h != b->h) return false;
    for (int y = 0; y < a->h; ++y)
        if (std::memcmp(static_cast<const std::uint8_t*>(a->pixels) + y * a->pitch,
                        static_cast<const std::uint8_t*>(b->pixels) + y * b->pitch, a->w * 4) != 0)
            return false;
    return true;
}

TEST(DecodeAheadTest, SpritesDecodedAheadHaveThePicturesOfSpritesDecodedWhenDrawn) {
    testing_support::TempDir dir;
    WritePictures(dir.path());
    engine::Resources ahead(dir.path().string()), plain(dir.path().string());
    ahead.DecodeAhead();
    std::vector<std::shared_ptr<engine::Sprite>> sprites;
    std::vector<const engine::Sprite*> all;
    for (int i = 0; i < COUNT; ++i) {
        sprites.push_back(ahead.LoadSprite("Images/p" + std::to_string(i)));
        all.push_back(sprites.back().get());
    }
    engine::Sprite::DecodeAll(all);  // some taken ready, some waited for, some decoded by the sprite
    for (int i = 0; i < COUNT; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(
            SamePixels(sprites[i]->surface(), plain.LoadSprite("Images/p" + std::to_string(i))->surface()));
    }

    std::vector<std::string> errors;
    const engine::LogSink previous = engine::SetLogSink([&](engine::LogLevel level, const std::string& text) {
        if (level == engine::LogLevel::Error) errors.push_back(text);
    });
    const auto cut = ahead.LoadSprite("Images/cut");
    ASSERT_NE(cut, nullptr);
    EXPECT_EQ(cut->surface(), nullptr);
    engine::SetLogSink(previous);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("Images/cut"), std::string::npos) << errors[0];
}

TEST(DecodeAheadTest, EachPictureIsTakenOnceAndOnlyTheFoldersPictures) {
    testing_support::TempDir dir;
    WritePictures(dir.path());
    fs::create_directories(dir.path() / "Other");
    fs::copy_file(dir.path() / "Images/p1.png", dir.path() / "Other/p1.png");
    const std::string images = (dir.path() / "Images").string();
    engine::PicturePrefetch prefetch(images);
    // Decoded here (or, not reached yet, left to the sprite): either way once.
    SDL_Surface* first = prefetch.Take(images + "/p0.png");
    if (first) {
        EXPECT_EQ(first->w, 8);
    }
    EXPECT_EQ(prefetch.Take(images + "/p0.png"), nullptr);
    SDL_FreeSurface(first);
    EXPECT_EQ(prefetch.Take((dir.path() / "Other/p1.png").string()), nullptr);
    EXPECT_EQ(prefetch.Take(images + "/cut.png"), nullptr);
    EXPECT_EQ(prefetch.Take(images + "/missing.png"), nullptr);
    // What nobody took is freed with the prefetch (the sanitizer build's leak check sees it).
}

}  // namespace
