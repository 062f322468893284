// Text from outside (a stored file, a server's answer) made safe to show on a terminal: control
// characters would otherwise move the cursor, retitle the window or clear the screen.
#pragma once

#include <string>
#include <string_view>

namespace engine {

// Every control character (C0, DEL and the C1 range), and every byte that is not part of valid UTF-8,
// written as an escape ("\n", "\t", "\e", "\\", else "\xNN"); printable text, other scripts included,
// stays as it is.
std::string EscapeForTerminal(std::string_view text);

}  // namespace engine
