// One frame's software render of a screen-like tree at 1080 x 2400: a tiled background, sliced
// panels, sprite images, plain rectangles and outlined labels, a few hundred elements in all.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "engine/engine.hpp"
#include "engine/renderer.hpp"

namespace {

// Fills the sprite with one colour and a centred half-size rectangle with the other. The XOR mask
// leaves the alpha byte alone, so 0xFF203060 gets an opaque inner 0xFFDFCF9F.
std::shared_ptr<engine::Sprite> MakeSprite(int w, int h, std::uint32_t argb) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_FillRect(s, nullptr, argb);
    SDL_Rect inner{w / 4, h / 4, w / 2, h / 2};
    SDL_FillRect(s, &inner, argb ^ 0x00FFFFFF);
    return engine::Sprite::FromSurface(s);
}

// Builds the tree once, in the constructor: a root, 12 cards and 6 groups of icon, shade and label
// on each card, 1 + 12 * (1 + 6 * 3) = 229 elements. Members are destroyed in reverse order, so
// the renderer goes before the engine it draws.
struct Scene {
    engine::Engine engine;
    std::unique_ptr<engine::Renderer> renderer;
    int elements = 0;

    Scene() {
        engine.screen = {1080, 2400, {0, 0, 1080, 2400}, 420};
        // Half the root's height of 1136.
        engine.camera.orthographicSize = 568;
        renderer = engine::Renderer::Headless(1080, 2400);
        auto tile = MakeSprite(64, 64, 0xFF203060);
        auto panel = MakeSprite(48, 48, 0xFF806020);
        // A border of 16 on each side of a 48-pixel sprite leaves a 16-pixel middle to stretch
        // over the 600 x 84 card.
        panel->border = {16, 16, 16, 16};
        auto icon = MakeSprite(128, 128, 0xFFC03030);
        auto font = engine.resources().FallbackFont();

        engine::Element& root = Add("root", {640, 1136}, {0, 0}, nullptr);
        root.image()->sprite = tile;
        root.image()->type = engine::ImageType::Tiled;
        for (int row = 0; row < 12; ++row) {
            // Cards run from y = 500 down to 500 - 11 * 90 = -490; a pitch of 90 leaves 6 units
            // between them.
            engine::Element& card = Add("card", {600, 84}, {0, 500.0f - row * 90}, &root);
            card.image()->sprite = panel;
            card.image()->type = engine::ImageType::Sliced;
            for (int col = 0; col < 6; ++col) {
                const float x = -250.0f + col * 100;
                engine::Element& picture = Add("icon", {70, 70}, {x, 0}, &card);
                picture.image()->sprite = icon;
                // Only the last column is turned, so each frame mixes 12 rotated icons with 60
                // upright ones.
                picture.localRotation = col == 5 ? 15.0f : 0.0f;
                engine::Element& shade = Add("shade", {80, 20}, {x, -30}, &card);
                shade.image()->color = {0, 0, 0, 0.4f};
                engine::Element& label = AddPlain("label", {90, 40}, {x, -28}, &card);
                engine::Text& text = label.AddText();
                text.font = font;
                // Every label gets its own number, from 0 to 11185, so no two share a text.
                text.text = std::to_string(row * 1000 + col * 37);
                if (col == 2) text.text.append("★");
                text.fontSize = 24;
                text.bestFit = true;
                text.alignment = engine::TextAnchor::MiddleCenter;
                label.AddOutline().color = {0, 0, 0, 0.7f};
            }
        }
    }

    // Callers that use image() must create the element here, since AddPlain adds none.
    engine::Element& Add(const char* name, engine::Vector2 size, engine::Vector2 at,
                         engine::Element* parent) {
        engine::Element& e = AddPlain(name, size, at, parent);
        e.AddImage();
        return e;
    }

    engine::Element& AddPlain(const char* name, engine::Vector2 size, engine::Vector2 at,
                              engine::Element* parent) {
        engine::Element& e = engine.CreateElement(name);
        e.size = size;
        e.localPosition = at;
        if (parent) e.SetParent(parent);
        // Add also comes through here, so each element is counted once.
        ++elements;
        return e;
    }
};

void BM_SoftwareRenderFrame(benchmark::State& state) {
    Scene scene;
    scene.renderer->Render(scene.engine);  // textures and layouts made once, as in a running game
    std::uint32_t sum = 0;
    for (auto _ : state) {
        // The tree never changes, so without this the second Render would find nothing to draw.
        scene.renderer->Invalidate();
        scene.renderer->Render(scene.engine);
        sum += scene.renderer->ReadPixel(540, 1200);
    }
    benchmark::DoNotOptimize(sum);
    state.counters["elements"] = scene.elements;
}
BENCHMARK(BM_SoftwareRenderFrame)->Unit(benchmark::kMillisecond);

// The same tree when nothing changed: the display list is built and compared, nothing is drawn.
void BM_UnchangedFrame(benchmark::State& state) {
    Scene scene;
    // This untimed first draw gives the loop a frame to compare with.
    scene.renderer->Render(scene.engine);
    int drawn = 0;
    for (auto _ : state) drawn += scene.renderer->Render(scene.engine) ? 1 : 0;
    benchmark::DoNotOptimize(drawn);
    state.counters["elements"] = scene.elements;
}
BENCHMARK(BM_UnchangedFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
