// The counting meter through the virtual driver at 60 frames a second.
#include <string>
#include <vector>

#include "components_fixture.hpp"
#include "game/Number.hpp"
#include "platform/culture.hpp"

namespace {

// Tests get their meter from Make, advance it with the driver from the base fixture, then compare
// the value, the label's text and the recorded steps.
class NumberTest : public components_test::EngineTest {
  protected:
    // A fresh meter; the previous one goes, so only the new one counts.
    Number& Make(const platform::Culture& culture = platform::Culture::EnUs()) {
        // The handle is empty before the first Make, so there is nothing to destroy then. In a
        // loop over cases the old meter may still be counting and would go on adding to steps.
        if (meter) engine.DestroyImmediate(*meter.Get());
        steps.clear();
        engine::Element& label = engine.CreateElement("meter");
        meter = label.handle();
        label.AddText();
        text = label.text();
        Number& number = label.AddComponent<Number>(culture);
        // The callback runs once per counting step, after the value has changed, so the first
        // entry of a count from 0 to 2000 is 321 and not 0.
        number.SetAudio([this, &number] { steps.push_back(number.current()); });
        return number;
    }

    engine::ElementHandle meter;
    engine::Text* text = nullptr;
    std::vector<std::int64_t> steps;  // value shown at each counting step
};

TEST_F(NumberTest, StepSizeFollowsTheDistanceLeft) {
    struct Case {
        std::int64_t from, to, step;
    };
    // The cases sit on both sides of each threshold: a distance above 1000 moves by 321, above 100
    // by 31, above 50 by 3, otherwise by 1. So 1001 gives 321 but 1000 gives 31, and 7 to 58 is 51
    // away and gives 3.
    for (Case c : {Case{0, 2000, 321}, Case{0, 1001, 321}, Case{0, 1000, 31}, Case{500, 601, 31},
                   Case{0, 100, 3}, Case{7, 58, 3}, Case{0, 50, 1}, Case{10, 11, 1}}) {
        SCOPED_TRACE(std::to_string(c.from) + " -> " + std::to_string(c.to));
        Number& number = Make();
        number.SetNumber(c.from);
        number.SetNumberWithAnimation(c.to, nullptr);
        driver.Frames(5);
        EXPECT_EQ(number.current(), c.from) << "a fresh meter counts on its sixth frame at the earliest";
        driver.Frame();
        EXPECT_EQ(number.current(), c.from + c.step);
        driver.Frames(5);
        EXPECT_EQ(steps.size(), 1u) << "then every sixth frame";
    }
}

TEST_F(NumberTest, CountsZeroToTwoThousandInEightyEightSteps) {
    Number& number = Make();
    int done = 0;
    number.SetNumber(0);
    number.SetNumberWithAnimation(2000, [&] { ++done; });
    // One frame short of the 88th step, which falls on frame 528.
    driver.Frames(88 * 6 - 1);
    EXPECT_EQ(done, 0);
    EXPECT_LT(number.current(), 2000);
    driver.Frame();
    EXPECT_EQ(number.current(), 2000);
    EXPECT_EQ(text->text, "2,000");
    EXPECT_EQ(done, 1);
    driver.Frames(120);
    EXPECT_EQ(done, 1) << "the completion action runs once";

    ASSERT_EQ(steps.size(), 88u);
    std::int64_t previous = 0;
    std::vector<int> sizes(4);
    for (std::int64_t value : steps) {
        const std::int64_t step = value - previous;
        // Four steps of 321 reach 1284, twenty of 31 reach 1904, sixteen of 3 reach 1952, and 48
        // of 1 close the rest. The last bucket takes every other size, but 48 steps that cover 48
        // units leave no room for odd ones.
        sizes[step == 321 ? 0 : step == 31 ? 1 : step == 3 ? 2 : 3] += 1;
        previous = value;
    }
    EXPECT_EQ(sizes, (std::vector<int>{4, 20, 16, 48}));
}

TEST_F(NumberTest, LowerTargetJumpsAndRunsTheNewActionAtOnceNeverTheOld) {
    Number& number = Make();
    int oldDone = 0, newDone = 0;
    number.SetNumber(100);
    number.SetNumberWithAnimation(900, [&] { ++oldDone; });
    // Thirty frames are five steps of 31, so the meter stands at 255 when the lower target
    // arrives.
    driver.Frames(30);
    ASSERT_GT(number.current(), 100);

    number.SetNumberWithAnimation(50, [&] { ++newDone; });
    EXPECT_EQ(number.current(), 50);
    EXPECT_EQ(text->text, "50");
    EXPECT_EQ(newDone, 1);
    driver.Frames(600);
    EXPECT_EQ(oldDone, 0);
    EXPECT_EQ(newDone, 1);
    EXPECT_EQ(steps.size(), 5u) << "nothing counted after the jump";
}

TEST_F(NumberTest, EqualTargetStoresTheActionButNeverRunsIt) {
    Number& number = Make();
    int done = 0;
    number.SetNumber(300);
    number.SetNumberWithAnimation(300, [&] { ++done; });
    driver.Frames(120);
    EXPECT_EQ(done, 0);
    EXPECT_TRUE(steps.empty());
}

// The credit meter's completion action may start the next count on the same meter.
// The action goes on after setting the meter, reading what it holds (under the sanitizer build a
// meter that ran its stored action in place would read freed memory here).
TEST_F(NumberTest, ActionMaySetTheMeterAgain) {
    Number& number = Make();
    std::vector<std::string> log;
    // Sixty-four characters exceed the usual in-object string buffer, so the tag's text lives on
    // the heap and goes when the action is destroyed.
    number.SetNumberWithAnimation(3, [&, tag = std::string(64, 'a')] {
        number.SetNumberWithAnimation(5, [&] { log.push_back("second"); });
        log.push_back(tag);
    });
    // Three steps of 1 reach 3, two more reach 5, at six frames each.
    driver.Frames(6 * 5);
    EXPECT_EQ(number.current(), 5);
    EXPECT_EQ(log, (std::vector<std::string>{std::string(64, 'a'), "second"}));
}

TEST_F(NumberTest, GroupsThousandsWithTheCulturesSeparator) {
    struct Case {
        const char* culture;
        std::int64_t value;
        const char* shown;
    };
    // The last value does not fit in 32 bits, and its separator is the narrow no-break space.
    for (Case c :
         {Case{"en-US", 0, "0"}, Case{"en-US", 999, "999"}, Case{"en-US", 88888888, "88,888,888"},
          Case{"de-DE", 1234567, "1.234.567"}, Case{"fr-FR", 5000000000, "5\u202F000\u202F000\u202F000"}}) {
        SCOPED_TRACE(c.culture);
        Make(platform::Culture::Get(c.culture)).SetNumber(c.value);
        EXPECT_EQ(text->text, c.shown);
    }
}

}  // namespace
