// The recall of the last spins: the records' text form, the ten kept newest first, and the screen that
// lists them over the machine.
#include <gtest/gtest.h>

#include "game/BackingStoreBinding.hpp"
#include "game/SecurityPlayerPrefs.hpp"
#include "game/SpinHistory.hpp"
#include "platform/culture.hpp"
#include "support/screen_helpers.hpp"
#include "support/spin_helpers.hpp"

namespace {

SpinRecord Record(int number) {
    SpinRecord r;
    r.number = number;
    r.timeTicks = platform::DateTime(2026, 12, 22, 12, 0, number, platform::DateTimeKind::Utc).Ticks();
    r.lines = 5;
    r.bet = 1;
    r.stops = {8, 13, 8};  // three sevens on the middle line
    r.win = 60;
    r.creditBefore = 700;
    r.creditAfter = 755;
    return r;
}

TEST(SpinRecordTest, TextFormReadsBackAndRefusesWhatIsNotARecord) {
    SpinRecord r = Record(3);
    EXPECT_EQ(r.Format(), "3|" + std::to_string(r.timeTicks) + "|5|1|8|13|8|60|700|755|pending");
    r.complete = true;
    const auto back = SpinRecord::Parse(r.Format());
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->complete);
    EXPECT_EQ(back->Format(), r.Format());
    EXPECT_TRUE(back->IsConsistent());

    for (const char* text :
         {"", "3|0|5|1|8|13|8|60|700|755", "3|0|5|1|8|13|8|60|700|755|done",
          "3|0|5|1|8|13|8|60|700|755|pending|", "3|0|5|1|8|x|8|60|700|755|pending",
          "3|0|5|1|8| 13|8|60|700|755|pending", "3|0|5|1|8|13|8|99999999999|700|755|pending"})
        EXPECT_FALSE(SpinRecord::Parse(text)) << text;
}

// Stored records outside what a spin can make read as no record: times outside the calendar and
// negative counts never reach the recall's or --history's arithmetic.
TEST(SpinRecordTest, HostileFieldsReadAsNoRecord) {
    const std::string good = "3|0|5|1|8|13|8|60|700|755|complete";
    ASSERT_TRUE(SpinRecord::Parse(good));
    const std::string lastTick = std::to_string(platform::DateTime::MAX_TICKS);
    ASSERT_TRUE(SpinRecord::Parse("3|" + lastTick + "|5|1|8|13|8|60|700|755|complete"));
    const std::string hostile[] = {
        "3|-9223372036854775808|5|1|8|13|8|60|700|755|complete",
        "3|9223372036854775807|5|1|8|13|8|60|700|755|complete",
        "3|-1|5|1|8|13|8|60|700|755|complete",
        "3|" + std::to_string(platform::DateTime::MAX_TICKS + 1) + "|5|1|8|13|8|60|700|755|complete",
        "-3|0|5|1|8|13|8|60|700|755|complete",
        "3|0|-5|1|8|13|8|60|700|755|complete",
        "3|0|5|-1|8|13|8|60|700|755|complete",
        "3|0|5|1|-2147483648|13|8|60|700|755|complete",
        "3|0|5|1|8|13|8|-60|700|755|complete",
        "3|0|5|1|8|13|8|60|-9223372036854775808|755|complete",
        "3|0|5|1|8|13|8|60|700|-755|complete",
    };
    for (const auto& text : hostile) {
        EXPECT_FALSE(SpinRecord::Parse(text)) << text;
        const SpinHistory history = SpinHistory::Parse(text + ";" + good);
        ASSERT_EQ(history.records().size(), 1u) << text;
        EXPECT_NE(history.Describe().find("#3 0001-01-01T00:00:00Z"), std::string::npos);
    }
}

TEST(SpinHistoryTest, KeepsTheLastTenNewestFirstAndSkipsDamagedEntries) {
    SpinHistory history;
    for (int n = 1; n <= 12; ++n) history.Add(Record(n));
    ASSERT_EQ(history.records().size(), 10u);
    EXPECT_EQ(history.records().front().number, 12);
    EXPECT_EQ(history.records().back().number, 3);

    const SpinHistory back = SpinHistory::Parse(history.Format());
    EXPECT_EQ(back.Format(), history.Format());
    const SpinHistory damaged = SpinHistory::Parse(Record(5).Format() + ";junk;" + Record(4).Format());
    ASSERT_EQ(damaged.records().size(), 2u);
    EXPECT_EQ(damaged.records()[1].number, 4);

    EXPECT_EQ(SpinHistory().Describe(), "No spins recorded.\n");
    EXPECT_EQ(
        SpinHistory::Parse(Record(7).Format()).Describe(),
        "#7 2026-12-22T12:00:07Z lines 5 bet 5 reels seven|seven|seven (stops 8|13|8) win 60 credit 755\n");
}

engine::Element* RecallButton(GameFixture& f) {
    return f.Find("RecallButton");
}

// The recall of a store holding a record from beyond the calendar shows the records that are sound.
TEST(GameRecallTest, HostileRecordIsLeftOutOfTheRecall) {
    platform::MemoryPreferenceStorage storage;
    BackingStoreBinding binding(storage);
    SecurityPlayerPrefs::SetString("SpinHistory", "4|-9223372036854775808|5|1|8|13|8|60|700|755|complete;" +
                                                      Record(3).Format());
    GameFixture f({}, &storage);
    f.StartGame();
    screens::TapOn(f, *RecallButton(f));
    auto* recall = screens::Open(f.game->gameView, "recall").at(0);
    std::vector<engine::Element*> rows;
    screens::Collect(
        *recall, [](const engine::Element& e) { return e.name() == "RecallRow"; }, rows);
    EXPECT_EQ(rows.size(), 1u);
}

TEST(GameRecallTest, ScreenListsTheLastTenSpinsNewestFirstAndCloses) {
    GameFixture f;
    f.StartGame();
    Game& g = *f.game;
    screens::TapOn(f, *RecallButton(f));
    EXPECT_EQ(screens::Open(g.gameView, "recall").size(), 1u);
    EXPECT_NE(screens::FirstWithText(g.gameView, "No spins yet"), nullptr);
    screens::TapOn(f, *f.Find("RecallClose"));
    EXPECT_TRUE(screens::Open(g.gameView, "recall").empty());

    std::vector<rules::Stops> stops;
    for (int i = 0; i < 12; ++i) {
        g.StartSpin();
        ASSERT_TRUE(spin::RunUntil(
            f, [&] { return !g.isSpinning; }, 20));
        stops.push_back(g._reelIndex);
    }
    screens::TapOn(f, *RecallButton(f));
    auto* recall = screens::Open(g.gameView, "recall").at(0);
    std::vector<engine::Element*> rows;
    screens::Collect(
        *recall, [](const engine::Element& e) { return e.name() == "RecallRow"; }, rows);
    ASSERT_EQ(rows.size(), 10u);
    // The newest row shows the last spin's middle-row symbols and the credit it left.
    std::vector<engine::Element*> symbols;
    screens::Collect(
        *rows[0], [](const engine::Element& e) { return e.name().rfind("RecallSymbol_", 0) == 0; }, symbols);
    ASSERT_EQ(symbols.size(), 3u);
    for (int r = 0; r < 3; ++r)
        EXPECT_EQ(symbols[r]->name(),
                  "RecallSymbol_" + std::to_string(rules::ColumnAt(rules::REEL[r], stops.back()[r])[1]));
    EXPECT_NE(screens::FirstWithText(rows[0], f.services.culture->FormatGrouped(g._credit)), nullptr);
}

}  // namespace
