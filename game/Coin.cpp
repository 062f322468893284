/*
 * Drops a coin through a view and removes it at the bottom. Drop sets the height, speed and spin
 * that Update reads each frame, so it has to run first: until then they are zero and the coin
 * hangs still.
 */
#include "game/Coin.hpp"

#include <cmath>
#include <string>

#include "engine/engine.hpp"
#include "game/Game.hpp"

void Coin::Drop(engine::Element* view, float height, float width) {
    engine::Random& random = engine().random;
    _height = height;
    _speed = random.Range(700.0f, 1400.0f);
    _rotation = random.Range(360.0f, 1080.0f);
    element().SetParent(view);
    element().localPosition = {random.Range(-width / 2.0f, width / 2.0f), height + 50.0f};
    // Four sizes across the same range, so that the coins turning at one size share their pictures.
    constexpr float SIZES = 4;
    // A draw of 2.7 floors to 2 and gives 1 + 2.5 * 0.125 = 1.3125, the middle of its quarter of
    // the range.
    const float scale = 1.0f + (std::floor(random.Range(0.0f, SIZES)) + 0.5f) * (0.5f / SIZES);
    element().localScale = {scale, scale};
}

void Coin::Start() {
    const std::string file = "Images/coin_" + std::to_string(engine().random.Range(1, 3));
    engine::Element& image = Game::CreateImage(engine(), "", file, engine::Vector2{0, 0},
                                               static_cast<int>(engine::ImageType::Simple));
    image.image()->raycastTarget = false;
    image.SetParent(&element());
}

void Coin::Update(float dt) {
    element().localPosition.y -= _speed * dt;
    element().localRotation += _rotation * dt;
    if (element().localPosition.y < -_height && !element().IsDestroyed()) engine().Destroy(element());
}
