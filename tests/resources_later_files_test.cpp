// A page shows its first frame before its second package (sounds, popup art, popup fonts) has
// arrived: resources under the folders expected later are found once their files land, a clip made
// before its file plays once the file is there, every other folder keeps its first answer, and a
// screen opened before the files came looks, once the engine is told, as one opened after them.
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine.hpp"
#include "engine/renderer.hpp"
#include "engine/resources.hpp"
#include "support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;

constexpr const char* DEJAVU = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
constexpr int WIDTH = 120, HEIGHT = 80;

// A 12 x 7 picture, its pixels all different.
void WritePng(const fs::path& file) {
    fs::create_directories(file.parent_path());
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 12, 7, 32, SDL_PIXELFORMAT_ARGB8888);
    for (int p = 0; p < s->w * s->h; ++p)
        static_cast<std::uint32_t*>(s->pixels)[p] = 0xFF000000u | (std::uint32_t(p * 2654435761u) & 0xFFFFFF);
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

TEST(ResourcesLaterFiles, MissingFilesAreAwaitedOnlyInTheFoldersExpectedLater) {
    testing_support::TempDir dir;
    engine::Resources resources(dir.path().string());
    resources.ExpectLater("Images/popup/");
    const auto awaited = resources.LoadSprite("Images/popup/frame");
    ASSERT_NE(awaited, nullptr);
    EXPECT_TRUE(awaited->awaiting());
    EXPECT_EQ(awaited->surface(), nullptr);
    ASSERT_EQ(resources.LoadSprite("Images/machine"), nullptr);
    WritePng(dir.path() / "Images/popup/frame.png");
    WritePng(dir.path() / "Images/machine.png");

    EXPECT_EQ(resources.LoadSprite("Images/popup/frame"), awaited);  // the holder's sprite takes the file
    EXPECT_FALSE(awaited->awaiting());
    EXPECT_EQ(awaited->width(), 12);
    EXPECT_EQ(awaited->height(), 7);
    EXPECT_NE(awaited->surface(), nullptr);
    EXPECT_EQ(resources.LoadSprite("Images/machine"), nullptr);  // the first answer stands
    EXPECT_EQ(resources.LookForLaterFiles(), 0);                 // nothing left to wait for
}

TEST(ResourcesLaterFiles, LookingForLaterFilesResolvesWhatArrivedAndKeepsWaitingForTheRest) {
    testing_support::TempDir dir;
    engine::Resources resources(dir.path().string());
    resources.ExpectLater("Images/");
    resources.ExpectLater("Fonts/");
    const auto sprite = resources.LoadSprite("Images/frame");
    const auto font = resources.LoadFont("Fonts/Label");
    const auto stillMissing = resources.LoadSprite("Images/ghost");
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->AtSize(12), nullptr);
    EXPECT_EQ(resources.LookForLaterFiles(), 0);
    EXPECT_EQ(resources.arrivals(), 0u);

    WritePng(dir.path() / "Images/frame.png");
    fs::create_directories(dir.path() / "Fonts");
    fs::copy_file(DEJAVU, dir.path() / "Fonts/Label.ttf");
    EXPECT_EQ(resources.LookForLaterFiles(), 2);
    EXPECT_EQ(resources.arrivals(), 2u);
    EXPECT_EQ(sprite->width(), 12);
    EXPECT_NE(font->AtSize(12), nullptr);
    EXPECT_TRUE(stillMissing->awaiting());
    EXPECT_EQ(resources.LookForLaterFiles(), 0);  // each file arrives once
    EXPECT_EQ(resources.arrivals(), 2u);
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

// A popup's face sized to its picture and a label in its own font, on a grey screen: what a page
// opens while its second package is still on the way. When the first package lists the later
// pictures' sizes, a badge is also placed from the face's size as it is built, as game code does.
struct LatePopup {
    LatePopup(const fs::path& root, bool sizesListed)
        : engine(engine::EngineOptions{root.string(), 0, nullptr, {}, {"Images/", "Fonts/"}}),
          renderer(engine::Renderer::Headless(WIDTH, HEIGHT)) {
        engine.screen = {WIDTH, HEIGHT, {0, 0, WIDTH, HEIGHT}, 96};
        engine.camera.orthographicSize = HEIGHT / 2.0f;
        engine::Element& screen = engine.CreateElement("screen");
        screen.size = {WIDTH, HEIGHT};
        screen.AddImage().color = {0.5f, 0.5f, 0.5f, 1};
        engine::Element& face = engine.CreateElement("face");
        face.AddImage().sprite = engine.resources().LoadSprite("Images/frame");
        face.SetNativeSize();
        face.localPosition = {-30, 10};
        face.SetParent(&screen);
        if (sizesListed) {
            engine::Element& badge = engine.CreateElement("badge");
            badge.AddImage().sprite = engine.resources().LoadSprite("Images/frame");
            badge.SetNativeSize();
            badge.localPosition = face.localPosition + engine::Vector2{face.size.x + 1, 0};
            badge.SetParent(&screen);
        }
        engine::Element& label = engine.CreateElement("label");
        label.size = {100, 30};
        label.localPosition = {0, -20};
        engine::Text& text = label.AddText();
        text.font = engine.resources().LoadFont("Fonts/Label");
        text.text = "Collect";
        text.fontSize = 20;
        text.color = {0, 0, 0, 1};
        label.SetParent(&screen);
    }
    std::vector<std::uint32_t> Frame() {
        engine.Frame(1.0f / 60);
        renderer->Render(engine);
        std::vector<std::uint32_t> pixels;
        for (int y = 0; y < HEIGHT; ++y)
            for (int x = 0; x < WIDTH; ++x) pixels.push_back(renderer->ReadPixel(x, y));
        return pixels;
    }
    engine::Engine engine;
    std::unique_ptr<engine::Renderer> renderer;
};

void ListLaterSizes(const fs::path& root) {
    fs::create_directories(root / "Images");
    std::ofstream(root / "Images/later-sizes.list") << "# NAME WIDTH HEIGHT\nframe 12 7\n";
}

void DeliverLaterFiles(const fs::path& root) {
    WritePng(root / "Images/frame.png");
    fs::create_directories(root / "Fonts");
    fs::copy_file(DEJAVU, root / "Fonts/Label.ttf");
}

TEST(ResourcesLaterFiles, AScreenOpenedBeforeItsFilesShowsThemOnceTheEngineIsTold) {
    for (const bool sizesListed : {false, true}) {
        SCOPED_TRACE(sizesListed ? "the later pictures' sizes listed" : "no list of sizes");
        testing_support::TempDir early, late;
        if (sizesListed) ListLaterSizes(early.path()), ListLaterSizes(late.path());
        LatePopup opened(early.path(), sizesListed);
        const std::vector<std::uint32_t> blank = opened.Frame();
        EXPECT_TRUE(std::all_of(blank.begin(), blank.end(), [&](std::uint32_t p) {
            return p == blank.front();
        })) << "nothing but the grey screen while its files are missing: no blank box in their place";

        DeliverLaterFiles(early.path());
        DeliverLaterFiles(late.path());
        EXPECT_EQ(opened.Frame(), blank) << "the files are not taken until the engine is told";
        EXPECT_EQ(opened.engine.LaterFilesArrived(), 2);
        const std::vector<std::uint32_t> mended = opened.Frame();

        LatePopup afterwards(late.path(), sizesListed);
        EXPECT_EQ(mended, afterwards.Frame()) << "the popup opened early looks as one opened after its files";
        EXPECT_NE(mended, blank);
        EXPECT_EQ(opened.engine.LaterFilesArrived(), 0);
    }
}

}  // namespace
