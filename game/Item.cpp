/*
 * Plays a cell's win effect by laying a lit copy of its symbol over it and driving scale and
 * opacity from one timer. RunEffect creates the overlay, Update moves the pulse on and ends it
 * through StopEffect, which destroys the overlay and resets the state. ShowLit uses the same
 * set-up but sets _steady, so Update leaves it alone until StopEffect is called.
 */
#include "game/Item.hpp"

#include <cmath>
#include <string>

#include "engine/engine.hpp"
#include "game/Game.hpp"

namespace {

// 0 at the start of each period, 1 at its middle, 0 again at its end.
float Triangle(float x) {
    // Folds x into one period of length 2, also for negative x. For x = 3.25, r is 1.25 and the
    // result 0.75.
    float r = x - 2.0f * std::floor(x / 2.0f);
    r = std::fmin(std::fmax(r, 0.0f), 2.0f);
    return 1.0f - std::fabs(r - 1.0f);
}

}  // namespace

void Item::SetItem(int index, int type) {
    _index = index;
    _type = type;
}

void Item::RunEffect(int times) {
    // Must come before _baseScale is read below: it removes the old overlay and resets the scale,
    // otherwise a half-swollen cell would become the new base.
    if (isRunningEffect) StopEffect();
    _times = times;
    engine::Element& overlay =
        Game::CreateImage(engine(), "Effect", "Images/item_" + std::to_string(_type) + "_on",
                          engine::Vector2{0, 0}, static_cast<int>(engine::ImageType::Sliced));
    overlay.SetParent(&element());
    _cover = overlay.handle();
    _baseScale = element().localScale.x;
    _timerEffect = 0.0f;
    isRunningEffect = true;
}

void Item::ShowLit() {
    RunEffect(1);
    // Set after RunEffect, which may call StopEffect and so clear the flag.
    _steady = true;
    if (engine::Element* overlay = _cover.Get(); overlay && overlay->image())
        overlay->image()->color = engine::Color{1, 1, 1, 0.7f};
}

void Item::StopEffect() {
    if (!isRunningEffect) return;
    if (engine::Element* overlay = _cover.Get()) engine().Destroy(*overlay);
    _cover = {};
    element().localScale = {1.0f, 1.0f};
    _timerEffect = 0.0f;
    isRunningEffect = false;
    _steady = false;
}

void Item::Update(float dt) {
    if (!isRunningEffect || _steady) return;
    // Tested before the timer advances, so the pulse ends on the update after its time has passed:
    // two periods of 0.5 s end once the timer exceeds 1.0.
    if (_timerEffect > _period * static_cast<float>(_times)) {
        StopEffect();
        return;
    }
    _timerEffect += dt;
    // Half a period is one unit of x. At 0.125 s, x = 0.5 and p = 0.5, giving base + 0.025 and
    // opacity 0.35; the peak comes at 0.25 s.
    const float p = Triangle(_timerEffect / (_period * 0.5f));
    const float scale = _baseScale + 0.05f * p;
    element().localScale = {scale, scale};
    if (engine::Element* overlay = _cover.Get(); overlay && overlay->image())
        overlay->image()->color = engine::Color{1, 1, 1, 0.7f * p};
}
