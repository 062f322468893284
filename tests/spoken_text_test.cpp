// What the screen reader says of a label: the game's markup and its drawn marks never spoken, the
// words and the letters of any language kept.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/core/SpokenText.hpp"

namespace {

struct Case {
    const char* drawn;
    const char* text;   // SpokenText
    const char* label;  // SpokenLabel
};

TEST(SpokenTextTest, LeavesOutMarkupAndMarksAndReadsShoutingAsASentence) {
    const std::vector<Case> cases = {
        {"Do you like 'QUORVEX'? Please write a review!\n<size=45><color=#ffff00ff>★★★★★</color></size>",
         "Do you like 'QUORVEX'? Please write a review!", "Do you like 'QUORVEX'? Please write a review!"},
        {"★★ MORE GAMES ★★", "MORE GAMES", "More games"},
        {"WATCH VIDEO &        \n     GET 25 CREDITS", "WATCH VIDEO & GET 25 CREDITS", "Watch video & get 25 credits"},
        {"⏰Time to pick your Hourly Free Credits🎁!", "Time to pick your Hourly Free Credits!",
         "Time to pick your Hourly Free Credits!"},
        {"<b>Crédit</b> 1 234,50 €", "Crédit 1 234,50 €", "Crédit 1 234,50 €"},
        {"12/22\n18:05:09", "12/22 18:05:09", "12/22 18:05:09"},
        {"a < b and c > d", "a < b and c > d", "a < b and c > d"},  // not a tag of the game's
        {"<color=#ff0000ff>unclosed", "unclosed", "unclosed"},
        {"<size=4", "<size=4", "<size=4"},  // no end: drawn as written
        {"\xff broken \xe2\x98", "\xff broken \xe2\x98", "\xff broken \xe2\x98"},  // kept, never read past
        {"  \n ", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.drawn);
        EXPECT_EQ(SpokenText(c.drawn), c.text);
        EXPECT_EQ(SpokenLabel(c.drawn), c.label);
    }
}

}  // namespace
