// The desktop's keys act through the screen: each is a tap on its on-screen button, so a popup over
// the machine stops them as it stops a finger, and Back closes the topmost popup.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/core/ButtonPresser.hpp"
#include "support/game_fixture.hpp"
#include "support/screen_helpers.hpp"

namespace {

using screens::Open;

// The machine's screens close through the ad between screens; the player closes it.
void CloseAdBetweenScreens(GameFixture& f) {
    for (const auto& ad : f.ads.interstitials)
        if (ad->shows > 0) ad->Close();
    f.driver.Frames(2);
}

// Presses a key's button and runs the two frames a tap takes.
bool Press(GameFixture& f, KeyAction action) {
    const bool pressed = ButtonPresser(*f.engine).Press(action);
    f.driver.Frames(2);
    return pressed;
}

TEST(ButtonPresserTest, OnTheBareMachineEachKeyTapsItsButton) {
    struct Case {
        KeyAction action;
        std::function<bool(const Game&)> done;
        const char* what;
    };
    const Case cases[] = {
        {KeyAction::Spin, [](const Game& g) { return g.isSpinning && g._spinCount == 1; }, "spin"},
        {KeyAction::BetOne, [](const Game& g) { return g._payline == 1 && !g.isSpinning; }, "bet one"},
        {KeyAction::BetMax, [](const Game& g) { return g._payline == 5 && g.isSpinning; }, "bet max spins"},
        {KeyAction::FreeCredits, [](const Game& g) { return Open(g.freeView, "freeCredits").size() == 1; },
         "free credits"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        GameFixture f;
        f.StartGame();
        EXPECT_TRUE(Press(f, c.action));
        EXPECT_TRUE(c.done(*f.game));
    }

    GameFixture f;
    f.StartGame();
    EXPECT_FALSE(Press(f, KeyAction::Back));  // nothing open: the phone's back does nothing here
    EXPECT_EQ(f.game->_spinCount, 0);
}

// Each kind of popup: what opens it, where it lies, and whether Back runs the dialog's callback.
struct PopupCase {
    const char* name;
    std::function<engine::Element*(Game&, bool& accepted)> open;  // returns the popup's container
    bool backAccepts;
};

const PopupCase POPUPS[] = {
    {"freeCredits",
     [](Game& g, bool&) {
         g.ShowFreeCredits();
         return g.freeView;
     },
     false},
    {"settings",
     [](Game& g, bool&) {
         g.ShowSettings();
         return g.gameView;
     },
     false},
    {"alert",
     [](Game& g, bool& accepted) {
         g.ShowAlert(g.gameView, "TITLE", "Body", "OK", [&accepted] { accepted = true; });
         return g.gameView;
     },
     true},
    {"confirm",
     [](Game& g, bool& accepted) {
         g.ShowConfirm(g.gameView, "TITLE", "Body", "NO", "YES", [&accepted] { accepted = true; });
         return g.gameView;
     },
     false},
};

TEST(ButtonPresserTest, KeysUnderAPopupDoNothingAndBackClosesIt) {
    for (const auto& c : POPUPS) {
        SCOPED_TRACE(c.name);
        GameFixture f;
        f.StartGame();
        f.Advance(1);  // the ad between screens has loaded
        Game& g = *f.game;
        bool accepted = false;
        engine::Element* view = c.open(g, accepted);
        f.driver.Frame();
        ASSERT_EQ(Open(view, c.name).size(), 1u);
        const long credit = g._credit;

        for (KeyAction blocked :
             {KeyAction::Spin, KeyAction::BetOne, KeyAction::BetMax, KeyAction::FreeCredits})
            Press(f, blocked);
        EXPECT_FALSE(g.isSpinning);
        EXPECT_EQ(g._spinCount, 0);
        EXPECT_EQ(g._credit, credit);
        EXPECT_EQ(g._payline, 5);
        EXPECT_EQ(Open(g.freeView, "freeCredits").size(), std::string(c.name) == "freeCredits" ? 1u : 0u);

        EXPECT_TRUE(Press(f, KeyAction::Back));
        CloseAdBetweenScreens(f);
        EXPECT_TRUE(Open(view, c.name).empty());
        EXPECT_EQ(accepted, c.backAccepts);

        EXPECT_TRUE(Press(f, KeyAction::Spin));  // the machine is free again
        EXPECT_TRUE(g.isSpinning);
    }
}

TEST(ButtonPresserTest, BackClosesOnlyTheTopmostPopup) {
    GameFixture f;
    f.StartGame();
    f.Advance(1);
    Game& g = *f.game;
    g.ShowFreeCredits();
    g.ShowAlert(g.freeView, "TITLE", "Body", "OK", nullptr);
    f.driver.Frame();

    Press(f, KeyAction::Back);
    EXPECT_TRUE(Open(g.freeView, "alert").empty());
    EXPECT_EQ(Open(g.freeView, "freeCredits").size(), 1u);
    Press(f, KeyAction::Back);
    CloseAdBetweenScreens(f);
    EXPECT_TRUE(Open(g.freeView, "freeCredits").empty());
    EXPECT_FALSE(Press(f, KeyAction::Back));
}

}  // namespace
