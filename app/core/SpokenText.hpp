// Text drawn for the eye turned into words for the ear: the game's markup (<size=…>, <color=…>) and
// marks drawn for show (stars, arrows, emoji) left out, line breaks and runs of spaces read as one space.
#pragma once

#include <string>
#include <string_view>

std::string SpokenText(std::string_view drawn);

// A label's words: as SpokenText, and a label written all in capitals read as a sentence ("LAST SPINS"
// as "Last spins"), since shouting is for the eye.
std::string SpokenLabel(std::string_view drawn);
