// The player's locale as a home finds it (the desktop's LC_ALL / LANG, "de_DE.UTF-8"; the browser's
// language, "de-DE") turned into what the game uses: the engine's language name and the culture its
// numbers and dates are written in.
#pragma once

#include <string>
#include <string_view>

namespace platform {
class Culture;
}

// "de_DE.UTF-8" or "de-DE" -> "German"; anything unknown -> "English".
std::string LanguageOfLocale(std::string_view locale);
// The culture of the locale's language and region where the game has it ("de-AT" -> de-DE), else en-US.
const platform::Culture& CultureOfLocale(std::string_view locale);
