// The first frame decodes, all at once, the sprites it draws and no others: a sprite switched off,
// transparent, off the screen or outside its mask's box waits until it is first drawn. A turned sprite
// whose corner alone reaches into the screen is drawn, so it is decoded.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "engine/engine.hpp"
#include "engine/renderer.hpp"
#include "support/temp_dir.hpp"

namespace {

// A 100 x 100 screen, one world unit a pixel, (0, 0) at its centre, over a folder of 20 x 20 pictures.
struct FirstFrame {
    FirstFrame() {
        std::filesystem::create_directories(dir.path() / "Images");
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 20, 20, 32, SDL_PIXELFORMAT_ARGB8888);
        SDL_FillRect(s, nullptr, 0xFF20A040);
        for (const char* name : {"shown", "inside", "off", "hidden", "clear", "masked", "corner", "gone"})
            EXPECT_EQ(IMG_SavePNG(s, (dir.path() / "Images" / (std::string(name) + ".png")).c_str()), 0);
        SDL_FreeSurface(s);
        engine::EngineOptions options;
        options.resourceRoot = dir.path().string();
        engine = std::make_unique<engine::Engine>(std::move(options));
        engine->screen = {100, 100, {0, 0, 100, 100}, 96};
        engine->camera.orthographicSize = 50;
    }
    std::shared_ptr<engine::Sprite> Place(const char* name, engine::Vector2 at,
                                          engine::Element* parent = nullptr) {
        auto& element = engine->CreateElement(name);
        if (parent) element.SetParent(parent);
        element.localPosition = at;
        element.size = {20, 20};
        auto sprite = engine->resources().LoadSprite(std::string("Images/") + name);
        element.AddImage().sprite = sprite;
        placed[name] = &element;
        return sprite;
    }
    testing_support::TempDir dir;
    std::unique_ptr<engine::Engine> engine;
    std::map<std::string, engine::Element*> placed;
};

TEST(FirstFrameDecodeTest, OnlyTheSpritesTheFrameDrawsAreDecoded) {
    FirstFrame f;
    auto& window = f.engine->CreateElement("window");
    window.size = {20, 20};
    window.mask = true;
    struct Case {
        const char* name;
        engine::Vector2 at;
        bool decoded;
    };
    const Case cases[] = {
        {"shown", {0, 0}, true},   {"inside", {58, 0}, true},  // 2 pixels of it on the screen
        {"off", {62, 0}, false},   {"hidden", {0, 0}, false},
        {"clear", {0, 0}, false},  {"masked", {30, 0}, false},  // beside the window, inside the screen
        {"corner", {62, 0}, true},  // turned 45 degrees, its corner reaches 2 pixels into the screen
        {"gone", {0, 0}, false},
    };
    std::map<std::string, std::shared_ptr<engine::Sprite>> sprites;
    for (const Case& c : cases)
        sprites[c.name] = f.Place(c.name, c.at, std::string(c.name) == "masked" ? &window : nullptr);
    f.placed["hidden"]->SetActive(false);
    f.placed["clear"]->image()->color.a = 0;
    f.placed["corner"]->localRotation = 45;
    f.placed["gone"]->image()->enabled = false;

    auto renderer = engine::Renderer::Headless(100, 100);
    renderer->Render(*f.engine);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sprites[c.name]->decoded(), c.decoded);
    }
    // A picture that comes into sight is decoded when it is first drawn.
    f.placed["hidden"]->SetActive(true);
    renderer->Render(*f.engine);
    EXPECT_TRUE(sprites["hidden"]->decoded());
    EXPECT_EQ(renderer->ReadPixel(50, 50), 0xFF20A040u);
    EXPECT_NE(renderer->ReadPixel(99, 50), renderer->ReadPixel(5, 95));  // the turned corner, drawn
}

}  // namespace
