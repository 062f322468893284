#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "engine/engine.hpp"
#include "engine/render_kernels.hpp"
#include "engine/renderer.hpp"
#include "engine/resources.hpp"

namespace {

using engine::Color;
using engine::Element;
using engine::ImageType;

constexpr int WIDTH = 200;
constexpr int HEIGHT = 100;

// An ARGB surface filled by a function of the pixel, for sprites made in the test.
SDL_Surface* Paint(int w, int h, std::uint32_t (*color)(int x, int y, int w, int h)) {
    // The caller gets the surface; the tests hand it straight to Sprite::FromSurface and do not
    // free it themselves.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    // The pitch is in bytes and may include padding at the end of a row, so the row step is pitch
    // / 4 pixels rather than w.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            static_cast<std::uint32_t*>(s->pixels)[y * (s->pitch / 4) + x] = color(x, y, w, h);
    return s;
}

::testing::AssertionResult HasColor(std::uint32_t pixel, std::uint32_t rgb, int tolerance = 6) {
    // Compares red, green and blue one by one and ignores alpha, so expected colours are written
    // without it. The tolerance applies to each channel: 127 against 128 passes, while 120 against
    // 128 is 8 off and fails at the default of 6.
    for (int shift : {16, 8, 0}) {
        const int got = (pixel >> shift) & 0xFF, want = (rgb >> shift) & 0xFF;
        if (std::abs(got - want) > tolerance)
            return ::testing::AssertionFailure() << std::hex << "pixel 0x" << pixel << " is not 0x" << rgb;
    }
    return ::testing::AssertionSuccess();
}

// One pixel per design unit: a 200 x 100 screen whose camera shows 100 units of height.
class RenderTest : public ::testing::Test {
  protected:
    RenderTest() {
        engine.screen = {WIDTH, HEIGHT, {0, 0, WIDTH, HEIGHT}, 96};
        // The orthographic size is half the visible height: 50 units above and 50 below the centre
        // fill 100 pixels, which gives the scale of 1 that At relies on. The visible design area
        // runs from -100 to 100 across and from -50 to 50 up.
        engine.camera.orthographicSize = HEIGHT / 2.0f;
        renderer = engine::Renderer::Headless(WIDTH, HEIGHT);
    }

    // The position is relative to the parent's centre in these scenes, and a null parent leaves
    // the element without one. The image colour also multiplies a sprite set later, so the sprite
    // tests pass white to see the sprite's own colours.
    Element& Rect(const char* name, engine::Vector2 size, engine::Vector2 at, Color color, Element* parent) {
        Element& e = engine.CreateElement(name);
        e.size = size;
        e.localPosition = at;
        e.AddImage().color = color;
        if (parent) e.SetParent(parent);
        return e;
    }

    // Pixel at a design point (x right, y up from the screen centre).
    std::uint32_t At(float x, float y) {
        // Pixel rows count downwards, so y is subtracted: At(-70, 20) reads pixel (30, 30). The
        // cast drops the fraction, so At(93.5, 5.5) reads pixel (193, 44), which covers x 93 to 94
        // and y 5 to 6.
        return renderer->ReadPixel(static_cast<int>(WIDTH / 2 + x), static_cast<int>(HEIGHT / 2 - y));
    }

    // Text draws with the fallback font, which comes with the game's resources.
    engine::Engine engine{engine::EngineOptions{QV_RESOURCE_DIR, 0, nullptr, {}, {}}};
    // Declared after the engine, so it is destroyed before it.
    std::unique_ptr<engine::Renderer> renderer;
};

constexpr std::uint32_t BLUE = 0x0000FF, RED = 0xFF0000, GREEN = 0x00FF00, WHITE = 0xFFFFFF,
                        YELLOW = 0xFFFF00, CYAN = 0x00FFFF, MAGENTA = 0xFF00FF;

// The groups stand clear of each other on the blue background, so a wrong colour at a sampled
// point leads to one feature: order, mask, alpha, rotation, slicing or tiling.
TEST_F(RenderTest, ScreenshotOfASmallTreeHasTheExpectedColours) {
    ASSERT_NE(renderer, nullptr);
    Element& background = Rect("background", {WIDTH, HEIGHT}, {0, 0}, {0, 0, 1, 1}, nullptr);
    Rect("red", {30, 30}, {-70, 20}, {1, 0, 0, 1}, &background);
    // A later sibling draws over an earlier one.
    Rect("under", {20, 20}, {-70, -25}, {1, 0, 0, 1}, &background);
    // Half the size of the one beneath, it leaves a red rim 5 units wide, so the test can see
    // both: green at the centre and red at x = -78.
    Rect("over", {10, 10}, {-70, -25}, {0, 1, 0, 1}, &background);
    // The masked box clips its wide child to its own 40 x 40 box.
    Element& window = Rect("window", {40, 40}, {0, 0}, {0, 1, 0, 1}, &background);
    // The child spans x -60 to 60 and the mask -20 to 20, so the samples at 25 on either side
    // would turn white if the clip were lost.
    window.mask = true;
    Rect("overflow", {120, 10}, {0, 0}, {1, 1, 1, 1}, &window);
    // Half-transparent red over blue.
    Rect("glass", {20, 20}, {-35, 30}, {1, 0, 0, 0.5f}, &background);
    // A thin bar turned a quarter: upright.
    Element& bar = Rect("bar", {30, 4}, {-35, -25}, {1, 1, 1, 1}, &background);
    // Turned, the bar covers y -40 to -10 and only x -37 to -33. Unturned it would cover x -50 to
    // -20, which is why the point at x = -45 must show the background.
    bar.localRotation = 90;

    // Nine-slice sprite: 3-pixel yellow corners, cyan edges, magenta centre, stretched over 60 x 30.
    auto sliced = engine::Sprite::FromSurface(Paint(9, 9, [](int x, int y, int, int) -> std::uint32_t {
        // Pixels 0 to 2 and 6 to 8 of an axis are border and 3 to 5 are middle. A pixel in the
        // border of both axes is a corner, of one axis an edge, of neither the centre.
        const bool edgeX = x < 3 || x >= 6, edgeY = y < 3 || y >= 6;
        return edgeX && edgeY ? 0xFFFFFF00 : edgeX || edgeY ? 0xFF00FFFF : 0xFFFF00FF;
    }));
    ASSERT_NE(sliced, nullptr);
    // Keeps the corners at 3 units while the rest stretches. If the whole sprite were stretched to
    // 60 x 30, each corner would be 20 x 10 and the point (45, 34), expected cyan, would be
    // yellow.
    sliced->border = {3, 3, 3, 3};
    Element& panel = Rect("panel", {60, 30}, {65, 20}, {1, 1, 1, 1}, &background);
    panel.image()->sprite = sliced;
    panel.image()->type = ImageType::Sliced;

    // Tiled sprite: 10 x 10, left half red and right half green, repeated over 40 x 10.
    auto tile = engine::Sprite::FromSurface(
        Paint(10, 10, [](int x, int, int, int) -> std::uint32_t { return x < 5 ? 0xFFFF0000 : 0xFF00FF00; }));
    Element& strip = Rect("strip", {40, 10}, {60, -30}, {1, 1, 1, 1}, &background);
    strip.image()->sprite = tile;
    strip.image()->type = ImageType::Tiled;

    ASSERT_TRUE(renderer->Render(engine));

    EXPECT_TRUE(HasColor(At(-95, -45), BLUE));
    EXPECT_TRUE(HasColor(At(-70, 20), RED));
    EXPECT_TRUE(HasColor(At(-70, -25), GREEN));
    EXPECT_TRUE(HasColor(At(-78, -25), RED));
    EXPECT_TRUE(HasColor(At(-15, 15), GREEN));
    EXPECT_TRUE(HasColor(At(15, 0), WHITE));  // the child inside the mask
    EXPECT_TRUE(HasColor(At(-25, 0), BLUE));  // and clipped outside it
    EXPECT_TRUE(HasColor(At(25, 0), BLUE));
    // Half of 255 is 127.5 in both red and blue; the wider tolerance leaves room for the rounding
    // of the opacity and of the blend.
    EXPECT_TRUE(HasColor(At(-35, 30), 0x800080, 8));
    EXPECT_TRUE(HasColor(At(-35, -13), WHITE));  // the turned bar reaches up and down
    EXPECT_TRUE(HasColor(At(-35, -37), WHITE));
    EXPECT_TRUE(HasColor(At(-45, -25), BLUE));  // but no longer sideways
    // Sliced: box from x 35 to 95, y 5 to 35; the corners keep their 3 pixels.
    EXPECT_TRUE(HasColor(At(36, 34), YELLOW));
    // The opposite corner, bottom right: the pixel read lies within its 3 units, x 92 to 95 and y
    // 5 to 8.
    EXPECT_TRUE(HasColor(At(93.5f, 5.5f), YELLOW));
    EXPECT_TRUE(HasColor(At(45, 34), CYAN));
    EXPECT_TRUE(HasColor(At(36, 20), CYAN));
    EXPECT_TRUE(HasColor(At(65, 20), MAGENTA));
    EXPECT_TRUE(HasColor(At(45, 25), MAGENTA));
    // Tiled: from x 40 to 80 in 10-unit tiles.
    for (int k = 0; k < 4; ++k) {
        // The first tile is red from 40 to 45 and green from 45 to 50, so 41.5 and 47.5 fall
        // inside its halves, and k moves both on by one tile. A sprite stretched over the strip
        // instead would be red at 47.5.
        EXPECT_TRUE(HasColor(At(41.5f + 10 * k, -30), RED)) << k;
        EXPECT_TRUE(HasColor(At(47.5f + 10 * k, -30), GREEN)) << k;
    }

    // The PNG holds the same picture at the screen's size.
    const auto file =
        std::filesystem::temp_directory_path() / ("qv_render_" + std::to_string(getpid()) + ".png");
    // The process id in the file name keeps test runs going on at the same time from overwriting
    // each other's picture.
    ASSERT_TRUE(renderer->SavePNG(file.string()));
    SDL_Surface* png = IMG_Load(file.string().c_str());
    ASSERT_NE(png, nullptr);
    EXPECT_EQ(png->w, WIDTH);
    EXPECT_EQ(png->h, HEIGHT);
    // A loaded PNG can have another pixel layout, so it is converted before its pixels are read as
    // 32-bit values. The result is a second surface with its own release.
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(png, SDL_PIXELFORMAT_ARGB8888, 0);
    const auto* pixels = static_cast<const std::uint32_t*>(argb->pixels);
    // Row 50 - 20 and column 100 - 70 are pixel (30, 30), the centre of the red box.
    EXPECT_TRUE(HasColor(pixels[(HEIGHT / 2 - 20) * (argb->pitch / 4) + WIDTH / 2 - 70], RED));
    SDL_FreeSurface(argb);
    SDL_FreeSurface(png);
    std::filesystem::remove(file);
}

TEST_F(RenderTest, ScaleOfTheChainAndInactiveElements) {
    Element& background = Rect("background", {WIDTH, HEIGHT}, {0, 0}, {0, 0, 0, 1}, nullptr);
    Element& group = engine.CreateElement("group");
    group.SetParent(&background);
    group.localScale = {2, 2};
    group.localPosition = {-40, 0};
    // At (10, 0) inside a group scaled by 2: centred at x = -20 and 20 units wide.
    Rect("scaled", {10, 10}, {10, 0}, {1, 0, 0, 1}, &group);
    Element& hidden = Rect("hidden", {20, 20}, {50, 0}, {0, 1, 0, 1}, &background);
    hidden.SetActive(false);

    ASSERT_TRUE(renderer->Render(engine));
    // The scaled box covers x -30 to -10 and y -10 to 10, so these two points lie just inside its
    // edges and the next just outside. At its own size around the same centre it would reach only
    // from -25 to -15 and miss both.
    EXPECT_TRUE(HasColor(At(-29, 0), RED));
    EXPECT_TRUE(HasColor(At(-11, 9), RED));
    EXPECT_TRUE(HasColor(At(-8, 0), 0));
    EXPECT_TRUE(HasColor(At(50, 0), 0));

    // Activating an element must count as a change by itself, or Render would return false and
    // keep the old picture.
    hidden.SetActive(true);
    ASSERT_TRUE(renderer->Render(engine));
    EXPECT_TRUE(HasColor(At(50, 0), GREEN));
}

TEST_F(RenderTest, LabelDrawsItsTextOverItsOutlineAndItsImage) {
    Element& label = Rect("label", {80, 60}, {0, 0}, {0, 0, 1, 1}, nullptr);
    engine::Text& text = label.AddText();
    text.text = "\xE2\x96\x88";  // a full block: a glyph that covers its whole cell
    text.fontSize = 40;
    text.color = {0, 1, 0, 1};
    // Centres the block on the label, so the middle of the label samples the glyph and the strips
    // beside it show the image.
    text.alignment = engine::TextAnchor::MiddleCenter;
    text.font = engine.resources().FallbackFont();
    engine::Outline& outline = label.AddOutline();
    outline.color = {1, 0, 0, 1};
    outline.distance = {3, -3};

    ASSERT_TRUE(renderer->Render(engine));
    EXPECT_TRUE(HasColor(At(0, 0), GREEN));
    EXPECT_TRUE(HasColor(At(-38, 0), BLUE));  // the image still shows beside the text
    // The outline's copies stick out by 3 units past the block, on all four sides.
    int redColumns = 0;
    // Walks one pixel row across the label's full 80 units. Three units on each side would give 6
    // red columns; asking for 4 allows for glyph edges that fall part way across a pixel, yet one
    // side alone could not reach it.
    for (int x = -40; x < 40; ++x) redColumns += HasColor(At(static_cast<float>(x), 0), RED) ? 1 : 0;
    EXPECT_GE(redColumns, 4);
}

TEST_F(RenderTest, UnchangedFrameIsNotDrawnAgain) {
    Element& box = Rect("box", {50, 50}, {0, 0}, {1, 0, 0, 1}, nullptr);
    engine::Text& text = box.AddText();
    text.text = "1";
    text.font = engine.resources().FallbackFont();

    EXPECT_TRUE(renderer->Render(engine));
    // Time moves on but nothing visible does, so a passing frame alone must not cause a redraw.
    engine.Frame(1 / 60.0f);
    EXPECT_FALSE(renderer->Render(engine));
    EXPECT_TRUE(HasColor(At(20, 20), RED));  // the last drawn frame stays readable

    // The changes add up on the same box, so their order matters: switching it off comes last,
    // since a hidden box would have no visible change left to detect.
    const struct {
        const char* change;
        void (*apply)(Element&);
    } changes[] = {
        {"colour",
         [](Element& e) {
             e.image()->color = {0, 1, 0, 1};
         }},
        {"position",
         [](Element& e) {
             e.localPosition = {5, 0};
         }},
        {"text", [](Element& e) { e.text()->text = "2"; }},
        {"text colour",
         [](Element& e) {
             e.text()->color = {0, 0, 0, 1};
         }},
        {"active", [](Element& e) { e.SetActive(false); }},
    };
    for (const auto& c : changes) {
        c.apply(box);
        EXPECT_TRUE(renderer->Render(engine)) << c.change;
        // The second call shows that the new state was remembered; otherwise one change would
        // cause redraws for ever.
        EXPECT_FALSE(renderer->Render(engine)) << c.change;
    }
    // The box is inactive and the scene unchanged here, so this draw can come only from the
    // invalidation.
    renderer->Invalidate();
    EXPECT_TRUE(renderer->Render(engine));
}

TEST_F(RenderTest, ButtonTintAndSwappedSpriteColourTheFace) {
    auto solid = [](std::uint32_t argb) {
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 4, 4, 32, SDL_PIXELFORMAT_ARGB8888);
        SDL_FillRect(s, nullptr, argb);
        return engine::Sprite::FromSurface(s);
    };
    Element& tinted = Rect("tinted", {40, 40}, {-40, 0}, {1, 1, 1, 1}, nullptr);
    tinted.image()->sprite = solid(0xFFFFFFFF);
    // A button that is not interactable takes its disabled tint, which it reaches by a fade, hence
    // the frames run before the first check.
    tinted.AddButton().interactable = false;
    Element& swapped = Rect("swapped", {40, 40}, {40, 0}, {1, 1, 1, 1}, nullptr);
    swapped.image()->sprite = solid(0xFFFF0000);
    engine::Button& button = swapped.AddButton();
    button.transition = engine::ButtonTransition::SpriteSwap;
    // Set in advance but not shown while the button is interactable, so the first picture still
    // has the red sprite of the image.
    button.spriteState.disabled = solid(0xFF00FF00);

    // Twelve frames are 0.2 s, twice the fade. The grey then comes out as 200 x 128 / 255, about
    // 100, which is 0x64.
    for (int i = 0; i < 12; ++i) engine.Frame(1 / 60.0f);  // past the 0.1 s fade
    ASSERT_TRUE(renderer->Render(engine));
    EXPECT_TRUE(HasColor(At(-40, 0), 0x646464, 3));  // white x grey 200 at alpha 128, over black
    EXPECT_TRUE(HasColor(At(40, 0), RED));

    button.interactable = false;
    // One frame is enough for the swapped sprite, as it has no fade to wait for.
    engine.Frame(1 / 60.0f);
    ASSERT_TRUE(renderer->Render(engine));
    EXPECT_TRUE(HasColor(At(40, 0), GREEN));
}

// A white sprite coloured red stays red however it is placed: copied straight or turned (from a turned
// piece, the colour multiplied in as it is drawn), or mirrored (the colour baked into its piece).
TEST_F(RenderTest, TintedSpriteKeepsItsColourTurnedOrMirrored) {
    struct Case {
        const char* what;
        float rotation;
        engine::Vector2 scale;
    };
    for (const Case& c :
         {Case{"straight", 0, {1, 1}}, Case{"turned", 45, {1, 1}}, Case{"mirrored", 0, {-1, 1}}}) {
        SCOPED_TRACE(c.what);
        SDL_Surface* white = SDL_CreateRGBSurfaceWithFormat(0, 8, 8, 32, SDL_PIXELFORMAT_ARGB8888);
        SDL_FillRect(white, nullptr, 0xFFFFFFFF);
        Element& e = Rect("tinted", {40, 40}, {0, 0}, {1, 0, 0, 1}, nullptr);
        e.image()->sprite = engine::Sprite::FromSurface(white);
        e.localRotation = c.rotation;
        e.localScale = c.scale;
        ASSERT_TRUE(renderer->Render(engine));
        EXPECT_TRUE(HasColor(At(0, 0), RED));
        engine.DestroyImmediate(e);
    }
}

// A turned sprite is its piece for the nearest of the turn's steps, blended once: the same pixels, give
// or take one a channel (the piece keeps straight colour), as the sprite turned by that step and blended
// straight onto the frame; an angle within the same step draws the very same frame.
TEST_F(RenderTest, TurnedSpriteIsItsNearestStepBlendedOnce) {
    auto sprite = engine::Sprite::FromSurface(Paint(16, 10, [](int x, int y, int w, int h) -> std::uint32_t {
        return (std::uint32_t(40 + 215 * x / w) << 24) | (std::uint32_t(255 * y / h) << 16) | 0x30C0;
    }));
    Rect("background", {WIDTH, HEIGHT}, {0, 0}, {0, 0, 1, 1}, nullptr);
    Element& turned = Rect("turned", {40, 20}, {0, 0}, {1, 1, 1, 1}, nullptr);
    turned.image()->sprite = sprite;
    SDL_Surface* premultiplied = engine::kernels::Premultiplied(sprite->surface());
    struct Case {
        float rotation;  // counter-clockwise
        float step;      // the step it is drawn at, clockwise degrees
    };
    for (const Case& c : {Case{30, 330}, Case{200, 157.5f}, Case{-95, 97.5f}, Case{721, 0}}) {
        SCOPED_TRACE(c.rotation);
        turned.localRotation = c.rotation;
        ASSERT_TRUE(renderer->Render(engine));
        SDL_Surface* expected =
            SDL_CreateRGBSurfaceWithFormat(0, WIDTH, HEIGHT, 32, SDL_PIXELFORMAT_ARGB8888);
        SDL_FillRect(expected, nullptr, 0xFF0000FF);
        engine::kernels::RotateBlend(expected, premultiplied,
                                     {{0, 0, 16, 10}, {80, 40, 40, 20}, c.step, {20, 10}},
                                     {0, 0, WIDTH, HEIGHT});
        int worst = 0;
        for (int y = 0; y < HEIGHT; ++y)
            for (int x = 0; x < WIDTH; ++x) {
                const std::uint32_t want = static_cast<std::uint32_t*>(expected->pixels)[y * WIDTH + x];
                for (int shift : {16, 8, 0})
                    worst = std::max(worst, std::abs(int((renderer->ReadPixel(x, y) >> shift) & 0xFF) -
                                                     int((want >> shift) & 0xFF)));
            }
        EXPECT_LE(worst, 1);
        EXPECT_FALSE(HasColor(At(0, 0), BLUE, 20));  // the sprite is there
        SDL_FreeSurface(expected);
        turned.localRotation = c.rotation + 1;   // within the step
        ASSERT_FALSE(renderer->Render(engine));  // nothing to draw again
    }
    SDL_FreeSurface(premultiplied);
}

TEST(WindowRenderTest, DrawsIntoAWindowAndReadsTheFrameBack) {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    SDL_Window* window = SDL_CreateWindow("render", 0, 0, 64, 32, SDL_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    {
        // The inner block ends the renderer and the engine before the window they draw into is
        // destroyed below.
        engine::Engine engine;
        engine.screen = {64, 32, {0, 0, 64, 32}, 96};
        engine.camera.orthographicSize = 16;
        auto renderer = engine::Renderer::ForWindow(window);
        ASSERT_NE(renderer, nullptr);
        Element& left = engine.CreateElement("left");
        left.size = {32, 32};
        // Covers x -32 to 0, the left half of the window, so pixel 5 is red and pixel 50 stays the
        // black of an empty frame.
        left.localPosition = {-16, 0};
        left.AddImage().color = {1, 0, 0, 1};
        ASSERT_TRUE(renderer->Render(engine));
        EXPECT_FALSE(renderer->Render(engine));
        EXPECT_TRUE(HasColor(renderer->ReadPixel(5, 5), RED));
        EXPECT_TRUE(HasColor(renderer->ReadPixel(50, 5), 0));

        const auto file =
            std::filesystem::temp_directory_path() / ("qv_window_" + std::to_string(getpid()) + ".png");
        ASSERT_TRUE(renderer->SavePNG(file.string()));
        SDL_Surface* png = IMG_Load(file.string().c_str());
        ASSERT_NE(png, nullptr);
        EXPECT_EQ(png->w, 64);
        EXPECT_EQ(png->h, 32);
        SDL_FreeSurface(png);
        std::filesystem::remove(file);
    }
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// Resources by path from a folder made by the test.
class ResourceLoadingTest : public ::testing::Test {
  protected:
    void SetUp() override {
        root = std::filesystem::temp_directory_path() / ("qv_resources_" + std::to_string(getpid()));
        std::filesystem::create_directories(root / "Images");
        std::filesystem::create_directories(root / "Fonts");
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 12, 8, 24, SDL_PIXELFORMAT_RGB24);
        SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, 10, 20, 30));
        IMG_SavePNG(s, (root / "Images/panel.png").c_str());
        IMG_SavePNG(s, (root / "Images/plain.png").c_str());
        SDL_FreeSurface(s);
        std::ofstream(root / "Images/slices.list")
            << "# nine-slice borders\npanel 1 2 3 4  # left bottom right top\n"
               "broken x y\n";
        std::filesystem::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
                                   root / "Fonts/Label.ttf");
        std::filesystem::copy_file(root / "Fonts/Label.ttf", root / "Fonts/DejaVuSans-Bold.ttf");
    }
    void TearDown() override { std::filesystem::remove_all(root); }
    std::filesystem::path root;
};

TEST_F(ResourceLoadingTest, LoadsByPathWithBordersAndMissingIsNull) {
    engine::Resources resources(root.string());
    auto panel = resources.LoadSprite("Images/panel");
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->width(), 12);
    EXPECT_EQ(panel->height(), 8);
    EXPECT_EQ(panel->surface()->format->format, SDL_PIXELFORMAT_ARGB8888);
    // Four different numbers, so that two sides read in the wrong order would show.
    EXPECT_EQ(panel->border.left, 1);
    EXPECT_EQ(panel->border.bottom, 2);
    EXPECT_EQ(panel->border.right, 3);
    EXPECT_EQ(panel->border.top, 4);
    EXPECT_EQ(resources.LoadSprite("Images/panel"), panel);  // cached
    EXPECT_TRUE(resources.LoadSprite("Images/plain")->border.IsZero());
    EXPECT_NE(resources.LoadSprite("Images/plain")->id(), panel->id());

    auto font = resources.LoadFont("Fonts/Label");
    ASSERT_NE(font, nullptr);
    EXPECT_NE(font->AtSize(20), nullptr);
    EXPECT_EQ(font->AtSize(20), font->AtSize(20));

    // The second path leads to a picture that exists, but by way of a parent folder, and the third
    // starts with a slash: both must be refused, not resolved.
    for (const char* missing : {"Images/none", "Images/../Images/panel", "/Images/panel", ""})
        EXPECT_EQ(resources.LoadSprite(missing), nullptr) << missing;
    EXPECT_EQ(resources.LoadFont("Fonts/none"), nullptr);
    EXPECT_EQ(resources.LoadClip("Sounds/none"), nullptr);
    EXPECT_NE(resources.FallbackFont(), nullptr);

    // The fallback is one of the resources, never a font of the system's.
    std::filesystem::remove(root / "Fonts/DejaVuSans-Bold.ttf");
    // Asks a new Resources, as the first has already handed out its fallback. Label.ttf is still
    // in the folder, so this also shows that another font there does not take its place.
    EXPECT_EQ(engine::Resources(root.string()).FallbackFont(), nullptr);
}

TEST_F(ResourceLoadingTest, ClipLoadsWithoutAnAudioDevice) {
    std::filesystem::create_directories(root / "Sounds");
    // A tenth of a second of 16-bit mono silence at 8000 Hz.
    std::vector<char> samples(1600, 0);
    {
        std::ofstream out(root / "Sounds/tick.wav", std::ios::binary);
        auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
        auto u16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
        out.write("RIFF", 4);
        // The RIFF size counts what follows it: 4 bytes for WAVE, 24 for the format chunk and 8
        // for the data header make 36, plus the samples.
        u32(36 + 1600);
        out.write("WAVEfmt ", 8);
        u32(16);
        u16(1);
        u16(1);
        u32(8000);
        // Bytes per second: 8000 samples of 2 bytes in one channel. The 1600 bytes of data
        // therefore last 0.1 s, the length expected below.
        u32(16000);
        u16(2);
        u16(16);
        out.write("data", 4);
        u32(1600);
        out.write(samples.data(), 1600);
    }
    // The stream's block has ended by now, so the whole file is on disk before it is loaded.
    engine::Resources resources(root.string());
    auto clip = resources.LoadClip("Sounds/tick");
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->name(), "Sounds/tick");
    EXPECT_NEAR(clip->length(), 0.1f, 1e-4f);
}

}  // namespace
