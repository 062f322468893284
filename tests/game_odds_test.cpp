// The odds page the recall opens: every figure it shows is the PAR sheet tool's, in the player's
// culture.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "game/rules/Machine.hpp"
#include "game/rules/WinType.hpp"
#include "platform/culture.hpp"
#include "support/program_run.hpp"
#include "support/screen_helpers.hpp"

namespace {

// The numbers of one key of qv-par's JSON, in the order they appear (one per line count), or of one
// win type's entry in an object keyed by type.
std::vector<double> Numbers(const std::string& json, const std::string& key, int type = -1) {
    std::vector<double> values;
    const std::string wanted = "\"" + key + "\": ";
    for (auto at = json.find(wanted); at != std::string::npos; at = json.find(wanted, at + 1)) {
        std::size_t from = at + wanted.size();
        if (type >= 0) from = json.find("\"" + std::to_string(type) + "\": ", from) +
                              std::to_string(type).size() + 4;
        values.push_back(std::strtod(json.c_str() + from, nullptr));
    }
    return values;
}

// en-US by hand: digits grouped by commas, a point before the decimals.
std::string EnUs(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    std::string digits = text;
    const auto point = digits.find('.');
    for (auto at = point == std::string::npos ? digits.size() : point; at > 3; at -= 3) digits.insert(at - 3, ",");
    return digits;
}

std::string OnceIn(double perSpin) {
    if (perSpin == 0) return "NEVER";
    return EnUs(1 / perSpin, 1 / perSpin >= 100 ? 0 : 1);
}

std::string TextOf(const engine::Element* root, const std::string& name) {
    std::vector<engine::Element*> found;
    screens::Collect(
        *root, [&](const engine::Element& e) { return e.name() == name; }, found);
    return found.size() == 1 && found[0]->text() ? found[0]->text()->text : "(" + std::to_string(found.size()) + ")";
}

engine::Element* OpenOdds(GameFixture& f) {
    f.StartGame();
    screens::TapOn(f, *f.Find("RecallButton"));
    screens::TapOn(f, *f.Find("RecallOdds"));
    const auto open = screens::Open(f.game->gameView, "odds");
    return open.size() == 1 ? open[0] : nullptr;
}

TEST(GameOddsTest, EveryFigureIsTheParSheetsInThePlayersCulture) {
    program::TempFolder work;
    const program::Output par = program::Execute(work.path, {program::PAR_PATH, "--json"});
    ASSERT_EQ(par.status, 0) << par.err;
    const auto rtp = Numbers(par.out, "rtp");
    const auto hits = Numbers(par.out, "hit_frequency");
    ASSERT_EQ(rtp.size(), 5u);
    ASSERT_EQ(hits.size(), 5u);

    GameFixture f;
    const engine::Element* odds = OpenOdds(f);
    ASSERT_NE(odds, nullptr);
    for (int lines = 1; lines <= 5; ++lines) {
        SCOPED_TRACE(lines);
        const std::string n = std::to_string(lines);
        EXPECT_EQ(TextOf(odds, "OddsRtp_" + n), EnUs(100 * rtp[lines - 1], 2) + "%");
        EXPECT_EQ(TextOf(odds, "OddsHits_" + n), EnUs(100 * hits[lines - 1], 2) + "%");
    }
    for (int entry = 0; entry < static_cast<int>(rules::PAY_TABLE.size()); ++entry) {
        const int type = rules::WinTypeOfPayEntry(entry);
        SCOPED_TRACE(rules::WIN_TYPES[type].name);
        const auto expected = Numbers(par.out, "line_type_expected", type);
        ASSERT_EQ(expected.size(), 5u);
        const std::string e = std::to_string(entry);
        EXPECT_EQ(TextOf(odds, "OddsOneLine_" + e), OnceIn(expected[0]));
        EXPECT_EQ(TextOf(odds, "OddsFiveLines_" + e), OnceIn(expected[4]));
        EXPECT_EQ(TextOf(odds, "OddsPays_" + e),
                  EnUs(rules::PAY_TABLE[entry], 0) + (entry == 0 ? " x LINE" : ""));
    }
    // Three wilds on a line can never be drawn: the page says so rather than show a chance.
    EXPECT_EQ(TextOf(odds, "OddsOneLine_0"), "NEVER");

    screens::TapOn(f, *f.Find("OddsClose"));
    EXPECT_TRUE(screens::Open(f.game->gameView, "odds").empty());
    EXPECT_EQ(screens::Open(f.game->gameView, "recall").size(), 1u) << "back to the recall it came from";
}

TEST(GameOddsTest, GermanPlayersReadGermanNumbers) {
    GameFixture f;
    f.services.culture = &platform::Culture::Get("de-DE");
    const engine::Element* odds = OpenOdds(f);
    ASSERT_NE(odds, nullptr);
    EXPECT_EQ(TextOf(odds, "OddsRtp_1"), "85,29%");
    EXPECT_EQ(TextOf(odds, "OddsOneLine_1"), "4.083");
    EXPECT_EQ(TextOf(odds, "OddsPays_0"), "2.000 x LINE");
}

}  // namespace
