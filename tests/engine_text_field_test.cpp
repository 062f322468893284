// Typed text and the field that takes it: only a tapped (focused) field takes text, a tap elsewhere or
// its popup's end takes the focus away, typing keeps to the field's length in characters, Backspace
// takes a whole character, and what is typed shows as plain text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/text_field.hpp"
#include "support/engine_fixture.hpp"

namespace {

class EngineTextField : public ::testing::Test, protected qvtest::EngineFixture {
  protected:
    engine::TextField& Field(const std::string& name, engine::Vector2 at) {
        engine::Element& box = Box(name, at, {200, 60});
        return box.AddComponent<engine::TextField>();
    }
    void Tap(engine::Vector2 at) {
        engine.PointerDown(at);
        engine.PointerUp(at);
        driver.Frame();
    }
    void Type(const std::string& text) {
        engine.TypeText(text);
        driver.Frame();
    }
};

TEST_F(EngineTextField, OnlyTheFocusedFieldTakesText) {
    engine::TextField& name = Field("name", {0, 100});
    engine::TextField& code = Field("code", {0, -100});
    std::vector<std::string> changes;
    name.onChange = [&](const std::string& v) { changes.push_back(v); };
    Type("lost");  // nothing has the focus yet
    EXPECT_EQ(name.value(), "");
    EXPECT_EQ(engine.FocusedTextField(), nullptr);

    Tap({0, 100});
    EXPECT_EQ(engine.FocusedTextField(), &name);
    Type("Ann");
    Tap({0, -100});
    Type("QV7");
    EXPECT_EQ(name.value(), "Ann");
    EXPECT_EQ(code.value(), "QV7");
    EXPECT_EQ(changes, std::vector<std::string>{"Ann"});

    Tap({250, 0});  // nothing there: the focus goes
    EXPECT_EQ(engine.FocusedTextField(), nullptr);
    Type("x");
    EXPECT_EQ(code.value(), "QV7");

    Tap({0, -100});
    engine.Destroy(code.element());
    driver.Frame();
    EXPECT_EQ(engine.FocusedTextField(), nullptr);
    Type("y");  // a field gone takes nothing, and nothing breaks
    EXPECT_TRUE(log.errors.empty());
}

TEST_F(EngineTextField, LengthIsInCharactersAndBackspaceTakesAWholeOne) {
    engine::TextField& field = Field("name", {0, 0});
    field.maxLength = 4;
    int submitted = 0;
    field.onSubmit = [&] { ++submitted; };
    Tap({0, 0});
    Type("Zoë\n\t");  // a line break or a tab never enters a one-line field
    EXPECT_EQ(field.value(), "Zoë");
    Type("★★");
    EXPECT_EQ(field.value(), "Zoë★");
    EXPECT_EQ(engine::CodePointCount(field.value()), 4u);
    engine.EraseText();
    engine.EraseText();
    driver.Frame();
    EXPECT_EQ(field.value(), "Zo");
    engine.SubmitText();
    driver.Frame();
    EXPECT_EQ(submitted, 1);
}

TEST_F(EngineTextField, ShowsPlaceholderCaretAndMarkupAsTyped) {
    engine::TextField& field = Field("name", {0, 0});
    field.placeholder = "TAP TO TYPE";
    driver.Frame();
    const engine::Text& text = *field.element().text();
    EXPECT_EQ(text.text, "TAP TO TYPE");
    EXPECT_EQ(text.color, field.placeholderColor);
    EXPECT_FALSE(text.richText);
    Tap({0, 0});
    Type("<color=#ff0000ff>x");
    EXPECT_EQ(text.text, "<color=#ff0000ff>x|");
    EXPECT_EQ(text.color, field.textColor);
    driver.Advance(0.5);  // the caret blinks
    EXPECT_EQ(text.text, "<color=#ff0000ff>x");
    Tap({250, 0});
    driver.Advance(1);
    EXPECT_EQ(text.text, "<color=#ff0000ff>x");
}

}  // namespace
