// A back-end that colours sprites as it draws them gets one piece a sprite whatever its colour: a fading
// or tinted sprite names the same piece every frame, its colour in the command, and is blended, not
// copied, while it is see-through.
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

}  // namespace
