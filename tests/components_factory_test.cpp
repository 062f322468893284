// The element factory: what each form builds from its arguments.
#include <string>

#include "components_fixture.hpp"
#include "game/Game.hpp"

namespace {

using engine::ImageType;
using engine::Vector2;

// Must equal the size of "probe" in the fixture's sprite table.
constexpr Vector2 PROBE_SIZE{37, 23};

class FactoryTest : public components_test::EngineTest {};

TEST_F(FactoryTest, CreateImageSizesAndTypesTheImage) {
    struct Case {
        const char* file;
        Vector2 size;
        int type;
        Vector2 expectedSize;
        ImageType expectedType;
    };
    // A size of zero, or one within rounding of it, means the sprite's own size and a Simple
    // image, whatever type was asked for. Any other size is kept, and the number picks the type: 0
    // Simple, 1 Sliced, 2 Tiled.
    const Case cases[] = {
        {"Images/probe", {0, 0}, 2, PROBE_SIZE, ImageType::Simple},      // native size ignores the type
        {"Images/probe", {1e-6f, 0}, 1, PROBE_SIZE, ImageType::Simple},  // as good as zero
        {"Images/probe", {300, 120}, 2, {300, 120}, ImageType::Tiled},
        {"Images/probe", {170, 260}, 1, {170, 260}, ImageType::Sliced},
        {"", {640, 1136}, 0, {640, 1136}, ImageType::Simple},          // a plain rectangle
        {"Images/missing", {50, 50}, 1, {50, 50}, ImageType::Sliced},  // built without the sprite
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + std::to_string(c.size.x));
        engine::Element& e = Game::CreateImage(engine, "pic", c.file, c.size, {0.5f, 0.25f, 1, 0.7f}, c.type);
        EXPECT_EQ(e.name(), "pic");
        EXPECT_EQ(e.parent(), nullptr);
        ASSERT_NE(e.image(), nullptr);
        EXPECT_EQ(e.size, c.expectedSize);
        EXPECT_EQ(e.image()->type, c.expectedType);
        EXPECT_EQ(e.image()->color, (engine::Color{0.5f, 0.25f, 1, 0.7f}));
        // Both the empty file name and the missing file leave the sprite null, yet the image is
        // still built with its size and colour.
        EXPECT_EQ(e.image()->sprite != nullptr, std::string(c.file) == "Images/probe");
        // Images take taps unless told otherwise; the last test here depends on it.
        EXPECT_TRUE(e.image()->raycastTarget);
    }
    // The engine's default name is read from a plain element, so this holds even if that default
    // changes. An empty name must leave it in place, and a colour left out means opaque white.
    const std::string defaultName = engine.CreateElement().name();
    EXPECT_EQ(Game::CreateImage(engine, "", "Images/probe", {0, 0}, 0).name(), defaultName);
    EXPECT_EQ(Game::CreateImage(engine, "", "Images/probe", {0, 0}, 0).image()->color,
              (engine::Color{1, 1, 1, 1}));
}

TEST_F(FactoryTest, CreateButtonKeepsTheTintUnlessASpriteIsGiven) {
    struct Case {
        const char* pressed;
        const char* disabled;
        engine::ButtonTransition transition;
        bool hasPressed;
        bool hasDisabled;
    };
    // One sprite, pressed or disabled, is enough to switch the button to SpriteSwap; the state
    // without a sprite stays null. With neither, the colour tint remains.
    const Case cases[] = {
        {"", "", engine::ButtonTransition::ColorTint, false, false},
        {"Images/pressed", "", engine::ButtonTransition::SpriteSwap, true, false},
        {"", "Images/disabled", engine::ButtonTransition::SpriteSwap, false, true},  // pressed shows the face
        {"Images/pressed", "Images/disabled", engine::ButtonTransition::SpriteSwap, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pressed) + "|" + c.disabled);
        // The callback holds a reference to this counter, which lives for one round of the loop,
        // so the button must not be clicked after that.
        int clicks = 0;
        engine::Element& e = Game::CreateButton(
            engine, "bt", "Images/probe", {0, 0}, [&] { ++clicks; }, c.pressed, c.disabled);
        ASSERT_NE(e.button(), nullptr);
        const engine::Button& button = *e.button();
        EXPECT_EQ(button.transition, c.transition);
        EXPECT_EQ(button.spriteState.pressed != nullptr, c.hasPressed);
        EXPECT_EQ(button.spriteState.disabled != nullptr, c.hasDisabled);
        EXPECT_EQ(button.spriteState.highlighted, nullptr);
        EXPECT_EQ(button.spriteState.selected, nullptr);
        EXPECT_EQ(e.image()->color, (engine::Color{1, 1, 1, 1}));
        // Click runs the callback directly, without a pointer or a hit test, so no frame is needed
        // before counting.
        e.button()->Click();
        EXPECT_EQ(clicks, 1);
    }
    // A button with no face, no name and no callback is still built, and it carries the default
    // tint: a grey of 200/255 when pressed and about half opacity when disabled.
    const engine::ButtonColors tint =
        Game::CreateButton(engine, "", "", {10, 10}, nullptr, "", "").button()->colors;
    EXPECT_EQ(tint.pressed, (engine::Color{200 / 255.0f, 200 / 255.0f, 200 / 255.0f, 1}));
    EXPECT_EQ(tint.disabled.a, 128 / 255.0f);
}

TEST_F(FactoryTest, ButtonSizedExplicitlyIsSlicedAndTheSpriteFormUsesTheGivenFace) {
    engine::Element& native = Game::CreateButton(engine, "a", "Images/probe", {0, 0}, nullptr, "", "");
    EXPECT_EQ(native.size, PROBE_SIZE);
    EXPECT_EQ(native.image()->type, ImageType::Simple);
    // CreateButton takes no image type, so the size decides: zero gives the native size and
    // Simple, while 200 x 80 stretches the same sprite as Sliced.
    engine::Element& sized = Game::CreateButton(engine, "b", "Images/probe", {200, 80}, nullptr, "", "");
    EXPECT_EQ(sized.size, (Vector2{200, 80}));
    EXPECT_EQ(sized.image()->type, ImageType::Sliced);

    auto face = engine.resources().LoadSprite("Images/glow");
    // This overload takes a sprite already loaded and must use that very object. The size rule is
    // the same, so {0, 0} gives the 60 x 40 of "glow", and the disabled sprite alone sets the
    // transition.
    engine::Element& fromSprite =
        Game::CreateButton(engine, "c", face, {0, 0}, nullptr, "", "Images/disabled");
    EXPECT_EQ(fromSprite.image()->sprite, face);
    EXPECT_EQ(fromSprite.size, (Vector2{60, 40}));
    EXPECT_EQ(fromSprite.button()->transition, engine::ButtonTransition::SpriteSwap);
}

TEST_F(FactoryTest, CreateLabelFitsTheTextIntoItsBoxAndLetsTapsThrough) {
    struct Case {
        int fontSize;
        int expectedSize;
        int expectedMax;
    };
    // A size of zero or less falls back to 14 and may grow to 40. A positive size is its own upper
    // limit, so 45 fits between 10 and 45, and 12 between 10 and 12.
    for (Case c : {Case{0, 14, 40}, Case{-3, 14, 40}, Case{45, 45, 45}, Case{12, 12, 12}}) {
        SCOPED_TRACE(c.fontSize);
        // The type of the seventh argument chooses the form: a Vector2 is the label's box, while a
        // bool, as in the next test, sets best fit. The font file is missing here, and the label
        // must be built all the same.
        engine::Element& e = Game::CreateLabel(engine, "lb", "Fonts/missing", "<size=30>OK</size>",
                                               c.fontSize, {1, 0, 0, 1}, Vector2{210, 100}, 5, 1.2f);
        ASSERT_NE(e.text(), nullptr);
        const engine::Text& text = *e.text();
        EXPECT_EQ(text.text, "<size=30>OK</size>");
        EXPECT_EQ(text.fontSize, c.expectedSize);
        EXPECT_EQ(text.maxSize, c.expectedMax);
        EXPECT_EQ(text.minSize, 10);
        EXPECT_TRUE(text.bestFit);
        EXPECT_EQ(text.color, (engine::Color{1, 0, 0, 1}));
        // The 5 passed above is the number of this anchor.
        EXPECT_EQ(text.alignment, engine::TextAnchor::MiddleRight);
        EXPECT_EQ(text.lineSpacing, 1.2f);
        EXPECT_TRUE(text.richText);
        // Captions lie over buttons, so a label that took taps would block the button under it.
        EXPECT_FALSE(text.raycastTarget);
        EXPECT_EQ(e.size, (Vector2{210, 100}));
    }
}

TEST_F(FactoryTest, BestFitFormSetsBestFitOnlyForAGivenSizeAndKeepsTheDefaultBox) {
    // Measured on a plain element, since this form is given no box and must leave the size alone.
    const Vector2 defaultBox = engine.CreateElement().size;
    struct Case {
        int fontSize;
        bool bestFit;
        bool expected;
    };
    // The flag counts when a size is given. Without one, best fit is on even though false was
    // passed, as the last case shows.
    for (Case c : {Case{30, false, false}, Case{30, true, true}, Case{0, false, true}}) {
        SCOPED_TRACE(std::to_string(c.fontSize) + (c.bestFit ? " fit" : " no fit"));
        engine::Element& e =
            Game::CreateLabel(engine, "", "Fonts/missing", "x", c.fontSize, {1, 1, 1, 1}, c.bestFit, 4, 1);
        EXPECT_EQ(e.text()->bestFit, c.expected);
        EXPECT_EQ(e.text()->fontSize, c.fontSize > 0 ? c.fontSize : 14);
        EXPECT_EQ(e.size, defaultBox);
        EXPECT_FALSE(e.text()->raycastTarget);
    }
}

TEST_F(FactoryTest, CaptionOverAButtonLetsTheTapReachTheButtonWhileAnImageSwallowsIt) {
    int clicks = 0;
    engine::Element& button = Game::CreateButton(
        engine, "bt", "Images/probe", {200, 80}, [&] { ++clicks; }, "", "");
    // The caption is a child of the button with the same 200 x 80 box, so it covers all of it, and
    // the tap at {10, 5} lies inside both.
    Game::CreateLabel(engine, "caption", "Fonts/missing", "SPIN", 30, {1, 1, 1, 1}, Vector2{200, 80}, 4, 1)
        .SetParent(&button);
    // Asks the hit test first, so a failure here points to the choice of target and not to the
    // click.
    EXPECT_EQ(engine.HitTest({10, 5}), &button);
    driver.Tap({10, 5});
    driver.Frame();
    EXPECT_EQ(clicks, 1);

    // Being half transparent makes no difference: the image covers the whole 640 x 1136 area and
    // accepts taps, so the count must stay at 1.
    Game::CreateImage(engine, "backdrop", "", {640, 1136}, {0, 0, 0, 0.5f}, 0);  // a later root draws above
    driver.Tap({10, 5});
    driver.Frame();
    EXPECT_EQ(clicks, 1) << "the image over the button takes the tap";
}

}  // namespace
