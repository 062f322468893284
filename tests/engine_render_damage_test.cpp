// Drawing only what changed: a renderer that keeps its last frame and redraws the damage must show
// exactly what one drawing the whole frame from nothing shows, for changes of every kind and over a
// whole win presentation of the real machine; every back-end: headless, SDL's renderer in a window
// (here its software renderer in a window of the dummy video driver, read back with
// SDL_RenderReadPixels), and the engine's own back-end pushing its damage to the window's surface (read
// from that surface, so what was pushed is what is compared).
#include <SDL.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "engine/engine.hpp"
#include "engine/render_damage.hpp"
#include "engine/renderer.hpp"
#include "support/spin_helpers.hpp"

namespace {

using engine::Color;
using engine::Element;

// SDL's renderer in a window twice: with its own kept frame, and drawing in place over the presented
// frame, which SDL's software renderer keeps in the window's surface as the page's preserved canvas
// does; and the engine's own back-end on the window's surface.
enum class BackEnd { Headless, Window, WindowInPlace, WindowSurface };

std::string BackEndName(const ::testing::TestParamInfo<BackEnd>& info) {
    switch (info.param) {
        case BackEnd::Headless: return "Headless";
        case BackEnd::Window: return "Window";
        case BackEnd::WindowInPlace: return "WindowInPlace";
        case BackEnd::WindowSurface: return "WindowSurface";
    }
    return "";
}

// A renderer of either back-end; the window one owns the window it draws into.
class Drawing {
  public:
    Drawing(BackEnd backEnd, int width, int height) {
        if (backEnd == BackEnd::Headless) {
            _renderer = engine::Renderer::Headless(width, height);
            return;
        }
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return;
        _window = SDL_CreateWindow("damage", 0, 0, width, height, SDL_WINDOW_HIDDEN);
        if (_window && backEnd == BackEnd::WindowSurface)
            _renderer = engine::Renderer::ForWindowSurface(_window);
        else if (_window)
            _renderer = engine::Renderer::ForWindow(_window, backEnd == BackEnd::WindowInPlace
                                                                 ? engine::PresentedFrame::Kept
                                                                 : engine::PresentedFrame::Undefined);
    }
    ~Drawing() {
        _renderer.reset();
        if (_window) {
            SDL_DestroyWindow(_window);
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
        }
    }
    Drawing(const Drawing&) = delete;
    Drawing& operator=(const Drawing&) = delete;

    void Resize(int width, int height) { SDL_SetWindowSize(_window, width, height); }

    explicit operator bool() const { return _renderer != nullptr; }
    engine::Renderer* operator->() { return _renderer.get(); }
    engine::Renderer& operator*() { return *_renderer; }

  private:
    SDL_Window* _window = nullptr;
    std::unique_ptr<engine::Renderer> _renderer;
};

// The first pixel where two renderers differ, or "" when every pixel is the same.
std::string FirstDifference(engine::Renderer& a, engine::Renderer& b, int width, int height) {
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (a.ReadPixel(x, y) != b.ReadPixel(x, y)) {
                char text[96];
                std::snprintf(text, sizeof text, "(%d, %d): 0x%08x against 0x%08x", x, y, a.ReadPixel(x, y),
                              b.ReadPixel(x, y));
                return text;
            }
    return "";
}

std::shared_ptr<engine::Sprite> Gradient(int w, int h) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            static_cast<std::uint32_t*>(s->pixels)[y * (s->pitch / 4) + x] =
                (std::uint32_t(255 * (x + 1) / w) << 24) | (std::uint32_t(255 * y / h) << 16) | 0x40A0;
    return engine::Sprite::FromSurface(s);
}

// A small scene with a piece of every kind: fills, a sprite under glass, a turned sprite, a mask.
class RenderDamageTestScene {
  public:
    static constexpr int WIDTH = 160, HEIGHT = 120;

    RenderDamageTestScene() {
        engine.screen = {WIDTH, HEIGHT, {0, 0, WIDTH, HEIGHT}, 96};
        engine.camera.orthographicSize = HEIGHT / 2.0f;
        background = &Add("background", {WIDTH, HEIGHT}, {0, 0}, {0.1f, 0.2f, 0.6f, 1}, nullptr);
        panel = &Add("panel", {70, 50}, {-20, 10}, {1, 1, 1, 1}, background);
        panel->image()->sprite = Gradient(16, 16);
        glass = &Add("glass", {60, 40}, {0, 0}, {1, 0.5f, 0, 0.4f}, background);
        coin = &Add("coin", {24, 24}, {30, -20}, {1, 1, 1, 1}, background);
        coin->image()->sprite = Gradient(12, 12);
        coin->localRotation = 30;
        window = &Add("window", {50, 30}, {40, 30}, {0, 0, 0, 1}, background);
        window->mask = true;
        inner = &Add("inner", {80, 10}, {0, 0}, {0, 1, 0, 0.7f}, window);
    }

    Element& Add(const char* name, engine::Vector2 size, engine::Vector2 at, Color color, Element* parent) {
        Element& e = engine.CreateElement(name);
        e.size = size;
        e.localPosition = at;
        e.AddImage().color = color;
        if (parent) e.SetParent(parent);
        return e;
    }

    engine::Engine engine;
    Element *background, *panel, *glass, *coin, *window, *inner;
};

class RenderDamageTest : public RenderDamageTestScene, public ::testing::TestWithParam<BackEnd> {};

TEST_P(RenderDamageTest, EveryKindOfChangeRedrawsToTheWholeFrame) {
    struct Case {
        const char* change;
        std::function<void(RenderDamageTestScene&)> apply;
    };
    const Case cases[] = {
        {"move under a translucent piece", [](RenderDamageTestScene& t) { t.panel->localPosition.x += 7.3f; }},
        {"turn", [](RenderDamageTestScene& t) { t.coin->localRotation += 17; }},
        {"scale",
         [](RenderDamageTestScene& t) {
             t.coin->localScale = {1.4f, 0.8f};
         }},
        {"mirror",
         [](RenderDamageTestScene& t) {
             t.panel->localScale = {-1, 1};
         }},
        {"recolour",
         [](RenderDamageTestScene& t) {
             t.glass->image()->color = {0, 1, 1, 0.6f};
         }},
        {"hide", [](RenderDamageTestScene& t) { t.glass->SetActive(false); }},
        {"reorder overlapping siblings", [](RenderDamageTestScene& t) { t.panel->SetAsLastSibling(); }},
        {"move a masked child",
         [](RenderDamageTestScene& t) {
             t.inner->localPosition = {-12, 5};
         }},
        {"move the mask", [](RenderDamageTestScene& t) { t.window->localPosition.y -= 9; }},
        {"move off screen",
         [](RenderDamageTestScene& t) {
             t.coin->localPosition = {500, 0};
         }},
    };
    Drawing kept(GetParam(), WIDTH, HEIGHT);
    ASSERT_TRUE(kept);
    ASSERT_TRUE(kept->Render(engine));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        c.apply(*this);
        ASSERT_TRUE(kept->Render(engine));
        Drawing fresh(GetParam(), WIDTH, HEIGHT);
        ASSERT_TRUE(fresh->Render(engine));
        EXPECT_EQ(FirstDifference(*kept, *fresh, WIDTH, HEIGHT), "");
    }
}

INSTANTIATE_TEST_SUITE_P(BackEnds, RenderDamageTest,
                         ::testing::Values(BackEnd::Headless, BackEnd::Window, BackEnd::WindowInPlace,
                                           BackEnd::WindowSurface),
                         BackEndName);

// When SDL says the window's render targets, or its whole device, were lost, or the window changed
// size, the next frame is drawn whole and presented though nothing in the scene changed, and it is the
// frame a fresh renderer of that window draws.
TEST(RenderDamageResetTest, ALostTargetOrDeviceOrANewSizeDrawsTheNextFrameWhole) {
    constexpr int W = RenderDamageTestScene::WIDTH, H = RenderDamageTestScene::HEIGHT;
    struct Case {
        const char* what;
        Uint32 event;  // 0: none, the window is resized instead
        int width, height;
    };
    const Case cases[] = {{"targets lost", SDL_RENDER_TARGETS_RESET, W, H},
                          {"device lost", SDL_RENDER_DEVICE_RESET, W, H},
                          {"wider window, bars at the sides", 0, W + 50, H},
                          {"smaller window", 0, W / 2, H / 2}};
    for (const BackEnd backEnd : {BackEnd::Window, BackEnd::WindowInPlace, BackEnd::WindowSurface})
    for (const Case& c : cases) {
        if (backEnd == BackEnd::WindowSurface && c.event) continue;  // no SDL renderer to lose
        SCOPED_TRACE(c.what);
        SCOPED_TRACE(BackEndName({backEnd, 0}));
        RenderDamageTestScene t;
        Drawing kept(backEnd, W, H);
        ASSERT_TRUE(kept);
        ASSERT_TRUE(kept->Render(t.engine));
        t.coin->localRotation += 40;
        ASSERT_TRUE(kept->Render(t.engine));
        EXPECT_FALSE(kept->Render(t.engine));  // nothing changed, nothing drawn
        if (c.event) {
            SDL_Event event{};
            event.type = c.event;
            ASSERT_EQ(SDL_PushEvent(&event), 1);
        } else {
            kept.Resize(c.width, c.height);
            kept->Invalidate();  // as the window loop does on a size change
        }
        EXPECT_TRUE(kept->Render(t.engine));
        Drawing fresh(backEnd, c.width, c.height);
        ASSERT_TRUE(fresh->Render(t.engine));
        EXPECT_EQ(FirstDifference(*kept, *fresh, c.width, c.height), "");
        if (c.event) SDL_FlushEvent(c.event);
    }
}

TEST(RenderDamageMergeTest, MergedRectanglesAreFewAndCoverEveryInput) {
    std::vector<SDL_Rect> rects;
    for (int i = 0; i < 90; ++i)
        rects.push_back({(i * 97) % 1000, (i * 61) % 2000, 20 + i % 50, 30 + i % 40});
    const std::vector<SDL_Rect> input = rects;
    engine::DamageTracker::Merge(rects, engine::DamageTracker::MAX_RECTS);
    EXPECT_LE(rects.size(), engine::DamageTracker::MAX_RECTS);
    for (const SDL_Rect& r : input) {
        bool covered = false;
        for (const SDL_Rect& m : rects) {
            SDL_Rect inside;
            covered = covered || (SDL_IntersectRect(&r, &m, &inside) && SDL_RectEquals(&inside, &r));
        }
        EXPECT_TRUE(covered) << r.x << "," << r.y << " " << r.w << "x" << r.h;
    }
    // Two rectangles far apart stay two.
    std::vector<SDL_Rect> apart{{0, 0, 10, 10}, {900, 900, 10, 10}};
    engine::DamageTracker::Merge(apart, engine::DamageTracker::MAX_RECTS);
    EXPECT_EQ(apart.size(), 2u);
}

// The whole presentation of a win on several lines: lamps, the line cycle, pulsing symbols, coins and
// counting meters. Every frame drawn from the damage equals the same frame drawn whole, and now and
// then one drawn by a renderer that has never drawn before (no layer, no cached pieces).
class RenderDamageGameTest : public ::testing::TestWithParam<BackEnd> {};

TEST_P(RenderDamageGameTest, AWholeWinPresentationDrawnFromItsDamageEqualsFullRedraws) {
    GameFixture f;
    f.StartGame();
    Game& g = *f.game;
    const int width = f.options.width, height = f.options.height;
    g._payline = 5;
    spin::ForceNextSpin(f, [](const spin::Outcome& o) {
        int lines = 0;
        for (int t : o.type) lines += t != 0;
        return lines >= 2 && o.win >= 40;
    });
    Drawing kept(GetParam(), width, height), whole(GetParam(), width, height);
    ASSERT_TRUE(kept && whole);
    // The engine's back-end in a window shows exactly what a headless run draws.
    std::unique_ptr<engine::Renderer> headless;
    if (GetParam() == BackEnd::WindowSurface) headless = engine::Renderer::Headless(width, height);
    kept->Render(*f.engine);
    g.StartSpin();
    int frames = 0, presenting = 0;
    while ((g.isSpinning || g.isRunningEffect) && frames < 60 * 40) {
        f.driver.Frame();
        ++frames;
        presenting += g.isRunningEffect ? 1 : 0;
        kept->Render(*f.engine);
        whole->Invalidate();
        whole->Render(*f.engine);
        ASSERT_EQ(FirstDifference(*kept, *whole, width, height), "") << "frame " << frames;
        if (headless) {
            headless->Render(*f.engine);
            ASSERT_EQ(FirstDifference(*kept, *headless, width, height), "") << "headless, frame " << frames;
        }
        if (frames % 97 == 0) {
            Drawing fresh(GetParam(), width, height);
            fresh->Render(*f.engine);
            ASSERT_EQ(FirstDifference(*kept, *fresh, width, height), "") << "frame " << frames;
        }
    }
    EXPECT_GT(presenting, 60);  // the presentation ran, not just the spin
    EXPECT_FALSE(g.isRunningEffect);
}

INSTANTIATE_TEST_SUITE_P(BackEnds, RenderDamageGameTest,
                         ::testing::Values(BackEnd::Headless, BackEnd::Window, BackEnd::WindowInPlace,
                                           BackEnd::WindowSurface),
                         BackEndName);

}  // namespace
