/*
 * Fades an overlay sprite on the element until the running time passes duration times times.
 * runEffect makes the overlay and starts the timer, Update sets the alpha, and stopEffect clears
 * it all away.
 */
#include "game/Effect.hpp"

#include <algorithm>
#include <cmath>

#include "engine/engine.hpp"
#include "game/Game.hpp"

void Effect::runEffect(const std::string& file) {
    engine::Element& overlay = Game::CreateImage(engine(), "", file, engine::Vector2{0, 0},
                                                 static_cast<int>(engine::ImageType::Simple));
    overlay.SetParent(&element());
    cover = overlay.handle();
    timer = 0.0f;
    isRunningEffect = true;
}

void Effect::stopEffect() {
    element().SetAsLastSibling();
    // Detaching reorders the child list, so take the last child until none is left.
    while (!element().children().empty()) element().children().back()->SetParent(nullptr);
    // The loop above has detached the overlay too, so it is reached through its handle.
    if (engine::Element* overlay = cover.Get()) engine().DestroyImmediate(*overlay);
    cover = {};
    timer = 0.0f;
    isRunningEffect = false;
}

void Effect::Update(float dt) {
    if (!isRunningEffect) return;
    if (timer > duration * static_cast<float>(times)) {
        stopEffect();
        return;
    }
    timer += dt;
    // With a duration of 2 the alpha is 0.5 at 0.5 s, 1 at 1 s and back at the floor of 0.1 at 2
    // s.
    const float alpha = std::clamp(duration / 2.0f - std::fabs(timer - duration / 2.0f), 0.1f, 1.0f);
    if (engine::Element* overlay = cover.Get(); overlay && overlay->image())
        overlay->image()->color = engine::Color{1, 1, 1, alpha};
}
