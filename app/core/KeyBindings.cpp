/*
 * Turns SDL key codes and controller buttons into actions by plain lookup, holding no state. The
 * typing variant runs the ordinary lookup first and lets three of its results through, so the
 * window's shortcuts and back behave alike whether or not a text field has the focus.
 */
#include "app/core/KeyBindings.hpp"

KeyAction KeyActionFor(SDL_Keycode key, Uint16 modifiers) {
    const bool ctrl = modifiers & KMOD_CTRL, alt = modifiers & KMOD_ALT;
    if (ctrl && key == SDLK_q) return KeyAction::Quit;
    // Tested before the Ctrl/Alt cut-off below, which would otherwise swallow Alt+Enter.
    if (key == SDLK_F11 || (alt && (key == SDLK_RETURN || key == SDLK_KP_ENTER)))
        return KeyAction::ToggleFullscreen;
    if (ctrl || alt) return KeyAction::None;
    switch (key) {
        case SDLK_SPACE:
            return KeyAction::Spin;
        case SDLK_b:
            return KeyAction::BetOne;
        case SDLK_m:
            return KeyAction::BetMax;
        case SDLK_f:
            return KeyAction::FreeCredits;
        case SDLK_ESCAPE:
        case SDLK_AC_BACK:
            return KeyAction::Back;
        default:
            return KeyAction::None;
    }
}

// Space, B, M and F fall out of the switch and give None, so typing them plays nothing. Alt+Enter
// toggles the screen before Enter can submit.
KeyAction TypingKeyActionFor(SDL_Keycode key, Uint16 modifiers) {
    switch (KeyActionFor(key, modifiers)) {
        case KeyAction::Quit:
            return KeyAction::Quit;
        case KeyAction::ToggleFullscreen:
            return KeyAction::ToggleFullscreen;
        case KeyAction::Back:
            return KeyAction::Back;
        default:
            break;
    }
    if (key == SDLK_BACKSPACE) return KeyAction::EraseText;
    if (key == SDLK_RETURN || key == SDLK_KP_ENTER) return KeyAction::SubmitText;
    return KeyAction::None;
}

KeyAction ControllerActionFor(Uint8 button) {
    switch (button) {
        case SDL_CONTROLLER_BUTTON_A:
            return KeyAction::Spin;
        case SDL_CONTROLLER_BUTTON_B:
            return KeyAction::Back;
        default:
            return KeyAction::None;
    }
}
