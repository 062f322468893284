/*
 * Pulses an overlay image by setting its alpha each frame from the engine's clock. StartBlink must
 * come first, since pausing and updating do nothing until isBlinking is set.
 */
#include "game/Blink.hpp"

#include <cmath>

#include "engine/engine.hpp"
#include "game/Game.hpp"

void Blink::StartBlink(const std::string& sprite) {
    if (isBlinking) return;
    // An overlay left from an earlier blink goes first, so the element never carries two.
    if (engine::Element* old = cover.Get()) engine().DestroyImmediate(*old);
    engine::Element& overlay =
        Game::CreateImage(engine(), "", sprite, engine::Vector2{0, 0}, engine::Color{1, 1, 1, 0},
                          static_cast<int>(engine::ImageType::Sliced));
    overlay.SetParent(&element());
    cover = overlay.handle();
    isBlinking = true;
}

void Blink::PauseBlink() {
    if (isPaused || !isBlinking) return;
    SetAlpha(0.0f);
    isPaused = true;
}

void Blink::ResumeBlick() {
    isPaused = false;
}

void Blink::OnPointerDown() {
    PauseBlink();
}

void Blink::OnPointerUp() {
    isPaused = false;
}

void Blink::Update(float /*dt*/) {
    if (isPaused || !isBlinking) return;
    if (isSteady) {
        SetAlpha(1.0f);
        return;
    }
    // The time is folded into 0 to 2 and the distance from 1 gives the alpha: at 0.25 s r is 0.5
    // and alpha 0.5, at 0.5 s alpha peaks at 1.
    const double x = 2.0 * engine().time.time;
    double r = x - 2.0 * std::floor(x / 2.0);
    r = std::fmin(std::fmax(r, 0.0), 2.0);
    SetAlpha(static_cast<float>(1.0 - std::fabs(r - 1.0)));
}

void Blink::SetAlpha(float alpha) {
    if (engine::Element* overlay = cover.Get(); overlay && overlay->image())
        overlay->image()->color = engine::Color{1, 1, 1, alpha};
}
