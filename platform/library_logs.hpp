// The libraries under the game (SDL, and the sound and display libraries SDL loads) write their own
// lines to the terminal: a machine without a sound card gets eight lines of ALSA's before the game
// says a word. RouteLibraryLogs sends them to the game's verbose log instead, so they show with -v.
#pragma once

namespace platform {

void RouteLibraryLogs();

}  // namespace platform
