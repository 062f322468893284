// The modal alert and confirm dialogs over the machine: layout, outlined captions, what their buttons
// run, taps swallowed by the backdrop, and several dialogs open at once.
#include <gtest/gtest.h>

#include "support/game_fixture.hpp"
#include "support/screen_helpers.hpp"

namespace {

using screens::ButtonCaptioned;
using screens::FirstWithText;
using screens::Open;

// A safe area below a notch, so that the popup's centre is not the window's.
GameFixtureOptions NotchedPhone() {
    GameFixtureOptions o;
    o.safeArea = {0, 0, 640, 1076};
    return o;
}

// Returns a copy, so a position kept in a test stays what it was even if the element moves later.
engine::Vector2 Local(const engine::Element& e) {
    return e.localPosition;
}

TEST(GameDialogsTest, AlertIsLaidOutOnTheSafeAreaRaisedByHalfTheBanner) {
    GameFixture f(NotchedPhone());
    f.StartGame();
    Game& g = *f.game;
    // With a zero offset or a zero banner height, the popup position expected below would not show
    // whether both are added in, so the test insists on real values first.
    ASSERT_NE(g.SAFE_POSITION.y, 0.0f);
    ASSERT_GT(g.BANNER_HEIGHT, 0.0f);
    g.ShowAlert(g.gameView, "TITLE", "Body text", "OK", nullptr);

    auto open = Open(g.gameView, "alert");
    ASSERT_EQ(open.size(), 1u);
    engine::Element& bg = *open[0];
    // The backdrop covers the whole window, not just the safe area, and stays at the origin; only
    // the popup inside it carries the safe-area and banner offset.
    EXPECT_EQ(bg.size, g.WIN_SIZE);
    EXPECT_EQ(bg.localPosition, (engine::Vector2{0, 0}));
    EXPECT_EQ(bg.image()->color, (engine::Color{0, 0, 0, 0.5f}));
    EXPECT_TRUE(bg.image()->raycastTarget);
    ASSERT_EQ(bg.children().size(), 1u);
    engine::Element& popup = *bg.children()[0];
    EXPECT_EQ(popup.size, (engine::Vector2{540, 320}));
    // The height is the safe area's centre plus half the banner: with a centre at -30 and a banner
    // of 100, the popup would sit at 20.
    EXPECT_EQ(Local(popup), (engine::Vector2{g.SAFE_POSITION.x, g.SAFE_POSITION.y + g.BANNER_HEIGHT * 0.5f}));

    struct Caption {
        const char* text;
        const char* font;
        int size;
        engine::Color color;
        engine::Vector2 box;
        engine::Vector2 at;  // in its parent
    };
    // Positions are relative to the parent, so OK has {0, 0} inside its button while the title and
    // body are placed in the popup. Measured from the popup's centre, the 200-high body box at 10
    // spans -90 to 110 and so overlaps both the title's box (55 to 155) and the button (-135 to
    // -75).
    const Caption captions[] = {
        {"TITLE", Game::BOLD_FONT, 42, {1, 1, 0.5f, 1}, {500, 100}, {0, 105}},
        {"Body text", Game::COMMON_FONT, 30, {1, 1, 1, 1}, {500, 200}, {0, 10}},
        {"OK", Game::BOLD_FONT, 30, {1, 1, 1, 1}, {200, 60}, {0, 0}},
    };
    for (const auto& c : captions) {
        SCOPED_TRACE(c.text);
        engine::Element* label = FirstWithText(&bg, c.text);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text()->fontSize, c.size);
        // Without this check, two failed font loads would compare equal below and pass.
        ASSERT_NE(label->text()->font, nullptr);
        EXPECT_EQ(label->text()->font, f.engine->resources().LoadFont(c.font));
        EXPECT_EQ(label->text()->color, c.color);
        EXPECT_EQ(label->text()->alignment, engine::TextAnchor::MiddleCenter);
        EXPECT_EQ(label->size, c.box);
        EXPECT_EQ(Local(*label), c.at);
        ASSERT_NE(label->outline(), nullptr);
        EXPECT_EQ(label->outline()->color, (engine::Color{0, 0, 0, 0.7f}));
        // Only the one-unit offset matters; either sign is accepted on both axes.
        EXPECT_EQ(std::abs(label->outline()->distance.x), 1.0f);
        EXPECT_EQ(std::abs(label->outline()->distance.y), 1.0f);
    }
    engine::Element* ok = ButtonCaptioned(&bg, "OK");
    ASSERT_NE(ok, nullptr);
    // The button hangs directly under the popup, so its -105 counts from the popup's centre and it
    // moves with the popup.
    EXPECT_EQ(ok->parent(), &popup);
    EXPECT_EQ(ok->size, (engine::Vector2{220, 60}));
    EXPECT_EQ(Local(*ok), (engine::Vector2{0, -105}));
    EXPECT_EQ(ok->image()->sprite, f.engine->resources().LoadSprite("Images/bt_blue"));
    EXPECT_EQ(ok->button()->transition, engine::ButtonTransition::ColorTint);

    // A banner that reports a new height moves later dialogs, not the one already open.
    const engine::Vector2 first = Local(popup);
    g.OnBannerHeight(static_cast<float>(f.engine->screen.height) * 0.25f);
    // The new height has to give a different position, or the two checks that follow could not
    // tell a moved dialog from an unmoved one.
    ASSERT_NE(g.BANNER_HEIGHT * 0.5f + g.SAFE_POSITION.y, first.y);
    g.ShowAlert(g.gameView, "LATER ONE", "", "OK", nullptr);
    EXPECT_EQ(Local(popup), first);
    // Two alerts are open now, so the second is found by its unique title, whose parent is its
    // popup.
    auto* later = FirstWithText(g.gameView, "LATER ONE")->parent();
    EXPECT_EQ(Local(*later),
              (engine::Vector2{g.SAFE_POSITION.x, g.SAFE_POSITION.y + g.BANNER_HEIGHT * 0.5f}));
}

TEST(GameDialogsTest, ConfirmPutsTheBlueConfirmingButtonRightAndTheGreyCancelLeft) {
    GameFixture f;
    f.StartGame();
    Game& g = *f.game;
    // The cancel caption is passed before the confirming one, the reverse of what a reader may
    // expect from the callback's role.
    g.ShowConfirm(g.gameView, "ASK", "Sure?", "NO", "YES", nullptr);
    auto* yes = ButtonCaptioned(g.gameView, "YES");
    auto* no = ButtonCaptioned(g.gameView, "NO");
    ASSERT_TRUE(yes && no);
    EXPECT_EQ(Local(*yes), (engine::Vector2{120, -105}));
    EXPECT_EQ(Local(*no), (engine::Vector2{-120, -105}));
    EXPECT_EQ(yes->image()->sprite, f.engine->resources().LoadSprite("Images/bt_blue"));
    EXPECT_EQ(no->image()->sprite, f.engine->resources().LoadSprite("Images/bt_gray"));
    EXPECT_EQ(Open(g.gameView, "confirm").size(), 1u);
}

// Each dialog's buttons, tapped through the pointer: the callback runs (while the dialog still
// exists) only for the confirming button, the click is heard in every case, and the dialog goes.
TEST(GameDialogsTest, ButtonsRunTheCallbackOnlyWhenConfirmingAndAlwaysClose) {
    // withCallback and expectRun are separate because cancel is given a callback that must not
    // run, while the alert without one must still close.
    struct Case {
        const char* name;
        bool confirm;
        const char* press;
        bool withCallback;
        bool expectRun;
    };
    for (const Case& c :
         {Case{"alert OK", false, "OK", true, true},
          Case{"alert OK without callback", false, "OK", false, false},
          Case{"confirm OK", true, "YES", true, true}, Case{"confirm cancel", true, "NO", true, false}}) {
        SCOPED_TRACE(c.name);
        // A fresh game for each case keeps dialogs and recorded sounds from carrying over.
        GameFixture f;
        f.StartGame();
        Game& g = *f.game;
        const char* kind = c.confirm ? "confirm" : "alert";
        int runs = 0;
        bool openDuringCallback = false;
        std::function<void()> callback;
        if (c.withCallback)
            callback = [&] {
                ++runs;
                // Looked up while the callback runs, since by the time the tap returns the dialog
                // is gone.
                openDuringCallback = Open(g.gameView, kind).size() == 1;
            };
        if (c.confirm)
            g.ShowConfirm(g.gameView, "ASK", "Sure?", "NO", "YES", callback);
        else
            g.ShowAlert(g.gameView, "TELL", "Done.", "OK", callback);
        // Drops the sounds made so far, so the exact comparison at the end sees just those caused
        // by the tap.
        f.audio->ClearEvents();

        // The caption lies over the button; labels let the tap through.
        engine::Element* caption = FirstWithText(g.gameView, c.press);
        ASSERT_NE(caption, nullptr);
        screens::TapOn(f, *caption);

        EXPECT_EQ(runs, c.expectRun ? 1 : 0);
        if (c.expectRun) {
            EXPECT_TRUE(openDuringCallback);
        }
        EXPECT_TRUE(Open(g.gameView, kind).empty());
        EXPECT_EQ(f.PlayedClips(), std::vector<std::string>{"Sounds/button"});
    }
}

TEST(GameDialogsTest, BackdropSwallowsTapsOutsideTheButtons) {
    GameFixture f;
    f.StartGame();
    Game& g = *f.game;
    const auto credit = g._credit;
    int runs = 0;
    g.ShowAlert(g.gameView, "TELL", "Done.", "OK", [&] { ++runs; });
    // A corner, the dimmed screen below the panel, the panel itself, its title and the spin button.
    engine::Element* spin =
        screens::WithSprite(g.gameView, f.engine->resources().LoadSprite("Images/bt_spin"));
    ASSERT_NE(spin, nullptr);
    // The panel is 540 by 320, so {200, 100} falls inside its half-size of 270 by 160, while {0,
    // -300} falls below it.
    std::vector<engine::Vector2> taps{
        {-300, 550}, {0, -300}, {200, 100}, FirstWithText(g.gameView, "TELL")->WorldPosition()};
    taps.push_back(spin->WorldPosition());
    for (auto at : taps) f.Tap(at);
    // Gives anything a tap might have set off time to show before the state is checked.
    f.Advance(1);
    EXPECT_EQ(runs, 0);
    // A spin takes its stake from the credit as it starts, so an unchanged credit also rules out
    // one that was started.
    EXPECT_EQ(g._credit, credit);
    EXPECT_FALSE(g.isSpinning);
    EXPECT_EQ(Open(g.gameView, "alert").size(), 1u);
}

TEST(GameDialogsTest, DialogsStackAndCloseOneAtATime) {
    GameFixture f;
    f.StartGame();
    Game& g = *f.game;
    // Each dialog has its own button caption, except for the confirm's NO and YES, so a lookup by
    // caption finds the intended one while several are open.
    g.ShowAlert(g.gameView, "FIRST", "one", "OK 1", nullptr);
    // The second opens from the first's callback: it is a tree of its own and stays.
    g.ShowConfirm(g.gameView, "SECOND", "two", "NO", "YES",
                  [&] { g.ShowAlert(g.gameView, "THIRD", "three", "OK 3", nullptr); });
    auto alerts = Open(g.gameView, "alert");
    auto confirms = Open(g.gameView, "confirm");
    ASSERT_EQ(alerts.size(), 1u);
    ASSERT_EQ(confirms.size(), 1u);
    // The later sibling lies on top, which is why its backdrop receives taps meant for the first
    // dialog.
    EXPECT_GT(confirms[0]->SiblingIndex(), alerts[0]->SiblingIndex());

    // The first dialog's button lies under the second's backdrop: the tap goes nowhere.
    f.Tap(ButtonCaptioned(g.gameView, "OK 1")->WorldPosition());
    EXPECT_EQ(Open(g.gameView, "alert").size(), 1u);

    // YES runs the callback while the confirm is still open, so THIRD is created first and the
    // confirm then closes without taking it along.
    screens::TapOn(f, *ButtonCaptioned(g.gameView, "YES"));
    EXPECT_TRUE(Open(g.gameView, "confirm").empty());
    ASSERT_NE(FirstWithText(g.gameView, "THIRD"), nullptr);
    screens::TapOn(f, *ButtonCaptioned(g.gameView, "OK 3"));
    EXPECT_EQ(FirstWithText(g.gameView, "THIRD"), nullptr);
    // Closing THIRD leaves FIRST in place, and with the confirm gone as well its button can be
    // reached again.
    ASSERT_NE(FirstWithText(g.gameView, "FIRST"), nullptr);
    screens::TapOn(f, *ButtonCaptioned(g.gameView, "OK 1"));
    EXPECT_TRUE(Open(g.gameView, "alert").empty());
}

}  // namespace
