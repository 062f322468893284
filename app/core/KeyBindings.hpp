// The desktop's keys and a game controller's buttons, and what each does. The game's own actions are
// taps on its on-screen buttons (see ButtonPresser); the window's are the program's.
#pragma once

#include <SDL.h>

enum class KeyAction { None, Spin, BetOne, BetMax, FreeCredits, Back, ToggleFullscreen, Quit };

KeyAction KeyActionFor(SDL_Keycode key, Uint16 modifiers);
KeyAction ControllerActionFor(Uint8 button);
