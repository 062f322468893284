/*
 * Turns a button's flags into what its target graphic shows, and delivers its clicks. The engine's
 * pointer handling sets the pressed flag; state() ranks it against interactable, and both the
 * swapped sprite and the tint are derived from that one answer. Step must run every frame for the
 * tint to move, while the sprite follows the state at once.
 */
#include <algorithm>

#include "engine/element.hpp"
#include "engine/engine_impl.hpp"

namespace engine {
namespace {

Color Lerp(Color a, Color b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

}  // namespace

void Button::Click() {
    // A listener may destroy this button's element: call from a copy and never touch this afterwards.
    const std::vector<std::function<void()>> listeners = _listeners;
    for (const auto& listener : listeners)
        if (listener) Guarded("Button click", "button", listener);
}

Button::State Button::state() const {
    // Disabled outranks pressed, so a button switched off while held down looks disabled straight
    // away.
    if (!interactable) return State::Disabled;
    if (_pressed) return State::Pressed;
    return State::Normal;
}

Sprite* Button::SwappedSprite() const {
    if (transition != ButtonTransition::SpriteSwap) return nullptr;
    switch (state()) {
        case State::Pressed:
            return spriteState.pressed.get();
        case State::Disabled:
            return spriteState.disabled.get();
        case State::Highlighted:
            return spriteState.highlighted.get();
        case State::Selected:
            return spriteState.selected.get();
        default:
            return nullptr;
    }
}

void Button::Step(float dt) {
    Color target{1, 1, 1, 1};
    if (transition == ButtonTransition::ColorTint) {
        switch (state()) {
            case State::Pressed:
                target = colors.pressed;
                break;
            case State::Disabled:
                target = colors.disabled;
                break;
            default:
                target = colors.normal;
                break;
        }
    }
    // A new target restarts the fade from the tint shown now, so an interrupted fade does not
    // jump. With a 0.1 s fade from 1.0 to 0.8, a step of 0.05 s gives t = 0.5 and a tint of 0.9.
    if (target != _tintTo) {
        _tintFrom = _tint;
        _tintTo = target;
        _fade = 0.0f;
    }
    _fade += dt;
    const float t = colors.fadeDuration > 0 ? std::min(1.0f, _fade / colors.fadeDuration) : 1.0f;
    _tint = Lerp(_tintFrom, _tintTo, t);
}

}  // namespace engine
