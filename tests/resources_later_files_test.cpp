// A page shows its first frame before its second package (sounds, popup art, popup fonts) has
// arrived: resources under the folders expected later are found once their files land, a clip made
// before its file plays once the file is there, and every other folder keeps its first answer.
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/resources.hpp"
#include "support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;

void WritePng(const fs::path& file) {
    fs::create_directories(file.parent_path());
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 12, 7, 32, SDL_PIXELFORMAT_ARGB8888);
    ASSERT_EQ(IMG_SavePNG(s, file.c_str()), 0);
    SDL_FreeSurface(s);
}

// A tenth of a second of 16-bit mono silence.
void WriteWav(const fs::path& file) {
    fs::create_directories(file.parent_path());
    const std::uint32_t rate = 22050, samples = rate / 10, data = samples * 2;
    std::ofstream out(file, std::ios::binary);
    auto text = [&](const char* four) { out.write(four, 4); };
    auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    text("RIFF");
    u32(36 + data);
    text("WAVE");
    text("fmt ");
    u32(16);
    u16(1);  // PCM
    u16(1);  // mono
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    text("data");
    u32(data);
    out.write(std::string(data, '\0').data(), data);
}

TEST(ResourcesLaterFiles, MissingFilesAreLookedForAgainOnlyInTheFoldersExpectedLater) {
    testing_support::TempDir dir;
    engine::Resources resources(dir.path().string());
    resources.ExpectLater("Images/popup/");
    ASSERT_EQ(resources.LoadSprite("Images/popup/frame"), nullptr);
    ASSERT_EQ(resources.LoadSprite("Images/machine"), nullptr);
    WritePng(dir.path() / "Images/popup/frame.png");
    WritePng(dir.path() / "Images/machine.png");

    const auto late = resources.LoadSprite("Images/popup/frame");
    ASSERT_NE(late, nullptr);
    EXPECT_EQ(late->width(), 12);
    EXPECT_EQ(resources.LoadSprite("Images/popup/frame"), late);  // found once, then kept
    EXPECT_EQ(resources.LoadSprite("Images/machine"), nullptr);   // the first answer stands
}

TEST(ResourcesLaterFiles, AClipMadeBeforeItsFileArrivesPlaysOnceTheFileIsThere) {
    SDL_setenv("SDL_AUDIODRIVER", "dummy", 0);  // no sound card needed
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0) << SDL_GetError();
    ASSERT_EQ(Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024), 0) << Mix_GetError();
    testing_support::TempDir dir;
    engine::Resources resources(dir.path().string());
    resources.ExpectLater("Sounds/");

    const auto waiting = resources.LoadClip("Sounds/button");
    ASSERT_NE(waiting, nullptr);
    EXPECT_EQ(waiting->chunk(), nullptr);
    EXPECT_EQ(resources.LoadClip("Sounds/ghost")->chunk(), nullptr);
    WriteWav(dir.path() / "Sounds/button.wav");
    EXPECT_NE(waiting->chunk(), nullptr);
    EXPECT_NEAR(waiting->length(), 0.1f, 0.01f);
    EXPECT_EQ(resources.LoadClip("Sounds/button"), waiting);

    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

}  // namespace
