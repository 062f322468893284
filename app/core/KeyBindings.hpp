// The desktop's keys and a game controller's buttons, and what each does. The game's own actions are
// taps on its on-screen buttons (see ButtonPresser); the window's are the program's.
#pragma once

#include <SDL.h>

enum class KeyAction {
    None,
    Spin,
    BetOne,
    BetMax,
    FreeCredits,
    Back,
    ToggleFullscreen,
    Quit,
    EraseText,
    SubmitText
};

KeyAction KeyActionFor(SDL_Keycode key, Uint16 modifiers);
// While a text field has the focus: the letters are typed text (SDL's text events), Backspace and
// Enter edit and submit it, and only back and the window's keys keep their actions.
KeyAction TypingKeyActionFor(SDL_Keycode key, Uint16 modifiers);
KeyAction ControllerActionFor(Uint8 button);
