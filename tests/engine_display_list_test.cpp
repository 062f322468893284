// A back-end that colours sprites as it draws them gets one piece a sprite whatever its colour: a fading
// or tinted sprite names the same piece every frame, its colour in the command, and is blended, not
// copied, while it is see-through. Turned sprites share a piece per size and step of the turn, and the
// variants of an animation come back as the same pieces while they fit their memory budget.
#include <SDL.h>
#include <gtest/gtest.h>

#include "engine/engine.hpp"
#include "engine/render_cache.hpp"
#include "engine/render_list.hpp"

namespace {

TEST(DisplayListTest, ASpriteColouredOnDrawKeepsOnePieceWhateverItsColour) {
    engine::Engine engine;
    engine.screen = {100, 100, {0, 0, 100, 100}, 96};
    engine.camera.orthographicSize = 50;
    SDL_Surface* opaque = SDL_CreateRGBSurfaceWithFormat(0, 8, 8, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_FillRect(opaque, nullptr, 0xFF336699);
    auto& element = engine.CreateElement("lamp");
    element.size = {30, 30};
    element.AddImage().sprite = engine::Sprite::FromSurface(opaque);

    engine::PieceCache pieces;
    engine::DisplayListBuilder builder(pieces, false, engine::SpriteTint::OnDraw);
    struct Case {
        engine::Color colour;
        engine::Rgba tint;
        bool opaque;
    };
    const Case cases[] = {
        {{1, 1, 1, 1}, {255, 255, 255, 255}, true},
        {{1, 0.5f, 0, 1}, {255, 128, 0, 255}, true},
        {{1, 1, 1, 0.5f}, {255, 255, 255, 128}, false},  // fading: blended over what is below
        {{1, 1, 1, 0.2f}, {255, 255, 255, 51}, false},
    };
    std::uint64_t piece = 0;
    std::uint64_t frame = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tint.Argb());
        element.image()->color = c.colour;
        pieces.BeginFrame(++frame);
        engine::DisplayList list;
        builder.Build(engine, 100, 100, list);
        ASSERT_EQ(list.size(), 1u);
        if (piece == 0) piece = list[0].piece;
        EXPECT_EQ(list[0].piece, piece);
        EXPECT_EQ(list[0].tint, c.tint);
        EXPECT_EQ(list[0].opaque, c.opaque);
        pieces.Purge();
    }
}

// Sprites of one picture turning at one size, wherever they are, share the piece of each step of the
// turn; another size or step is another piece; the command is a straight copy.
TEST(DisplayListTest, TurnedSpritesShareAPiecePerSizeAndStep) {
    engine::Engine engine;
    engine.screen = {200, 200, {0, 0, 200, 200}, 96};
    engine.camera.orthographicSize = 100;
    SDL_Surface* coin = SDL_CreateRGBSurfaceWithFormat(0, 12, 12, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_FillRect(coin, nullptr, 0xC0FFC020);
    auto sprite = engine::Sprite::FromSurface(coin);
    struct Coin {
        engine::Vector2 at;
        float size, rotation;
    };
    // Same size and step (14 and 16 degrees both round to two steps of 7.5), another step, another size.
    const Coin coins[] = {{{-50, 0}, 30, 14}, {{40, 30}, 30, 16}, {{0, -60}, 30, 40}, {{60, -60}, 34, 14}};
    for (const Coin& c : coins) {
        auto& e = engine.CreateElement("coin");
        e.size = {c.size, c.size};
        e.localPosition = c.at;
        e.localRotation = c.rotation;
        e.AddImage().sprite = sprite;
    }
    engine::PieceCache pieces;
    engine::DisplayListBuilder builder(pieces, true, engine::SpriteTint::OnStraightDraw);
    pieces.BeginFrame(1);
    engine::DisplayList list;
    builder.Build(engine, 200, 200, list);
    ASSERT_EQ(list.size(), 4u);
    for (const auto& c : list) EXPECT_TRUE(c.Straight());
    EXPECT_EQ(list[0].piece, list[1].piece);
    EXPECT_NE(list[0].piece, list[2].piece);
    EXPECT_NE(list[0].piece, list[3].piece);
    EXPECT_NE(list[0].dst.x, list[1].dst.x);
}

// A pulse: a sprite drawn at a size of its own every frame, over and over. The sizes of the last two
// seconds come back as the pieces made for them, within the memory budget for such variants; past the
// budget the least recently drawn go first and the one drawn this frame stays.
TEST(DisplayListTest, AnimationVariantsAreReusedWithinTheirBudget) {
    engine::Engine engine;
    engine.screen = {1000, 1000, {0, 0, 1000, 1000}, 96};
    engine.camera.orthographicSize = 500;
    SDL_Surface* picture = SDL_CreateRGBSurfaceWithFormat(0, 4, 4, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_FillRect(picture, nullptr, 0x80FFFFFF);
    auto& e = engine.CreateElement("pulse");
    e.AddImage().sprite = engine::Sprite::FromSurface(picture);
    engine::PieceCache pieces;
    engine::DisplayListBuilder builder(pieces, true, engine::SpriteTint::OnStraightDraw);
    std::uint64_t frame = 0;
    const auto draw = [&](float side) {
        e.size = {side, side};
        pieces.BeginFrame(++frame);
        engine::DisplayList list;
        builder.Build(engine, 1000, 1000, list);
        pieces.Purge();
        return list.at(0).piece;
    };
    // Small sizes: 1 MB at most each, well inside the budget, met again a cycle later.
    std::vector<std::uint64_t> small;
    for (int i = 0; i < 10; ++i) small.push_back(draw(400.0f + 10 * i));
    for (int i = 0; i < 10; ++i) EXPECT_EQ(draw(400.0f + 10 * i), small[static_cast<std::size_t>(i)]) << i;
    // Large ones, 4 MB each, thirty of them: the first go, the last stay, and the small ones went
    // before any large one did.
    std::vector<std::uint64_t> large;
    for (int i = 0; i < 30; ++i) large.push_back(draw(1000.0f - i));
    EXPECT_EQ(pieces.Find(small[0]), nullptr);
    EXPECT_EQ(pieces.Find(large[0]), nullptr);
    EXPECT_NE(pieces.Find(large[29]), nullptr);
    EXPECT_NE(pieces.Find(large[20]), nullptr);
    int kept = 0;
    for (std::uint64_t id : large) kept += pieces.Find(id) ? 1 : 0;
    EXPECT_LT(kept, 30);
    EXPECT_GE(kept, 10);
}

}  // namespace
